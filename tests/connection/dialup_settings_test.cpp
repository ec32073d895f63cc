/*
 * Checks that LoadDialUpSettings replaces only the defaults that settings.txt names.
 */
#include "connection/dialup_settings.h"

#include <gtest/gtest.h>

#include "support/scratch_dir.h"

namespace nw {
namespace {

TEST(DialUpSettings, DefaultsUntilTheSettingsFileNamesThem) {
    nwtest::ScratchDir dir;
    DialUpSettings none = LoadDialUpSettings();
    EXPECT_EQ(none.dvrAddress, "10.0.0.1");
    EXPECT_EQ(none.user, "pppclient");
    EXPECT_EQ(none.password, "quorlimba");

    // The address is left out and keeps its default. Line ends are mixed, and the blank after the
    // password must not become part of it.
    nwtest::WriteFileBytes("settings.txt",
                           "captureDevice=hw:1\r\ndialUpUser=night\ndialUpPassword=s3cret \n");
    DialUpSettings set = LoadDialUpSettings();
    EXPECT_EQ(set.dvrAddress, "10.0.0.1");
    EXPECT_EQ(set.user, "night");
    EXPECT_EQ(set.password, "s3cret");
}

}  // namespace
}  // namespace nw
