// The probe's local recording against the fake DVR, then the probe's
// playback of the folder it recorded into.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "display/rtjpeg_context.h"
#include "display/rtjpeg_delta.h"
#include "fake_dvr/dvr_profile.h"
#include "support/scratch_dir.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

using nwtest::Bytes;

Bytes solidJpeg(uint8_t r, uint8_t g, uint8_t b) {
    return nwtest::JpegOfRgb(nwtest::SolidRgb(48, 32, r, g, b), 48, 32, 90);
}

// The lines of the prefix followed by a number.
std::vector<std::string> linesStarting(const std::string &text, const std::string &prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0 && line.size() > prefix.size() &&
            std::isdigit(static_cast<unsigned char>(line[prefix.size()])))
            out.push_back(line);
    return out;
}

TEST(DvrProbeRecording, RecordsTheSessionThenPlaysTheFolderBack) {
    const std::string probe = NW_DVR_PROBE;
    if (probe.empty() || !std::filesystem::exists(probe)) GTEST_SKIP() << "dvr-probe is not built";
    nwtest::ScratchDir scratch;
    nwtest::DvrProfile profile;
    profile.loginAnswer = 'g';
    profile.stateByte = 0x02;
    const nwtest::FrameContext fc = nwtest::ContextOf(profile);
    nwtest::Script script = nwtest::HandshakeScript(profile);
    std::vector<Bytes> pictures;
    for (int i = 0; i < 6; ++i) {
        pictures.push_back(solidJpeg(static_cast<uint8_t>(40 * i), 90, static_cast<uint8_t>(220 - 30 * i)));
        nwtest::FakeFrame f;
        f.picture = pictures.back();
        // Farther apart than the recording's 30 frames a second.
        script.send(nwtest::EncodeFrame(f, fc)).pause(100);
    }
    nwtest::FakeDvr dvr(script);

    std::string output;
    int code =
        nwtest::RunCommand(probe + " --host 127.0.0.1 --port " + std::to_string(dvr.port()) +
                               " --camera 0 --user admin --password secret --frames 6 --client-version 4.5.12"
                               " --record",
                           output);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("recording stopped, 1 movies\n"), std::string::npos) << output;
    EXPECT_NE(output.find("recorded video0/00000000 frames 6 "), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists("timeLabels0.dat"));
    const std::string jmv = nwtest::ReadFileBytes("video0/00000000.jmv");
    // Every received picture is in the movie as it was sent; a trailer closes it.
    for (const Bytes &p : pictures) EXPECT_NE(jmv.find(std::string(p.begin(), p.end())), std::string::npos);
    ASSERT_GE(jmv.size(), 12u);
    EXPECT_EQ(jmv.substr(jmv.size() - 8, 7), "morvane");

    // Played back as a recording set: the first frame holds the movie's start.
    output.clear();
    code = nwtest::RunCommand(probe + " --play . --step --frames-out shown", output);
    EXPECT_EQ(code, 0) << output;
    const auto frames = linesStarting(output, "frame ");
    ASSERT_EQ(frames.size(), 5u) << output;
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_NE(frames[i].find(" size " + std::to_string(pictures[i + 1].size())), std::string::npos)
            << frames[i];
    EXPECT_NE(output.find("played 5 frames\n"), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists("shown/frame-000005.ppm"));
    // Backwards from the end.
    output.clear();
    code = nwtest::RunCommand(probe + " --play . --step --speed -1", output);
    EXPECT_EQ(code, 0) << output;
    const auto back = linesStarting(output, "frame ");
    ASSERT_EQ(back.size(), 5u) << output;
    EXPECT_NE(back[0].find(" size " + std::to_string(pictures[5].size())), std::string::npos) << back[0];
    EXPECT_NE(back[4].find(" size " + std::to_string(pictures[1].size())), std::string::npos) << back[4];
    // At eight times the speed frames are left out, in order.
    output.clear();
    code = nwtest::RunCommand(probe + " --play . --speed 8", output);
    EXPECT_EQ(code, 0) << output;
    EXPECT_GE(linesStarting(output, "frame ").size(), 1u) << output;
    // An empty folder has nothing to play.
    std::filesystem::create_directory("empty");
    output.clear();
    EXPECT_EQ(nwtest::RunCommand(probe + " --play empty", output), 1) << output;
}

// The bytes of a binary PPM after its header.
std::string ppmPixels(const std::string &file) {
    const std::string ppm = nwtest::ReadFileBytes(file);
    const std::string header = "P6\n640 480\n255\n";
    if (ppm.size() != header.size() + 640 * 480 * 3) return "";
    return ppm.substr(header.size());
}

TEST(DvrProbeRecording, RtjpegStreamIsRecordedAsDeltasThatPlayBackToTheSamePicture) {
    const std::string probe = NW_DVR_PROBE;
    if (probe.empty() || !std::filesystem::exists(probe)) GTEST_SKIP() << "dvr-probe is not built";
    nwtest::ScratchDir scratch;
    nwtest::DvrProfile profile;
    profile.loginAnswer = 'g';
    profile.stateByte = 0x02;
    const nwtest::FrameContext fc = nwtest::ContextOf(profile);
    nwtest::Script script = nwtest::HandshakeScript(profile);
    // A grey 64 x 48 scene in which a bright square moves.
    const int w = 64, h = 48;
    auto enc = nw::RTjpegInit();
    int quality = 200, key = 10, luma = 2, chroma = 2;
    nw::RTjpegSetQuality(*enc, quality);
    nw::RTjpegSetIntra(*enc, key, luma, chroma);
    ASSERT_EQ(nw::RTjpegSetSize(*enc, w, h), 0);
    nw::RTjpegBlockStore store;
    for (int i = 0; i < 6; ++i) {
        std::vector<uint8_t> yuv(w * h * 3 / 2, 128);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) yuv[y * w + x] = static_cast<uint8_t>(60 + x + y);
        for (int y = 8; y < 24; ++y)
            for (int x = i * 8; x < i * 8 + 16; ++x) yuv[y * w + x] = 235;
        ASSERT_EQ(
            nw::RTjpegCompressYUV420(*enc, yuv.data(), yuv.data() + w * h, yuv.data() + w * h * 5 / 4, store),
            0);
        std::vector<uint8_t> frame;
        ASSERT_GT(nw::RTjpegMakeDeltaFrame(*enc, frame, store), 0);
        nwtest::FakeFrame f;
        f.rtjpeg = 1;
        f.picture = frame;
        script.send(nwtest::EncodeFrame(f, fc)).pause(100);
    }
    nwtest::FakeDvr dvr(script);

    std::string output;
    int code =
        nwtest::RunCommand(probe + " --host 127.0.0.1 --port " + std::to_string(dvr.port()) +
                               " --camera 0 --user admin --password secret --frames 6 --client-version 4.5.12"
                               " --record --frames-out live",
                           output);
    EXPECT_EQ(code, 0) << output;
    // A complete frame made from the first picture, then the other five
    // (the first received one came at the same moment as the complete frame).
    EXPECT_NE(output.find("recorded video0/00000000 frames 6 "), std::string::npos) << output;
    const std::string seek = nwtest::ReadFileBytes("video0/00000000.seek");
    ASSERT_GE(seek.size(), 4u);
    // The client's version 4.5.12 already makes readers take RTjpeg frames.
    EXPECT_EQ(seek.substr(0, 4), std::string("\x94\x1c\x3d\x00", 4));

    output.clear();
    code = nwtest::RunCommand(probe + " --play . --step --frames-out shown", output);
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(linesStarting(output, "frame ").size(), 5u) << output;
    // The last picture played back is the last one shown live, but for the
    // second coding of the recording.
    const std::string live = ppmPixels("live/frame-000006.ppm");
    const std::string shown = ppmPixels("shown/frame-000005.ppm");
    ASSERT_FALSE(live.empty());
    ASSERT_EQ(live.size(), shown.size());
    int worst = 0;
    for (size_t i = 0; i < live.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<uint8_t>(live[i]) - static_cast<uint8_t>(shown[i])));
    EXPECT_LE(worst, 24);
    EXPECT_NE(live, ppmPixels("live/frame-000001.ppm"));
}

}  // namespace
}  // namespace nw
