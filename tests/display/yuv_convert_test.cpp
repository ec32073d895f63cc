/*
 * Checks two YUV to 32-bit colour routines against expected results written out by hand and
 * against small arithmetic models of each. The lane model repeats 16-bit fixed-point steps with
 * their truncation, while the plain model works in full integers and rounds at the end, so a
 * routine is compared with its own model and not with the other routine. Pictures are built with
 * row pitches wider than the image, so mixing up width and pitch shows as a wrong pixel or as
 * overwritten padding. The last test covers the selection functions, which share one current
 * choice across the whole program.
 */
#include "display/yuv_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <vector>

namespace nw {
namespace {

using Pixel = std::array<int, 4>;

// Holds two expected results because the routines disagree by design: the plain one sets the
// fourth byte to 255 and the lane one to 0, and their chroma weights differ. For 145,54,34 green
// is 216 in one and 254 in the other.
struct ColourCase {
    uint8_t y, u, v;
    Pixel plain, mmx;  // B, G, R, x
};

// Converts a 16x2 picture of one colour with each routine.
Pixel convertOne(YuvConverter convert, const ColourCase &c) {
    // A 16x2 picture needs 32 luma samples and 8 of each chroma, as a 2x2 group shares one pair.
    // The width is a multiple of eight because the lane routine converts whole groups of eight.
    // The 0xAA fill makes bytes that were not written stand out.
    std::vector<uint8_t> y(32, c.y), u(8, c.u), v(8, c.v), out(16 * 2 * 4, 0xAA);
    convert(out.data(), y.data(), u.data(), v.data(), 16, 2, 64, 16, 8);
    // The picture has one colour, so comparing with the first pixel checks all the others; the
    // caller then needs to test only that first pixel against the table.
    for (size_t i = 4; i < out.size(); ++i) EXPECT_EQ(out[i], out[i % 4]) << "pixel byte " << i;
    return {out[0], out[1], out[2], out[3]};
}

TEST(YuvConvert, BothRoutinesOnATableOfColours) {
    const ColourCase cases[] = {
        {16, 128, 128, {0, 0, 0, 255}, {0, 0, 0, 0}},
        {235, 128, 128, {255, 255, 255, 255}, {254, 254, 254, 0}},
        {0, 128, 128, {0, 0, 0, 255}, {0, 0, 0, 0}},
        {128, 128, 128, {130, 130, 130, 255}, {130, 130, 130, 0}},
        {81, 90, 240, {0, 24, 255, 255}, {0, 0, 253, 0}},
        {145, 54, 34, {0, 216, 0, 255}, {0, 254, 0, 0}},
        {41, 240, 110, {255, 15, 0, 255}, {255, 0, 0, 0}},
        {210, 16, 146, {0, 240, 255, 255}, {0, 253, 253, 0}},
        {100, 0, 255, {0, 57, 255, 255}, {0, 43, 255, 0}},
        {100, 255, 0, {255, 139, 0, 255}, {255, 151, 0, 0}},
    };
    for (const ColourCase &c : cases) {
        // Names the colour in the failure message, since the two comparisons below print only
        // pixel values.
        SCOPED_TRACE(testing::Message() << int(c.y) << "," << int(c.u) << "," << int(c.v));
        EXPECT_EQ(convertOne(yuv420ToBgrx32Plain, c), c.plain);
        EXPECT_EQ(convertOne(yuv420ToBgrx32Mmx, c), c.mmx);
    }
}

// The 16-bit lane arithmetic, one lane at a time.
int16_t sat16(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }
// Keeps the upper half of the signed 32-bit product, so fractions are dropped towards minus
// infinity: 8 * -3203 = -25624 gives -1, not 0. Dividing by 65536 would round towards zero and
// break the match for negative chroma.
int16_t hi(int16_t a, int16_t b) { return static_cast<int16_t>((int32_t{a} * int32_t{b}) >> 16); }
// Limits to a byte instead of wrapping: luma 255 alone yields 278, which must become 255 and not
// 22.
uint8_t satu8(int16_t v) { return static_cast<uint8_t>(std::clamp<int>(v, 0, 255)); }

void laneModel(uint8_t *d, uint8_t Y, uint8_t U, uint8_t V) {
    // Luma below 16 counts as black. The factor 8 adds precision before the high-half multiply and
    // still fits 16 bits, the largest value being 239 * 8 = 1912.
    const int16_t y = static_cast<int16_t>(std::max(Y - 16, 0) * 8);
    const int16_t u = static_cast<int16_t>((U - 128) * 8), v = static_cast<int16_t>((V - 128) * 8);
    // Truncated here, before chroma is added. For Y 235, 1752 * 9535 >> 16 is 254, which is why
    // white is 254 in the table; adding first and shifting once would change results.
    const int16_t yy = hi(y, 9535);
    d[0] = satu8(sat16(yy + hi(u, 16531)));
    // Both products are cut separately and then added. For 145,54,34 this is 150 + 28 + 76 = 254.
    d[1] = satu8(sat16(sat16(yy + hi(u, -3203)) + hi(v, -6660)));
    d[2] = satu8(sat16(yy + hi(v, 13074)));
    d[3] = 0;
}

// The plain routine's formula, one pixel at a time.
void plainModel(uint8_t *d, uint8_t Y, uint8_t U, uint8_t V) {
    // The weights are scaled by 1024, and the sum stays in int until the end. The 512 added below
    // is half a unit and rounds to nearest: Y 235 gives 261048, which would shift down to 254 but
    // with 512 becomes 255.
    const int u = U - 128, v = V - 128, y = std::max(Y - 16, 0) * 1192;
    d[0] = static_cast<uint8_t>(std::clamp((y + 2163 * u + 512) >> 10, 0, 255));
    d[1] = static_cast<uint8_t>(std::clamp((y - 218 * u - 545 * v + 512) >> 10, 0, 255));
    d[2] = static_cast<uint8_t>(std::clamp((y + 1836 * v + 512) >> 10, 0, 255));
    d[3] = 255;
}

TEST(YuvConvert, RoutinesEqualTheirModelsOnRandomPicturesAndHonourPitches) {
    for (auto [routine, model] :
         {std::pair{&yuv420ToBgrx32Mmx, &laneModel}, {&yuv420ToBgrx32Plain, &plainModel}}) {
        // Seeded inside the loop, so both routines get the same picture.
        std::mt19937 rng(42);
        const int w = 40, h = 7;  // five groups of eight; an odd row at the end
        // All three pitches exceed the row's own bytes (40, 20 and 160), so a routine that steps
        // by width instead of pitch reads or writes the wrong place.
        const int yPitch = 48, cPitch = 28, dPitch = w * 4 + 12;
        // Seven rows need four chroma rows, hence h + 1 before halving; the last luma row uses
        // chroma row 3 alone.
        std::vector<uint8_t> y(yPitch * h), u(cPitch * (h + 1) / 2), v(cPitch * (h + 1) / 2);
        for (auto *plane : {&y, &u, &v})
            for (auto &b : *plane) b = static_cast<uint8_t>(rng());
        std::vector<uint8_t> out(dPitch * h, 0x77);
        testing::internal::CaptureStderr();
        routine(out.data(), y.data(), u.data(), v.data(), w, h, dPitch, yPitch, cPitch);
        // The text must match exactly: one line from the lane routine, nothing from the plain one.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  routine == &yuv420ToBgrx32Mmx ? "yuv420_argb32\n" : "");
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                uint8_t expected[4];
                model(expected, y[r * yPitch + c], u[(r / 2) * cPitch + c / 2], v[(r / 2) * cPitch + c / 2]);
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(out[r * dPitch + c * 4 + k], expected[k]) << r << "," << c;
            }
            for (int k = w * 4; k < dPitch; ++k) ASSERT_EQ(out[r * dPitch + k], 0x77);  // padding untouched
        }
    }
}

// The lane routine takes thirty-two pixels at a time where the processor
// allows and eight at a time elsewhere and for what is left: at every width
// (whole runs, runs and a rest, a rest only, columns past the last group of
// eight), with and without the wide unit, every pixel is the model's and
// nothing past the groups is written.
TEST(YuvConvert, LaneRoutineEqualsItsModelAtEveryRunLengthWithAndWithoutTheWideUnit) {
    std::mt19937 rng(43);
    // The widths cover the different splits: 24 has no run of thirty-two, 64 is two whole runs, 56
    // is one run and 24 left, and 100 is three runs and four columns that are not converted.
    for (int w : {8, 16, 24, 32, 40, 56, 64, 72, 100, 704}) {
        for (auto routine : {&yuv420ToBgrx32Mmx, &yuv420ToBgrx32MmxNarrow}) {
            const int h = 5, yPitch = w + 36, cPitch = w / 2 + 20, dPitch = w * 4 + 8;
            std::vector<uint8_t> y(yPitch * h), u(cPitch * 3), v(cPitch * 3);
            for (auto *plane : {&y, &u, &v})
                for (auto &b : *plane) b = static_cast<uint8_t>(rng());
            std::vector<uint8_t> out(dPitch * h, 0x77);
            testing::internal::CaptureStderr();
            routine(out.data(), y.data(), u.data(), v.data(), w, h, dPitch, yPitch, cPitch);
            // Ends the capture before the assertions, because a failing ASSERT leaves the test at
            // once and a capture left open would upset the next one.
            testing::internal::GetCapturedStderr();
            // Integer division drops the columns past the last group of eight: width 100 gives 96,
            // so bytes from 384 to the end of the row must keep their 0x77.
            const int converted = w / 8 * 8;
            for (int r = 0; r < h; ++r) {
                for (int c = 0; c < converted; ++c) {
                    uint8_t expected[4];
                    laneModel(expected, y[r * yPitch + c], u[(r / 2) * cPitch + c / 2],
                              v[(r / 2) * cPitch + c / 2]);
                    ASSERT_EQ(std::memcmp(&out[r * dPitch + c * 4], expected, 4), 0)
                        << "width " << w << " row " << r << " column " << c;
                }
                for (int k = converted * 4; k < dPitch; ++k) ASSERT_EQ(out[r * dPitch + k], 0x77) << w;
            }
        }
    }
}

TEST(YuvConvert, RoutinesEqualTheirModelsOnEveryChromaPair) {
    // A 512x256 picture whose 2x2 groups run through all 65536 (U, V) pairs,
    // at several luma values.
    const int w = 512, h = 256;
    std::vector<uint8_t> u(w / 2 * h / 2), v(w / 2 * h / 2), y(w * h), out(w * h * 4);
    for (int i = 0; i < w / 2 * h / 2; ++i) {
        u[i] = static_cast<uint8_t>(i & 0xFF);
        v[i] = static_cast<uint8_t>(i >> 8);
    }
    testing::internal::CaptureStderr();
    // 0 and 16 must give the same result because of the black floor, 17 is the first step above
    // it, and 255 drives the sums past the byte limit.
    for (uint8_t luma : {0, 16, 17, 128, 235, 255}) {
        std::fill(y.begin(), y.end(), luma);
        for (auto [routine, model] :
             {std::pair{&yuv420ToBgrx32Mmx, &laneModel}, {&yuv420ToBgrx32Plain, &plainModel}}) {
            routine(out.data(), y.data(), u.data(), v.data(), w, h, w * 4, w, w / 2);
            for (int r = 0; r < h; r += 2)
                for (int c = 0; c < w; c += 2) {
                    uint8_t expected[4];
                    // Index of the chroma pair for this group. Row 2, column 6 gives 1 * 256 + 3 =
                    // 259, so U is 3 and V is 1. Only the top left pixel of a group is compared.
                    const int ci = (r / 2) * (w / 2) + c / 2;
                    model(expected, luma, u[ci], v[ci]);
                    ASSERT_EQ(std::memcmp(&out[(r * w + c) * 4], expected, 4), 0)
                        << "Y " << int(luma) << " U " << int(u[ci]) << " V " << int(v[ci]);
                }
        }
    }
    testing::internal::GetCapturedStderr();
}

// Selection returns null for the unsupported arguments tried here. Initialising also stores its
// result, null included, so a failed call replaces an earlier good choice; the closing call is
// needed for code that later reads the current converter.
TEST(YuvConvert, ChoiceFollowsTheProcessorAndTheRequest) {
    EXPECT_EQ(SelectYuvConverter(32, 2, true), &yuv420ToBgrx32Mmx);
    EXPECT_EQ(SelectYuvConverter(32, 2, false), &yuv420ToBgrx32Plain);
    EXPECT_EQ(SelectYuvConverter(24, 2, true), nullptr);
    EXPECT_EQ(SelectYuvConverter(32, 1, false), nullptr);
    const YuvConverter chosen = InitYuvConverter(32, 2);
    EXPECT_NE(chosen, nullptr);
    EXPECT_EQ(CurrentYuvConverter(), chosen);
    EXPECT_EQ(InitYuvConverter(16, 2), nullptr);
    EXPECT_EQ(CurrentYuvConverter(), nullptr);
    InitYuvConverter(32, 2);  // leave the program's choice in place
}

}  // namespace
}  // namespace nw
