// Login results, derived rights, camera counts and names, followers, and the
// handshake failures, against the fake DVR.
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "connection/camera_display.h"
#include "connection/client_session.h"
#include "connection/login_list.h"
#include "session_harness.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::DvrProfile;
using nwtest::Script;

// Client and server share one version here, so a test that starts from this profile changes just
// the field it is about.
DvrProfile Modern() {
    DvrProfile p;
    p.serverVersion = 4005012;
    p.clientVersion = 4005012;
    return p;
}

// Compares whole notes, not parts of them, so the text must match exactly.
bool HasNote(const nwtest::SessionHarness &h, const std::string &text) {
    return std::find(h.notes.begin(), h.notes.end(), text) != h.notes.end();
}

// Each row pairs the server's letter, and its later answer where one matters, with the session's
// result and the login state left in the display. A 0 answer marks rows whose letter settles the
// matter alone. Letter 'x' fails at once, while 'p' leaves the decision to the answer: 'g' is
// accepted, 'x' is a refusal, and an unknown 'q' is a plain failure.
TEST(SessionLogin, LettersAndAnswersGiveTheirResults) {
    struct Case {
        char letter;
        char answer;
        int result;
        int loginState;
    };
    for (Case c : {Case{'g', 0, kSessionNormalEnd, 1}, Case{'r', 0, kSessionNormalEnd, 2},
                   Case{'x', 0, kSessionFailed, 0}, Case{'p', 'g', kSessionNormalEnd, 1},
                   Case{'p', 'x', kSessionRefused, 0}, Case{'p', 'q', kSessionFailed, 0}}) {
        DvrProfile p = Modern();
        p.loginLetter = c.letter;
        p.loginAnswer = c.answer;
        nwtest::SessionHarness h;
        auto d = nwtest::MakeDisplay();
        nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
        EXPECT_EQ(run.result, c.result) << c.letter << c.answer;
        EXPECT_EQ(d->loginState, c.loginState) << c.letter << c.answer;
        EXPECT_EQ(run.log.segment("login request"), Bytes{'g'});
        // The emptiness test comes first because the other two conditions index the first box. The
        // comparison after it works both ways: a refusal must show this box, and the other
        // outcomes must not.
        const bool refusedBox = !h.window.boxes.empty() &&
                                h.window.boxes[0].text == "Invalid username/password" &&
                                h.window.boxes[0].caption == "ERROR";
        EXPECT_EQ(refusedBox, c.result == kSessionRefused);
        EXPECT_EQ(d->socket.load(), kNoSocket);
        nwtest::ReleaseSessionParts(*d);
    }
}

// With 19 junk bytes the 'g' is the 20th byte read and still counts as the login letter. With 20
// it would be the 21st, and the session gives up with its own result code before reaching it.
TEST(SessionLogin, TheTwentiethExtraByteMayBeTheLetterButNotTheTwentyFirst) {
    for (int junk : {19, 20}) {
        DvrProfile p = Modern();
        p.beforeLetter = Bytes(static_cast<size_t>(junk), 'q');
        p.loginLetter = 'g';
        nwtest::SessionHarness h;
        auto d = nwtest::MakeDisplay();
        nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
        EXPECT_EQ(run.result, junk == 19 ? kSessionNormalEnd : kSessionNoLoginLetter) << junk;
        nwtest::ReleaseSessionParts(*d);
    }
}

// Server version 4004010 leaves the client to work out the rights from the login letter and the
// user name. With 'r', "admin" gets all bits, while "guard" gets 0xFFFFF83F, which is all bits
// except 6 to 10. With 'g', "guard" is left with bit 0 alone.
TEST(SessionLogin, RightsOfServersThatSendNone) {
    struct Case {
        char letter;
        std::string user;
        int32_t flags;
    };
    for (Case c : {Case{'r', "guard", static_cast<int32_t>(0xFFFFF83Fu)}, Case{'r', "admin", -1},
                   Case{'g', "guard", 1}}) {
        DvrProfile p;
        p.serverVersion = 4004010;
        p.clientVersion = 4005012;
        p.loginLetter = c.letter;
        p.clientUser = c.user;
        nwtest::SessionHarness h;
        auto d = nwtest::MakeDisplay(c.user, "");
        nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
        EXPECT_EQ(run.result, kSessionNormalEnd) << c.user;
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(run.log.failures.empty()) << c.user << ": " << run.log.failures.front();
        EXPECT_EQ(d->accessFlags, c.flags) << c.user;
        // As a signed 32-bit value, -1 has all bits set, so neither mask excludes a camera.
        EXPECT_EQ(d->cameraMask, -1);
        EXPECT_EQ(d->soundMask, -1);
        nwtest::ReleaseSessionParts(*d);
    }
}

TEST(SessionLogin, PictureFormatWithAZeroDivisorEndsTheSession) {
    DvrProfile p = Modern();
    // The low four bits of 0x10 are zero. The session has to end with its own result code rather
    // than divide by them.
    p.vqual = 0x10;
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    EXPECT_EQ(h.run(*d, nwtest::HandshakeScript(p), p.clientVersion).result, kSessionBadPictureFormat);
}

TEST(SessionLogin, AlarmCountsAboveEightKeepEightAndAbove32Fail) {
    for (int32_t count : {12, 32, 33}) {
        DvrProfile p = Modern();
        p.alarmCount = count;
        // One state byte is sent per alarm for 12 and 32. For 33 none are sent, because the client
        // is expected to stop at the count itself.
        p.alarmStates = Bytes(static_cast<size_t>(count > 32 ? 0 : count), 1);
        nwtest::SessionHarness h;
        auto d = nwtest::MakeDisplay();
        nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
        EXPECT_EQ(run.result, count > 32 ? kSessionFailed : kSessionNormalEnd) << count;
        if (count <= 32) {
            // All the states sent must still be taken off the stream, although only eight are
            // kept; otherwise the handshake fields that follow would be read from the wrong place.
            EXPECT_EQ(d->alarmCount, 8);
        }
        nwtest::ReleaseSessionParts(*d);
    }
}

// Both attempts call ClientSession directly, without a fake, and share one harness. Its window
// therefore collects boxes across them, which is why the second check expects two boxes and looks
// at index 1.
TEST(SessionLogin, HostNotFoundAndConnectionRefusedShowTheirBoxes) {
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    SessionEnvironment env = h.environment();
    // The .invalid top-level domain is reserved and never resolves in public DNS, so the lookup
    // fails before any connection is tried.
    EXPECT_EQ(ClientSession(*d, env, "no-such-host.invalid", 5005, 0, 0, ""), kSessionFailed);
    ASSERT_EQ(h.window.boxes.size(), 1u);
    EXPECT_EQ(h.window.boxes[0].text, "Unable to locate server");

    // A port nobody listens on.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which makes bind choose a free one. getsockname
    // then reports which it was, and closing the socket without ever listening leaves a port that
    // refuses connections.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(s);
    // sin_port is in network byte order, so it is converted before being passed as a plain port
    // number.
    EXPECT_EQ(ClientSession(*d, env, "127.0.0.1", ntohs(a.sin_port), 0, 0, ""), kSessionFailed);
    ASSERT_EQ(h.window.boxes.size(), 2u);
    EXPECT_EQ(
        h.window.boxes[1].text,
        "Connection refused by server. \n\nThe network settings you specified maybe incorrect, or the server "
        "may not be running.");
    EXPECT_EQ(h.window.boxes[1].caption, "ERROR");
}

// The first block uses 20 cameras, where no names pass in either direction and the first name
// stays empty. The second sends a 26-character name, of which 19 characters are kept. The name
// after it arriving whole shows that the cut-off characters were still read from the stream.
TEST(SessionCameras, TwentyCamerasExchangeNoNamesAndLongNamesKeepTheStreamInStep) {
    {
        DvrProfile p = Modern();
        p.numCams = 20;
        nwtest::SessionHarness h;
        auto d = nwtest::MakeDisplay();
        nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
        EXPECT_EQ(run.result, kSessionNormalEnd);
        EXPECT_TRUE(run.log.scriptDone);
        EXPECT_EQ(d->numCams, 20);
        EXPECT_STREQ(d->cameraNames[0].data(), "");
        nwtest::ReleaseSessionParts(*d);
    }
    {
        DvrProfile p = Modern();
        p.cameraNames = {"A-very-long-camera-name-25", "Next"};
        nwtest::SessionHarness h;
        auto d = nwtest::MakeDisplay();
        nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
        EXPECT_EQ(run.result, kSessionNormalEnd);
        EXPECT_TRUE(run.log.scriptDone);
        EXPECT_STREQ(d->cameraNames[0].data(), "A-very-long-camera-");
        EXPECT_STREQ(d->cameraNames[1].data(), "Next");
        nwtest::ReleaseSessionParts(*d);
    }
}

// Each of the 23 cameras gets a schedule whose start encodes its index, so the last one kept,
// index 19, must start at 1000 + 19 = 1019. Schedules 20 to 22 have no place in the display but
// must be consumed all the same.
TEST(SessionCameras, CamerasBeyondTwentyAreReadAndDropped) {
    DvrProfile p = Modern();
    p.numCams = 23;
    for (int i = 0; i < 23; ++i)
        p.scheduleBlocks.push_back(nwtest::ScheduleBlock({{1000 + i, 0, 2000, 0, 1.0f, 0x11}}));
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    EXPECT_TRUE(run.log.scriptDone);
    EXPECT_EQ(d->numCams, kMaxCameras);
    EXPECT_EQ(d->schedules[19][0].start.seconds, 1019);
    EXPECT_EQ(d->vqual, 0x22);  // the fields after the schedules were read in step
    nwtest::ReleaseSessionParts(*d);
}

TEST(SessionFaults, AFailedReceiveOfTheCameraCountEndsTheSession) {
    // The handshake up to the access masks, then a reset once the client
    // has taken them, so that its receive of the camera count fails.
    std::atomic<int> clientSocket{-1};
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    Script script;
    // The handshake is written out by hand instead of through HandshakeScript, so that it can
    // break off exactly between the access masks and the camera count.
    script.expect("camera", 1)
        .send(nwtest::LE32(4005012))
        .send(nwtest::LE32(3))
        .expect("client version", 4)
        .send(nwtest::LE32(2))
        .expect("connection kind", 1)
        .send(nwtest::Cat({nwtest::LE32(1700000000), nwtest::LE32(0), nwtest::LE32(480)}))
        .send(Bytes{0})
        .expect("request value", 4)
        .expect("dial-up flag", 1)
        .expect("primary flag", 1)
        .send(Bytes(16, 0))
        .send(nwtest::LE32(0))
        .send(Bytes{'r'})
        .expect("login request", 1)
        .send(nwtest::Cat({nwtest::LE32(1), nwtest::LE32(1), nwtest::LE32(0x200)}))
        .call([&](nwtest::Peer &peer) {
            // Waits up to about two seconds until nothing sent is still in flight. SIOCOUTQ at 0
            // on the fake's side means the client's kernel has acknowledged the bytes, and
            // FIONREAD at 0 on the client's side means the session has read them. Both are needed:
            // a reset while bytes are unread could make an earlier receive fail instead of the one
            // under test.
            for (int i = 0; i < 2000; ++i) {
                int fd = clientSocket.load();
                int unsent = -1;
                int unread = -1;
                if (fd >= 0 && ::ioctl(peer.fd(), SIOCOUTQ, &unsent) == 0 && unsent == 0 &&
                    ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0)
                    break;
                ::usleep(1000);
            }
            ::usleep(20000);
            // The short sleep before this gives the client time to move on to its receive of the
            // camera count.
            peer.reset();
            return true;
        });
    h.closeAtEnd = false;
    // run() blocks this thread until the session is over, so a second thread polls for the
    // descriptor as soon as the session stores it. The fake runs in the same process and can
    // therefore query the client's socket directly.
    std::thread watcher([&] {
        for (int i = 0; i < 2000 && d->socket.load() == kNoSocket; ++i) ::usleep(1000);
        clientSocket = d->socket.load();
    });
    nwtest::SessionRun run = h.run(*d, script, 4005012);
    watcher.join();
    EXPECT_EQ(run.result, kSessionFailed);
    // Other handshake failures return kSessionFailed too; the note is what shows that this
    // particular receive failed.
    EXPECT_TRUE(HasNote(h, "Network error getting camera count"));
}

TEST(SessionFaults, AShutdownDuringTheHandshakeEndsItWhateverTheCameraCount) {
    std::atomic<int> clientSocket{-1};
    DvrProfile p = Modern();
    p.loginLetter = 'r';
    // With a million cameras, a session that carried on after the first failed receive would try
    // again for each one and raise a box every time.
    p.numCams = 1000000;
    // Once the client has taken the camera count and waits for the first
    // schedule, its socket is shut down from this other thread.
    p.afterCameraCount = [&](nwtest::Peer &peer) {
        // The same wait as in the camera count test: the count must have been both acknowledged
        // and read before the shutdown, or the session would fail earlier than intended.
        for (int i = 0; i < 2000; ++i) {
            int fd = clientSocket.load();
            int unsent = -1;
            int unread = -1;
            if (fd >= 0 && ::ioctl(peer.fd(), SIOCOUTQ, &unsent) == 0 && unsent == 0 &&
                ::ioctl(fd, FIONREAD, &unread) == 0 && unread == 0)
                break;
            ::usleep(1000);
        }
        ::usleep(20000);
        ::shutdown(clientSocket.load(), SHUT_RDWR);
    };
    nwtest::SessionHarness h;
    h.closeAtEnd = false;
    auto d = nwtest::MakeDisplay();
    std::thread watcher([&] {
        for (int i = 0; i < 5000 && d->socket.load() == kNoSocket; ++i) ::usleep(1000);
        clientSocket = d->socket.load();
    });
    const auto start = std::chrono::steady_clock::now();
    nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
    watcher.join();
    EXPECT_NE(run.result, kSessionNormalEnd);
    // The harness's default receive limit is 20 seconds, so ending within five shows that the
    // shutdown ended the wait and not the timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_EQ(h.window.boxes.size(), 1u);  // the one schedule that could not be received
    EXPECT_EQ(h.window.boxes[0].text, "Network Error: receiving record schedule");
    EXPECT_EQ(h.window.boxes[0].caption, "ERROR");
    EXPECT_EQ(d->captureState.load(), 2);  // stopped by the session itself
    EXPECT_EQ(d->socket.load(), kNoSocket);
}

TEST(SessionFaults, AConnectionKindThatCannotBeSentGivesMinusSix) {
    std::atomic<int> clientSocket{-1};
    Script script;
    // Script steps run in order, so the value 2 goes out only after the call step has shut the
    // client's sending side. When the client reads it and tries to answer with the connection
    // kind, that send is bound to fail. No expect step follows, since nothing more can arrive.
    script.expect("camera", 1)
        .send(nwtest::LE32(4005012))
        .send(nwtest::LE32(3))
        .expect("client version", 4)
        .call([&](nwtest::Peer &) {
            // The client can still receive the count but no longer send.
            for (int i = 0; i < 2000 && clientSocket.load() < 0; ++i) ::usleep(1000);
            ::shutdown(clientSocket.load(), SHUT_WR);
            return true;
        })
        .send(nwtest::LE32(2));
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    // Polls every half millisecond and publishes the descriptor; the script step above waits for
    // it to become non-negative before shutting it down.
    std::thread watcher([&] {
        for (int i = 0; i < 5000 && d->socket.load() == kNoSocket; ++i) ::usleep(500);
        clientSocket = d->socket.load();
    });
    nwtest::SessionRun run = h.run(*d, script, 4005012);
    watcher.join();
    EXPECT_EQ(run.result, kSessionKindNotSent);
    EXPECT_EQ(d->socket.load(), kNoSocket);
}

// Runs the same linked pair against servers on either side of version 4005011. From that version
// on, the follower sends a primary flag of 0, stays linked and takes over its master's lists.
// Against 4005010 no flag is sent, and the follower is unlinked and continues on its own.
TEST(SessionFollowers, AFollowerSendsPrimaryZeroAndOlderServersDetachIt) {
    for (uint32_t server : {4005012u, 4005010u}) {
        auto master = nwtest::MakeDisplay();
        master->displayId = 1;
        master->loginList = std::make_shared<std::vector<LoginRecord>>(3);
        master->loginCount = 3;
        master->keyEventLists[0] = std::make_shared<std::vector<RecordedFileEntry>>(2);
        master->keyEventCounts[0] = 2;
        master->keyEventsComplete[0] = 1;
        // Declared after the master, so it is destroyed first and its pointer to the master never
        // outlives the master.
        auto d = nwtest::MakeDisplay();
        d->displayId = 2;
        // A link has three parts, set by hand here: the follower's master pointer, the shared
        // command lock and the master's follower slot. Detaching has to undo all three, which the
        // branch for the older server checks.
        d->master = master.get();
        d->commandMutex = master->commandMutex;
        master->followers[0] = d.get();

        DvrProfile p;
        p.serverVersion = server;
        p.clientVersion = 4005012;
        p.clientIsFollower = true;
        p.accessFlags |= 0x4;  // a follower then skips the logins list
        nwtest::SessionHarness h;
        nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
        EXPECT_EQ(run.result, kSessionNormalEnd) << server;
        EXPECT_TRUE(run.log.scriptDone) << server;
        if (server >= 4005011) {
            EXPECT_EQ(run.log.segment("primary flag"), Bytes{0});
            EXPECT_EQ(d->master, master.get());
            // Comparing shared pointers tests identity, not contents: the follower must hold the
            // very same list as its master, not an equal copy.
            EXPECT_EQ(d->loginList, master->loginList);
            EXPECT_EQ(d->keyEventLists[0], master->keyEventLists[0]);
            EXPECT_EQ(d->keyEventCounts[0], 2);
            EXPECT_EQ(d->commandMutex, master->commandMutex);
        } else {
            EXPECT_FALSE(run.log.hasSegment("primary flag"));
            EXPECT_EQ(d->master, nullptr);
            EXPECT_EQ(master->followers[0], nullptr);
            // A detached display needs a command lock of its own; with the old one its sends would
            // still wait on the former master's.
            EXPECT_NE(d->commandMutex, master->commandMutex);
            EXPECT_EQ(d->keyEventCounts[0], 0);
        }
        nwtest::ReleaseSessionParts(*d);
    }
}

}  // namespace
}  // namespace nw
