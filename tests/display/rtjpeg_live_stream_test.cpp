// An RTjpeg camera seen end to end: the fake DVR streams a complete frame and
// then delta frames with the rolling refresh, made by our own encoder from
// known pictures; a real session receives them and the display pipeline
// decodes, converts and presents each one into the pane's back surface.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "connection/client_session.h"
#include "connection/pano_settings.h"
#include "display/cpu_features.h"
#include "display/rtjpeg_delta.h"
#include "display/yuv_convert.h"
#include "display_fakes.h"
#include "fake_dvr/dvr_profile.h"
#include "fake_dvr/fake_dvr.h"
#include "pipeline_frame_sink.h"
#include "rtjpeg_test_pictures.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Yuv;

constexpr int kWidth = 320, kHeight = 240;  // the handshake's format 0x22: 640 / 2 x 480 / 2
constexpr int kBlocks = kWidth * kHeight * 3 / 128;
constexpr int kQuality = 160, kThreshold = 4;
// Frame 1 codes every block and clears the whole reference, so frame 2 codes
// every block again; frames 2 to 51 then clear the fiftieths of the reference
// in turn, each taking effect at the next compression.
constexpr int kFrames = 53;
constexpr int kDriftFrom = 3;

// Frame i's picture (from 1): a textured scene, a dark 16 x 16 object moving
// by 8 pixels a frame, and from kDriftFrom on the whole scene 3 levels
// brighter, a change the luma threshold holds back.
Yuv SourcePicture(int frame) {
    Yuv p = nwtest::texturedPicture(kWidth, kHeight, 7);
    if (frame >= kDriftFrom)
        for (int i = 0; i < kWidth * kHeight; ++i) p.y()[i] = static_cast<uint8_t>(p.y()[i] + 3);
    const int x = (frame * 8) % (kWidth - 16), y = 16 * ((frame / 18) % (kHeight / 16));
    for (int dy : {0, 8})
        for (int dx : {0, 8}) nwtest::paintLumaBlock(p, x + dx, y + dy, 20);
    return p;
}

// The picture a pane shows for these planes: the colour routine the
// processor selects, B, G, R, x turned into the presenter's R, G, B.
std::vector<uint8_t> Shown(const Yuv &planes) {
    const YuvConverter convert = SelectYuvConverter(32, 2, HasMmx() != 0);
    std::vector<uint8_t> bgrx(static_cast<size_t>(kWidth) * kHeight * 4);
    Yuv in = planes;
    convert(bgrx.data(), in.y(), in.u(), in.v(), kWidth, kHeight, kWidth * 4, kWidth, kWidth / 2);
    std::vector<uint8_t> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
    for (size_t i = 0, o = 0; i < bgrx.size(); i += 4, o += 3) {
        rgb[o] = bgrx[i + 2];
        rgb[o + 1] = bgrx[i + 1];
        rgb[o + 2] = bgrx[i];
    }
    return rgb;
}

// Every block's current coding in the store, decoded from scratch.
Yuv Reconstruction(const RTjpegBlockStore &store) {
    auto receiver = RTjpegInit();
    std::vector<uint8_t> frame;
    EXPECT_GT(RTjpegMakeDeltaFrame(*receiver, frame, store), 0);
    auto decoder = RTjpegInit();
    Yuv out(kWidth, kHeight);
    EXPECT_EQ(RTjpegdecompressYUV420(*decoder, frame.data(), frame.size(), out.bytes), 1);
    return out;
}

// The pixels at which two pictures differ, for the failure message.
int DifferingPixels(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 3)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
}

// A DVR that sends RTjpeg frames: both sides new enough for the frame's codec
// field, a login without the view repeat.
nwtest::DvrProfile RtjpegDvr() {
    nwtest::DvrProfile p;
    p.serverVersion = 4006005;
    p.clientVersion = 4005012;
    p.loginLetter = 'g';
    return p;
}

nwtest::FakeFrame RtjpegMessage(const Bytes &frame, int index) {
    nwtest::FakeFrame f;
    f.vqual = 0x22;
    f.rtjpeg = 1;
    f.serverSeconds = f.captureSeconds = 1700000100 + index / 25;
    f.captureMicros = (index % 25) * 40000;
    f.picture = frame;
    return f;
}

// A pane's display of the handshake's picture size, sessioned against the
// fake DVR; the frames go through the pipeline into the pane's presenter.
struct LiveDisplay {
    nwtest::TestDisplay td{kWidth, kHeight};
    nwtest::PipelineFrameSink sink{td.presenter};
    nwtest::ConnectionLog log;

    int run(const nwtest::DvrProfile &profile, nwtest::Script script) {
        script.closeConnection();
        nwtest::FakeDvr dvr(script);
        CameraDisplay &d = *td.d;
        d.commandMutex = std::make_shared<CTimedMutex>();
        d.paramMutex = std::make_unique<CTimedMutex>();
        d.posMutex = std::make_unique<CTimedMutex>();
        d.userName = "admin";
        d.password = "secret";
        SessionEnvironment env;
        env.clientVersion = profile.clientVersion;
        env.frames = &sink;
        const int result = ClientSession(d, env, nwtest::FakeDvr::host(), dvr.port(), 0, 0, "");
        EXPECT_TRUE(dvr.waitFinished(0));
        log = dvr.log(0);
        delete d.panoSettings;
        d.panoSettings = nullptr;
        return result;
    }
};

TEST(RtjpegLiveStream, DeltaFramesFromTheDvrShowTheEncodersPictureInThePane) {
    // The DVR's side: one encoder context for this client, which compresses
    // and builds the client's frames (so its rolling refresh is the one that
    // counts), and what each frame should leave on the pane.
    auto encoder = nwtest::makeEncoder(kWidth, kHeight, kQuality, kThreshold, kThreshold);
    RTjpegReset(*encoder);
    RTjpegBlockStore store;
    std::vector<Bytes> frames;
    std::vector<std::vector<uint8_t>> expected;
    std::vector<uint8_t> heldBack, refreshed;  // fresh codings of frame 10's and the last picture
    for (int i = 1; i <= kFrames; ++i) {
        Yuv p = SourcePicture(i);
        ASSERT_EQ(RTjpegCompressYUV420(*encoder, p.y(), p.u(), p.v(), store), 0);
        Bytes frame;
        ASSERT_GT(RTjpegMakeDeltaFrame(*encoder, frame, store), 0);
        frames.push_back(frame);
        expected.push_back(Shown(Reconstruction(store)));
        if (i == 10 || i == kFrames) {
            auto fresh = nwtest::makeEncoder(kWidth, kHeight, kQuality, kThreshold, kThreshold);
            RTjpegBlockStore once;
            ASSERT_EQ(RTjpegCompressYUV420(*fresh, p.y(), p.u(), p.v(), once), 0);
            (i == 10 ? heldBack : refreshed) = Shown(Reconstruction(once));
        }
    }
    RTjpegClose(encoder);
    ASSERT_EQ(nwtest::codedBlocks(frames[0], kBlocks), kBlocks);
    EXPECT_EQ(nwtest::u16At(frames[0], 10), 0u);  // a frame that codes every block
    for (int i = kDriftFrom - 1; i < kFrames; ++i) {
        // The object's four changed blocks and a slice of the refresh; the
        // brightening alone codes nothing.
        const int coded = nwtest::codedBlocks(frames[i], kBlocks);
        EXPECT_GT(coded, 4) << "frame " << i + 1;
        EXPECT_LT(coded, kBlocks / 20) << "frame " << i + 1;
    }

    const nwtest::DvrProfile profile = RtjpegDvr();
    ASSERT_EQ(profile.vqual, 0x22);
    nwtest::Script script = nwtest::HandshakeScript(profile);
    for (int i = 0; i < kFrames; ++i)
        nwtest::SendFrame(script, RtjpegMessage(frames[i], i), nwtest::ContextOf(profile));
    LiveDisplay live;
    const int result = live.run(profile, script);
    const nwtest::ConnectionLog &log = live.log;
    const nwtest::PipelineFrameSink &sink = live.sink;
    const nwtest::TestDisplay &td = live.td;
    const CameraDisplay &d = *td.d;

    EXPECT_EQ(result, kSessionNormalEnd);
    EXPECT_TRUE(log.failures.empty()) << log.failures.front();
    EXPECT_TRUE(log.scriptDone);
    EXPECT_EQ(d.codec, 1);
    ASSERT_FALSE(sink.regionResets.empty());
    EXPECT_EQ(sink.regionResets[0], std::make_pair(kWidth, kHeight));
    EXPECT_EQ(CurrentYuvConverter(), SelectYuvConverter(32, 2, HasMmx() != 0));

    ASSERT_EQ(sink.presented.size(), static_cast<size_t>(kFrames));
    for (int i = 0; i < kFrames; ++i) {
        EXPECT_EQ(sink.presentCounts[i], i + 2) << "frame " << i + 1;  // the first is the clear at set-up
        ASSERT_EQ(sink.presented[i].size(), expected[i].size());
        EXPECT_EQ(DifferingPixels(sink.presented[i], expected[i]), 0) << "frame " << i + 1;
    }
    EXPECT_EQ(td.presenter.width(), kWidth);
    EXPECT_EQ(td.presenter.height(), kHeight);

    // The threshold held the brightening back for a while; once every part
    // of the picture has been refreshed the pane shows the picture exactly
    // as a complete coding of it would.
    EXPECT_GT(DifferingPixels(sink.presented[9], heldBack), kWidth * kHeight / 4);
    EXPECT_EQ(DifferingPixels(sink.presented.back(), refreshed), 0);

    // And that picture is the camera's picture within the codec's loss: on
    // this noisy texture at this quality the colour levels differ by 9.9 on
    // average; a picture off by one block column differs by far more.
    const std::vector<uint8_t> truth = Shown(SourcePicture(kFrames));
    long total = 0;
    for (size_t i = 0; i < truth.size(); ++i) total += std::abs(truth[i] - sink.presented.back()[i]);
    EXPECT_LT(static_cast<double>(total) / truth.size(), 12.0);
}

// The DVR goes away in the middle of a frame that replaces the whole
// picture: the pane shows the new picture down to the cut and the old one
// below it, and the cut is reported.
TEST(RtjpegLiveStream, AFrameCutShortShowsWhatCameBeforeTheCut) {
    auto encoder = nwtest::makeEncoder(kWidth, kHeight, kQuality, 0, 0);
    RTjpegReset(*encoder);
    RTjpegBlockStore store;
    std::vector<Bytes> frames(2);
    Yuv first = nwtest::texturedPicture(kWidth, kHeight, 1),
        second = nwtest::texturedPicture(kWidth, kHeight, 2);
    for (int i = 0; i < 2; ++i) {
        Yuv &p = i == 0 ? first : second;
        ASSERT_EQ(RTjpegCompressYUV420(*encoder, p.y(), p.u(), p.v(), store), 0);
        ASSERT_GT(RTjpegMakeDeltaFrame(*encoder, frames[i], store), 0);
    }
    RTjpegClose(encoder);
    ASSERT_EQ(nwtest::codedBlocks(frames[1], kBlocks), kBlocks);
    const size_t cut = frames[1].size() / 2;

    // What the pane should show: the first frame, then the bytes before the cut.
    auto decoder = RTjpegInit();
    Yuv old(kWidth, kHeight);
    ASSERT_EQ(RTjpegdecompressYUV420(*decoder, frames[0].data(), frames[0].size(), old.bytes), 1);
    Yuv mixed = old;
    ASSERT_EQ(RTjpegdecompressYUV420(*decoder, frames[1].data(), cut, mixed.bytes), 0);
    auto whole = RTjpegInit();
    Yuv replaced(kWidth, kHeight);
    ASSERT_EQ(RTjpegdecompressYUV420(*whole, frames[1].data(), frames[1].size(), replaced.bytes), 1);

    const nwtest::DvrProfile profile = RtjpegDvr();
    nwtest::Script script = nwtest::HandshakeScript(profile);
    nwtest::SendFrame(script, RtjpegMessage(frames[0], 0), nwtest::ContextOf(profile));
    Bytes message = nwtest::EncodeFrame(RtjpegMessage(frames[1], 1), nwtest::ContextOf(profile));
    message.resize(message.size() - (frames[1].size() - cut));
    script.send(message);
    LiveDisplay live;
    testing::internal::CaptureStderr();
    const int result = live.run(profile, script);
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(result, kSessionNormalEnd);
    EXPECT_TRUE(live.log.failures.empty()) << live.log.failures.front();
    EXPECT_NE(errors.find("RTjpegdecompressYUV420 decompress error"), std::string::npos);
    EXPECT_EQ(errors.find("error decoding jpeg"), std::string::npos);
    ASSERT_EQ(live.sink.presented.size(), 2u);
    EXPECT_EQ(DifferingPixels(live.sink.presented[0], Shown(old)), 0);
    const std::vector<uint8_t> &shown = live.sink.presented[1];
    EXPECT_EQ(DifferingPixels(shown, Shown(mixed)), 0);
    // The top rows are the new picture, the bottom rows the old one.
    const size_t row = static_cast<size_t>(kWidth) * 3;
    const std::vector<uint8_t> top(shown.begin(), shown.begin() + 16 * row);
    const std::vector<uint8_t> bottom(shown.end() - 16 * row, shown.end());
    const std::vector<uint8_t> newTop = Shown(replaced), oldBottom = Shown(old);
    EXPECT_EQ(top, std::vector<uint8_t>(newTop.begin(), newTop.begin() + 16 * row));
    EXPECT_EQ(bottom, std::vector<uint8_t>(oldBottom.end() - 16 * row, oldBottom.end()));
}

}  // namespace
}  // namespace nw
