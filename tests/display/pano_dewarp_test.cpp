// Dewarping a display's pictures with its panorama settings.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "connection/camera_display.h"
#include "connection/pano_settings.h"
#include "display/pano_dewarp.h"

namespace nw {
namespace {

constexpr uint32_t kVersion = 4004009;

struct Fixture {
    std::unique_ptr<CameraDisplay> d = std::make_unique<CameraDisplay>();
    PanoDewarper dewarper{kVersion};
    std::vector<uint8_t> out;
    Fixture(int outW, int outH) {
        d->serverVersion = kVersion;
        d->numCams = 4;
        d->panoSettings = new PanoSettings();
        d->panoSettings->outputWidth = outW;
        d->panoSettings->outputHeight = outH;
    }
    ~Fixture() {
        delete d->panoSettings;
        d->panoSettings = nullptr;
    }
    PanoSettings &p() { return *d->panoSettings; }
    bool run(const std::vector<uint8_t> &picture, int *w, int *h) {
        return dewarper.applyDewarp(*d, picture.data(), w, h, 3, out);
    }
};

// A picture whose first byte is the column and second byte the row.
std::vector<uint8_t> Ramp(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            px[(y * w + x) * 3] = static_cast<uint8_t>(x);
            px[(y * w + x) * 3 + 1] = static_cast<uint8_t>(y);
        }
    return px;
}

void Fisheye(PanoSettings &p, int view, double cx, double cy, double r, int pw, int ph) {
    p.viewMode[view] = 2;
    p.pictureWidth[view] = pw;
    p.pictureHeight[view] = ph;
    p.params[kCentreX][view] = cx;
    p.params[kCentreY][view] = cy;
    p.params[kRadius][view] = r;
}

TEST(PanoDewarp, FisheyeChannelGetsTheDefaultViewOnceAndItsCentreShowsTheCircleCentre) {
    Fixture f(321, 243);
    Fisheye(f.p(), 0, 160.5, 120.5, 119, 320, 240);
    const auto picture = Ramp(320, 240);
    int w = 320, h = 240;
    ASSERT_TRUE(f.run(picture, &w, &h));
    // 321 x 243 rounds down to 320 x 240.
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // A 4:3 view of a circle filling the height: g 0.8, h 0.48, straight down.
    EXPECT_EQ(f.p().params[kDistance][0], 0.8);
    EXPECT_NEAR(f.p().params[kEyeOffset][0], 0.48, 1e-9);
    // The view centre (a grid point) is the circle centre, whole pixel (160, 120).
    EXPECT_EQ(f.out[(120 * 320 + 160) * 3], 160);
    EXPECT_EQ(f.out[(120 * 320 + 160) * 3 + 1], 120);

    // Stored values are used from then on.
    f.p().params[kEyeOffset][0] = 0.3;
    w = 320, h = 240;
    ASSERT_TRUE(f.run(picture, &w, &h));
    EXPECT_EQ(f.p().params[kEyeOffset][0], 0.3);
    EXPECT_EQ(f.p().params[kDistance][0], 0.8);
}

TEST(PanoDewarp, PlaneViewTurnsAndScalesThePicture) {
    // 16 x 8 view, a = 2, scale 8 -> k = 2: x = 96.5 + c / 2, y = 48.25 + r / 2.
    Fixture f(16, 8);
    f.p().viewMode[0] = kPlaneMode;
    f.p().params[kPan][0] = 100.5;
    f.p().params[kTilt][0] = 50.25;
    f.p().params[kDistance][0] = 8;
    const auto picture = Ramp(200, 100);
    int w = 200, h = 100;
    ASSERT_TRUE(f.run(picture, &w, &h));
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    struct Case {
        int c, r, x, y;
    } cases[] = {{0, 0, 96, 48}, {1, 0, 97, 48}, {3, 2, 98, 49}, {15, 7, 104, 51}};
    for (const Case &c : cases) {
        EXPECT_EQ(f.out[(c.r * 16 + c.c) * 3], c.x) << c.c << "," << c.r;
        EXPECT_EQ(f.out[(c.r * 16 + c.c) * 3 + 1], c.y) << c.c << "," << c.r;
    }
    // A plane view without a scale keeps the picture.
    f.p().params[kDistance][0] = 0;
    w = 200, h = 100;
    EXPECT_FALSE(f.run(picture, &w, &h));
    EXPECT_EQ(w, 200);
}

TEST(PanoDewarp, OlderSidesAndUnsetChannelsKeepThePicture) {
    struct Case {
        uint32_t server;
        int mode, camera;
        bool dewarped;
    } cases[] = {
        {4004008, 2, 0, true},   {4004007, 2, 0, false},
        {kVersion, 0, 0, false}, {kVersion, 2, 20, false},  // a channel beyond the sixteen views
        {kVersion, 2, 5, false},                            // no base view among the four cameras
    };
    const auto picture = Ramp(64, 48);
    for (const Case &c : cases) {
        Fixture f(64, 48);
        Fisheye(f.p(), 0, 32, 24, 20, 64, 48);
        f.p().viewMode[0] = c.mode;
        f.d->serverVersion = c.server;
        f.d->cameraByte = static_cast<uint8_t>(c.camera);
        int w = 64, h = 48;
        EXPECT_EQ(f.run(picture, &w, &h), c.dewarped) << c.server << " " << c.mode << " " << c.camera;
    }
    // A zero radius or an unknown output size never dewarps.
    Fixture zero(64, 48);
    Fisheye(zero.p(), 0, 32, 24, 0, 64, 48);
    int w = 64, h = 48;
    EXPECT_FALSE(zero.run(picture, &w, &h));
    Fixture noSize(7, 48);
    Fisheye(noSize.p(), 0, 32, 24, 20, 64, 48);
    EXPECT_FALSE(noSize.run(picture, &w, &h));
}

TEST(PanoDewarp, BaseViewShowsTheWholeCircleWithItsOutlines) {
    Fixture f(64, 48);
    Fisheye(f.p(), 0, 32, 24, 20, 64, 48);
    f.p().viewMode[0] = 1;  // outlines on
    f.p().extraViews[0] = 1;
    Fisheye(f.p(), 1, 0, 0, 0, 64, 48);
    f.p().params[kDistance][1] = 1;
    f.p().hoverIndex = 0;
    const std::vector<uint8_t> grey(64 * 48 * 3, 100);
    int w = 64, h = 48;
    ASSERT_TRUE(f.run(grey, &w, &h));
    auto pixel = [&](int x, int y) {
        const uint8_t *p = &f.out[(y * 64 + x) * 3];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    // The hovered base view's circle in red (JPEG pictures are red first).
    EXPECT_EQ(pixel(32, 4), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(52, 24), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(32, 24), (std::vector<int>{100, 100, 100}));
    // Showing the base view selects its first further view for editing.
    EXPECT_EQ(f.p().selectedView, 1);

    // Hovering the further view: its outline, an untilted g = 1 view whose
    // 4:3 corners lie about (32 +- 11.5, 24 +- 8.6), is drawn and the circle is not.
    f.p().hoverIndex = 1;
    w = 64, h = 48;
    ASSERT_TRUE(f.run(grey, &w, &h));
    EXPECT_EQ(pixel(32, 4), (std::vector<int>{100, 100, 100}));
    int red = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) red += pixel(x, y) == std::vector<int>{255, 0, 0};
    EXPECT_GT(red, 40);
    EXPECT_EQ(pixel(32, 24), (std::vector<int>{100, 100, 100}));
}

TEST(PanoDewarp, ViewSelectionFindsTheBaseView) {
    PanoSettings p;
    p.extraViews[0] = 2;   // views 1 and 2 belong to 0
    p.extraViews[3] = 15;  // as many as there are views
    struct Case {
        int channel, cameras, base;
    } cases[] = {{0, 4, 0},   {2, 4, 0},   {3, 4, 3},  {15, 4, 3},
                 {16, 4, -1}, {-1, 4, -1}, {3, 2, -1}, {1, 99, 0}};
    for (const Case &c : cases) EXPECT_EQ(selectPanoView(p, c.channel, c.cameras), c.base) << c.channel;
    EXPECT_EQ(p.selectedView, 1);
    EXPECT_EQ(p.baseView, 0);
}

}  // namespace
}  // namespace nw
