/*
 * Checks the command line reading and the one-time replacement of the skin's splash picture by a
 * vendor's.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/viewer_app.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

namespace fs = std::filesystem;

TEST(CommandLineTest, FolderAndSplashFlag) {
    EXPECT_EQ(ParseCommandLine({}).folder, "");
    EXPECT_TRUE(ParseCommandLine({}).showSplash);
    // The first argument that is no flag becomes the folder, and "other" after it is ignored.
    const CommandLine line = ParseCommandLine({"-nologo", "/media/cd", "other"});
    EXPECT_EQ(line.folder, "/media/cd");
    EXPECT_FALSE(line.showSplash);
    EXPECT_FALSE(ParseCommandLine({"/nologo"}).showSplash);
}

TEST(VendorSplashTest, UsedOnceAndRemovedEvenWhenTheCopyFails) {
    nwtest::ScratchDir dir;
    fs::create_directories("logos");
    fs::create_directories("skin");
    nwtest::WriteFileBytes("skin/splash24.bmp", "skin's own");
    nwtest::WriteFileBytes("logos/splash24.bmp", "vendor");
    // The copy has to get past a read-only target, so a plain overwrite may not be enough.
    fs::permissions("skin/splash24.bmp", fs::perms::owner_read);  // read-only
    InstallVendorSplash();
    EXPECT_EQ(nwtest::ReadFileBytes("skin/splash24.bmp"), "vendor");
    EXPECT_FALSE(fs::exists("logos/splash24.bmp"));
    InstallVendorSplash();  // nothing more to install
    EXPECT_EQ(nwtest::ReadFileBytes("skin/splash24.bmp"), "vendor");

    nwtest::WriteFileBytes("logos/splash24.bmp", "vendor 2");
    // The target folder doesn't exist, so the copy must fail; the vendor file goes all the same
    // and is not tried again at the next start.
    InstallVendorSplash("logos/splash24.bmp", "missing/folder/splash24.bmp");
    EXPECT_FALSE(fs::exists("logos/splash24.bmp"));
}

}  // namespace
}  // namespace nw
