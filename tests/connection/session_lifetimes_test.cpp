// Lifetimes across threads: a master freed while its follower's session
// runs, the session socket against senders on other threads, stops that
// arrive before the socket exists, a server that stalls in the handshake,
// the stop a session asks for itself and the AVI writer of a save.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "connection/action_packet.h"
#include "connection/camera_display.h"
#include "connection/client_session.h"
#include "connection/login_list.h"
#include "session_harness.h"
#include "socket_pair.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::DvrProfile;
using nwtest::LE32;
using nwtest::SocketPair;
using Clock = std::chrono::steady_clock;

struct RecordingStopper : DisplayStopper {
    void stopDisplay(CameraDisplay *d) override {
        ++stops;
        d->captureState = 2;
    }
    std::atomic<int> stops{0};
};

// The follower's session is between its primary flag and the copy of its
// master's lists, waiting for the group's command lock (held elsewhere),
// when the master is freed: the follower is promoted and copies nothing.
TEST(DisplayLinks, AMasterFreedWhileItsFollowerWaitsIsNotReached) {
    CameraDisplay *master = nwtest::MakeDisplay().release();
    master->displayId = 1;
    master->loginList = std::make_shared<std::vector<LoginRecord>>(3);
    master->loginCount = 3;
    // A group lock whose waits run out soon, so the sends that wait behind
    // the holder below go on quickly.
    master->commandMutex = std::make_shared<CTimedMutex>(std::chrono::milliseconds(200));
    auto d = nwtest::MakeDisplay();
    d->displayId = 2;
    d->master = master;
    d->commandMutex = master->commandMutex;
    master->followers[0] = d.get();
    std::shared_ptr<CTimedMutex> group = master->commandMutex;

    // The thread that holds the group lock frees the master while holding it.
    std::atomic<bool> holding{false}, freeNow{false}, freed{false};
    std::thread holder([&] {
        TimedLock lock(group.get());
        holding = true;
        while (!freeNow) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        freeDisplay(master);
        freed = true;
    });
    while (!holding) std::this_thread::yield();

    DvrProfile p;
    p.clientIsFollower = true;
    p.accessFlags |= 0x4;
    p.afterPrimaryFlag = [&](nwtest::Peer &) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the follower now waits for the lock
        freeNow = true;
        while (!freed) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    nwtest::SessionHarness h;
    nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
    holder.join();
    EXPECT_EQ(run.result, kSessionNormalEnd);
    EXPECT_EQ(run.log.segment("primary flag"), Bytes{0});
    EXPECT_EQ(d->master, nullptr);
    EXPECT_EQ(d->resendViewState.load(), 1);  // promoted: it reports its holdings after a frame
    EXPECT_EQ(d->loginList, nullptr);
    nwtest::ReleaseSessionParts(*d);
}

// A new display links to its master while the master is released on
// another thread: it ends up either promoted or never linked, and never
// holds a freed master.
TEST(DisplayLinks, LinkingRacesTheMastersRelease) {
    for (int round = 0; round < 200; ++round) {
        DisplayTable table;
        int showing = 0;
        auto *master = new CameraDisplay;
        master->displayId = 0;
        master->commandMutex = std::make_shared<CTimedMutex>();
        table.enter(master);
        auto follower = std::make_unique<CameraDisplay>();
        follower->displayId = 1;
        follower->serverEntry.showingDisplay = &showing;

        std::atomic<int> ready{0};
        std::thread release([&] {
            ++ready;
            while (ready < 2) {
            }
            table.clear(0);
            freeDisplay(master);
        });
        ++ready;
        while (ready < 2) {
        }
        LinkToMaster(*follower, table);
        release.join();
        ASSERT_EQ(follower->master, nullptr) << round;
        ASSERT_NE(follower->commandMutex, nullptr) << round;
        table.enter(follower.get());
        table.clear(1);
        freeDisplay(follower.release());
    }
}

// The session takes its socket out of the record only once no sender holds
// the command lock, so a sender never sends on a descriptor already closed.
TEST(SessionSocket, TakenOutOnlyWhenNoSenderHoldsTheCommandLock) {
    SocketPair pair;
    CTimedMutex image;
    CameraDisplay d;
    d.commandMutex = std::make_shared<CTimedMutex>();
    d.imageMutex = &image;
    d.socket = pair.writer();

    std::atomic<bool> holding{false}, release{false};
    std::thread sender([&] {
        TimedLock lock(d.commandMutex.get());
        holding = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sendAction(d, 'p', 1.0);  // still the session's socket
    });
    while (!holding) std::this_thread::yield();
    std::atomic<SocketHandle> taken{-2};
    std::thread session([&] { taken = TakeSessionSocket(d); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(taken.load(), -2);  // waits for the sender
    release = true;
    sender.join();
    session.join();
    EXPECT_EQ(taken.load(), pair.writer());
    EXPECT_EQ(d.socket.load(), kNoSocket);
    EXPECT_EQ(pair.rest().size(), 9u);
}

// The window's commands keep the image lock while they send: a session
// taking its socket out meanwhile waits for the image lock without holding
// the command lock, so the command's send goes through at once.
TEST(SessionSocket, ASenderHoldingTheImageLockIsNotHeldUpByTheSessionsEnd) {
    SocketPair pair;
    CTimedMutex image;
    CameraDisplay d;
    d.commandMutex = std::make_shared<CTimedMutex>();
    d.imageMutex = &image;
    d.socket = pair.writer();

    ASSERT_TRUE(image.Lock());
    std::atomic<bool> started{false};
    std::atomic<SocketHandle> taken{-2};
    std::thread session([&] {
        started = true;
        taken = TakeSessionSocket(d);
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(d.commandMutex->Lock(500));  // not taken by the waiting session
    EXPECT_TRUE(sendAction(d, 'p', 1.0));
    d.commandMutex->Unlock();
    image.Unlock();
    session.join();
    EXPECT_EQ(taken.load(), pair.writer());
    EXPECT_EQ(pair.rest().size(), 9u);
}

TEST(SessionStop, AStopBeforeTheSocketExistsEndsTheSessionAtOnce) {
    nwtest::Script script;
    nwtest::FakeDvr dvr(script);
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    d->captureState = 2;  // asked for while the host was being resolved
    SessionEnvironment env = h.environment();
    const auto start = Clock::now();
    EXPECT_EQ(ClientSession(*d, env, nwtest::FakeDvr::host(), dvr.port(), 0, 0, ""), kSessionNormalEnd);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(d->socket.load(), kNoSocket);
    EXPECT_TRUE(h.window.boxes.empty());
    EXPECT_EQ(dvr.connectionCount(), 0);
}

// Every receive of the handshake ends when the server has been silent too
// long, wherever it stalls.
TEST(SessionStop, AServerSilentInTheHandshakeEndsTheSession) {
    const struct {
        const char *where;
        std::function<void(nwtest::Script &)> build;
    } cases[] = {
        {"before the version", [](nwtest::Script &s) { s.expect("camera", 1).drain("stalled", 3000); }},
        {"before the login letter",
         [](nwtest::Script &s) {
             DvrProfile p;
             p.loginLetter = 'p';
             p.afterPrimaryFlag = [](nwtest::Peer &peer) { peer.drain("stalled", 3000); };
             s = nwtest::HandshakeScript(p);
         }},
    };
    for (const auto &c : cases) {
        nwtest::Script script;
        c.build(script);
        nwtest::SessionHarness h;
        h.handshakeReceiveLimitMs = 300;
        h.closeAtEnd = false;
        auto d = nwtest::MakeDisplay();
        const auto start = Clock::now();
        nwtest::SessionRun run = h.run(*d, script, 4005012);
        EXPECT_EQ(run.result, kSessionFailed) << c.where;
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500)) << c.where;
        EXPECT_EQ(d->socket.load(), kNoSocket) << c.where;
    }
}

// A schedule that cannot be received stops the display: through the
// lifecycle's whole stop when there is one, else with the session's own 'x'.
TEST(SessionStop, AFailedScheduleStopsTheDisplayWholly) {
    for (bool withStopper : {true, false}) {
        DvrProfile p;
        p.loginLetter = 'r';
        p.numCams = 1;
        p.afterCameraCount = [&](nwtest::Peer &peer) {
            peer.send(nwtest::TextZ("Front"));
            peer.send(LE32(1001));  // more entries than a schedule holds
            Bytes x;
            peer.receive("stop", 9, x, withStopper ? 300 : 3000);
        };
        nwtest::SessionHarness h;
        RecordingStopper stopper;
        if (withStopper) h.stopper = &stopper;
        h.closeAtEnd = false;
        h.handshakeReceiveLimitMs = 500;  // what is left of the handshake never comes
        auto d = nwtest::MakeDisplay();
        nwtest::SessionRun run = h.run(*d, nwtest::HandshakeScript(p), p.clientVersion);
        EXPECT_EQ(stopper.stops.load(), withStopper ? 1 : 0);
        EXPECT_EQ(d->captureState.load(), 2);
        if (!withStopper) {
            const auto x = ActionPacket{'x', 0.0}.bytes();
            EXPECT_EQ(run.log.segment("stop"), Bytes(x.begin(), x.end()));
        }
    }
}

// The AVI writer of a save is handed over to be closed exactly once: when
// the save ends, or when the session ends under it.
TEST(SessionSave, TheWriterIsHandedOverOnce) {
    for (bool endsWithTheSession : {false, true}) {
        DvrProfile p;
        nwtest::Script script = nwtest::HandshakeScript(p);
        for (int i = 0; i < 2; ++i) {
            nwtest::FakeFrame f;
            if (endsWithTheSession) {
                f.options = 1u << 29;
                f.payloads[29] = nwtest::Cat({LE32(1), LE32(2), LE32(3)});
            }
            nwtest::SendFrame(script, f, nwtest::ContextOf(p));
        }
        nwtest::SessionHarness h;
        auto d = nwtest::MakeDisplay();
        int token = 0;
        auto *writer = reinterpret_cast<AviWriter *>(&token);
        d->aviWriter = writer;
        d->saveState = 1;
        nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
        EXPECT_EQ(run.result, kSessionNormalEnd);
        ASSERT_EQ(h.window.closedWriters.size(), 1u) << endsWithTheSession;
        EXPECT_EQ(h.window.closedWriters[0], writer);
        EXPECT_EQ(d->aviWriter.load(), nullptr);
        nwtest::ReleaseSessionParts(*d);
    }
}

}  // namespace
}  // namespace nw
