#include "display/rtjpeg_down_block.h"
#include "display/rtjpeg_block_coding.h"
#include "display/rtjpeg_dct.h"
#include "display/rtjpeg_tables.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace nw {
namespace {

// Bytes to be read as a block, drawn so that every kind of code, escapes,
// long runs and lengths short of a whole block show.
std::vector<uint8_t> randomBlockBytes(std::mt19937 &rng, size_t minimum = 1) {
    static const uint8_t kinds[] = {0x00, 0x55, 0xFF, 0xAA, 0x88, 0x08, 0x80, 0x11, 0x99, 0x7F};
    std::vector<uint8_t> bytes(minimum + rng() % 110);
    const int style = static_cast<int>(rng() % 4);
    for (uint8_t &b : bytes)
        b = style == 0 ? static_cast<uint8_t>(rng()) : kinds[rng() % (style == 1 ? 3 : sizeof kinds)];
    if (bytes.size() > 1 && rng() % 2) bytes[1] = static_cast<uint8_t>((rng() % 64) << 2 | (bytes[1] & 3));
    return bytes;
}

// The quicker decodings take the same bytes and give the same coefficients
// as the plain one, whatever the bytes and however many are at hand; the
// one for the wide transform also tells the last coded position.
TEST(RTjpegDownBlock, AnyBytesDecodeAsThePlainDecodingDecodesThem) {
    std::mt19937 rng(1219);
    for (int quality : {1, 200, 255}) {
        const RTjpegQuantTables tables = RTjpegBuildTables(quality);
        for (int iteration = 0; iteration < 15000; ++iteration) {
            const std::vector<uint8_t> bytes = randomBlockBytes(rng);
            const bool luma = rng() % 2 == 0;
            const auto &down = luma ? tables.lumaDequantDown : tables.chromaDequantDown;
            int16_t plain[64], quick[64], natural[64];
            const int plainUsed = RTjpegStreamToBlock(
                plain, bytes.data(), bytes.size(), (luma ? tables.lumaDequant : tables.chromaDequant).data());
            ASSERT_EQ(RTjpegStreamToBlockQuick(quick, bytes.data(), bytes.size(), down.data()), plainUsed)
                << iteration;
            ASSERT_EQ(std::vector<int16_t>(quick, quick + 64), std::vector<int16_t>(plain, plain + 64));

            int16_t layout[kRTjpegDownSlots];
            int last = -1;
            ASSERT_EQ(RTjpegStreamToDownBlock(layout, bytes.data(), bytes.size(), down.data(), last),
                      plainUsed)
                << iteration;
            if (plainUsed == 0) continue;  // what a cut-off block leaves is not used
            RTjpegDownToNatural(layout, natural);
            ASSERT_EQ(std::vector<int16_t>(natural, natural + 64), std::vector<int16_t>(plain, plain + 64))
                << iteration;
            ASSERT_EQ(last, bytes[1] >> 2);
        }
    }
}

// Pairs of blocks decoded for the wide transform come out as the plain
// transform makes them from the plain decoding: random codes at the
// coarsest quality reach past sixteen bits, so the wider path shows too.
TEST(RTjpegDownBlock, PairsTransformToThePlainFormsBytes) {
    std::mt19937 rng(1220);
    for (int quality : {1, 40, 255}) {
        const RTjpegQuantTables tables = RTjpegBuildTables(quality);
        for (int iteration = 0; iteration < 3000; ++iteration) {
            int16_t plain[2][64];
            int16_t layout[2][kRTjpegDownSlots];
            int lasts[2] = {};
            for (int n = 0; n < 2; ++n) {
                const std::vector<uint8_t> bytes = randomBlockBytes(rng, kRTjpegMaxCodedBlock);
                const bool luma = (iteration + n) % 3 != 0;
                ASSERT_GT(RTjpegStreamToBlock(plain[n], bytes.data(), bytes.size(),
                                              (luma ? tables.lumaDequant : tables.chromaDequant).data()),
                          0);
                RTjpegStreamToDownBlock(layout[n], bytes.data(), bytes.size(),
                                        (luma ? tables.lumaDequantDown : tables.chromaDequantDown).data(),
                                        lasts[n]);
            }
            std::vector<uint8_t> expected(8 * 24, 5), pair(8 * 24, 5), single(8 * 24, 5);
            RTjpegInverseDctPlain(plain[0], expected.data(), 24);
            RTjpegInverseDctPlain(plain[1], expected.data() + 12, 24);
            RTjpegInverseDctTwoDownAvx2(layout[0], lasts[0], pair.data(), 24, layout[1], lasts[1],
                                        pair.data() + 12, 24);
            ASSERT_EQ(pair, expected) << "quality " << quality << " pair " << iteration;
            RTjpegInverseDctDown(layout[0], single.data(), 24);
            RTjpegInverseDctDown(layout[1], single.data() + 12, 24);
            ASSERT_EQ(single, expected) << "quality " << quality << " pair " << iteration;
        }
    }
}

}  // namespace
}  // namespace nw
