/*
 * Checks what is read from files and arguments at start-up, along with small calculations for the
 * main window. PrepareCdMode gets most of the attention: it decides between local recordings and a
 * given folder, and the paths it returns must lead to copies while the start folder's own index
 * files stay as they were. The tests tell the sources apart by file content, which begins with
 * "local", "cd" or "stale". The version and name server tests cover absent and incomplete files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app_folders.h"
#include "app/main_window_logic.h"
#include "connection/name_server_file.h"
#include "connection/version_number.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using nwtest::ReadFileBytes;
using nwtest::ScratchDir;
using nwtest::WriteFileBytes;

// Every index file of the sixteen channels, written into the folder with its
// own name and a tag as content.
void WriteAllIndexes(const fs::path &folder, const std::string &tag) {
    // The name is part of the content, so a file copied to the wrong channel or kind is noticed as
    // well as one from the wrong folder.
    for (int ch = 0; ch < kChannelCount; ++ch)
        for (int kind = 0; kind < kIndexFileKinds; ++kind)
            WriteFileBytes((folder / IndexFileName(kind, ch)).string(), tag + IndexFileName(kind, ch));
}

// A failed ASSERT leaves only this helper, at the first differing file; the calling test carries
// on.
void ExpectStartIndexesUntouched(const fs::path &start) {
    for (int ch = 0; ch < kChannelCount; ++ch)
        for (int kind = 0; kind < kIndexFileKinds; ++kind)
            ASSERT_EQ(ReadFileBytes((start / IndexFileName(kind, ch)).string()),
                      "local" + IndexFileName(kind, ch));
}

TEST(CdModeTest, FolderArgumentIsCleaned) {
    EXPECT_EQ(CleanFolderArgument("\"E:\\\""), "E:");
    EXPECT_EQ(CleanFolderArgument("/media/cd/"), "/media/cd");
    EXPECT_EQ(CleanFolderArgument("\"/media/my cd\""), "/media/my cd");
    EXPECT_EQ(CleanFolderArgument("/"), "/");
}

TEST(CdModeTest, NoArgumentKeepsLocalRecordings) {
    ScratchDir dir;
    WriteAllIndexes(dir.path(), "local");
    const AppFolders folders = PrepareCdMode("", dir.path().string());
    EXPECT_EQ(folders.playbackSource, "__local__");
    EXPECT_EQ(folders.videoFolder, "video");
    EXPECT_EQ(folders.soundFolder, "sound");
    // The name comes back without a folder, so local index files are found relative to the current
    // directory.
    EXPECT_EQ(folders.indexPath("timeLabels0.dat"), "timeLabels0.dat");
    ExpectStartIndexesUntouched(dir.path());
}

TEST(CdModeTest, OneChannelFolderIsPlayedFromCopiesAndNothingLocalIsLost) {
    ScratchDir dir;
    WriteAllIndexes(dir.path(), "local");
    const fs::path cd = dir.path() / "cd";
    fs::create_directories(cd);
    for (int kind = 0; kind < kIndexFileKinds; ++kind)
        WriteFileBytes((cd / IndexFileName(kind, 3)).string(), "cd" + IndexFileName(kind, 3));
    WriteFileBytes((cd / "minuteswest").string(), "300");
    // A copy left by an earlier folder must not survive for a file this folder lacks.
    fs::create_directories(dir.path() / kCdIndexFolder);
    WriteFileBytes((dir.path() / kCdIndexFolder / "timeLabels5.dat").string(), "stale");

    // Quotes and the trailing slash are added on purpose; the expected "/video" and "/sound" paths
    // below only match if both were removed.
    const AppFolders folders = PrepareCdMode("\"" + cd.string() + "/\"", dir.path().string());
    EXPECT_EQ(folders.playbackSource, "__cd__");
    EXPECT_EQ(folders.videoFolder, cd.string() + "/video");
    EXPECT_EQ(folders.soundFolder, cd.string() + "/sound");
    EXPECT_EQ(ReadFileBytes(folders.indexPath("timeLabels3.dat")), "cdtimeLabels3.dat");
    EXPECT_EQ(ReadFileBytes(folders.indexPath("soundTimeOffset3")), "cdsoundTimeOffset3");
    EXPECT_EQ(ReadFileBytes(folders.indexPath("minuteswest")), "300");
    EXPECT_FALSE(fs::exists(folders.indexPath("timeLabels5.dat")));
    // The start folder has a timeLabels0.dat, but a channel missing from the given folder must not
    // fall back to it.
    EXPECT_FALSE(fs::exists(folders.indexPath("timeLabels0.dat")));
    ExpectStartIndexesUntouched(dir.path());
    // The given folder is only read.
    int inFolder = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(cd)) ++inFolder;
    // The index files of channel 3 plus minuteswest make five; a higher number would mean
    // something was written into the source.
    EXPECT_EQ(inFolder, 5);
}

TEST(CdModeTest, FolderWithoutIndexesFallsBackToLocal) {
    ScratchDir dir;
    WriteAllIndexes(dir.path(), "local");
    const fs::path cd = dir.path() / "empty";
    fs::create_directories(cd);
    // This file alone does not make the folder playable: it is copied, as the last check on this
    // folder shows, but playback stays local.
    WriteFileBytes((cd / "minuteswest").string(), "480");
    const AppFolders folders = PrepareCdMode(cd.string(), dir.path().string());
    EXPECT_EQ(folders.playbackSource, "__local__");
    EXPECT_EQ(folders.videoFolder, "video");
    EXPECT_EQ(folders.soundFolder, "sound");
    EXPECT_EQ(folders.indexPath("timeLabels0.dat"), "timeLabels0.dat");
    ExpectStartIndexesUntouched(dir.path());
    EXPECT_TRUE(fs::exists(dir.path() / kCdIndexFolder / "minuteswest"));

    const AppFolders missing = PrepareCdMode((dir.path() / "no such folder").string(), dir.path().string());
    EXPECT_EQ(missing.playbackSource, "__local__");
    ExpectStartIndexesUntouched(dir.path());
}

// The version is one number with three digits for each of the last two parts: 4.5.1 is 4 * 1000000
// + 5 * 1000 + 1 = 4005001. Without a file 4.0.5 applies.
TEST(VersionTest, FileGivesVersionAndTitle) {
    ScratchDir dir;
    EXPECT_EQ(ReadClientVersion(), 4000005u);
    EXPECT_EQ(MainWindowTitle(ReadClientVersion()), "Nightwarden 4.0.5");
    WriteFileBytes("version", "4.5.1\n");
    EXPECT_EQ(ReadClientVersion(), 4005001u);
    EXPECT_EQ(MainWindowTitle(ReadClientVersion()), "Nightwarden 4.5.1");
    // Two parts are not enough, and the whole version falls back to the default instead of reading
    // as 4.5.0.
    WriteFileBytes("version", "4.5\n");
    EXPECT_EQ(MainWindowTitle(ReadClientVersion()), "Nightwarden 4.0.5");
    EXPECT_EQ(MainWindowTitle(MakeVersion(12, 34, 567)), "Nightwarden 12.34.567");
}

TEST(NameServerFileTest, ReadsTwoLinesAndFlags) {
    ScratchDir dir;
    NameServers servers;
    servers.firstValid = servers.secondValid = true;
    ReadNameServerFile(servers, "10.0.0.9");
    EXPECT_EQ(servers.first, "0.0.0.0");  // absent: flags kept
    EXPECT_TRUE(servers.firstValid);

    WriteFileBytes("NameServer.dat", "0.0.0.0\n192.168.1.2\n");
    ReadNameServerFile(servers, "10.0.0.9");
    EXPECT_FALSE(servers.firstValid);
    EXPECT_EQ(servers.second, "192.168.1.2");
    EXPECT_TRUE(servers.secondValid);

    // Cleared beforehand so that the check below would notice the default address switching the
    // flag on.
    servers.secondValid = false;
    WriteFileBytes("NameServer.dat", "192.168.1.1\n");
    ReadNameServerFile(servers, "10.0.0.9");
    EXPECT_EQ(servers.first, "192.168.1.1");
    EXPECT_TRUE(servers.firstValid);
    EXPECT_EQ(servers.second, "10.0.0.9");
    EXPECT_FALSE(servers.secondValid);  // one line: the default is not switched on
}

TEST(MainWindowLogicTest, FrameJogServerListBordersAutoplay) {
    // Turns add up until they reach 10 either way, and a step takes 10 off. 9 + 1 steps and leaves
    // 0, 25 steps once and leaves 15, and 15 - 35 = -20 rewinds and leaves -10.
    FrameJog jog;
    EXPECT_EQ(jog.turn(9), FrameJog::Step::None);
    EXPECT_EQ(jog.turn(1), FrameJog::Step::FastForward);
    EXPECT_EQ(jog.total(), 0);
    EXPECT_EQ(jog.turn(25), FrameJog::Step::FastForward);  // one command per report
    EXPECT_EQ(jog.total(), 15);
    EXPECT_EQ(jog.turn(-35), FrameJog::Step::Rewind);
    EXPECT_EQ(jog.total(), -10);

    // An empty line comes first, which moves "C" from index 2 to 3. An unknown name selects the
    // last line, and an empty list selects the blank one.
    auto combo = FillServerComboLines({"A", "B", "C", "D"}, "C");
    EXPECT_EQ(combo.lines, (std::vector<std::string>{"", "A", "B", "C", "D"}));
    EXPECT_EQ(combo.selected, 3);
    EXPECT_EQ(FillServerComboLines({"A", "B"}, "gone").selected, 2);
    EXPECT_EQ(FillServerComboLines({}, "").selected, 0);

    EXPECT_EQ(PaneBorderThickness(0.5f), 1);
    EXPECT_EQ(PaneBorderThickness(1.0f), 2);
    // Thickness does not simply grow with the argument: at 2.0 the border is gone.
    EXPECT_EQ(PaneBorderThickness(2.0f), 0);

    // The panes run down the columns of a grid four wide: k = 5 gives (5 % 4) * 4 + 5 / 4 = 5, and
    // k = 8 starts the third column at 2.
    const int panes[] = {0, 4, 8, 12, 1, 5, 9, 13, 2};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(AutoplayPane(k), panes[k]);
}

}  // namespace
}  // namespace nw
