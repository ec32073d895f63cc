// The video session keeps a listen session in step through the audio side's
// sound sync: its requests reach the DVR on the listen connection.
#include <gtest/gtest.h>

#include "audio/audio_sound_sync.h"
#include "audio_test_support.h"
#include "connection/client_session.h"
#include "connection/pano_settings.h"
#include "fake_dvr/dvr_profile.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Cat;
using nwtest::LE32;
using nwtest::Script;

// Takes each frame out of the ring and frees its bytes at once, so the session can run without
// decoding or drawing anything.
class DroppingFrames : public FrameSink {
public:
    void showNextFrame(CameraDisplay &d) override {
        if (FrameSlot *slot = TakeNextFrame(d)) slot->data.reset();
    }
};

TEST(VideoSoundSync, SoundFarFromTheFramesIsRequestedAgainLiveOrFromTheRecording) {
    struct Case {
        const char *what;
        int32_t captureSeconds;  // the server's own time is 1700000100
        const char *label;
        Bytes request;
    };
    // The live frame carries the server's own time, so the expected request is a bare zero. The
    // recorded frame is 100 seconds behind it, so the request must name a time: the frame's
    // 1700000000 s and 500 us moved one second on, to 1700000001 s and 500 us.
    const Case cases[] = {
        {"live", 1700000100, "live request", LE32(0)},
        {"recorded", 1700000000, "file request",
         Cat({LE32(0), LE32(1700000001), LE32(500), LE32(0), LE32(0)})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        nwtest::AudioDvrProfile audio;
        audio.source = 0;
        audio.startSeconds = 0;
        Script listen = nwtest::AudioOpeningScript(audio);
        auto stream = nwtest::TestSoundStream(5);
        stream.startSeconds = 1600000000;  // far from the pictures
        // The 'x' goes out only after a listen request has arrived, so this script cannot complete
        // unless the sync really asked for new sound.
        listen.call(nwtest::SendListenStream(Cat({Bytes{'l'}, LE32(0)}), stream))
            .call(nwtest::AwaitListenRequest())
            .send(Bytes{'x'});
        nwtest::DvrProfile video;
        video.serverVersion = 4006005;
        video.clientVersion = 4005012;
        video.loginLetter = 'g';
        Script pictures = nwtest::HandshakeScript(video);
        nwtest::FakeFrame f;
        f.captureSeconds = c.captureSeconds;
        f.captureMicros = 500;
        nwtest::SendFrame(pictures, f, nwtest::ContextOf(video));
        pictures.closeConnection();
        // Scripts are handed out by connection order. The audio session must therefore connect
        // first, or it would be given the picture script.
        nwtest::FakeDvr dvr([&](int index) { return index == 0 ? listen : pictures; });

        auto mixer = CreateSoundMixer("speaker", 16, 1, 8000);
        TestAudioHost host;
        host.mixer = mixer.get();
        AudioSessionManager sessions(host);
        AudioSoundSync sync(sessions);
        CameraDisplay d;
        PointAt(d, dvr.port());
        d.commandMutex = std::make_shared<CTimedMutex>();
        d.paramMutex = std::make_unique<CTimedMutex>();
        d.posMutex = std::make_unique<CTimedMutex>();
        auto session = sessions.StartAudioSession(d, 0);
        // The first sound has to reach the mixer before any picture does; until then there is no
        // old sound time for the sync to find far from the frames.
        ASSERT_TRUE(WaitUntil([&] { return mixer->currentTime().seconds == 1600000000; }));

        DroppingFrames frames;
        SessionEnvironment env;
        env.clientVersion = video.clientVersion;
        env.frames = &frames;
        env.sound = &sync;
        // The video session runs on this thread and returns once its script closes the connection.
        EXPECT_EQ(ClientSession(d, env, "127.0.0.1", dvr.port(), 0, 0, ""), 0);
        ASSERT_TRUE(sessions.WaitAllEnded(10000));
        EXPECT_EQ(session->result.load(), 1);
        // Connection 0 is the listen connection. Its log is read only after its script has
        // finished, so the request is complete by then.
        ASSERT_TRUE(dvr.waitFinished(0));
        const auto log = dvr.log(0);
        EXPECT_TRUE(log.scriptDone) << (log.failures.empty() ? "" : log.failures.front());
        EXPECT_EQ(log.segment(c.label), c.request);
        // The record holds this as a raw pointer, so the test frees it before d goes out of scope
        // in each pass.
        delete d.panoSettings;
        d.panoSettings = nullptr;
    }
}

}  // namespace
}  // namespace nw
