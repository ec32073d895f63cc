// The audio mode of the dvr-probe tool against the fake DVR.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/sound_frame_ring.h"
#include "fake_dvr/audio_server.h"
#include "support/scratch_dir.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Cat;
using nwtest::LE32;

using nwtest::ProbeRun;
using nwtest::RunProbe;

std::string Common(const nwtest::FakeDvr &dvr) {
    return "--host 127.0.0.1 --port " + std::to_string(dvr.port()) +
           " --user admin --password secret --client-id 77 --client-version 4.5.12";
}

TEST(DvrProbeAudio, ListenWritesTheDecodedSamples) {
    nwtest::ScratchDir dir;
    nwtest::AudioDvrProfile p;
    p.source = 1;
    p.startSeconds = 0;
    auto stream = nwtest::TestSoundStream(20);
    nwtest::Script script = nwtest::AudioOpeningScript(p);
    script.call(nwtest::SendListenStream(Cat({Bytes{'l'}, LE32(1)}), stream)).send(Bytes{'x'});
    nwtest::FakeDvr dvr(script);
    ProbeRun r =
        RunProbe(Common(dvr) + " --audio listen --source 1 --codec 0 --seconds 5 --audio-out heard.raw");
    // Exit code -1 with no output is taken to mean that the tool could not be run, and the test is
    // skipped. A tool that ran and printed something goes on to the checks below.
    if (r.exitCode == -1 && r.output.empty()) GTEST_SKIP() << "dvr-probe is not built";
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The newline is part of the search so that a count such as 200 does not pass for 20.
    EXPECT_NE(r.output.find("stream 1 frames 20\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("result 1\n"), std::string::npos) << r.output;
    ASSERT_TRUE(dvr.waitFinished(0));
    EXPECT_TRUE(dvr.log(0).scriptDone);

    auto ring = CreateSoundFrameRing(0);
    std::string expected;
    // The expected file is made by decoding the same frames with a new ring, one by one and in
    // order, since the GSM decoder carries state between frames. Samples are written low byte
    // first, whatever the host's byte order.
    for (const Bytes &frame : stream.frames) {
        PushSoundFrame(*ring, frame.data());
        int16_t samples[kMaxDecodedSamples];
        const int n = DecodeSoundFrameLinear(*ring, samples);
        for (int i = 0; i < n; ++i) {
            expected.push_back(static_cast<char>(samples[i] & 0xFF));
            expected.push_back(static_cast<char>((samples[i] >> 8) & 0xFF));
        }
    }
    EXPECT_EQ(nwtest::ReadFileBytes("heard.raw"), expected);
}

TEST(DvrProbeAudio, TalkSendsCodedFramesOfTheChosenCodecThenTheEndMarker) {
    nwtest::ScratchDir dir;
    std::string speech;
    // One second of sound at 8000 samples a second, matching the --seconds 1 below. The values
    // stay between -1000 and 999: i = 0 gives -1000 and i = 1 gives -903.
    for (int i = 0; i < 8000; ++i) {
        const int16_t s = static_cast<int16_t>((i * 97 % 2000) - 1000);
        speech.push_back(static_cast<char>(s & 0xFF));
        speech.push_back(static_cast<char>((s >> 8) & 0xFF));
    }
    nwtest::WriteFileBytes("speech.raw", speech);
    struct Case {
        int codec, frameBytes;
    };
    for (const Case c : {Case{0, 33}, Case{2, 120}, Case{5, 160}}) {
        SCOPED_TRACE(c.codec);
        auto capture = std::make_shared<nwtest::TalkCapture>();
        nwtest::Script script = nwtest::AudioOpeningScript(nwtest::AudioDvrProfile{});
        // Ten frames are well within one second of speech: codec 2 has the longest frames of the
        // three, 40 ms, and still yields 25. The frame size is passed in because it differs by
        // codec.
        script.call(nwtest::ReceiveTalkStream(capture, 10, c.frameBytes));
        nwtest::FakeDvr dvr(script);
        ProbeRun r = RunProbe(Common(dvr) + " --audio talk --codec " + std::to_string(c.codec) +
                              " --seconds 1 --audio-in speech.raw");
        if (r.exitCode == -1 && r.output.empty()) GTEST_SKIP() << "dvr-probe is not built";
        EXPECT_EQ(r.exitCode, 0) << r.output;
        ASSERT_TRUE(dvr.waitFinished(0));
        EXPECT_TRUE(dvr.log(0).scriptDone) << capture->problem;
        std::lock_guard<std::mutex> g(capture->lock);
        // The length is asserted before the slice below, which would run past the end of a shorter
        // header. Bytes 9 to 28 hold five little-endian 32-bit values, ending with the frame size.
        ASSERT_EQ(capture->header.size(), 37u);
        EXPECT_EQ(Bytes(capture->header.begin() + 9, capture->header.begin() + 29),
                  Cat({LE32(c.codec), LE32(1), LE32(8000), LE32(16), LE32(c.frameBytes)}));
        EXPECT_GE(capture->frames.size(), 10u);
        EXPECT_TRUE(capture->endMarker);
    }
}

}  // namespace
}  // namespace nw
