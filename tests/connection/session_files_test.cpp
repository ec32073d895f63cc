// What a session reads from and writes to the start folder: the panorama
// override file and the per-pane session log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "connection/camera_display.h"
#include "connection/client_session.h"
#include "connection/diagnostics.h"
#include "connection/pano_settings.h"
#include "session_harness.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

using nwtest::Bytes;

TEST(SessionFiles, ALocalPanoramaFileReplacesTheServersViewsBeforeTheEcho) {
    nwtest::ScratchDir dir;
    std::filesystem::create_directory("pano");
    const Bytes local = nwtest::PanoDoubleTables(9.0);
    nwtest::WriteFileBytes("pano/lobby", std::string(local.begin(), local.end()));

    nwtest::DvrProfile p;
    // The numbers form tables of 16, one slot for each view: widths from index 0, heights from 16,
    // further views from 32 and modes from 48. So 640 and 480 belong to view 0, and the 2 at index
    // 50 is the mode of view 2.
    p.panoInts = nwtest::PanoIntTables({640, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 480, 0,
                                        0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0,   0,
                                        0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 2});
    nwtest::SessionHarness h;
    h.panoFile = "pano/lobby";
    auto d = nwtest::MakeDisplay();
    nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    // The client sends the tables it will use back to the server. They equal the local file here,
    // so the file has to be read before that answer goes out.
    EXPECT_EQ(run.log.segment("pano echo"), local);
    ASSERT_NE(d->panoSettings, nullptr);
    EXPECT_EQ(d->panoSettings->pictureWidth[0], 640);
    EXPECT_EQ(d->panoSettings->pictureHeight[0], 480);
    EXPECT_EQ(d->panoSettings->extraViews[0], 2);
    EXPECT_EQ(d->panoSettings->viewMode[2], 2);
    EXPECT_EQ(d->panoSettings->params[0][0], 9.0);
    // The tables count up by one through 8 views of 16 values, so the last is 9 + 127 = 136.
    EXPECT_EQ(d->panoSettings->params[7][15], 136.0);
    EXPECT_EQ(d->channel, 0);  // camera 0 is the base view of its further views
}

TEST(SessionFiles, PanoramaTablesAreHeldToWhatTheyCanBe) {
    std::vector<int32_t> ints(64, 0);
    const int32_t sent[] = {640, 16384, 16385, -1, INT32_MAX};  // picture widths of views 0..4
    // A width is accepted up to 16384; one above that or below zero becomes 0 rather than the
    // nearest limit.
    const int32_t widths[] = {640, 16384, 0, 0, 0};
    // Too many further views are held to 15, so 16 becomes 15, while a negative number becomes 0.
    const int32_t extra[] = {3, 15, 15, 0, 0};  // further views sent: 3, 15, 16, -1, INT32_MIN
    const int32_t extraSent[] = {3, 15, 16, -1, INT32_MIN};
    const int32_t modes[] = {1, 255, 0, 0, 0};  // modes sent: 1, 255, 256, -1, INT32_MAX
    const int32_t modesSent[] = {1, 255, 256, -1, INT32_MAX};
    for (int i = 0; i < 5; ++i) {
        ints[i] = sent[i];
        // Heights get the same values in reverse, so view 0 pairs a good width with a bad height
        // and a mix-up of the two tables would show.
        ints[16 + i] = sent[4 - i];
        ints[32 + i] = extraSent[i];
        ints[48 + i] = modesSent[i];
    }
    nwtest::DvrProfile p;
    p.panoInts = nwtest::PanoIntTables(ints);
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    ASSERT_NE(d->panoSettings, nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(d->panoSettings->pictureWidth[i], widths[i]) << i;
        EXPECT_EQ(d->panoSettings->pictureHeight[i], widths[4 - i]) << i;
        EXPECT_EQ(d->panoSettings->extraViews[i], extra[i]) << i;
        EXPECT_EQ(d->panoSettings->viewMode[i], modes[i]) << i;
    }
}

TEST(SessionFiles, TheSessionLogIsWrittenOnlyWhenAskedFor) {
    for (bool asked : {false, true}) {
        nwtest::ScratchDir dir;
        // The file is empty: its presence alone switches the log on.
        if (asked) nwtest::WriteFileBytes("useExcessiveDebug", "");
        nwtest::DvrProfile p;
        SessionLogs logs;
        nwtest::SessionHarness h;
        h.logs = &logs;
        auto d = nwtest::MakeDisplay();
        // The display number becomes part of the log's name, excessiveDebug3.dat, and end is given
        // the same number.
        d->displayId = 3;
        nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
        // Has to come before the log is read, since ending it writes the "closing log file" line
        // looked for below.
        logs.end(3, run.result);
        const std::string text = nwtest::ReadFileBytes("excessiveDebug3.dat");
        if (!asked) {
            EXPECT_FALSE(std::filesystem::exists("excessiveDebug3.dat"));
            continue;
        }
        // rfind from position 0 matches only at the start of the text. The port after the colon is
        // left out of the comparison.
        EXPECT_EQ(text.rfind("Connect to 127.0.0.1:", 0), 0u) << text;
        for (const char *line : {"server version 4005012, type 3\n", "password accepted 2\n", "numCams 2\n",
                                 "got users 0\n", "client_id 77\n", "closing log file, retval=0\n"})
            EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace nw
