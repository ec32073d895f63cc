// A plane view through the real display pipeline: the pane shows the
// dewarped picture, not the decoded one.
#include <gtest/gtest.h>

#include <vector>

#include "connection/pano_settings.h"
#include "display/display_pipeline.h"
#include "display/pano_dewarp.h"
#include "display_fakes.h"

namespace nw {
namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(PanoPipeline, PlaneViewTurnedHalfRoundShowsThePictureMirroredBothWays) {
    PanoDewarper dewarper(4004009);
    PipelineHooks hooks;
    hooks.dewarp = &dewarper;
    nwtest::TestDisplay td(32, 24, PixelFormat::xrgb32(), hooks);
    td.d->serverVersion = 4004009;
    PanoSettings p;
    p.outputWidth = 32;
    p.outputHeight = 24;
    // A 4:3 view of scale 32 about (16, 12) turned by pi: k = 32 / (2 * 4/3) = 12,
    // so output (c, r) shows source (16 - 12u, 12 - 12v) = (32 - c, 24 - r).
    p.viewMode[0] = kPlaneMode;
    p.params[kPan][0] = 16;
    p.params[kTilt][0] = 12;
    p.params[kRotation][0] = kPi;
    p.params[kDistance][0] = 32;
    td.d->panoSettings = &p;

    // Left half red, right half blue.
    std::vector<uint8_t> rgb(32 * 24 * 3);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            uint8_t *px = &rgb[(y * 32 + x) * 3];
            px[0] = x < 16 ? 230 : 10;
            px[1] = 20;
            px[2] = x < 16 ? 10 : 230;
        }
    nwtest::pushFrame(*td.d, nwtest::jpegOf(rgb, 32, 24));
    showNextFrame(*td.d);
    td.d->panoSettings = nullptr;

    EXPECT_EQ(td.vo().pipeline.pictureWidth, 32);
    EXPECT_EQ(td.vo().pipeline.pictureHeight, 24);
    struct Case {
        int x, y, r, g, b;
    } cases[] = {
        {4, 12, 10, 20, 230},   // source x 28: blue
        {28, 12, 230, 20, 10},  // source x 4: red
        {0, 12, 0, 0, 0},       // source x 32 lies past the picture: black
        {10, 0, 0, 0, 0},       // source y 24 likewise
    };
    for (const Case &c : cases) {
        const uint8_t *px = td.presenter.pixel(c.x, c.y);
        EXPECT_NEAR(px[0], c.r, 12) << c.x << "," << c.y;
        EXPECT_NEAR(px[1], c.g, 12) << c.x << "," << c.y;
        EXPECT_NEAR(px[2], c.b, 12) << c.x << "," << c.y;
    }
}

}  // namespace
}  // namespace nw
