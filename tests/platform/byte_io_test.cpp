/*
 * Checks that the byte writer and reader agree on layout, by comparing written bytes with a
 * literal list and reading them back in the same order, and that a reader which overruns its data
 * stays failed.
 */
#include "platform/byte_io.h"

#include <gtest/gtest.h>

namespace nw {
namespace {

TEST(ByteIo, WritesLittleEndianAndBigEndianFields) {
    ByteWriter w;
    w.u16(0x1234);
    w.u16be(0x1234);
    w.i32(-2);
    w.f64(1.0);
    // Width 4 leaves room for three letters and a NUL.
    w.fixedText("abcdef", 4);
    const std::vector<uint8_t> expected = {0x34, 0x12, 0x12, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0,   0,
                                           0,    0,    0,    0,    0xF0, 0x3F, 'a',  'b',  'c', 0};
    EXPECT_EQ(w.data(), expected);

    ByteReader r(w.data());
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u16be(), 0x1234);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.f64(), 1.0);
    EXPECT_EQ(r.fixedText(4), "abc");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteIo, ReadPastTheEndTurnsTheReaderBad) {
    const uint8_t three[] = {1, 2, 3};
    ByteReader r(three, sizeof three);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0u);  // stays bad
    // The failed u32 also gives up the three unread bytes.
    EXPECT_EQ(r.remaining(), 0u);
}

}  // namespace
}  // namespace nw
