/*
 * Drives the snapshot code with a display built in memory and fakes for the screen host and the
 * video layer, then looks at what reached the disk and the fakes. A test sets the server version
 * and the frame before it calls takeSnapshot or saveSnapshot, because those display fields decide
 * whether the bytes are written as received or decoded and coded again. File names are relative,
 * so results land below the current directory.
 */
#include "connection/snapshot.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "connection/version_number.h"
#include "fake_display_host.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

using test::FakeDisplayHost;
using test::FakeVideoLayer;

struct SnapshotFixture : ::testing::Test {
    // The display holds a plain pointer to this mutex. The mutex is declared before the display
    // and so is destroyed after it.
    SnapshotFixture() { d->imageMutex = &image; }
    void giveFrame(std::vector<uint8_t> bytes) {
        // Assigning the new buffer frees the previous frame; the size has to change with it, since
        // the array carries no length of its own.
        d->currentImage = std::make_unique<uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), d->currentImage.get());
        d->currentImageSize = static_cast<int>(bytes.size());
    }
    std::string cwd() const { return std::filesystem::current_path().string(); }

    nwtest::ScratchDir scratch;
    CTimedMutex image;
    std::unique_ptr<CameraDisplay> d = std::make_unique<CameraDisplay>();
    FakeDisplayHost host;
    FakeVideoLayer video;
    DisplayContext context{&host, &video, 4000005, 0, nullptr};
};

TEST(SnapshotName, ColonsOfTheTimeBecomeSemicolons) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 17;
    t.tm_hour = 10;
    t.tm_min = 20;
    t.tm_sec = 30;
    // With -1, mktime decides itself whether daylight saving applies, so 10:20:30 local time comes
    // back unchanged in the name whatever zone the test runs in.
    t.tm_isdst = -1;
    EXPECT_EQ(snapshotFileName(std::mktime(&t)), "images/snapshot; Thu Dec 17 10;20;30 2026.jpg");
}

TEST_F(SnapshotFixture, NewerServersFrameIsSavedAsReceived) {
    // 2.6.0 is the lowest version whose frame is kept as it is; the next test uses 2.5.999, the
    // number just below, so the two hold the boundary from both sides.
    d->serverVersion = MakeVersion(2, 6, 0);
    giveFrame({0xFF, 0xD8, 1, 2, 3, 0xFF, 0xD9});
    const std::string name = takeSnapshot(d.get(), context);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.rfind("images/snapshot; ", 0), 0u);
    EXPECT_EQ(name.find(':'), std::string::npos);
    EXPECT_EQ(nwtest::ReadFileBytes(name), std::string("\xFF\xD8\x01\x02\x03\xFF\xD9", 7));
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], "Image saved to " + cwd() + "/" + name);
    EXPECT_EQ(host.noticeMs, 20000);
    EXPECT_EQ(host.openedFolders, std::vector<std::string>{cwd() + "/images"});
    // An empty name shows that the picture coder was not called: the bytes went straight to the
    // file.
    EXPECT_TRUE(video.writtenName.empty());
    EXPECT_FALSE(image.HeldByCurrentThread());
}

TEST_F(SnapshotFixture, OlderServersFrameIsDecodedBlueFirstAndCodedAgain) {
    d->serverVersion = MakeVersion(2, 5, 999);
    giveFrame({9, 8, 7});
    const std::string name = takeSnapshot(d.get(), context);
    EXPECT_EQ(video.decodedBytes, (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_TRUE(video.decodedBlueFirst);
    EXPECT_EQ(video.written, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(video.writtenName, name);
    EXPECT_EQ(video.writtenQuality, 95);

    d->colourOrderFlag = 1;  // the flag means red first: saved as received
    // Cleared so that the last check can tell whether the second save reached the coder again.
    video.writtenName.clear();
    const std::string second = saveSnapshot(*d, video, "flagged.jpg") == SnapshotResult::Saved
                                   ? nwtest::ReadFileBytes("flagged.jpg")
                                   : "";
    EXPECT_EQ(second, std::string("\x09\x08\x07", 3));
    EXPECT_TRUE(video.writtenName.empty());
}

TEST_F(SnapshotFixture, NothingSavedIsNeverReportedAsSaved) {
    EXPECT_EQ(takeSnapshot(d.get(), context), "");
    ASSERT_EQ(host.notices.size(), 1u);
    EXPECT_EQ(host.notices[0], "No picture to save");
    EXPECT_TRUE(host.openedFolders.empty());
    EXPECT_TRUE(std::filesystem::is_directory("images"));
    EXPECT_TRUE(std::filesystem::is_empty("images"));

    // The folder cannot be written into: a file stands where it should be.
    std::filesystem::remove("images");
    nwtest::WriteFileBytes("images", "x");
    // A version that is written as received, so the failure comes from the file system and not
    // from the coder.
    d->serverVersion = MakeVersion(4, 0, 0);
    giveFrame({1, 2});
    EXPECT_EQ(takeSnapshot(d.get(), context), "");
    ASSERT_EQ(host.notices.size(), 2u);
    EXPECT_EQ(host.notices[1], "Image could not be saved to " + cwd() + "/images");

    // A coder that fails is a failure too.
    std::filesystem::remove("images");
    // An older version sends the same frame through the coder, where writeSucceeds takes effect.
    d->serverVersion = MakeVersion(2, 0, 0);
    video.writeSucceeds = false;
    EXPECT_EQ(takeSnapshot(d.get(), context), "");
    EXPECT_EQ(host.notices.back(), "Image could not be saved to " + cwd() + "/images");

    host.statusLine = false;
    takeSnapshot(d.get(), context);
    // Three failures gave one notice each; the fourth, with the status line off, adds none.
    EXPECT_EQ(host.notices.size(), 3u);
}

TEST_F(SnapshotFixture, RtjpegPictureWithoutAConverterIsNotSaved) {
    d->codec = 1;
    giveFrame({1, 2, 3});
    // The caller gets a failure and no file is left under the requested name.
    EXPECT_EQ(saveSnapshot(*d, video, "rt.jpg"), SnapshotResult::Failed);
    EXPECT_FALSE(std::filesystem::exists("rt.jpg"));
}

}  // namespace
}  // namespace nw
