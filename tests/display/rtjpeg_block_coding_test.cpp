/*
 * Pins the byte format of coded RTjpeg blocks in both directions, first with a table of worked
 * streams, then with random blocks. Cases list values by zigzag position, fromZigzag puts them in
 * natural order and code runs the encoder; the length scan and the decoder must then both account
 * for exactly the bytes written. A dequantiser of ones hands back the quantised values themselves,
 * so the multiplication has its own test.
 */
#include "display/rtjpeg_block_coding.h"
#include "display/rtjpeg_tables.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace nw {
namespace {

// Coefficients (natural order) from values listed by zigzag position.
std::vector<int16_t> fromZigzag(const std::vector<std::pair<int, int>> &values) {
    std::vector<int16_t> c(64, 0);
    for (auto [k, v] : values) c[kRTjpegZigzag[k]] = static_cast<int16_t>(v);
    return c;
}

std::vector<uint8_t> code(const std::vector<int16_t> &c) {
    uint8_t out[kRTjpegMaxCodedBlock];
    const int n = RTjpegBlockToStream(c.data(), out);
    return std::vector<uint8_t>(out, out + n);
}

struct BlockCase {
    const char *name;
    std::vector<std::pair<int, int>> values;  // (zigzag position, quantised value)
    std::vector<uint8_t> bytes;
    std::vector<std::pair<int, int>> decoded;  // values after clamping; empty = as coded
};

// The value at position 63 switches the coder to nibbles and it does not return to two-bit codes:
// 63 nibbles fill 32 bytes, 34 with the two leading ones.
std::vector<uint8_t> withZeros(std::vector<uint8_t> head, size_t total) {
    head.resize(total, 0);
    return head;
}

std::vector<BlockCase> blockCases() {
    std::vector<std::pair<int, int>> longest = {{0, 250}};
    std::vector<uint8_t> longestBytes = {0xFA, 0xFE, 0x80};
    // Values run from position 63 down to 1, the order of the stream. 100 fits neither two bits
    // nor a nibble, so both escapes are spent on position 63 and 63 plain bytes follow, 66 in all.
    for (int k = 63; k >= 1; --k) {
        longest.push_back({k, 100});
        longestBytes.push_back(100);
    }
    // Byte 0 is the DC clamped to 0..254; the top six bits of byte 1 are the last nonzero
    // position. Values follow downwards as two-bit codes (01 is 1, 11 is -1, 10 escapes), then
    // nibbles from -7 to 7 (8 escapes), then bytes. In the three-phase row 0x15 holds position 5
    // and a 1, 0xC8 holds -1, 0 and the escape, 0x58 holds 5 and the escape, and 0x7F is 200
    // clamped to 127.
    return {
        {"dc only", {{0, 64}}, {0x40, 0x00}, {}},
        {"dc above 254", {{0, 300}}, {0xFE, 0x00}, {{0, 254}}},
        {"negative dc", {{0, -5}, {1, 1}}, {0x00, 0x05}, {{0, 0}, {1, 1}}},
        {"two-bit codes", {{0, 10}, {1, 1}, {2, -1}, {3, 1}}, {0x0A, 0x0D, 0xD0}, {}},
        {"two-bit codes fill a byte", {{0, 10}, {1, 1}, {2, 1}, {3, -1}, {4, 1}}, {0x0A, 0x11, 0xD4}, {}},
        {"nibbles after an escape at the low bits", {{0, 10}, {1, -7}, {2, 3}}, {0x0A, 0x0A, 0x39}, {}},
        {"nibble in the escape's byte", {{0, 7}, {1, 5}, {2, 1}}, {0x07, 0x09, 0x85}, {}},
        {"byte after an escape nibble in the low half",
         {{0, 1}, {1, -9}, {3, 1}},
         {0x01, 0x0D, 0x28, 0xF7},
         {}},
        {"all three phases, byte clamped",
         {{0, 100}, {1, 200}, {2, 5}, {3, 0}, {4, -1}, {5, 1}},
         {0x64, 0x15, 0xC8, 0x58, 0x7F},
         {{0, 100}, {1, 127}, {2, 5}, {4, -1}, {5, 1}}},
        {"last position only", {{0, 50}, {63, -2}}, withZeros({0x32, 0xFE, 0xE0}, 34), {}},
        {"longest block", longest, longestBytes, {}},
    };
}

TEST(RTjpegBlockCoding, CodesAndDecodesTheTableOfBlocks) {
    std::vector<int32_t> unit(64, 1);
    for (const BlockCase &t : blockCases()) {
        SCOPED_TRACE(t.name);
        const std::vector<int16_t> c = fromZigzag(t.values);
        const std::vector<uint8_t> bytes = code(c);
        EXPECT_EQ(bytes, t.bytes);
        EXPECT_EQ(RTjpegCodedBlockLength(bytes.data(), bytes.size()), static_cast<int>(bytes.size()));

        int16_t back[64];
        EXPECT_EQ(RTjpegStreamToBlock(back, bytes.data(), bytes.size(), unit.data()),
                  static_cast<int>(bytes.size()));
        const std::vector<int16_t> expected = fromZigzag(t.decoded.empty() ? t.values : t.decoded);
        EXPECT_EQ(std::vector<int16_t>(back, back + 64), expected);

        // Any shorter stream is refused, never read past.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            const std::vector<uint8_t> shorter(bytes.begin(), bytes.begin() + cut);
            EXPECT_EQ(RTjpegCodedBlockLength(shorter.data(), shorter.size()), 0) << cut;
            EXPECT_EQ(RTjpegStreamToBlock(back, shorter.data(), shorter.size(), unit.data()), 0) << cut;
        }
    }
}

TEST(RTjpegBlockCoding, DecodingMultipliesByTheDequantiserOfEachPosition) {
    std::vector<int32_t> dequant(64);
    // Distinct multipliers expose a table read by zigzag position instead of natural position. The
    // bytes are those of the three-phase row above.
    for (int i = 0; i < 64; ++i) dequant[i] = i + 2;
    const std::vector<uint8_t> bytes = {0x64, 0x15, 0xC8, 0x58, 0x7F};
    int16_t back[64];
    ASSERT_EQ(RTjpegStreamToBlock(back, bytes.data(), bytes.size(), dequant.data()), 5);
    const auto &z = kRTjpegZigzag;
    EXPECT_EQ(back[z[0]], 100 * (z[0] + 2));
    EXPECT_EQ(back[z[1]], 127 * (z[1] + 2));
    EXPECT_EQ(back[z[2]], 5 * (z[2] + 2));
    EXPECT_EQ(back[z[3]], 0);
    EXPECT_EQ(back[z[4]], -(z[4] + 2));
    EXPECT_EQ(back[z[5]], z[5] + 2);
}

TEST(RTjpegBlockCoding, RandomBlocksWithinTheCodableRangeRoundTrip) {
    std::mt19937 rng(20261219);
    std::vector<int32_t> unit(64, 1);
    for (int iteration = 0; iteration < 3000; ++iteration) {
        std::vector<int16_t> c(64, 0);
        c[0] = static_cast<int16_t>(rng() % 255);
        const int spread = 1 + static_cast<int>(rng() % 4);  // mostly small values, some large
        for (int i = 1; i < 64; ++i) {
            if (rng() % 3 != 0) continue;
            // Spreads 1 to 3 give -1..1, -3..2 and -4..4, which need at most nibbles; spread 4
            // gives -128..127, the whole signed byte. Nothing is clamped, so blocks must come back
            // unchanged.
            const int range = spread == 4 ? 256 : spread * 3;
            c[i] = static_cast<int16_t>(static_cast<int>(rng() % range) - range / 2);
        }
        const std::vector<uint8_t> bytes = code(c);
        ASSERT_LE(bytes.size(), static_cast<size_t>(kRTjpegMaxCodedBlock));
        int16_t back[64];
        ASSERT_EQ(RTjpegStreamToBlock(back, bytes.data(), bytes.size(), unit.data()),
                  static_cast<int>(bytes.size()));
        ASSERT_EQ(std::vector<int16_t>(back, back + 64), c) << iteration;
    }
}

}  // namespace
}  // namespace nw
