/*
 * Takes displays through their life in DisplayLifecycle: set-up with name lookup or dial-up, the
 * session with a scripted FakeDvr, the stop and the final free. Tests adjust a copy of the
 * fixture's config(), build the lifecycle from it, attach the pane and call StartVideoThread;
 * stopDisplay or the DVR's closing ends the session, and waitIdle waits for the threads. The video
 * layer, the resources and the pane write into one EventLog, so the order of events across threads
 * can be checked. The fakes belong to the fixture or stand before the lifecycle in the test, and
 * so outlive it.
 */
#include "connection/display_lifecycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>

#include "connection/name_lookup.h"
#include "connection/pano_settings.h"
#include "fake_display_host.h"
#include "fake_lookup_server.h"
#include "session_harness.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::DvrProfile;
using nwtest::FakeDvr;
using nwtest::Script;
using Clock = std::chrono::steady_clock;

// Events of the video layer, the release and the pane, in the order they happened.
class EventLog {
public:
    void add(const std::string &e) {
        std::lock_guard<std::mutex> g(mutex_);
        events_.push_back(e);
    }
    // Returns a copy, so a test can search it while worker threads go on adding.
    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> g(mutex_);
        return events_;
    }
    int count(const std::string &e) const {
        std::lock_guard<std::mutex> g(mutex_);
        return static_cast<int>(std::count(events_.begin(), events_.end(), e));
    }

private:
    // Mutable, so that the const readers can lock it too.
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

class LoggingVideoLayer : public VideoLayer {
public:
    explicit LoggingVideoLayer(EventLog &log) : log_(log) {}
    bool createOutput(CameraDisplay &d) override {
        log_.add("create " + std::to_string(d.displayId));
        return true;
    }
    void releaseOutput(CameraDisplay &d) override { log_.add("release " + std::to_string(d.displayId)); }

private:
    EventLog &log_;
};

// Counts the frees and notes what the display held when it was freed.
class CountingResources : public DisplayResources {
public:
    explicit CountingResources(EventLog &log) : log_(log) {}
    // Serves as the mark of a free in the log. The display is gone before the test can look at it,
    // so its address, port and name are copied here, under a lock because a worker thread may be
    // the one that frees.
    void stopAudioSessions(CameraDisplay &d) override {
        log_.add("free " + std::to_string(d.displayId));
        std::lock_guard<std::mutex> g(mutex);
        lastHost = d.host.data();
        lastPort = d.port;
        lastServerName = d.serverName;
    }
    void releaseDecoders(CameraDisplay &d) override {
        // The display holds its settings by raw pointer and this fake has to delete them; the null
        // keeps a second call from deleting them twice.
        delete d.panoSettings;
        d.panoSettings = nullptr;
    }
    std::mutex mutex;
    std::string lastHost, lastServerName;
    int lastPort = 0;

private:
    EventLog &log_;
};

// Stands for the window pane a display belongs to. Its calls go into the shared log, which lets
// tests compare them with the creation and freeing of the display.
class FakePane : public SessionPane {
public:
    explicit FakePane(EventLog &log) : log_(log) {}
    int cameraNumber() override { return camera; }
    // A null entry means that the pane has no server, as in the local playback tests.
    PaneServerEntry *serverEntry() override { return hasEntry ? &entry : nullptr; }
    void ShowConnecting(bool on) override { log_.add(on ? "connecting on" : "connecting off"); }
    void Disconnect() override { log_.add("disconnect"); }
    bool isConnected() override { return true; }
    void clearConnectionFlags() override { log_.add("flags cleared"); }
    bool cancelRequested() override { return cancel; }
    // Takes the value of cancelAfterDial instead of plain false, so that a test can have the user
    // cancel after the lifecycle has cleared the earlier request.
    void clearCancel() override { cancel = cancelAfterDial; }
    void setDisplay(CameraDisplay *d) override {
        log_.add(d ? "pane display set" : "pane display cleared");
        display = d;
    }

    // Atomic, because session and stop threads set it while the test reads it.
    std::atomic<CameraDisplay *> display{nullptr};
    PaneServerEntry entry;
    bool hasEntry = true;
    int camera = 0;
    bool cancel = false, cancelAfterDial = false;

private:
    EventLog &log_;
};

// Copies what the display holds at the moment of the call, as the display may be freed soon after.
// soundFolders starts at -1, so that a call never made differs from a count of 0.
class FakeLocalPlayback : public LocalPlayback {
public:
    int PlayLocalSession(CameraDisplay &d, const std::string &clip, Timeval start) override {
        clipName = clip;
        startTime = start;
        local = d.localFile;
        soundFolders = d.numAudioSources;
        cameras = d.numCams;
        return 0;
    }
    std::string clipName;
    Timeval startTime;
    int local = 0, soundFolders = -1, cameras = 0;
};

class FakeDialUp : public DialUpService {
public:
    void setRingback(bool on, int seconds) override {
        ringbackOn = on;
        ringbackSeconds = seconds;
    }
    bool dial(const std::string &number, const DialUpSettings &account, SessionPane &) override {
        dialled = number;
        user = account.user;
        return succeeds;
    }
    void hangUp(SessionPane &) override { ++hangUps; }
    bool ringbackOn = false, succeeds = true;
    int ringbackSeconds = 0, hangUps = 0;
    std::string dialled, user;
};

// Lookup servers that answer after a delay, or never.
class FakeLookup : public NameLookupService {
public:
    // What one server will reply. The result is 1 for a name found, 0 for a name the server does
    // not know and -1 for a server not reached; the defaults mean found, at once, at 127.0.0.1.
    struct Answer {
        int delayMs = 0;
        bool never = false;
        int result = 1;
        uint8_t address[4] = {127, 0, 0, 1};
        int port = 0;
        std::string errorText;
    };
    // Late answers may still be on their way when a lookup has been decided, so the threads are
    // joined before they are destroyed.
    ~FakeLookup() override {
        for (auto &t : threads) t.join();
    }
    bool firstConfigured() override { return true; }
    std::string firstServer() override { return first; }
    std::string secondServer() override { return second; }
    void StartLookupThread(std::shared_ptr<LookupSlot> slot, const std::string &server,
                           const std::string &name) override {
        asked.push_back(server + " " + name);
        // A server without an entry gets the default answer, which is what the case with a dotted
        // server in the name relies on.
        const Answer a = answers.count(server) ? answers[server] : Answer{};
        // The question is recorded, but the slot stays open, like a server that accepts and says
        // nothing.
        if (a.never) return;
        // The thread holds its own share of the slot, so it can still write after the lookup has
        // given up on it.
        threads.emplace_back([slot, a] {
            std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
            std::copy(a.address, a.address + 4, slot->address);
            slot->firstPort = a.port;
            slot->errorText = a.errorText;
            // Stored last and with release order: a reader that sees the result with acquire order
            // also sees the address, port and text written before it.
            slot->result.store(a.result, std::memory_order_release);
        });
    }
    std::string first = "10.1.2.3", second = "0.0.0.0";
    std::map<std::string, Answer> answers;
    std::vector<std::string> asked;
    std::vector<std::thread> threads;
};

constexpr int kPane = 3;

struct LifecycleFixture : ::testing::Test {
    LifecycleFixture() {
        profile.loginAnswer = 'g';  // no view repeat
        context.host = &host;
        context.video = &video;
        context.table = &table;
        // The same version goes to the context and the session as the fake DVR's profile uses, so
        // that both ends agree in the handshake.
        context.clientVersion = profile.clientVersion;
    }

    // Makes a fresh copy with pointers to the fixture's parts. Change its fields before passing it
    // to DisplayLifecycle.
    DisplayLifecycle::Config config() {
        DisplayLifecycle::Config c;
        c.context = context;
        c.session.clientVersion = profile.clientVersion;
        c.session.window = &window;
        c.session.frames = &frames;
        c.session.clock = &clock;
        c.imageMutex = &locks.imageMutex;
        c.dataMutex = &locks.dataMutex;
        c.resources = &resources;
        c.localPlayback = &local;
        return c;
    }

    // Puts the fake's own port into the pane's entry, so it has to run after the FakeDvr exists
    // and before StartVideoThread.
    void pointAt(const FakeDvr &dvr) {
        pane.entry.name = "Lobby";
        pane.entry.userName = "admin";
        pane.entry.pin = "secret";
        pane.entry.address = FakeDvr::host();
        pane.entry.port = dvr.port();
        pane.entry.zoom = 114.0;
        pane.entry.phi = 90.0;
        pane.entry.theta = 12.5;
    }

    // A DVR that sends the handshake and a few frames, then waits for what
    // the client still sends until it closes.
    Script liveScript(int frameCount) {
        Script s = nwtest::HandshakeScript(profile);
        const nwtest::FrameContext fc = nwtest::ContextOf(profile);
        for (int i = 0; i < frameCount; ++i) {
            nwtest::FakeFrame f;
            // Frame i is captured i seconds after the first and carries i in its picture, so no
            // two frames are alike.
            f.captureSeconds += i;
            f.picture = {0xFF, 0xD8, static_cast<uint8_t>(i), 0xFF, 0xD9};
            nwtest::SendFrame(s, f, fc);
        }
        // Collects what the client sends under this name until it closes, which lets a test check
        // the stop packet afterwards.
        s.drain("after the frames", 8000);
        return s;
    }

    bool waitForDisplay(int timeoutMs = 5000) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            CameraDisplay *d = table.find(kPane);
            if (d && d->connected.load() && frames.shownCount() >= 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    DvrProfile profile;
    EventLog events;
    test::FakeDisplayHost host;
    // The video layer, the resources and the pane keep references to events, so it must be
    // declared before them.
    LoggingVideoLayer video{events};
    CountingResources resources{events};
    FakePane pane{events};
    FakeLocalPlayback local;
    DisplayTable table;
    DisplayContext context;
    ProgramLocks locks;
    RecordingSessionWindow window;
    struct SafeFrames : nwtest::RecordingFrameSink {
        void showNextFrame(CameraDisplay &d) override {
            nwtest::RecordingFrameSink::showNextFrame(d);
            // Counted after the base class has recorded the frame, so a test that sees the count
            // may rely on the record being complete.
            ++count;
        }
        int shownCount() const { return count.load(); }
        std::atomic<int> count{0};
    } frames;
    nwtest::FakeClock clock;
};

TEST_F(LifecycleFixture, StopDuringABlockedReceiveEndsAfterItsWaitAndFreesOnce) {
    FakeDvr dvr(liveScript(2));
    pointAt(dvr);
    DisplayLifecycle lifecycle(config());
    lifecycle.attachPane(kPane, &pane);
    lifecycle.StartVideoThread(kPane, 0, 0, "");

    // Wait until both frames were shown: the session now blocks on the next one.
    const auto until = Clock::now() + std::chrono::seconds(5);
    // Bounded by a deadline, so that a session which never shows its frames fails the check below
    // and does not hang the run.
    while (frames.shownCount() < 2 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(frames.shownCount(), 2);
    // The acks must have arrived before the stop, or they could not be told apart from what the
    // stop itself sends.
    ASSERT_TRUE(test::WaitForAcks(dvr, 0, 2));
    CameraDisplay *d = table.find(kPane);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(pane.display.load(), d);
    EXPECT_EQ(d->serverName, "Lobby");

    const auto stopAt = Clock::now();
    lifecycle.stopDisplay(d);
    // The fake never closes and the frame loop's receive has no time limit,
    // so only the stop worker's shutdown, after its one-second wait for the
    // session to end by itself, can end the receive within the wait.
    ASSERT_TRUE(lifecycle.waitIdle(kPane, 5000));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopAt);
    // The stop waits one second for the session; 900 ms leaves some tolerance for timers while
    // still proving that the wait took place.
    EXPECT_GE(took.count(), 900);

    EXPECT_EQ(table.find(kPane), nullptr);
    EXPECT_EQ(pane.display.load(), nullptr);
    // Both the session thread and the stop worker take part in the ending, yet the free and the
    // release must happen once.
    EXPECT_EQ(events.count("free 3"), 1);
    EXPECT_EQ(events.count("release 3"), 1);
    EXPECT_EQ(lifecycle.busyCount(kPane), 0);
    EXPECT_FALSE(lifecycle.sessionThreadRunning(kPane));
    {
        std::lock_guard<std::mutex> g(resources.mutex);
        EXPECT_EQ(resources.lastHost, "127.0.0.1");
        EXPECT_EQ(resources.lastPort, dvr.port());
    }

    ASSERT_TRUE(dvr.waitFinished(0, 5000));
    const nwtest::ConnectionLog log = dvr.log(0);
    EXPECT_EQ(log.segmentsNamed("ack").size(), 2u);
    // After the frames the client sent only the stop packet, then closed.
    EXPECT_EQ(log.segment("after the frames"), (Bytes{'x', 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(log.clientClosed);

    const auto e = events.events();
    EXPECT_EQ(e.front(), "connecting on");
    // The pane must let go of the display before it is freed, or it would point at freed memory.
    // If the clearing were missing, find would return the end and the comparison would fail.
    EXPECT_LT(std::find(e.begin(), e.end(), "pane display cleared"), std::find(e.begin(), e.end(), "free 3"));
}

TEST_F(LifecycleFixture, AStopWhoseImageLockWaitRunsOutIsReportedAndTriedAgain) {
    FakeDvr dvr(liveScript(1));
    pointAt(dvr);
    // Its own mutex, with a wait of 200 ms that can run out during the test.
    CTimedMutex image{std::chrono::milliseconds(200)};
    DisplayLifecycle::Config c = config();
    c.imageMutex = &image;
    DisplayLifecycle lifecycle(c);
    lifecycle.attachPane(kPane, &pane);
    lifecycle.StartVideoThread(kPane, 0, 0, "");
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (frames.shownCount() < 1 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(test::WaitForAcks(dvr, 0, 1));
    CameraDisplay *d = table.find(kPane);
    ASSERT_NE(d, nullptr);

    std::atomic<bool> holding{false};
    std::thread holder([&] {
        TimedLock lock(&image);
        holding = true;
        // Longer than the stop's one second for the session and the 200 ms for the lock together,
        // 1200 ms in all, so a try in that time fails and a later one has to succeed.
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));  // past the stop's first wait
    });
    while (!holding) std::this_thread::yield();
    // Capturing begins when the lock is already held and before the stop, so the first report
    // cannot be missed.
    testing::internal::CaptureStderr();
    lifecycle.stopDisplay(d);
    // Kept in a variable because nothing may leave the test before the join: destroying a thread
    // that was not joined ends the program.
    const bool idle = lifecycle.waitIdle(kPane, 5000);
    holder.join();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(idle);
    EXPECT_NE(err.find("ERROR: image mutex failure in stop"), std::string::npos) << err;
    EXPECT_EQ(table.find(kPane), nullptr);
}

TEST_F(LifecycleFixture, ASecondConnectionWaitsUntilTheFirstDisplayIsReleased) {
    // One script per connection, so the second connection gets a handshake and a frame of its own.
    FakeDvr dvr([this](int) { return liveScript(1); });
    pointAt(dvr);
    DisplayLifecycle::Config c = config();
    // Shortens the stop's wait for the session, which would otherwise add a second to each of the
    // two stops.
    c.stopWaitMs = 200;
    DisplayLifecycle lifecycle(c);
    lifecycle.attachPane(kPane, &pane);
    lifecycle.StartVideoThread(kPane, 0, 0, "");
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (frames.shownCount() < 1 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(frames.shownCount(), 1);
    ASSERT_TRUE(test::WaitForAcks(dvr, 0, 1));

    lifecycle.stopDisplay(table.find(kPane));
    lifecycle.StartVideoThread(kPane, 0, 0, "");  // at once, while the first is still stopping
    while (frames.shownCount() < 2 && Clock::now() < until + std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The counter runs on across sessions: one frame from the first and one from the second make
    // 2.
    ASSERT_EQ(frames.shownCount(), 2);
    ASSERT_TRUE(test::WaitForAcks(dvr, 1, 1));
    lifecycle.stopDisplay(table.find(kPane));
    ASSERT_TRUE(lifecycle.waitIdle(kPane, 5000));

    // Only creation and freeing are kept. Two displays alive at once would show as "create 3",
    // "create 3", which the comparison rejects.
    std::vector<std::string> lifeline;
    for (const std::string &ev : events.events())
        if (ev == "create 3" || ev == "free 3") lifeline.push_back(ev);
    EXPECT_EQ(lifeline, (std::vector<std::string>{"create 3", "free 3", "create 3", "free 3"}));
    EXPECT_EQ(dvr.connectionCount(), 2);
}

// A clock whose sleeps take real time, so a paced session can be caught
// between its last frame and its release.
class SleepingClock : public nwtest::FakeClock {
public:
    void sleepMs(int ms) override {
        FakeClock::sleepMs(ms);
        // The threshold lets the 800 ms pacing through and ignores short sleeps, so the flag means
        // that the session is inside its long pause.
        if (ms >= 500) longSleep = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    std::atomic<bool> longSleep{false};
};

bool WaitFor(const std::atomic<bool> &flag, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!flag.load() && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Read once more after the loop, so a flag set at the last moment still counts.
    return flag.load();
}

TEST_F(LifecycleFixture, ASessionStillEndingAfterItsSocketIsShutHoldsTheNextConnectionBack) {
    // The first session paces its second frame for 800 ms and is stopped
    // meanwhile: the stop worker's wait runs out, it shuts the socket and is
    // done while the session has still to get to its release. The second
    // connection still waits until the first display is freed.
    std::atomic<bool> paced{false};
    const nwtest::FrameContext fc = nwtest::ContextOf(profile);
    FakeDvr dvr([this, fc, &paced](int n) {
        // Only the first connection, number 0, is paced; a later one behaves like a plain live
        // session.
        if (n > 0) return liveScript(1);
        Script s = nwtest::HandshakeScript(profile);
        nwtest::FakeFrame f;
        nwtest::SendFrame(s, f, fc);
        // Holds the second frame back until the test has set the interval, so the frame cannot
        // slip through at the old pace.
        s.call([&paced](nwtest::Peer &) { return WaitFor(paced, 10000); });
        f.captureSeconds += 1;
        s.send(nwtest::EncodeFrame(f, fc));
        s.drain("after the frames", 10000);
        return s;
    });
    pointAt(dvr);
    SleepingClock slow;
    DisplayLifecycle::Config c = config();
    c.session.clock = &slow;
    // Must stay well below the 800 ms pause, so that the stop worker gives up while the session is
    // still asleep.
    c.stopWaitMs = 100;
    c.busyPollMs = 5;
    DisplayLifecycle lifecycle(c);
    lifecycle.attachPane(kPane, &pane);
    lifecycle.StartVideoThread(kPane, 0, 0, "");
    // The ack shows that the first frame is dealt with and the session is on its way to wait for
    // the held-back one.
    ASSERT_TRUE(test::WaitForAcks(dvr, 0, 1, 10000));
    CameraDisplay *first = table.find(kPane);
    ASSERT_NE(first, nullptr);
    // Set before paced, in that order: the flag releases the second frame, which then meets the
    // 800 ms interval.
    first->minFrameInterval = 800.0f;
    paced = true;
    ASSERT_TRUE(WaitFor(slow.longSleep, 10000));

    lifecycle.stopDisplay(first);
    lifecycle.StartVideoThread(kPane, 0, 0, "");
    // An ack on connection 1 proves that the second session is really running, not merely started.
    ASSERT_TRUE(test::WaitForAcks(dvr, 1, 1, 10000));
    CameraDisplay *second = table.find(kPane);
    ASSERT_NE(second, nullptr);
    lifecycle.stopDisplay(second);
    ASSERT_TRUE(lifecycle.waitIdle(kPane, 10000));

    std::vector<std::string> lifeline;
    for (const std::string &ev : events.events())
        if (ev == "create 3" || ev == "free 3") lifeline.push_back(ev);
    EXPECT_EQ(lifeline, (std::vector<std::string>{"create 3", "free 3", "create 3", "free 3"}));
    EXPECT_EQ(table.find(kPane), nullptr);
    EXPECT_EQ(pane.display.load(), nullptr);
    EXPECT_EQ(dvr.connectionCount(), 2);
}

TEST_F(LifecycleFixture, LocalPlaybackRunsWithoutANetworkSession) {
    // The sound folders are created by relative path, so the test works inside a scratch
    // directory.
    nwtest::ScratchDir scratch;
    // Folder sound2 is left out on purpose: counting stops at the first gap, so sound3 is not
    // counted and the result is 2.
    for (const char *folder : {"sound0", "sound1", "sound3"}) std::filesystem::create_directory(folder);
    // Without a server entry the lifecycle plays from playbackSource, and PlayLocalSession runs in
    // place of a network session.
    pane.hasEntry = false;
    {
        // The inner block destroys the lifecycle before the fields of local are read, as these
        // have no lock.
        DisplayLifecycle::Config c = config();
        c.playbackSource = "__cd__";
        DisplayLifecycle lifecycle(c);
        lifecycle.attachPane(kPane, &pane);
        lifecycle.StartVideoThread(kPane, 1234, 56, "clip-one");
        ASSERT_TRUE(lifecycle.waitIdle(kPane, 5000));
    }
    EXPECT_EQ(local.clipName, "clip-one");
    EXPECT_EQ(local.startTime.seconds, 1234);
    EXPECT_EQ(local.startTime.microseconds, 56);
    EXPECT_EQ(local.local, 1);
    EXPECT_EQ(local.soundFolders, 2);  // consecutive folders only
    EXPECT_EQ(local.cameras, 16);
    EXPECT_EQ(events.count("free 3"), 1);
    EXPECT_EQ(window.calls.size(), 0u);  // no network session ran
}

TEST_F(LifecycleFixture, AKeptDisplayIsFreedOnlyByItsRelease) {
    pane.hasEntry = false;
    FakePane other{events};
    DisplayLifecycle lifecycle(config());
    DisplaySetup setup;
    setup.displayId = kPane;
    setup.pane = &pane;
    // With this flag displayCamera returns without freeing the display. It stays in the table, and
    // the caller owes it one releaseKeptDisplay.
    setup.keepFlag = 1;
    setup.playbackName = "kept";
    lifecycle.attachPane(kPane, &pane);
    ASSERT_EQ(lifecycle.initDisplay(setup), 1);
    // Called directly, not through StartVideoThread, so the display's work is over when the call
    // returns.
    lifecycle.displayCamera(kPane, "", 0, 0, 0, "", 0, 0);
    CameraDisplay *d = table.find(kPane);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(events.count("free 3"), 0);
    lifecycle.releaseKeptDisplay(d);
    EXPECT_EQ(events.count("free 3"), 1);
    EXPECT_EQ(table.find(kPane), nullptr);
    // A null display is accepted and ignored.
    lifecycle.releaseKeptDisplay(nullptr);
}

TEST_F(LifecycleFixture, StoppingALocalDisplaySendsNothing) {
    DisplayLifecycle lifecycle(config());
    auto d = std::make_unique<CameraDisplay>();
    d->displayId = 20;  // not a pane: no stop worker
    d->localFile = 1;
    d->localRecordState = 1;
    // Resets the capture and recording states and has the host stop the recording. With no stop
    // worker, this happens before the call returns, and the test still owns the display.
    lifecycle.stopDisplay(d.get());
    EXPECT_EQ(d->captureState, 0);
    EXPECT_EQ(d->localRecordState, 0);
    EXPECT_EQ(host.recordingStops, 1);
    lifecycle.stopDisplay(nullptr);
}

TEST_F(LifecycleFixture, SetUpGivesTheDisplayItsValuesAndLinksFollowers) {
    DisplayLifecycle lifecycle(config());
    // The entry points to this number to say which display already shows the server. As it names
    // display 3, the second set-up finds its master there.
    int showing = kPane;
    FakePane second{events};
    second.camera = 5;
    DisplaySetup a;
    a.displayId = kPane;
    a.pane = &pane;
    a.serverName = "lobby";
    a.userName = "admin";
    a.password = "pin";
    a.localFlag = 0;
    // The three angles have fractions to show that they are cut toward zero, not rounded: 114.7
    // gives 114, 90.2 gives 90 and -3.9 gives -3.
    a.zoom = 114.7;
    a.phi = 90.2;
    a.theta = -3.9;
    PaneServerEntry entry;
    entry.showingDisplay = &showing;
    a.entry = &entry;
    ASSERT_EQ(lifecycle.initDisplay(a), 1);
    // Copied after the first set-up and sharing its entry, so it becomes a follower of display 3;
    // only the id and the pane differ.
    DisplaySetup b = a;
    b.displayId = kPane + 1;
    b.pane = &second;
    ASSERT_EQ(lifecycle.initDisplay(b), 1);

    CameraDisplay *first = table.find(kPane);
    CameraDisplay *follower = table.find(kPane + 1);
    ASSERT_TRUE(first && follower);
    EXPECT_EQ(first->serverName, "Lobby");
    EXPECT_EQ(follower->cameraByte, 5);
    EXPECT_EQ(follower->channel, 5);
    EXPECT_EQ(follower->master, first);
    // Master and follower share one command lock, so commands given through either of them wait
    // for each other.
    EXPECT_EQ(follower->commandMutex, first->commandMutex);
    EXPECT_EQ(first->imageMutex, &locks.imageMutex);
    EXPECT_TRUE(first->paramMutex && first->posMutex);
    EXPECT_EQ(first->frameSlots[42].zoomPos, 114);
    EXPECT_EQ(first->frameSlots[42].panPos, 90);
    EXPECT_EQ(first->frameSlots[42].tiltPos, -3);
    EXPECT_EQ(first->pictureWidth, 400);  // laid out in the host's 400 x 340 pane
    EXPECT_EQ(first->pictureTop, 15);
    EXPECT_EQ(first->numCams, 1);

    // The follower goes first because it points to its master. Each is taken out of the table
    // before it is freed, so the table never holds a dead pointer.
    for (int id : {kPane + 1, kPane}) {
        CameraDisplay *d = table.find(id);
        table.clear(id);
        freeDisplay(d, &resources);
    }
}

// One lookup: how the two servers answer, which questions must be asked, in order, and either the
// address to be used or the text of the error box.
struct LookupCase {
    const char *name;
    std::string second;
    FakeLookup::Answer firstAnswer, secondAnswer;
    std::string lookupName;
    std::vector<std::string> asked;
    std::string address;  // empty: the lookup fails with the box below
    std::string box;
};

// Answers with 127.0.0.last, so the address that comes out shows which server's answer was taken.
FakeLookup::Answer Found(uint8_t last, int port, int delayMs = 0) {
    FakeLookup::Answer a;
    a.address[3] = last;
    a.port = port;
    a.delayMs = delayMs;
    return a;
}
// The server was reached but does not know the name; its text appears between angle brackets in
// the box.
FakeLookup::Answer NotFound(const std::string &text, int delayMs = 0) {
    FakeLookup::Answer a;
    a.result = 0;
    a.errorText = text;
    a.delayMs = delayMs;
    return a;
}
// The server itself could not be reached, so the box names the server and not the name looked up.
FakeLookup::Answer Unreached() {
    FakeLookup::Answer a;
    a.result = -1;
    return a;
}
FakeLookup::Answer Silent() {
    FakeLookup::Answer a;
    a.never = true;
    return a;
}

TEST_F(LifecycleFixture, NameLookupTakesTheBetterAnswer) {
    const LookupCase cases[] = {
        {"found", "0.0.0.0", Found(9, 6000), {}, "shop", {"10.1.2.3 shop"}, "127.0.0.9", ""},
        {"not found",
         "0.0.0.0",
         NotFound("Error: unknown"),
         {},
         "shop",
         {"10.1.2.3 shop"},
         "",
         "Remote Access Server \"shop\" lookup failed <Error: unknown>"},
        {"server not reached",
         "0.0.0.0",
         Unreached(),
         {},
         "shop",
         {"10.1.2.3 shop"},
         "",
         "Failed to connect to Remote Access Server <10.1.2.3>"},
        {"second answers after the first failed",
         "10.9.9.9",
         NotFound("Error: unknown"),
         Found(7, 6001, 10),
         "shop",
         {"10.1.2.3 shop", "10.9.9.9 shop"},
         "127.0.0.7",
         ""},
        {"second answers while the first is silent",
         "10.9.9.9",
         Silent(),
         Found(8, 6002),
         "shop",
         {"10.1.2.3 shop", "10.9.9.9 shop"},
         "127.0.0.8",
         ""},
        {"first wins when both answer",
         "10.9.9.9",
         Found(5, 6003),
         Found(6, 6004, 5),
         "shop",
         {"10.1.2.3 shop", "10.9.9.9 shop"},
         "127.0.0.5",
         ""},
        {"dotted server in the name",
         "0.0.0.0",
         {},
         {},
         "192.0.2.44:depot",
         {"192.0.2.44 depot"},
         "127.0.0.1",
         ""},
        {"nobody answers",
         "10.9.9.9",
         Silent(),
         Silent(),
         "shop",
         {"10.1.2.3 shop", "10.9.9.9 shop"},
         "",
         "Failed to connect to Remote Access Server <10.1.2.3>"},
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so the questions recorded do not add up; declared before the
        // lifecycle, which keeps a pointer to it.
        FakeLookup lookup;
        lookup.second = c.second;
        lookup.answers["10.1.2.3"] = c.firstAnswer;
        lookup.answers["10.9.9.9"] = c.secondAnswer;
        DisplayLifecycle::Config cfg = config();
        cfg.lookup = &lookup;
        // Times are shortened for the test. The answers' delays of 5 and 10 ms lie far below the
        // grace times of 200 and 400 ms, and silence ends at 800 ms.
        cfg.lookupPollMs = 2;
        cfg.lookupSecondGraceMs = 400;
        cfg.lookupFirstGraceMs = 200;
        cfg.lookupLimitMs = 800;
        DisplayLifecycle lifecycle(cfg);
        PaneServerEntry entry;
        DisplaySetup s;
        s.displayId = kPane;
        s.pane = &pane;
        s.localFlag = 0;
        s.lookupName = c.lookupName;
        s.entry = &entry;
        host.boxes.clear();
        // The set-up is changed by this call: on success the address and port that were found are
        // written into it.
        const int made = lifecycle.initDisplay(s);
        EXPECT_EQ(lookup.asked, c.asked);
        if (c.address.empty()) {
            EXPECT_EQ(made, 0);
            ASSERT_EQ(host.boxes.size(), 1u);
            EXPECT_EQ(host.boxes[0].text, c.box);
            EXPECT_EQ(host.boxes[0].caption, "ERROR");
            // A failed lookup must leave no half-made display behind in the table.
            EXPECT_EQ(table.find(kPane), nullptr);
            continue;
        }
        ASSERT_EQ(made, 1);
        EXPECT_TRUE(host.boxes.empty());
        EXPECT_EQ(s.address, c.address);
        // The result also goes into the pane's entry, which then holds the address last known to
        // be right.
        EXPECT_EQ(entry.address, c.address);
        EXPECT_EQ(entry.port, s.port);
        CameraDisplay *d = table.find(kPane);
        table.clear(kPane);
        freeDisplay(d, &resources);
    }
}

TEST_F(LifecycleFixture, AServerGivenByNameConnectsToTheAddressTheLookupServiceGives) {
    nwtest::ScratchDir dir;
    // The DVR closes after the handshake, so the session ends by itself and waitIdle needs no
    // stopDisplay.
    FakeDvr dvr(nwtest::HandshakeScript(profile).closeConnection());
    nwtest::FakeLookupServer service("HTTP/1.0 200 OK\r\n\r\n127.0.0.1 " + std::to_string(dvr.port()) +
                                     " 0\r\n");
    // The real NameLookup reads its server's address from this file in the current directory,
    // hence the scratch directory.
    nwtest::WriteFileBytes("NameServer.dat", "127.0.0.1\n");
    NameLookup::Options o;
    o.port = service.port();
    // Limits the waits, so a service that fails to answer ends the lookup well before the eight
    // seconds allowed below.
    o.timeouts = {2000, 2000};
    NameLookup lookup(o);
    DisplayLifecycle::Config c = config();
    c.lookup = &lookup;
    DisplayLifecycle lifecycle(c);
    pointAt(dvr);
    pane.entry.address = "192.0.2.1";  // the last address known, no longer right
    pane.entry.port = 1;
    pane.entry.lookUp = true;
    // The blank is dropped on the way: the request asks for "frontdoor".
    pane.entry.lookupName = "front door";
    lifecycle.attachPane(kPane, &pane);
    lifecycle.StartVideoThread(kPane, 0, 0, "");
    ASSERT_TRUE(lifecycle.waitIdle(kPane, 8000));
    EXPECT_EQ(service.request(), "GET /lookup.php?dnsName=frontdoor HTTP/1.0\n\n");
    EXPECT_EQ(dvr.connectionCount(), 1);
    EXPECT_EQ(pane.entry.address, "127.0.0.1");
    EXPECT_EQ(pane.entry.port, dvr.port());
    // The free may have run on another thread, so the values it noted are read under its lock.
    std::lock_guard<std::mutex> g(resources.mutex);
    EXPECT_EQ(resources.lastHost, "127.0.0.1");
    EXPECT_EQ(resources.lastPort, dvr.port());
}

TEST_F(LifecycleFixture, DialUpEntryRingsBackAndConnectsToTheDialUpAddress) {
    FakeDvr dvr(nwtest::HandshakeScript(profile).closeConnection());
    FakeDialUp dialer;
    DisplayLifecycle::Config c = config();
    // The defaults are checked here because the lines below replace the port and the address with
    // those of the fake DVR.
    EXPECT_EQ(c.dialUpPort, 5005);
    EXPECT_EQ(c.dialUpSettings.user, "pppclient");
    c.dialUp = &dialer;
    c.dialUpSettings.dvrAddress = FakeDvr::host();
    c.dialUpPort = dvr.port();
    DisplayLifecycle lifecycle(c);
    pane.entry.name = "modem";
    // For a dial-up entry the lifecycle dials phoneNumber and then connects to dvrAddress at
    // dialUpPort.
    pane.entry.dialUp = true;
    pane.entry.phoneNumber = "5551234";
    pane.entry.port = 30;               // the ringback time
    pane.entry.address = "192.0.2.99";  // not used on a dial-up link
    lifecycle.attachPane(kPane, &pane);
    lifecycle.StartVideoThread(kPane, 0, 0, "");
    ASSERT_TRUE(lifecycle.waitIdle(kPane, 8000));
    EXPECT_TRUE(dialer.ringbackOn);
    EXPECT_EQ(dialer.ringbackSeconds, 30);
    EXPECT_EQ(dialer.dialled, "5551234");
    EXPECT_EQ(dialer.user, "pppclient");
    EXPECT_EQ(dvr.connectionCount(), 1);
    std::lock_guard<std::mutex> g(resources.mutex);
    EXPECT_EQ(resources.lastHost, "127.0.0.1");
    EXPECT_EQ(resources.lastPort, dvr.port());
}

TEST_F(LifecycleFixture, FailedOrCancelledDialUpCreatesNoDisplay) {
    FakeDialUp dialer;
    DisplayLifecycle::Config c = config();
    c.dialUp = &dialer;
    DisplayLifecycle lifecycle(c);
    DisplaySetup s;
    s.displayId = kPane;
    s.pane = &pane;
    s.dialNumber = "555";
    // When the dial fails, the pane's connecting notice is switched off and its flags are cleared,
    // so that the pane is ready for another try.
    dialer.succeeds = false;
    EXPECT_EQ(lifecycle.initDisplay(s), 0);
    EXPECT_EQ(events.count("connecting off"), 1);
    EXPECT_EQ(events.count("flags cleared"), 1);
    dialer.succeeds = true;
    // The dial succeeds, but by then the user has cancelled. The line is up and no display will
    // use it, so it has to be hung up here.
    pane.cancelAfterDial = true;
    EXPECT_EQ(lifecycle.initDisplay(s), 0);
    // The count covers both attempts: the failed dial had no line to hang up, only the cancelled
    // one did.
    EXPECT_EQ(dialer.hangUps, 1);
    EXPECT_EQ(table.find(kPane), nullptr);
}

}  // namespace
}  // namespace nw
