/*
 * Runs whole listening and talk sessions of AudioSessionManager against a scripted DVR on a local
 * port. A test builds a Script, starts a FakeDvr with it, points a CameraDisplay at its port and
 * starts a session, while TestAudioHost records what the session asks of the program. Sessions run
 * on their own while the test goes on, so it waits for a condition before it acts, and for the
 * sessions and the DVR to finish before it reads the log. The last two tests cover stopping: from
 * different kinds of wait, and when a new session replaces an old one.
 */
#include <gtest/gtest.h>

#include "audio/audio_sound_sync.h"
#include "audio/fake_sound_backend.h"
#include "audio_test_support.h"

namespace nw {
namespace {

using nwtest::AudioDvrProfile;
using nwtest::Bytes;
using nwtest::Cat;
using nwtest::FakeDvr;
using nwtest::LE32;
using nwtest::Script;
using Clock = std::chrono::steady_clock;

// The stop test allows 1 s, so a stop that sat out this 5 s limit would fail there.
AudioSessionOptions QuickOptions() {
    AudioSessionOptions o;
    o.limits.openingIdleMs = 5000;
    return o;
}

// The source has to equal the mode given to StartAudioSession, since the scripted DVR expects it
// as the opening byte. A start time of 0 stands for live sound; the playback test overwrites it.
AudioDvrProfile ListenProfile(uint8_t source) {
    AudioDvrProfile p;
    p.source = source;
    p.startSeconds = 0;
    return p;
}

bool Ends(AudioSessionManager &m, int withinMs) { return m.WaitAllEnded(withinMs); }

TEST(ListenSession, PlaysStreamsAndCarriesTheVideoSessionsRequestsIntact) {
    auto resume = std::make_shared<std::atomic<bool>>(false);
    auto first = nwtest::TestSoundStream(40);
    // The DVR holds the stream after frames 0 to 9 until resume is set. That keeps the played
    // count at 10, so the wait below can't miss it, and leaves a quiet point for the requests and
    // the resync.
    first.pauseAfterFrame = 9;
    first.resume = resume;
    auto second = nwtest::TestSoundStream(10);
    second.startSeconds = 1700000200;
    Script script = nwtest::AudioOpeningScript(ListenProfile(1));
    script.call(nwtest::SendListenStream(Cat({Bytes{'l'}, LE32(1)}), first))
        .call(nwtest::ReadListenClient(100))
        .call(nwtest::SendListenStream(
            Cat({Bytes{'f'}, LE32(1), LE32(1700000200), LE32(0), LE32(0), LE32(0)}), second))
        .send(Bytes{'x'});
    FakeDvr dvr(script);

    TestAudioHost host;
    host.sound = std::make_shared<PlayedSound>();
    AudioSessionManager sessions(host, QuickOptions());
    AudioSoundSync sync(sessions);
    CameraDisplay d;
    PointAt(d, dvr.port());
    auto session = sessions.StartAudioSession(d, 1);
    ASSERT_TRUE(WaitUntil([&] { return host.sound->played() == 10; }));
    EXPECT_TRUE(sync.hasListenSession(d));
    EXPECT_EQ(d.listenSession, session.get());
    EXPECT_EQ(sessions.listeningCount(), 1);

    // The video thread and a second thread send requests while the stream runs.
    auto requests = [&] {
        // Two threads run this, so the DVR should see 2 x 20 = 40 live and 40 file requests. They
        // share one connection with the session's own credit grants, and a message torn by another
        // writer would not come out as a whole segment in the log.
        for (int i = 0; i < 20; ++i) {
            sync.RequestLiveSound(d);
            sync.RequestSoundFile(d, 1700000101, 5);
        }
    };
    std::thread other(requests);
    requests();
    other.join();
    // This has to come before resume is set. Otherwise some of frames 10 to 39 could be played
    // before the resync takes hold, and the played count below would no longer be exact.
    sync.setListenState(d, kAudioResync);
    EXPECT_EQ(sync.listenState(d), kAudioResync);
    *resume = true;

    ASSERT_TRUE(Ends(sessions, 10000));
    EXPECT_EQ(session->result.load(), 1);
    ASSERT_TRUE(dvr.waitFinished(0));
    const auto log = dvr.log(0);
    EXPECT_TRUE(log.scriptDone);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.failures.empty()) << log.failures.front();
    const auto live = log.segmentsNamed("live request");
    const auto file = log.segmentsNamed("file request");
    ASSERT_EQ(live.size(), 40u);
    ASSERT_EQ(file.size(), 40u);
    // The leading 1 in both kinds of request is the mode the session was started with; the file
    // request adds the time and the 5 passed to RequestSoundFile, then two zeros.
    for (const Bytes &b : live) EXPECT_EQ(b, LE32(1));
    for (const Bytes &b : file) EXPECT_EQ(b, Cat({LE32(1), LE32(1700000101), LE32(5), LE32(0), LE32(0)}));

    // Frames after the resync request were received but not played; the
    // next stream played again.
    ASSERT_EQ(host.sound->played(), 20);
    // Received counts both streams, 40 + 10 = 50. Played is 10 from before the resync plus the 10
    // of the second stream, so index 10 in times is the second stream's first frame.
    EXPECT_EQ(host.sound->received, 50);
    EXPECT_EQ(host.sound->streams, 2);
    EXPECT_EQ(host.sound->times[10].seconds, 1700000200);
    // The second stream has ended the resync, so the state is back to running without anyone
    // resetting it.
    EXPECT_EQ(session->state.load(), kAudioRunning);
    EXPECT_EQ(sessions.listeningCount(), 0);
    EXPECT_EQ(d.listenSession, nullptr);
    EXPECT_EQ(host.calls(), std::vector<std::string>{"playback on"});
}

TEST(ListenSession, InPlaybackModeAsksFromThePanesFrameTime) {
    AudioDvrProfile p = ListenProfile(0);
    // The same time as the pane's frameTime below, so the scripted opening is met only if the
    // session asks for sound from that frame.
    p.startSeconds = 1700000123;
    p.startMicros = 456;
    Script script = nwtest::AudioOpeningScript(p);
    script.send(Bytes{'x'});
    FakeDvr dvr(script);
    TestAudioHost host;
    AudioSessionManager sessions(host, QuickOptions());
    CameraDisplay d;
    PointAt(d, dvr.port());
    d.mode = 2;
    d.frameTime = {1700000123, 456};
    // The returned pointer is dropped on purpose: the manager keeps the session going by itself.
    sessions.StartAudioSession(d, 0);
    ASSERT_TRUE(Ends(sessions, 5000));
    ASSERT_TRUE(dvr.waitFinished(0));
    EXPECT_TRUE(dvr.log(0).scriptDone);
}

// Capture feeds the talk ring the way the recorder does.
struct TalkTarget : SoundCaptureTarget {
    TalkTarget() : ring(CreateSoundFrameRing(0)) {}
    const SoundFrameRing &captureRing() const override { return *ring; }
    void RecordSoundFrame(const uint8_t *samples, int bytes, Timeval time) override {
        // Other sizes are dropped, so each entry in frames is one full capture block and the entry
        // at the same index in times is its capture time.
        if (bytes != kSoundInputBytes) return;
        auto coded = EncodeSoundFrame(*ring, samples, time);
        // The lock covers only the two lists that the test reads from its own thread; the coding
        // above is done outside it.
        std::lock_guard<std::mutex> g(lock);
        frames.emplace_back(coded.begin(), coded.end());
        times.push_back(time);
    }
    std::unique_ptr<SoundFrameRing> ring;
    std::mutex lock;
    std::vector<Bytes> frames;
    std::vector<Timeval> times;
};

TEST(TalkSession, StreamsCapturedFramesWithSyncMarksAndEndsWithTheMarker) {
    auto capture = std::make_shared<nwtest::TalkCapture>();
    Script script = nwtest::AudioOpeningScript(AudioDvrProfile{});
    script.call(nwtest::ReceiveTalkStream(capture));
    FakeDvr dvr(script);

    FakeSoundBackend backend;
    CSoundDevice device(backend, {}, nullptr);
    TalkTarget target;
    TestAudioHost host;
    // The host holds a bare pointer to the ring and the lambda refers to device and target. All of
    // them are declared before the session manager, so they outlive it.
    host.ring = target.ring.get();
    host.capture = [&](bool on) {
        if (on)
            device.StartCapture(&target);
        else
            device.StopCapture();
    };
    AudioSessionManager sessions(host, QuickOptions());
    CameraDisplay d;
    PointAt(d, dvr.port());
    auto session = sessions.StartAudioSession(d, kTalkMode);
    // Both waits are needed before any sound is fed: capture must be running to take it, and
    // frames captured before the header is out are not part of the stream.
    ASSERT_TRUE(WaitUntil([&] { return device.soundIn().running(); }));
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> g(capture->lock);
        return !capture->header.empty();
    }));
    EXPECT_EQ(sessions.talkSession(d), session);
    std::vector<uint8_t> speech(25 * kSoundInputBytes);
    // A fixed but uneven pattern, so that the blocks differ and a lost or swapped frame shows up
    // in the comparison.
    for (size_t i = 0; i < speech.size(); ++i) speech[i] = static_cast<uint8_t>((i * 37) ^ (i >> 5));
    backend.FeedCapture(speech);
    backend.Tick(25);
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> g(capture->lock);
        return capture->frames.size() >= 25;
    }));
    // Stopped only after 25 frames have arrived, so marks 0, 10 and 20 are certain to be among
    // them.
    sessions.StopTalkSessions();
    ASSERT_TRUE(Ends(sessions, 5000));
    EXPECT_EQ(session->result.load(), 1);
    ASSERT_TRUE(dvr.waitFinished(0));
    EXPECT_TRUE(dvr.log(0).scriptDone);

    std::lock_guard<std::mutex> g(capture->lock);
    const Bytes &h = capture->header;
    // One marker byte, seven 32-bit numbers (bytes 1 to 28) and 8 more bytes, which are not
    // compared.
    ASSERT_EQ(h.size(), 37u);
    EXPECT_EQ(h[0], 1);
    EXPECT_EQ(Bytes(h.begin() + 1, h.begin() + 29),
              Cat({LE32(4005012), LE32(10), LE32(0), LE32(1), LE32(8000), LE32(16), LE32(33)}));
    ASSERT_TRUE(capture->endMarker);
    std::lock_guard<std::mutex> t(target.lock);
    // What was captured after the header went out, in order, with the
    // capture times in the marks of frames 0, 10 and 20.
    ASSERT_GE(target.frames.size(), capture->frames.size());
    // Frames are matched from the end of the capture: with 27 captured and 25 received, skipped is
    // 2 and received frame 0 is compared with captured frame 2.
    const size_t skipped = target.frames.size() - capture->frames.size();
    for (size_t k = 0; k < capture->frames.size(); ++k) {
        EXPECT_EQ(capture->frames[k], target.frames[skipped + k]) << k;
        EXPECT_EQ(capture->frames[k][0] >> 4, 0xD) << k;
    }
    ASSERT_GE(capture->syncFrames.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(capture->syncFrames[i], static_cast<int>(10 * i));
        const Timeval want = target.times[skipped + 10 * i];
        EXPECT_EQ(capture->syncTimes[i], std::make_pair(want.seconds, want.microseconds));
    }
    // The end marker takes the place of a frame, so it has a sync mark before it only when its
    // index is a multiple of 10: after 25 frames it has none, after 30 it would.
    EXPECT_EQ(capture->endMarkerHadSync, capture->frames.size() % 10 == 0);
    // The order matters: the talk session is withdrawn from the host before capture is switched
    // off.
    EXPECT_EQ(host.calls(),
              (std::vector<std::string>{"talk set", "capture on", "talk cleared", "capture off"}));
    EXPECT_EQ(d.talkSession, nullptr);
}

// Each case brings a session to a different wait, confirms through busy that it got there, and
// then measures the stop. The mixer and the stalled device are shared by the cases, while the DVR,
// host and manager are new for each one.
TEST(AudioStop, NoWaitOfASessionHoldsUpAStop) {
    FakeSoundBackend backend;  // never ticked: the speaker stalls once its queue is full
    auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
    CSoundDevice device(backend, {}, nullptr);
    ASSERT_TRUE(device.StartPlayback(mixer.get()));
    TalkTarget target;

    struct Case {
        const char *what;
        Script script;
        int mode;
        std::function<bool(FakeDvr &, TestAudioHost &)> busy;  // the session is waiting now
    };
    Script silentBeforeVersion;
    // The DVR reads the source byte and then says nothing for up to 5 s, so the session is left
    // waiting for the version.
    silentBeforeVersion.expect("source", 1).drain("rest", 5000);
    Script silentAfterLogin = nwtest::AudioOpeningScript(ListenProfile(0));
    silentAfterLogin.drain("rest", 5000);
    Script longStream = nwtest::AudioOpeningScript(ListenProfile(0));
    longStream.call(nwtest::SendListenStream(Cat({Bytes{'l'}, LE32(0)}), nwtest::TestSoundStream(400)));
    Script talk = nwtest::AudioOpeningScript(AudioDvrProfile{});
    auto capture = std::make_shared<nwtest::TalkCapture>();
    talk.call(nwtest::ReceiveTalkStream(capture));

    const auto connected = [](FakeDvr &dvr, TestAudioHost &) { return dvr.log(0).hasSegment("source"); };
    const auto loggedIn = [](FakeDvr &dvr, TestAudioHost &) { return dvr.log(0).hasSegment("start"); };
    Case cases[] = {
        {"connecting", silentBeforeVersion, 0, connected},
        {"waiting for a request", silentAfterLogin, 0, loggedIn},
        {"mixing into a full mixer", longStream, 0,
         [&](FakeDvr &dvr, TestAudioHost &) {
             // 100 frames read (the fourth grant); the next 30 fill the mixer
             // that the stalled speaker no longer drains.
             if (dvr.log(0).segmentsNamed("credit").size() < 4) return false;
             // The DVR's log can't show that the session is blocked on the mixer, so a fixed pause
             // gives it time to fill the queue.
             std::this_thread::sleep_for(std::chrono::milliseconds(200));
             return true;
         }},
        {"talking without capture", talk, kTalkMode,
         [&](FakeDvr &, TestAudioHost &) {
             // The header is out but no capture was set up, so the session is waiting for a first
             // frame that won't come.
             std::lock_guard<std::mutex> g(capture->lock);
             return !capture->header.empty();
         }},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeDvr dvr(c.script);
        TestAudioHost host;
        host.mixer = mixer.get();
        host.ring = target.ring.get();
        AudioSessionManager sessions(host, QuickOptions());
        CameraDisplay d;
        PointAt(d, dvr.port());
        sessions.StartAudioSession(d, c.mode);
        ASSERT_TRUE(WaitUntil([&] { return c.busy(dvr, host); }));
        // Taken before the stop call, so time spent inside StopSessionsOf counts as well as the
        // time until the session ends.
        const auto before = Clock::now();
        sessions.StopSessionsOf(d);
        EXPECT_TRUE(Ends(sessions, 1000));
        EXPECT_LT(Clock::now() - before, std::chrono::seconds(1));
        EXPECT_EQ(d.listenSession, nullptr);
        EXPECT_EQ(sessions.listeningCount(), 0);
    }
    std::lock_guard<std::mutex> g(capture->lock);
    EXPECT_TRUE(capture->endMarker);  // the stopped talk session still ended its stream
    EXPECT_TRUE(capture->frames.empty());
    const auto before = Clock::now();
    // Stopping the device must not wait for the full speaker queue to drain either, since nothing
    // ticks the backend.
    device.StopPlayback();
    EXPECT_LT(Clock::now() - before, std::chrono::seconds(1));
}

TEST(LocalSound, APaneInLocalPlaybackListensWithoutConnectingAndANewSessionReplacesTheOld) {
    TestAudioHost host;
    AudioSessionManager sessions(host, QuickOptions());
    CameraDisplay d;
    // No FakeDvr exists here and the display gets no port, so the session can only start listening
    // if it skips the connection.
    d.localFile = 1;
    d.mode = 2;
    auto first = sessions.StartAudioSession(d, 0);
    ASSERT_TRUE(WaitUntil([&] { return sessions.listenSession(d) == first; }));
    EXPECT_EQ(sessions.listeningCount(), 1);
    auto second = sessions.StartAudioSession(d, 1);
    // Checked without a wait: the old session has already been told to stop when StartAudioSession
    // returns.
    EXPECT_EQ(first->state.load(), kAudioStop);
    ASSERT_TRUE(WaitUntil([&] { return sessions.listenSession(d) == second; }));
    EXPECT_EQ(sessions.listeningCount(), 1);
    EXPECT_EQ(d.listenSession, second.get());
    sessions.StopSessionsOf(d);
    ASSERT_TRUE(Ends(sessions, 1000));
    EXPECT_EQ(sessions.listeningCount(), 0);
    EXPECT_EQ(d.listenSession, nullptr);
    // The speaker is asked to play whenever the count rises from 0; nothing switches it off.
    for (const std::string &call : host.calls()) EXPECT_EQ(call, "playback on");
}

}  // namespace
}  // namespace nw
