// The dewarp geometry against values worked out by hand from the mapping's
// formulas (theta = pan + rotation - pi/2, ray through (s, t, g) from an eye
// h off the unit sphere's centre, equidistant lens r = alpha * 2/pi * R).
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "display/dewarp_mapping.h"

namespace nw {
namespace {

constexpr double kPi = 3.14159265358979323846;

FisheyeView lens(double cx, double cy, double r, double pan, double tilt, double g, double h) {
    FisheyeView w;
    w.cx = cx;
    w.cy = cy;
    w.radius = r;
    w.pan = pan;
    w.tilt = tilt;
    w.distance = g;
    w.eyeOffset = h;
    return w;
}

TEST(DewarpMapping, ViewPointsMapToPicturePointsWorkedOutByHand) {
    struct Case {
        double pan, tilt, g, h, u, v, x, y;
    } cases[] = {
        // On the lens axis: the circle centre.
        {0, 0, 1, 0, 0, 0, 200, 150},
        // u = 1 with g = 1: 45 degrees off the axis, R/2 to the right.
        {0, 0, 1, 0, 1, 0, 250, 150},
        // v = 1: R/2 below the centre.
        {0, 0, 1, 0, 0, 1, 200, 200},
        // Tilted 45 degrees, pan 0: the view centre lies R/2 to the right...
        {0, kPi / 4, 1, 0, 0, 0, 250, 150},
        // ...and with pan 90 degrees R/2 below.
        {kPi / 2, kPi / 4, 1, 0, 0, 0, 200, 200},
        // (u, v) = (-1, -1): alpha = acos(1/sqrt 3), beta = -135 degrees.
        {0, 0, 1, 0, -1, -1, 200 - 60.81734 * std::sqrt(0.5), 150 - 60.81734 * std::sqrt(0.5)},
        // Eye offset 0.5: k = (sqrt 7 + 1) / 4, z = k - 0.5, alpha = acos z.
        {0, 0, 1, 0.5, 1, 0, 273.00535, 150},
    };
    for (const Case &c : cases) {
        double x, y;
        ASSERT_TRUE(viewPointToImage(&x, &y, lens(200, 150, 100, c.pan, c.tilt, c.g, c.h), c.u, c.v));
        EXPECT_NEAR(x, c.x, 1e-3) << c.pan << " " << c.tilt << " " << c.u << " " << c.v;
        EXPECT_NEAR(y, c.y, 1e-3) << c.pan << " " << c.tilt << " " << c.u << " " << c.v;
    }
}

TEST(DewarpMapping, BackwardMappingFindsTheViewPixelWithinOnePicturePixel) {
    // Tolerance: the Newton search stops once the picture point is within
    // one picture pixel of the target; the view pixel it gives must then map
    // back within that pixel, and lie within two view pixels of the start.
    const FisheyeView w = lens(320, 240, 240, 0.3, 0.6, 1.2, 0.2);
    const int W = 400, H = 300;
    const int points[][2] = {{200, 150}, {20, 30}, {380, 280}, {100, 250}, {310, 60}};
    for (const auto &p : points) {
        double ix, iy;
        const double u = -static_cast<double>(W) / H + 2.0 * p[0] / H, v = -1.0 + 2.0 * p[1] / H;
        ASSERT_TRUE(mapViewPoint(&ix, &iy, w, false, u, v, W, H));
        double px, py;
        ASSERT_TRUE(mapViewPoint(&px, &py, w, true, ix, iy, W, H)) << p[0] << "," << p[1];
        EXPECT_NEAR(px, p[0], 2.0);
        EXPECT_NEAR(py, p[1], 2.0);
        double bx, by;
        viewPointToImage(&bx, &by, w, -static_cast<double>(W) / H + 2 * px / H, -1 + 2 * py / H);
        EXPECT_LT((bx - ix) * (bx - ix) + (by - iy) * (by - iy), 1.0);
    }
    // The view centre (200, 150) on the lens axis of an untilted view.
    double x, y;
    ASSERT_TRUE(imagePointToView(&x, &y, lens(320, 240, 240, 0, 0, 1, 0), 320, 240, W, H));
    EXPECT_NEAR(x, 200, 1e-9);
    EXPECT_NEAR(y, 150, 1e-9);
}

TEST(DewarpMapping, AnglesOfAPicturePointAndTheirZoom) {
    ViewAim aim;
    // (cx + 60, cy + 80): distance 100 of R 200 -> 45 degrees; size 200 -> g = 2 - 0.5.
    ASSERT_TRUE(imagePointAngles(&aim, 160, 180, 200, 100, 100, 200));
    EXPECT_NEAR(aim.azimuth, std::atan2(80.0, 60.0), 1e-12);
    EXPECT_NEAR(aim.polar, kPi / 4, 1e-12);
    EXPECT_NEAR(aim.distance, 1.5, 1e-12);
    EXPECT_EQ(aim.eyeOffset, 0.0);
    // size 400 -> g = 1 - 1 = 0 below 0.5: 1.75 with eye offset 0.5.
    ASSERT_TRUE(imagePointAngles(&aim, 100, 100, 400, 100, 100, 200));
    EXPECT_EQ(aim.distance, 1.75);
    EXPECT_NEAR(aim.eyeOffset, 0.5, 1e-12);
    // A radius or size of zero is refused.
    EXPECT_FALSE(imagePointAngles(&aim, 1, 1, 200, 0, 0, 0));
    EXPECT_FALSE(imagePointAngles(&aim, 1, 1, 0, 0, 0, 10));
    // A pane point of a view goes through the view first: the centre of a
    // 45-degree tilted view aims at 45 degrees.
    ASSERT_TRUE(panePointAngles(&aim, 200, 150, 100, lens(200, 150, 100, 0, kPi / 4, 1, 0), 400, 300));
    EXPECT_NEAR(aim.polar, kPi / 4, 1e-9);
    EXPECT_NEAR(aim.azimuth, 0.0, 1e-9);
}

TEST(DewarpMapping, DefaultViewFitsTheCamera) {
    // 640 x 480 of a 640 x 480 picture with circle (320, 240, 240): theta = 90
    // degrees, so P = 0 and h = sqrt((16/9 + 1.64) / A) = 0.48.
    FisheyeView w = lens(320, 240, 240, 1, 1, 0, 0);
    ASSERT_TRUE(defaultViewFit(&w, 640, 480, 640, 480, kPi / 2));
    EXPECT_EQ(w.pan, 0.0);
    EXPECT_EQ(w.tilt, 0.0);
    EXPECT_EQ(w.rotation, 0.0);
    EXPECT_EQ(w.distance, 0.8);
    EXPECT_NEAR(w.eyeOffset, 0.48, 1e-9);
    FisheyeView none = lens(320, 240, 0, 1, 1, 0, 0);
    EXPECT_FALSE(defaultViewFit(&none, 640, 480, 640, 480, kPi / 2));
    EXPECT_EQ(none.pan, 1.0);
}

TEST(DewarpMapping, PlaneTableHoldsSourcePointsIn17_15FixedPoint) {
    // 4 x 2 view, a = 2, scale 4 -> k = 1: x = cx - 2 + c, y = cy - 1 + r.
    RemapCache cache;
    cache.hDivisor = cache.vDivisor = 1;
    ASSERT_TRUE(buildAffineRemap(cache, 4, 2, 10.5, 20.25, 0, 4));
    ASSERT_EQ(cache.table.size(), 16u);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(cache.table[(r * 4 + c) * 2], static_cast<int32_t>((8.5 + c) * 32768));
            EXPECT_EQ(cache.table[(r * 4 + c) * 2 + 1], static_cast<int32_t>((19.25 + r) * 32768));
        }
    // Divisors 2 and 4 halve and quarter the coordinates.
    cache.hDivisor = 2;
    cache.vDivisor = 4;
    ASSERT_TRUE(buildAffineRemap(cache, 4, 2, 10.5, 20.25, 0, 4));
    EXPECT_EQ(cache.table[0], static_cast<int32_t>(8.5 / 2 * 32768));
    EXPECT_EQ(cache.table[1], static_cast<int32_t>(19.25 / 4 * 32768));
}

TEST(DewarpMapping, FisheyeTableInterpolatesTheSparseGrid) {
    // 2 x 2 dense, circle (200.5, 150.5, 100), g = 1: the four pixels are
    // (u, v) = (-1, -1), (0, -1), (-1, 0), (0, 0) -> whole pixels
    // (157, 107), (200, 100), (150, 150), (200, 150).
    RemapCache cache;
    const FisheyeView w = lens(200.5, 150.5, 100, 0, 0, 1, 0);
    ASSERT_TRUE(buildFisheyeRemap(cache, 1, 2, 2, w));
    const int32_t dense[] = {157, 107, 200, 100, 150, 150, 200, 150};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(cache.table[i], dense[i] << 15) << i;

    // 4 x 4 with step 2: the same four points are the grid; pixel (1, 0) is
    // the mean of its two neighbours, pixel (3, 0) leans on the extra column
    // 2 * last - before, pixel (0, 3) on the extra row 3 * last - 2 * before.
    ASSERT_TRUE(buildFisheyeRemap(cache, 2, 4, 4, w));
    auto entry = [&](int c, int r, int q) { return cache.table[(r * 4 + c) * 2 + q]; };
    EXPECT_EQ(entry(0, 0, 0), 157 << 15);
    EXPECT_EQ(entry(2, 2, 1), 150 << 15);
    EXPECT_EQ(entry(1, 0, 0), static_cast<int32_t>(178.5 * 32768));
    EXPECT_EQ(entry(1, 0, 1), static_cast<int32_t>(103.5 * 32768));
    EXPECT_EQ(entry(3, 0, 0), static_cast<int32_t>(221.5 * 32768));
    EXPECT_EQ(entry(3, 0, 1), static_cast<int32_t>(96.5 * 32768));
    EXPECT_EQ(entry(0, 3, 0), 143 << 15);
    EXPECT_EQ(entry(0, 3, 1), 193 << 15);
}

TEST(DewarpMapping, TablesRefuseSizesAndValuesTheyCannotHold) {
    RemapCache cache;
    const FisheyeView w = lens(100, 100, 100, 0, 0, 1, 0);
    EXPECT_FALSE(buildFisheyeRemap(cache, 8, 0, 10, w));
    EXPECT_FALSE(buildFisheyeRemap(cache, 8, -5, 10, w));
    EXPECT_FALSE(buildFisheyeRemap(cache, 8, kMaxRemapSide + 1, 10, w));
    EXPECT_FALSE(buildFisheyeRemap(cache, 0, 10, 10, w));
    EXPECT_FALSE(buildFisheyeRemap(cache, 8, 10, 10, lens(100, 100, 0, 0, 0, 1, 0)));
    EXPECT_FALSE(buildFisheyeRemap(cache, 8, 10, 10, lens(NAN, 100, 100, 0, 0, 1, 0)));
    EXPECT_FALSE(buildAffineRemap(cache, 10, 0, 1, 1, 0, 1));
    EXPECT_FALSE(buildAffineRemap(cache, 10, 10, 1, INFINITY, 0, 1));
    EXPECT_TRUE(cache.table.empty());
    // A view that sees straight down its axis for g = 0.7, h = 0.48 (where
    // rounding puts z a hair above 1) still maps its centre to the circle centre.
    ASSERT_TRUE(buildFisheyeRemap(cache, 8, 640, 480, lens(320.5, 240.5, 240, 0, 0, 0.7, 0.48)));
    EXPECT_EQ(cache.table[(240 * 640 + 320) * 2], 320 << 15);
    EXPECT_EQ(cache.table[(240 * 640 + 320) * 2 + 1], 240 << 15);
}

// A 3 x 3 source of 3-byte pixels; only byte 0 varies.
struct Source {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(27, 0);
    void set(int x, int y, uint8_t v) { bytes[(y * 3 + x) * 3] = v; }
    RemapSource view(int ox = 0, int oy = 0) const {
        return RemapSource{bytes.data(), bytes.size(), 3, 3, 3, ox, oy};
    }
};

// One output pixel sampling the source at (x, y) (a plane view of scale 0).
int sampleAt(const RemapSource &src, double x, double y, RemapCache &cache) {
    uint8_t out[3] = {7, 7, 7};
    RemapParams p{0, 0, 0, 0, x, y, 0, 0};
    EXPECT_TRUE(remapImage(out, 1, 3, 1, 1, src, 1, 1, p, cache, false));
    return out[0];
}

TEST(DewarpMapping, BilinearSamplingOfAKnownPattern) {
    Source s;
    s.set(0, 0, 0);
    s.set(1, 0, 200);
    s.set(0, 1, 40);
    s.set(1, 1, 240);
    s.set(2, 2, 99);
    RemapCache cache;
    struct Case {
        double x, y;
        int expected;
    } cases[] = {
        {0, 0, 0},
        {1, 0, 200},
        // 0.75 * (0 + 200) / 2 + 0.25 * (40 + 240) / 2
        {0.5, 0.25, 110},
        // The last column or row has no right or lower neighbour: black.
        {2, 0, 0},
        {0, 2, 0},
        {-0.5, 0, 0},
        // Far outside the source, and a huge coordinate held in range.
        {1e9, 1e9, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sampleAt(s.view(), c.x, c.y, cache), c.expected) << c.x << "," << c.y;

    // White with fractions of 1/32768: the weights sum to 4194302, so 254.
    Source white;
    white.bytes.assign(27, 255);
    EXPECT_EQ(sampleAt(white.view(), 1.0 / 32768, 1.0 / 32768, cache), 254);

    // Offsets move the table's points; a negative one drops both.
    EXPECT_EQ(sampleAt(s.view(2, 1), 3, 1, cache), 200);
    EXPECT_EQ(sampleAt(s.view(-1, 1), 1, 0, cache), 200);
}

TEST(DewarpMapping, RemapRefusesRequestsItCannotServeAndRebuildsOnlyOnChange) {
    Source s;
    RemapCache cache;
    std::vector<uint8_t> out(8 * 8 * 4, 1);
    const RemapParams p{4, 4, 4, 0, 0, 0, 1, 0};
    RemapSource tooSmall = s.view();
    tooSmall.size = 26;
    EXPECT_FALSE(remapImage(out.data(), 8, 4, 8, 8, tooSmall, 1, 1, p, cache, true));
    EXPECT_FALSE(remapImage(out.data(), 8, 2, 8, 8, s.view(), 1, 1, p, cache, true));
    EXPECT_FALSE(remapImage(out.data(), 8, 4, 0, 8, s.view(), 1, 1, p, cache, true));
    EXPECT_EQ(out[0], 1);

    ASSERT_TRUE(remapImage(out.data(), 8, 4, 8, 8, s.view(), 1, 1, p, cache, true));
    ASSERT_TRUE(remapImage(out.data(), 8, 4, 8, 8, s.view(), 1, 1, p, cache, true));
    EXPECT_EQ(cache.builds, 1);
    RemapParams turned = p;
    turned[5] = 0.1;
    ASSERT_TRUE(remapImage(nullptr, 8, 4, 8, 8, s.view(), 1, 1, turned, cache, true));
    EXPECT_EQ(cache.builds, 2);
    // Divisors outside 1..4 count as 1: no rebuild.
    ASSERT_TRUE(remapImage(out.data(), 8, 4, 8, 8, s.view(), 9, 0, turned, cache, true));
    EXPECT_EQ(cache.builds, 2);
}

// Pixels set to a colour in a small 4-byte canvas, as "x,y" pairs.
std::vector<std::pair<int, int>> marked(const std::vector<uint8_t> &px, int w, int h) {
    std::vector<std::pair<int, int>> set;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (px[(y * w + x) * 4 + 2] == 0xFF) set.emplace_back(x, y);
    return set;
}

TEST(DewarpMapping, OutlineRasterisersSetTheExpectedPixels) {
    using P = std::vector<std::pair<int, int>>;
    std::vector<uint8_t> px(10 * 10 * 4, 0);
    OutlineCanvas c{px.data(), 10, 10, 4, false};
    // Radius 2: i = 0 gives f = 2, i = 1 gives f = trunc(sqrt 3) = 1.
    drawCircle(c, 5, 5, 2, 0xFF0000);
    EXPECT_EQ(marked(px, 10, 10), (P{{5, 3}, {4, 4}, {6, 4}, {3, 5}, {7, 5}, {4, 6}, {6, 6}, {5, 7}}));
    // Red, blue first.
    EXPECT_EQ(px[(3 * 10 + 5) * 4 + 0], 0);
    EXPECT_EQ(px[(3 * 10 + 5) * 4 + 2], 0xFF);

    px.assign(px.size(), 0);
    drawCircle(c, 0, 0, 2, 0xFF0000);  // clipped to the picture
    EXPECT_EQ(marked(px, 10, 10), (P{{2, 0}, {1, 1}, {0, 2}}));

    px.assign(px.size(), 0);
    drawLine(c, 5, 3, 1, 1, 0xFF0000);  // along x, y = 1 + (x - 1) / 2 truncated
    EXPECT_EQ(marked(px, 10, 10), (P{{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 3}}));

    px.assign(px.size(), 0);
    drawLine(c, 2, 0, 3, 4, 0xFF0000);  // along y, x = 2 + y / 4 truncated
    EXPECT_EQ(marked(px, 10, 10), (P{{2, 0}, {2, 1}, {2, 2}, {2, 3}, {3, 4}}));

    px.assign(px.size(), 0);
    drawLine(c, -1e9, 9, 1e9, 9, 0xFF0000);  // a huge line: only its visible steps
    EXPECT_EQ(marked(px, 10, 10).size(), 10u);
    drawLine(c, NAN, 0, 3, 3, 0xFF0000);
    drawCircle(c, 5, 5, -1, 0xFF0000);
    EXPECT_EQ(marked(px, 10, 10).size(), 10u);

    // A 3-byte red-first canvas gets three bytes per pixel.
    std::vector<uint8_t> rgb(4 * 1 * 3, 0);
    drawLine(OutlineCanvas{rgb.data(), 4, 1, 3, true}, 0, 0, 3, 0, 0x0000FF);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255}));
}

}  // namespace
}  // namespace nw
