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
    p.panoInts = nwtest::PanoIntTables({640, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 480, 0, 0, 0, 0, 0, 0, 0,
                                        0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                        1, 0, 2, 2});
    nwtest::SessionHarness h;
    h.panoFile = "pano/lobby";
    auto d = nwtest::MakeDisplay();
    nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    EXPECT_EQ(run.log.segment("pano echo"), local);
    ASSERT_NE(d->panoSettings, nullptr);
    EXPECT_EQ(d->panoSettings->pictureWidth[0], 640);
    EXPECT_EQ(d->panoSettings->pictureHeight[0], 480);
    EXPECT_EQ(d->panoSettings->extraViews[0], 2);
    EXPECT_EQ(d->panoSettings->viewMode[2], 2);
    EXPECT_EQ(d->panoSettings->params[0][0], 9.0);
    EXPECT_EQ(d->panoSettings->params[7][15], 136.0);
    EXPECT_EQ(d->channel, 0);  // camera 0 is the base view of its further views
}

TEST(SessionFiles, TheSessionLogIsWrittenOnlyWhenAskedFor) {
    for (bool asked : {false, true}) {
        nwtest::ScratchDir dir;
        if (asked) nwtest::WriteFileBytes("useExcessiveDebug", "");
        nwtest::DvrProfile p;
        SessionLogs logs;
        nwtest::SessionHarness h;
        h.logs = &logs;
        auto d = nwtest::MakeDisplay();
        d->displayId = 3;
        nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
        logs.end(3, run.result);
        const std::string text = nwtest::ReadFileBytes("excessiveDebug3.dat");
        if (!asked) {
            EXPECT_FALSE(std::filesystem::exists("excessiveDebug3.dat"));
            continue;
        }
        EXPECT_EQ(text.rfind("Connect to 127.0.0.1:", 0), 0u) << text;
        for (const char *line : {"server version 4005012, type 3\n", "password accepted 2\n", "numCams 2\n",
                                 "got users 0\n", "client_id 77\n", "closing log file, retval=0\n"})
            EXPECT_NE(text.find(line), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace nw
