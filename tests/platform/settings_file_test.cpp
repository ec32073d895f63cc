/*
 * Checks how values are looked up in a text file of key=value lines inside a scratch directory,
 * and that wiping a setting leaves an empty string.
 */
#include <gtest/gtest.h>

#include "platform/settings_file.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

TEST(SettingsFile, KeysMatchWholeAtLineStartAndValuesLoseTrailingBlanks) {
    nwtest::ScratchDir dir;
    EXPECT_TRUE(ReadSettingValues("a").empty());
    EXPECT_EQ(ReadSetting("a", "default"), "default");
    // A longer key, a leading blank or a capital letter makes a different key.
    nwtest::WriteFileBytes(kSettingsFileName, "ab=no\n a=no\nA=no\na=\na=first value \r\nother=x\na=last");
    EXPECT_EQ(ReadSettingValues("a"), (std::vector<std::string>{"", "first value", "last"}));
    // ReadSetting passes over the empty first value.
    EXPECT_EQ(ReadSetting("a", "default"), "first value");
    EXPECT_EQ(ReadSetting("missing", "default"), "default");
    EXPECT_EQ(ReadSetting("other", "default", "elsewhere.txt"), "default");
}

TEST(SettingsFile, WipeEmptiesTheText) {
    std::string secret = "a fairly long secret value";
    WipeSetting(secret);
    EXPECT_TRUE(secret.empty());
}

}  // namespace
}  // namespace nw
