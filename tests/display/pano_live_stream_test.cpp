// A fish-eye camera end to end: the fake DVR announces channel 0 as a
// fish-eye view with its lens circle in the handshake, then streams JPEG
// frames; the pane shows the dewarped view, pixel for pixel the remap of
// the decoded picture with the view the client fitted to the camera.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "connection/client_session.h"
#include "connection/pano_settings.h"
#include "display/dewarp_mapping.h"
#include "display/jpeg_coding.h"
#include "display/pano_dewarp.h"
#include "display_fakes.h"
#include "fake_dvr/dvr_profile.h"
#include "fake_dvr/fake_dvr.h"
#include "pipeline_frame_sink.h"

namespace nw {
namespace {

using nwtest::Bytes;

constexpr int kW = 320, kH = 240;  // format 0x22: a 640 x 480 camera picture halved both ways

TEST(PanoLiveStream, FisheyeChannelShowsItsDewarpedViewInThePane) {
    nwtest::DvrProfile profile;
    // Channel 0: a 640 x 480 picture, fish-eye without outlines.
    std::vector<int32_t> ints(64, 0);
    ints[0] = 640;
    ints[16] = 480;
    ints[48] = 2;
    profile.panoInts = nwtest::PanoIntTables(ints);
    // Circle (320.5, 240.5) radius 239; no view yet (g = h = 0).
    profile.panoDoubles.clear();
    for (int t = 0; t < 8; ++t)
        for (int v = 0; v < 16; ++v) {
            const double value = v != 0          ? 0.0
                                 : t == kRadius  ? 239
                                 : t == kCentreX ? 320.5
                                 : t == kCentreY ? 240.5
                                                 : 0.0;
            const Bytes b = nwtest::LE64(value);
            profile.panoDoubles.insert(profile.panoDoubles.end(), b.begin(), b.end());
        }

    // A picture with a green middle on red.
    std::vector<uint8_t> rgb(kW * kH * 3);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool middle = std::abs(x - 160) < 40 && std::abs(y - 120) < 40;
            uint8_t *p = &rgb[(y * kW + x) * 3];
            p[0] = middle ? 20 : 220;
            p[1] = middle ? 220 : 20;
            p[2] = static_cast<uint8_t>(x / 2);
        }
    const std::string jpeg = nwtest::jpegOf(rgb, kW, kH);
    nwtest::FakeFrame frame;
    frame.picture.assign(jpeg.begin(), jpeg.end());
    nwtest::Script script = nwtest::HandshakeScript(profile);
    nwtest::SendFrame(script, frame, nwtest::ContextOf(profile));
    script.closeConnection();
    nwtest::FakeDvr dvr(script);

    PanoDewarper dewarper(profile.clientVersion);
    PipelineHooks hooks;
    hooks.dewarp = &dewarper;
    nwtest::TestDisplay td(kW, kH, PixelFormat::xrgb32(), hooks);
    nwtest::PipelineFrameSink sink(td.presenter);
    CameraDisplay &d = *td.d;
    d.commandMutex = std::make_shared<CTimedMutex>();
    d.paramMutex = std::make_unique<CTimedMutex>();
    d.posMutex = std::make_unique<CTimedMutex>();
    d.userName = "admin";
    d.password = "secret";
    SessionEnvironment env;
    env.clientVersion = profile.clientVersion;
    env.frames = &sink;
    EXPECT_EQ(ClientSession(d, env, nwtest::FakeDvr::host(), dvr.port(), 0, 0, ""), kSessionNormalEnd);
    ASSERT_TRUE(dvr.waitFinished(0));
    EXPECT_TRUE(dvr.log(0).failures.empty());
    ASSERT_NE(d.panoSettings, nullptr);
    std::unique_ptr<PanoSettings> settings(d.panoSettings);
    d.panoSettings = nullptr;

    // The client fitted the default view: straight down the axis, g = 0.8.
    EXPECT_EQ(settings->params[kDistance][0], 0.8);
    EXPECT_EQ(settings->params[kTilt][0], 0.0);
    ASSERT_EQ(sink.presented.size(), 1u);

    // What the mapping gives for the decoded frame.
    std::vector<uint8_t> decoded;
    int w = 0, h = 0;
    ASSERT_TRUE(
        decodeJpegInto(reinterpret_cast<const uint8_t *>(jpeg.data()), jpeg.size(), decoded, &w, &h, false));
    RemapCache cache;
    std::vector<uint8_t> expected(kW * kH * 3);
    const auto &q = settings->params;
    const RemapParams params{320.5,           240.5,           239, q[kPan][0], q[kTilt][0], q[kRotation][0],
                             q[kDistance][0], q[kEyeOffset][0]};
    ASSERT_TRUE(remapImage(expected.data(), 8, 3, kW, kH,
                           RemapSource{decoded.data(), decoded.size(), w, h, 3, 0, 0}, 2, 2, params, cache,
                           true));
    const std::vector<uint8_t> &shown = sink.presented[0];
    ASSERT_EQ(shown.size(), expected.size());
    int differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != expected[i];
    EXPECT_EQ(differing, 0);
    // The view's middle looks down the lens axis at the green middle.
    EXPECT_GT(shown[(120 * kW + 160) * 3 + 1], 180);
}

}  // namespace
}  // namespace nw
