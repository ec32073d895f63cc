// The dvr-probe tool against the fake DVR.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fake_dvr/dvr_profile.h"
#include "fake_dvr/fake_dvr.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

using nwtest::Bytes;

using nwtest::HasLine;
using nwtest::ProbeRun;
using nwtest::RunProbe;

// Each test turns a profile into a handshake script, starts a FakeDvr on it, passes that server's
// port to dvr-probe on the command line and checks the exit code and the printed lines. Profile()
// supplies the common starting point, and a test makes its changes to its own copy before the
// script is built from it. The first test also reads the server's log to check what the client
// sent last.
nwtest::DvrProfile Profile() {
    nwtest::DvrProfile p;
    p.serverVersion = 4006005;
    p.clientVersion = 4005012;
    p.loginLetter = 'p';
    p.loginAnswer = 'g';
    p.rightsSent();
    p.scheduleBlocks = {nwtest::ScheduleBlock({{1, 0, 2, 0, 1.0f, 1}, {3, 0, 4, 0, 1.0f, 1}})};
    p.usersBlock = nwtest::UserListBlock({{"admin", "", 1, 0, 1, {0}, 1, 1, 1}}, true);
    return p;
}

TEST(DvrProbe, PrintsTheHandshakeAndTheFramesThenSaysGoodbye) {
    nwtest::DvrProfile p = Profile();
    nwtest::Script script = nwtest::HandshakeScript(p);
    nwtest::FakeFrame f;
    f.options = 1u << 30;
    nwtest::SendFrame(script, f, nwtest::ContextOf(p));
    f.options = 0;
    f.picture = Bytes(5000, 7);
    script.send(nwtest::EncodeFrame(f, nwtest::ContextOf(p)));
    nwtest::FakeDvr dvr(script);
    ProbeRun r = RunProbe("--host 127.0.0.1 --port " + std::to_string(dvr.port()) +
                          " --camera 0 --user admin --password secret --frames 2 --client-version 4.5.12");
    // An exit code of -1 with no output is taken as a missing program and skips the test; -1 with
    // some output still fails the check below.
    if (r.exitCode == -1 && r.output.empty()) GTEST_SKIP() << "dvr-probe is not built";
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The dotted form comes from one number: 4006005 is 4 * 1000000 + 6 * 1000 + 5.
    EXPECT_TRUE(HasLine(r, "server version 4.6.5 (4006005)")) << r.output;
    EXPECT_TRUE(HasLine(r, "client version 4.5.12 (4005012)"));
    EXPECT_TRUE(HasLine(r, "rights cameras 0000000f sound 00000003 flags 00000a08"));
    EXPECT_TRUE(HasLine(r, "camera 1 \"Back\""));
    EXPECT_TRUE(HasLine(r, "schedules 2"));
    EXPECT_TRUE(HasLine(r, "users 1"));
    EXPECT_TRUE(HasLine(r, "picture format 22 320x240"));
    EXPECT_TRUE(HasLine(r,
                        "frame 1 size 4 time 1700000100.000000 capture 1700000100.000500 channel 0 options "
                        "40000000 files 00000000 sched 00000000"));
    EXPECT_TRUE(
        HasLine(r,
                "frame 2 size 5000 time 1700000100.000000 capture 1700000100.000500 channel 0 options "
                "00000000 files 00000000 sched 00000000"));
    EXPECT_TRUE(HasLine(r, "result 0"));
    // The log is read only after the server has finished with connection 0, and a timeout here
    // ends the test.
    ASSERT_TRUE(dvr.waitFinished(0));
    nwtest::ConnectionLog log = dvr.log(0);
    // The streamed front() is evaluated only when the check fails, which is exactly when the list
    // has an element.
    EXPECT_TRUE(log.failures.empty()) << log.failures.front();
    EXPECT_EQ(log.segment("after script"), nwtest::Cat({Bytes{'x'}, nwtest::LE64(0.0)}));
}

TEST(DvrProbe, ARefusedLoginEndsWithItsResult) {
    nwtest::DvrProfile p = Profile();
    p.loginAnswer = 'x';
    nwtest::FakeDvr dvr(nwtest::HandshakeScript(p));
    ProbeRun r = RunProbe("--host 127.0.0.1 --port " + std::to_string(dvr.port()) +
                          " --camera 0 --user admin --password wrong --client-version 4.5.12");
    if (r.exitCode == -1 && r.output.empty()) GTEST_SKIP() << "dvr-probe is not built";
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_TRUE(HasLine(r, "message \"ERROR\" \"Invalid username/password\""));
    EXPECT_TRUE(HasLine(r, "result 4"));
}

}  // namespace
}  // namespace nw
