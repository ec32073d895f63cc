/*
 * Checks the RTjpeg codec below the frame level: the quantiser tables built from a quality, the
 * context's setup rules, and the forward and inverse transforms. Table entries are compared with
 * worked numbers, while the fast transforms are held to the plain ones byte for byte. Encoder-like
 * input goes through forward transform, block coder, decoder and inverse transform, with matching
 * quantiser and dequantiser tables from one quality. The random tests use fixed seeds, so a
 * failing iteration number can be reproduced.
 */
#include "display/rtjpeg_context.h"
#include "display/rtjpeg_block_coding.h"
#include "display/rtjpeg_dct.h"
#include "display/rtjpeg_tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace nw {
namespace {

TEST(RTjpegTables, QualityGivesTheScaledBaseTables) {
    // Positions whose transform scale is 1 show the plain tables.
    const RTjpegQuantTables q128 = RTjpegBuildTables(128);
    // Where the scale is 1, these luma pairs satisfy quantiser * 8 * dequantiser = 65536: 512 * 8
    // * 16 here, 4 * 8 * 2048 at quality 1 and 1024 * 8 * 8 at quality 255. A higher quality thus
    // means a smaller step.
    EXPECT_EQ(q128.lumaQuant[0], 512);
    EXPECT_EQ(q128.lumaDequant[0], 16);
    EXPECT_EQ(q128.lumaDequant[4], 24);
    EXPECT_EQ(q128.lumaDequant[32], 18);
    EXPECT_EQ(q128.chromaDequant[0], 17);
    EXPECT_EQ(q128.chromaQuant[0], 481);
    const RTjpegQuantTables q1 = RTjpegBuildTables(1);
    EXPECT_EQ(q1.lumaQuant[0], 4);
    EXPECT_EQ(q1.lumaDequant[0], 2048);
    const RTjpegQuantTables q255 = RTjpegBuildTables(255);
    EXPECT_EQ(q255.lumaQuant[0], 1024);
    EXPECT_EQ(q255.lumaDequant[0], 8);
    // Scaled positions: the quantiser is divided by the scale, the dequantiser multiplied.
    EXPECT_EQ(q128.lumaQuant[1], static_cast<int32_t>((uint64_t{744} << 32) / kRTjpegAanScale[1]));
    EXPECT_EQ(q128.lumaDequant[1], static_cast<int32_t>((int64_t{11} * kRTjpegAanScale[1]) >> 32));

    struct Limits {
        int quality, luma, chroma;
    };
    // The luma limit leaves 0 only at the finer qualities, while the chroma limit is still 0 at
    // 255, so mixing up the two tables would show.
    for (Limits l : {Limits{1, 0, 0}, Limits{128, 0, 0}, Limits{200, 8, 0}, Limits{255, 9, 0}}) {
        const RTjpegQuantTables t = RTjpegBuildTables(l.quality);
        EXPECT_EQ(t.lumaLimit8, l.luma) << l.quality;
        EXPECT_EQ(t.chromaLimit8, l.chroma) << l.quality;
    }
}

// The 64 scale factors of the published RTjpeg codec, copied from its table
// (they are not the products of the first row, so the whole table is frozen).
TEST(RTjpegTables, ScaleFactorsAreThePublishedTable) {
    // Fixed point with 32 fraction bits: 4294967296 is a scale of 1. Entries up to 8263040512 do
    // not fit 32 bits, hence the 64-bit type.
    const uint64_t published[64] = {
        4294967296u, 5957222912u, 5611718144u, 5050464768u, 4294967296u, 3374581504u, 2324432128u,
        1184891264u, 5957222912u, 8263040512u, 7783580160u, 7005009920u, 5957222912u, 4680582144u,
        3224107520u, 1643641088u, 5611718144u, 7783580160u, 7331904512u, 6598688768u, 5611718144u,
        4408998912u, 3036936960u, 1548224000u, 5050464768u, 7005009920u, 6598688768u, 5938608128u,
        5050464768u, 3968072960u, 2733115392u, 1393296000u, 4294967296u, 5957222912u, 5611718144u,
        5050464768u, 4294967296u, 3374581504u, 2324432128u, 1184891264u, 3374581504u, 4680582144u,
        4408998912u, 3968072960u, 3374581504u, 2651326208u, 1826357504u, 931136000u,  2324432128u,
        3224107520u, 3036936960u, 2733115392u, 2324432128u, 1826357504u, 1258030336u, 641204288u,
        1184891264u, 1643641088u, 1548224000u, 1393296000u, 1184891264u, 931136000u,  641204288u,
        326894240u};
    for (int i = 0; i < 64; ++i) EXPECT_EQ(kRTjpegAanScale[i], published[i]) << i;
}

// Dequantisers worked by hand where the scale factor is not a product of its
// row and column. Quality 1: q = 2^25; for every base b above 32 the
// quantiser (2^25 / (b * 2^16)) >> 3 = (512 / b) >> 3 is 0 or 1, at least 1,
// so the dequantiser is 65536 / 8 = 8192 and the folded value is
// 8192 * scale >> 32 = scale / 2^19:
// 1548224000 / 524288 = 2953.0, 7005009920 / 524288 = 13360.7,
// 931136000 / 524288 = 1776.0, 5938608128 / 524288 = 11326.9.
// Quality 128: q = 2^32; chroma base 99 gives (2^32 / (99 * 2^16)) >> 3 = 82,
// dequantiser 65536 / 656 = 99, and 99 * 2733115392 >> 32 = 62.99 -> 62.
TEST(RTjpegTables, DequantisersMatchValuesWorkedByHand) {
    struct Case {
        int quality;
        bool luma;
        int index;
        int32_t dequant;
    };
    // Indexes are row * 8 + column, so 30 and 51 are mirror positions with the same scale. They
    // tell the frozen table from a computed one: the product of the row and column scales,
    // 1.175903 * 0.541199, times 99 is 63.003 and would give 63 instead of 62.
    const Case cases[] = {
        {1, true, 23, 2953},   {1, false, 23, 2953}, {1, false, 11, 13360}, {1, true, 47, 1776},
        {1, false, 27, 11326}, {128, false, 30, 62}, {128, false, 51, 62},
    };
    for (const Case &c : cases) {
        const RTjpegQuantTables t = RTjpegBuildTables(c.quality);
        EXPECT_EQ((c.luma ? t.lumaDequant : t.chromaDequant)[c.index], c.dequant)
            << c.quality << (c.luma ? " luma " : " chroma ") << c.index;
    }
}

TEST(RTjpegContext, SetUpValuesAreClampedOrRefused) {
    auto c = RTjpegInit();
    int q = 0;
    // The setters take their arguments by reference and write back the value actually used, so a
    // caller can see that 0 became 1 or 300 became 255.
    RTjpegSetQuality(*c, q);
    EXPECT_EQ(q, 1);
    EXPECT_EQ(c->quality, 1);
    q = 300;
    RTjpegSetQuality(*c, q);
    EXPECT_EQ(q, 255);
    EXPECT_EQ(c->tables.lumaDequant[0], 8);

    int key = 300, luma = -3, chroma = 20;
    RTjpegSetIntra(*c, key, luma, chroma);
    EXPECT_EQ(key, kRTjpegMaxKeyRate);
    EXPECT_EQ(luma, 0);
    EXPECT_EQ(chroma, 16);
    // The limit is repeated in the four 16-bit lanes of a 64-bit word: 16 is 0x0010 in each.
    EXPECT_EQ(c->chromaMask, 0x0010001000100010u);
    // Key rate 0 makes the context a decoder, which the buffer check further down relies on.
    key = -1;
    RTjpegSetIntra(*c, key, luma, chroma);
    EXPECT_EQ(key, 0);

    // Too wide, too tall, not a multiple of 16, zero and negative are each represented. A refused
    // size must leave the context as it was, so the width stays 0.
    for (auto [w, h] :
         {std::pair{65536, 16}, {4001, 16}, {16, 4016}, {100, 96}, {96, 8}, {0, 16}, {-16, 16}}) {
        EXPECT_EQ(RTjpegSetSize(*c, w, h), -1) << w << "x" << h;
        EXPECT_EQ(c->width, 0);
    }
    EXPECT_EQ(RTjpegSetSize(*c, 4000, 16), 0);
    EXPECT_EQ(c->width, 4000);
    // One and a half samples per pixel in blocks of 64: 1000 luma blocks and 250 for each of the
    // two chroma planes, 1500 in all.
    EXPECT_EQ(c->blockCount(), 4000 * 16 * 3 / 128);
    EXPECT_TRUE(c->reference.empty());  // a decoder (key rate 0) needs no reference
    EXPECT_EQ(RTjpegSetSize(*c, 4000, 16), 0);

    // Becoming an encoder after sizing brings the buffers; every slot holds the longest block.
    key = 50;
    // Size and key rate may be set in either order; whichever call completes an encoder has to
    // allocate. The reference keeps 64 coefficients per block, and fixed-size slots let a block be
    // coded without knowing the lengths of the others.
    RTjpegSetIntra(*c, key, luma, chroma);
    EXPECT_EQ(c->reference.size(), static_cast<size_t>(c->blockCount()) * 64);
    EXPECT_EQ(c->slots.size(), static_cast<size_t>(c->blockCount()) * kRTjpegMaxCodedBlock);
}

TEST(RTjpegContext, OnlyARealChangeOfSettingsResetsTheCounters) {
    auto c = RTjpegInit();
    int q = 100;
    RTjpegSetQuality(*c, q);
    // Arbitrary nonzero marks: if they survive a call, the call did not reset the counters.
    c->keyCounter = 7;
    c->lastFrameSent = 9;
    RTjpegSetQuality(*c, q);  // same quality: nothing rebuilt, nothing reset
    EXPECT_EQ(c->keyCounter, 7);
    EXPECT_EQ(c->lastFrameSent, 9);
    q = 101;
    RTjpegSetQuality(*c, q);
    EXPECT_EQ(c->keyCounter, 0);
    EXPECT_EQ(c->lastFrameSent, 0);

    int key = 50, luma = 2, chroma = 3;
    RTjpegSetIntra(*c, key, luma, chroma);
    c->keyCounter = 7;
    RTjpegSetIntra(*c, key, luma, chroma);
    EXPECT_EQ(c->keyCounter, 7);
    // Setting a new size counts as a real change too, so the mark of 7 must be gone.
    ASSERT_EQ(RTjpegSetSize(*c, 32, 16), 0);
    EXPECT_EQ(c->keyCounter, 0);
}

// Codes a flat 8x8 block and decodes it again.
struct FlatCase {
    int quality;
    bool luma;
    uint8_t sample;
    // The whole coded block: a flat block has no other coefficients, so it is the DC byte followed
    // by a zero.
    std::vector<uint8_t> bytes;
    uint8_t decoded;
};

TEST(RTjpegTransform, FlatBlocksCodeToTheirDcAndDecodeFlat) {
    // A flat sample s has a DC of 8 * s divided by the dequantiser. Luma 128 at quality 128 gives
    // 1024 / 16 = 64; chroma gives 1024 / 17 = 60, which decodes to 60 * 17 / 8 = 127.5, rounded
    // to 128. Sample 255 at quality 255 gives 2040 / 8 = 255, but the coder stops at 254, so 254
    // comes back.
    for (const FlatCase &t :
         {FlatCase{128, true, 128, {0x40, 0x00}, 128}, FlatCase{128, false, 128, {0x3C, 0x00}, 128},
          FlatCase{128, true, 16, {0x08, 0x00}, 16}, FlatCase{255, true, 255, {0xFE, 0x00}, 254},
          FlatCase{255, true, 0, {0x00, 0x00}, 0}, FlatCase{128, true, 255, {0x7F, 0x00}, 254}}) {
        SCOPED_TRACE(testing::Message() << "quality " << t.quality << " sample " << int(t.sample));
        const RTjpegQuantTables tables = RTjpegBuildTables(t.quality);
        std::vector<uint8_t> plane(64, t.sample);
        int16_t block[64];
        RTjpegForwardDctQuant(plane.data(), 8, (t.luma ? tables.lumaQuant : tables.chromaQuant).data(),
                              block);
        uint8_t coded[kRTjpegMaxCodedBlock];
        const int n = RTjpegBlockToStream(block, coded);
        EXPECT_EQ(std::vector<uint8_t>(coded, coded + n), t.bytes);
        ASSERT_EQ(
            RTjpegStreamToBlock(block, coded, n, (t.luma ? tables.lumaDequant : tables.chromaDequant).data()),
            n);
        // Prefilled with 1, a value none of the cases decodes to, so a sample the transform fails
        // to write is noticed.
        std::vector<uint8_t> out(64, 1);
        RTjpegInverseDct(block, out.data(), 8);
        EXPECT_EQ(out, std::vector<uint8_t>(64, t.decoded));
    }
}

TEST(RTjpegTransform, RampsKeepTheirOrientationAndComeBackClose) {
    const RTjpegQuantTables tables = RTjpegBuildTables(128);
    for (bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "horizontal ramp" : "vertical ramp");
        // Inside a wider plane, to exercise the row pitch.
        const size_t pitch = 24;
        std::vector<uint8_t> plane(pitch * 8, 0);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                plane[r * pitch + 4 + c] = static_cast<uint8_t>(40 + 20 * (horizontal ? c : r));
        int16_t block[64];
        RTjpegForwardDctQuant(plane.data() + 4, pitch, tables.lumaQuant.data(), block);
        // Horizontal frequencies sit in the first row, vertical ones in the first column.
        for (int i = 1; i < 64; ++i) {
            // Natural order is row * 8 + column, so a ramp along the rows may fill only indexes 1
            // to 7 and one down the columns only multiples of 8. A transposed transform would fail
            // here, although it could still survive the round trip if the inverse were transposed
            // as well.
            const bool onAxis = horizontal ? i < 8 : i % 8 == 0;
            if (!onAxis) {
                EXPECT_EQ(block[i], 0) << i;
            }
        }
        EXPECT_NE(block[horizontal ? 1 : 8], 0);

        uint8_t coded[kRTjpegMaxCodedBlock];
        const int n = RTjpegBlockToStream(block, coded);
        ASSERT_EQ(RTjpegStreamToBlock(block, coded, n, tables.lumaDequant.data()), n);
        std::vector<uint8_t> out(pitch * 8, 7);
        RTjpegInverseDct(block, out.data() + 4, pitch);
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(out[r * pitch + 3], 7);  // nothing written beside the block
            EXPECT_EQ(out[r * pitch + 12], 7);
            // Quantising loses detail, so the ramp need only come back within 5 levels of its
            // samples, which run from 40 to 180.
            for (int c = 0; c < 8; ++c)
                EXPECT_LE(std::abs(out[r * pitch + 4 + c] - plane[r * pitch + 4 + c]), 5) << r << "," << c;
        }
    }
}

TEST(RTjpegTransform, VectorForwardEqualsThePlainOne) {
    std::mt19937 rng(78);
    const RTjpegQuantTables q255 = RTjpegBuildTables(255), q1 = RTjpegBuildTables(1),
                            q128 = RTjpegBuildTables(128);
    // 40000 does not fit a signed 16-bit lane, so the vector form must still agree when a
    // quantiser needs more width.
    std::vector<int32_t> wide(64, 40000);  // a table no quality builds
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const size_t pitch = 13;
        std::vector<uint8_t> plane(pitch * 8);
        const int kind = iteration % 4;
        for (size_t i = 0; i < plane.size(); ++i) {
            const int r = static_cast<int>(i / pitch), c = static_cast<int>(i % pitch);
            if (kind == 0) plane[i] = static_cast<uint8_t>(rng());            // noise
            if (kind == 1) plane[i] = ((r + c) % 2) ? 255 : 0;                // checkerboard
            // Inside the block this runs from 0 to 252. It passes 255 only in the padding columns
            // of the last row, where the wrap does not matter.
            if (kind == 2) plane[i] = static_cast<uint8_t>((r * 8 + c) * 4);  // ramp
            if (kind == 3) plane[i] = (rng() % 2) ? 255 : 0;                  // extremes
        }
        const int32_t *tables[] = {q255.lumaQuant.data(), q255.chromaQuant.data(), q1.lumaQuant.data(),
                                   q128.chromaQuant.data(), wide.data()};
        // Four kinds of picture and five tables share no factor, so 20 iterations in a row cover
        // all their pairings.
        const int32_t *quant = tables[iteration % 5];
        int16_t plain[64], vector[64];
        RTjpegForwardDctQuantPlain(plane.data(), pitch, quant, plain);
        RTjpegForwardDctQuant(plane.data(), pitch, quant, vector);
        ASSERT_EQ(std::vector<int16_t>(vector, vector + 64), std::vector<int16_t>(plain, plain + 64))
            << iteration;
    }
}

TEST(RTjpegTransform, VectorInverseEqualsThePlainOneEvenOnHostileCoefficients) {
    std::mt19937 rng(77);
    for (int iteration = 0; iteration < 4000; ++iteration) {
        int16_t block[64] = {};
        const int kind = iteration % 5;
        for (int i = 0; i < 64; ++i) {
            // Kind 2 meets none of these conditions and gives a dense block of values from -1024
            // to 1023.
            if (kind == 0 && i > 0) break;               // flat
            if (kind == 1 && rng() % 4 != 0) continue;   // sparse, decoder-like
            if (kind == 4 && i % 8 >= 4) continue;       // low horizontal frequencies only
            const int range = kind == 3 ? 65536 : 2048;  // kind 3: any 16-bit value
            block[i] = static_cast<int16_t>(static_cast<int>(rng() % range) - range / 2);
        }
        if (iteration < 2) {  // the extremes
            // Alternating the two ends of the 16-bit range drives the intermediate sums as far as
            // they go. The second iteration also turns the DC positive.
            for (int i = 0; i < 64; ++i) block[i] = static_cast<int16_t>(i % 2 ? 32767 : -32768);
            if (iteration == 1) block[0] = 32767;
        }
        const size_t pitch = 11;
        // The rows are 11 bytes apart and the whole buffers are compared, so the three bytes
        // beyond each row must keep their 5 in both forms.
        std::vector<uint8_t> plain(pitch * 8, 5), vector(pitch * 8, 5);
        RTjpegInverseDctPlain(block, plain.data(), pitch);
        RTjpegInverseDct(block, vector.data(), pitch);
        ASSERT_EQ(vector, plain) << iteration;
    }
}

// The vector form works in 16-bit lanes while the values allow it and in
// 32 bits beyond: blocks whose size sits around that limit, and blocks a
// real encoder makes at every kind of quality, decode exactly as the plain
// form decodes them.
TEST(RTjpegTransform, VectorInverseEqualsThePlainOneAroundItsSixteenBitLimit) {
    std::mt19937 rng(79);
    for (int iteration = 0; iteration < 6000; ++iteration) {
        int16_t block[64];
        // Magnitudes whose weighted column sums land between 26000 and 40000.
        const int target = 26000 + static_cast<int>(rng() % 14000);
        for (int i = 0; i < 64; ++i) {
            // Magnitudes are spread evenly from 0 to about twice target / 17, so they average
            // target / 17: a target of 34000 gives 0..4000. The targets lie on both sides of
            // 32767, so both lane widths should be exercised.
            const int magnitude = static_cast<int>(rng() % static_cast<unsigned>(target / 17 * 2 + 1));
            block[i] = static_cast<int16_t>(rng() % 2 ? magnitude : -magnitude);
        }
        // One large value in the last row, in a column that changes from one such block to the
        // next, puts much of the weight into a single column.
        if (iteration % 3 == 0) block[56 + iteration % 8] = static_cast<int16_t>(target / 6);
        const size_t pitch = 9;
        std::vector<uint8_t> plain(pitch * 8, 5), vector(pitch * 8, 5);
        RTjpegInverseDctPlain(block, plain.data(), pitch);
        RTjpegInverseDct(block, vector.data(), pitch);
        ASSERT_EQ(vector, plain) << iteration;
    }
    for (int quality : {1, 40, 128, 255}) {
        const RTjpegQuantTables tables = RTjpegBuildTables(quality);
        for (int iteration = 0; iteration < 500; ++iteration) {
            std::vector<uint8_t> plane(64);
            // Odd iterations are noise, even ones only black and white samples, which give the
            // largest coefficients.
            for (auto &v : plane) v = static_cast<uint8_t>(iteration % 2 ? rng() : (rng() % 2) * 255);
            const bool luma = iteration % 3 != 0;
            int16_t block[64];
            RTjpegForwardDctQuant(plane.data(), 8, (luma ? tables.lumaQuant : tables.chromaQuant).data(),
                                  block);
            uint8_t coded[kRTjpegMaxCodedBlock];
            const int n = RTjpegBlockToStream(block, coded);
            // The same array is reused: the decoder replaces the quantised values with dequantised
            // ones, which is what the inverse transform expects.
            ASSERT_EQ(RTjpegStreamToBlock(block, coded, n,
                                          (luma ? tables.lumaDequant : tables.chromaDequant).data()),
                      n);
            std::vector<uint8_t> plain(64, 5), vector(64, 5);
            RTjpegInverseDctPlain(block, plain.data(), 8);
            RTjpegInverseDct(block, vector.data(), 8);
            ASSERT_EQ(vector, plain) << "quality " << quality << " block " << iteration;
        }
    }
}

// Two blocks at once (the 256-bit form where the processor has it) give
// each block the plain form's bytes, whatever the other block holds: blocks
// of every kind side by side, hostile ones included, at different pitches.
TEST(RTjpegTransform, TwoBlocksAtOnceEqualThePlainFormBlockByBlock) {
    std::mt19937 rng(81);
    auto randomBlock = [&](int kind, int16_t block[64]) {
        // The callers pass uninitialised arrays and the loop below skips positions, so the block
        // has to be cleared first.
        for (int i = 0; i < 64; ++i) block[i] = 0;
        for (int i = 0; i < 64; ++i) {
            if (kind == 0 && i > 0) break;              // flat
            if (kind == 1 && rng() % 4 != 0) continue;  // sparse, decoder-like
            const int range =
                kind == 3 ? 65536 : (kind == 4 ? 9000 : 2048);  // 3: any value, 4: near the limit
            block[i] = static_cast<int16_t>(static_cast<int>(rng() % range) - range / 2);
        }
    };
    for (int iteration = 0; iteration < 4000; ++iteration) {
        int16_t first[64], second[64];
        randomBlock(iteration % 5, first);
        // Dividing by 5 first makes the second kind change once per round of the first, so 25
        // iterations cover every pairing of kinds. A flat or small block next to an extreme one
        // shows whether one block's range affects the other's result.
        randomBlock(iteration / 5 % 5, second);
        if (iteration == 0)
            for (int i = 0; i < 64; ++i) second[i] = static_cast<int16_t>(i % 2 ? 32767 : -32768);
        // Different pitches reveal a swapped pitch or a row step shared by the two blocks.
        const size_t firstPitch = 11, secondPitch = 17;
        std::vector<uint8_t> plainFirst(firstPitch * 8, 5), plainSecond(secondPitch * 8, 5);
        RTjpegInverseDctPlain(first, plainFirst.data(), firstPitch);
        RTjpegInverseDctPlain(second, plainSecond.data(), secondPitch);
        std::vector<uint8_t> twoFirst(firstPitch * 8, 5), twoSecond(secondPitch * 8, 5);
        RTjpegInverseDctTwo(first, twoFirst.data(), firstPitch, second, twoSecond.data(), secondPitch);
        ASSERT_EQ(twoFirst, plainFirst) << iteration;
        ASSERT_EQ(twoSecond, plainSecond) << iteration;
        // The 256-bit form may run only where the processor supports it; elsewhere its
        // instructions would stop the test. Calling it directly covers it whichever form the
        // general function picks.
        if (RTjpegHasAvx2Transform()) {
            std::vector<uint8_t> wideFirst(firstPitch * 8, 5), wideSecond(secondPitch * 8, 5);
            RTjpegInverseDctTwoAvx2(first, wideFirst.data(), firstPitch, second, wideSecond.data(),
                                    secondPitch);
            ASSERT_EQ(wideFirst, plainFirst) << iteration;
            ASSERT_EQ(wideSecond, plainSecond) << iteration;
        }
    }
}

// Blocks a real encoder makes, paired, decode as the plain form decodes them.
TEST(RTjpegTransform, TwoEncodedBlocksAtOnceEqualThePlainForm) {
    std::mt19937 rng(83);
    for (int quality : {1, 40, 128, 255}) {
        const RTjpegQuantTables tables = RTjpegBuildTables(quality);
        for (int iteration = 0; iteration < 300; ++iteration) {
            int16_t blocks[2][64];
            for (int n = 0; n < 2; ++n) {
                std::vector<uint8_t> plane(64);
                for (auto &v : plane) v = static_cast<uint8_t>(iteration % 2 ? rng() : (rng() % 2) * 255);
                // Over three iterations the pairs are chroma with luma, luma with luma, and luma
                // with chroma, so the two blocks often come from different tables.
                const bool luma = (iteration + n) % 3 != 0;
                RTjpegForwardDctQuant(plane.data(), 8, (luma ? tables.lumaQuant : tables.chromaQuant).data(),
                                      blocks[n]);
                uint8_t coded[kRTjpegMaxCodedBlock];
                const int length = RTjpegBlockToStream(blocks[n], coded);
                ASSERT_EQ(RTjpegStreamToBlock(blocks[n], coded, length,
                                              (luma ? tables.lumaDequant : tables.chromaDequant).data()),
                          length);
            }
            // Both blocks share rows of 16 bytes, as neighbours in a picture do, so a store past
            // the eighth column of one would land in the other.
            std::vector<uint8_t> plain(128, 5), two(128, 5);
            RTjpegInverseDctPlain(blocks[0], plain.data(), 16);
            RTjpegInverseDctPlain(blocks[1], plain.data() + 8, 16);
            RTjpegInverseDctTwo(blocks[0], two.data(), 16, blocks[1], two.data() + 8, 16);
            ASSERT_EQ(two, plain) << "quality " << quality << " pair " << iteration;
        }
    }
}

}  // namespace
}  // namespace nw
