/*
 * Tests the RTjpeg delta path from picture to screen and back. Compression turns a YUV picture
 * into coded blocks in a store and stamps a block with the compression's number when it changes;
 * frame making then picks the blocks newer than the last number its context has sent, and
 * decompression lays them over the picture already shown. Contexts carry state between calls
 * (reference coefficients, key counter, last-sent number), so the order of compress, make and
 * decode matters. The closing tests cover refused sizes and frames cut short.
 */
#include "display/rtjpeg_delta.h"

#include "display/rtjpeg_test_pictures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace nw {
namespace {

using nwtest::Yuv;

std::vector<uint8_t> makeFrame(RTjpegContext &receiver, const RTjpegBlockStore &store) {
    std::vector<uint8_t> frame;
    const int length = RTjpegMakeDeltaFrame(receiver, frame, store);
    EXPECT_EQ(static_cast<size_t>(length), frame.size());
    return frame;
}

// Takes the picture by value, so the caller's copy stays as it was and can serve as the
// comparison. Pass expect = 0 for a frame that the decoder gives up on; the partly updated picture
// is still returned.
Yuv decodeOnto(Yuv picture, const std::vector<uint8_t> &frame, RTjpegContext &decoder, int expect = 1) {
    EXPECT_EQ(RTjpegdecompressYUV420(decoder, frame.data(), frame.size(), picture.bytes), expect);
    return picture;
}

TEST(RTjpegDelta, SmallestCompletePictureHasTheseExactBytes) {
    auto encoder = nwtest::makeEncoder(16, 16, 128, 0, 0);
    Yuv grey(16, 16, 128, 128);
    RTjpegBlockStore store;
    ASSERT_EQ(RTjpegCompressYUV420(*encoder, grey.y(), grey.u(), grey.v(), store), 0);
    const std::vector<uint8_t> frame = makeFrame(*encoder, store);
    // The first byte is the total length: 0x21 = 33 = 16 header + 1 bitmap + 6 blocks of 2 bytes +
    // 4 closing zeros. A 16 x 16 picture is one macroblock, four luma blocks and then two chroma,
    // so six bitmap bits suffice; a clear bit means coded.
    const std::vector<uint8_t> expected = {
        0x21, 0x00, 0x00, 0x00, 0x14, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00,  // complete: counter 0
        0x80, 0x00, 0x00, 0x01,  // quality, thresholds, counter low byte
        0x00,                    // bitmap: every block coded
        0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x3C, 0x00, 0x3C, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(frame, expected);

    auto decoder = RTjpegInit();
    // Starting from zeros rather than grey proves that the 128s come from the frame itself.
    const Yuv back = decodeOnto(Yuv(16, 16, 0, 0), frame, *decoder);
    EXPECT_EQ(back.bytes, grey.bytes);
}

TEST(RTjpegDelta, CompleteFrameThenNothingFromTheSameStore) {
    const Yuv picture = nwtest::texturedPicture(320, 240, 1);
    const Yuv dark(320, 240, 0, 128);  // blocks whose coefficients are all 0 are still coded once
    for (const Yuv *p : {&picture, &dark}) {
        auto encoder = nwtest::makeEncoder(320, 240, 100, 16, 16);
        Yuv in = *p;
        RTjpegBlockStore store;
        ASSERT_EQ(RTjpegCompressYUV420(*encoder, in.y(), in.u(), in.v(), store), 0);
        // One 8 x 8 block per 64 samples, at 1.5 samples per pixel: 320 * 240 * 3 / 128 = 1800
        // blocks, and at one bit each 1800 / 8 = 225 bitmap bytes.
        const int n = 1800;
        ASSERT_EQ(RTjpegBitmapBytes(320, 240), 225);
        const std::vector<uint8_t> first = makeFrame(*encoder, store);
        EXPECT_EQ(nwtest::codedBlocks(first, n), n);
        EXPECT_EQ(nwtest::u16At(first, 10), 0u);
        EXPECT_EQ(first[15], 1);
        EXPECT_EQ(nwtest::u16At(first, 0), first.size());
        EXPECT_EQ(first.size(), 20 + 225 + store.coded.size());
        EXPECT_EQ(std::vector<uint8_t>(first.end() - 4, first.end()), std::vector<uint8_t>(4, 0));

        // Nothing was compressed in between, so no block is newer than the last one sent. What
        // remains is the 16-byte header, the 225-byte bitmap and the 4 closing zeros.
        const std::vector<uint8_t> second = makeFrame(*encoder, store);
        EXPECT_EQ(second.size(), 20u + 225u);
        EXPECT_EQ(nwtest::codedBlocks(second, n), 0);
        EXPECT_EQ(nwtest::u16At(second, 10), 2u);

        // An all-absent frame leaves the picture as it is.
        auto decoder = RTjpegInit();
        const Yuv shown = decodeOnto(Yuv(320, 240), first, *decoder);
        EXPECT_EQ(decodeOnto(shown, second, *decoder).bytes, shown.bytes);
    }
}

TEST(RTjpegDelta, DecodedDeltasEqualTheEncodersOwnReconstruction) {
    // One context compresses and builds its own frames, with the rolling refresh.
    auto encoder = nwtest::makeEncoder(64, 48, 90, 3, 2);
    auto decoder = RTjpegInit();
    RTjpegBlockStore store;
    Yuv shown(64, 48);
    Yuv picture = nwtest::texturedPicture(64, 48, 2);
    for (int i = 0; i < 12; ++i) {
        nwtest::paintLumaBlock(picture, (i * 24) % 56, (i * 8) % 40, static_cast<uint8_t>(30 + i * 15));
        // Flipping one bit moves a U sample by 64, so chroma blocks change as well as luma ones.
        picture.u()[(i * 37) % (32 * 24)] ^= 0x40;
        ASSERT_EQ(RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store), 0);
        shown = decodeOnto(shown, makeFrame(*encoder, store), *decoder);

        // The reconstruction: every block's current coding, decoded from scratch.
        auto fresh = RTjpegInit();
        auto scratchDecoder = RTjpegInit();
        const Yuv whole = decodeOnto(Yuv(64, 48, 0, 0), makeFrame(*fresh, store), *scratchDecoder);
        ASSERT_EQ(shown.bytes, whole.bytes) << "frame " << i;
    }
}

TEST(RTjpegDelta, TwoReceiversGetTheBlocksEachHasNotSeen) {
    // The encoder compresses only; each receiver has its own context and last-sent number.
    auto encoder = nwtest::makeEncoder(64, 32, 100, 0, 0);
    auto a = RTjpegInit(), b = RTjpegInit();
    auto decodeA = RTjpegInit(), decodeB = RTjpegInit();
    RTjpegBlockStore store;
    Yuv picture = nwtest::texturedPicture(64, 32, 3);
    // 64 * 32 * 3 / 128 = 48 blocks.
    const int n = 64 * 32 * 3 / 128;

    RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store);
    Yuv shownA = decodeOnto(Yuv(64, 32), makeFrame(*a, store), *decodeA);
    Yuv shownB = decodeOnto(Yuv(64, 32), makeFrame(*b, store), *decodeB);

    nwtest::paintLumaBlock(picture, 8, 0, 200);
    RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store);
    const std::vector<uint8_t> a2 = makeFrame(*a, store);
    EXPECT_EQ(nwtest::codedBlocks(a2, n), 1);
    EXPECT_FALSE(nwtest::blockAbsent(a2, nwtest::lumaBlockIndex(64, 8, 0)));
    shownA = decodeOnto(shownA, a2, *decodeA);

    nwtest::paintLumaBlock(picture, 48, 24, 10);
    RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store);
    const std::vector<uint8_t> a3 = makeFrame(*a, store);
    // b got no frame after the second compression, so its last-sent number is still 1 and both
    // later changes, stamped 2 and 3, are due. a already has the first of them and gets one block.
    const std::vector<uint8_t> b3 = makeFrame(*b, store);  // b last saw frame 1
    EXPECT_EQ(nwtest::codedBlocks(a3, n), 1);
    EXPECT_FALSE(nwtest::blockAbsent(a3, nwtest::lumaBlockIndex(64, 48, 24)));
    EXPECT_EQ(nwtest::codedBlocks(b3, n), 2);
    EXPECT_FALSE(nwtest::blockAbsent(b3, nwtest::lumaBlockIndex(64, 8, 0)));
    EXPECT_FALSE(nwtest::blockAbsent(b3, nwtest::lumaBlockIndex(64, 48, 24)));
    EXPECT_EQ(decodeOnto(shownA, a3, *decodeA).bytes, decodeOnto(shownB, b3, *decodeB).bytes);
}

// Compresses a picture, then moves one reference coefficient of luma block 0 so
// that the next compression sees a difference d = coefficient - reference.
bool changedWithDifference(int threshold, int d, bool lanes) {
    auto encoder = nwtest::makeEncoder(16, 16, 128, threshold, threshold);
    encoder->mmx = lanes ? 1 : 0;
    Yuv picture = nwtest::texturedPicture(16, 16, 4);
    RTjpegBlockStore store;
    RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store);
    // The picture stays the same, so shifting the reference by -d is the only source of a
    // difference. With d = 6 the next compression finds the coefficient 6 above its reference.
    encoder->reference[5] = static_cast<int16_t>(encoder->reference[5] - d);
    RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store);
    // The second compression carries number 2, so block 0 bears that stamp only if it was judged
    // changed; otherwise it keeps 1.
    return store.lastChange[0] == 2;
}

TEST(RTjpegDelta, ChangeTestAtTheThreshold) {
    for (int t : {0, 5, 16}) {
        SCOPED_TRACE(t);
        for (bool lanes : {false, true}) {
            EXPECT_FALSE(changedWithDifference(t, t, lanes));
            EXPECT_FALSE(changedWithDifference(t, -t, lanes));
            EXPECT_TRUE(changedWithDifference(t, t + 1, lanes));
            EXPECT_TRUE(changedWithDifference(t, -t - 2, lanes));
        }
        // The lane form does not count a difference of exactly -(t + 1).
        EXPECT_TRUE(changedWithDifference(t, -t - 1, false));
        // For t = 5 a difference of -6 counts in the plain form but not in the lane form, while 6
        // and -7 count in both.
        EXPECT_FALSE(changedWithDifference(t, -t - 1, true));
    }
}

TEST(RTjpegDelta, RollingRefreshClearsOneFiftiethPerFrame) {
    auto encoder = nwtest::makeEncoder(16, 16, 128, 0, 0);
    Yuv picture = nwtest::texturedPicture(16, 16, 5);
    RTjpegBlockStore store;
    RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store);
    const size_t size = encoder->reference.size() * 2;  // 16 * 16 * 3 bytes
    ASSERT_EQ(size, 768u);
    for (int frame = 1; frame <= 52; ++frame) {
        SCOPED_TRACE(frame);
        const int before = encoder->keyCounter;
        // Refilled before each frame, so a zero byte can only come from this frame's clearing. The
        // check goes byte by byte because a range may start in the middle of a 16-bit coefficient.
        std::memset(encoder->reference.data(), 0x11, size);
        const std::vector<uint8_t> f = makeFrame(*encoder, store);
        // The counter runs 1 to 50 and then returns to 1, not 0: frame 50 has 50, frame 51 has 1.
        // Only the first frame carries 0 at offset 10, which marks it as complete.
        const int counter = frame == 1 ? 1 : (frame - 1) % 50 + 1;
        EXPECT_EQ(f[15], counter);
        EXPECT_EQ(nwtest::u16At(f, 10), frame == 1 ? 0u : static_cast<unsigned>(counter));

        size_t from = 0, to = size;
        // A counter of 0 clears the whole reference. Otherwise the range is 16 bytes long, 768 /
        // 50 rounded up, while its start is rounded down: counter 1 clears 0 to 15, counter 2
        // clears 15 to 30, counter 50 clears 752 to 767. The ranges may overlap by a byte but
        // leave no gap.
        if (before != 0) {
            from = static_cast<size_t>(before - 1) * size / 50;
            to = from + (size + 49) / 50;
        }
        const auto *bytes = reinterpret_cast<const uint8_t *>(encoder->reference.data());
        for (size_t i = 0; i < size; ++i) ASSERT_EQ(bytes[i], (i >= from && i < to) ? 0 : 0x11) << i;
    }
}

TEST(RTjpegDelta, StoreOlderThanTheLastFrameSentIsSentWhole) {
    auto encoder = nwtest::makeEncoder(16, 16, 128, 0, 0);
    Yuv picture = nwtest::texturedPicture(16, 16, 6);
    RTjpegBlockStore store;
    RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store);
    auto receiver = RTjpegInit();
    // The store has been compressed once, so 5 is ahead of anything it holds and block stamps
    // cannot tell what the receiver has. All six blocks go out and the number drops back to the
    // store's 1.
    receiver->lastFrameSent = 5;
    testing::internal::CaptureStderr();
    const std::vector<uint8_t> f = makeFrame(*receiver, store);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: rt->lastFrameNum(5) < rt->frameNum(0)\n");
    EXPECT_EQ(nwtest::codedBlocks(f, 6), 6);
    EXPECT_EQ(receiver->lastFrameSent, 1);
}

TEST(RTjpegDelta, CompressionNeedsAnEncoderContext) {
    auto decoderOnly = RTjpegInit();
    int q = 100;
    RTjpegSetQuality(*decoderOnly, q);
    RTjpegSetSize(*decoderOnly, 16, 16);
    Yuv picture(16, 16);
    RTjpegBlockStore store;
    // Setting quality and size is not enough to compress. The failed call leaves the store without
    // a picture, so frame making below returns 0 and writes nothing.
    EXPECT_EQ(RTjpegCompressYUV420(*decoderOnly, picture.y(), picture.u(), picture.v(), store), -1);
    std::vector<uint8_t> out;
    EXPECT_EQ(RTjpegMakeDeltaFrame(*decoderOnly, out, store), 0);
    EXPECT_TRUE(out.empty());
}

TEST(RTjpegDecompress, RefusesSizesAndStopsWhereTheFrameIsCut) {
    auto decoder = RTjpegInit();
    // Large enough for each size tried below, so a refusal comes from the size rule and not from a
    // short buffer.
    Yuv picture(4016, 16);
    // 4001 is too wide, 0 is empty, and 100 and 24 are not multiples of 16.
    for (auto [w, h] : {std::pair{4001, 16}, {0, 16}, {100, 96}, {16, 24}}) {
        std::vector<uint8_t> frame(64, 0);
        frame[6] = w & 0xFF, frame[7] = w >> 8, frame[8] = h & 0xFF, frame[9] = h >> 8;
        testing::internal::CaptureStderr();
        EXPECT_EQ(RTjpegdecompressYUV420(*decoder, frame.data(), frame.size(), picture.bytes), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("ERROR: decompress size " + std::to_string(w) + " " + std::to_string(h) + "\n"),
                  std::string::npos)
            << said;
    }

    auto encoder = nwtest::makeEncoder(32, 32, 120, 0, 0);
    const Yuv source = nwtest::texturedPicture(32, 32, 7);
    Yuv in = source;
    RTjpegBlockStore store;
    RTjpegCompressYUV420(*encoder, in.y(), in.u(), in.v(), store);
    std::vector<uint8_t> frame = makeFrame(*encoder, store);
    const Yuv whole = decodeOnto(Yuv(32, 32), frame, *RTjpegInit());

    // Cut inside the second macroblock's first block: the first macroblock is
    // decoded, nothing after it.
    size_t cut = 16 + RTjpegBitmapBytes(32, 32);
    // The store keeps a macroblock's six blocks together, so the first six lengths span the first
    // macroblock. The extra byte then leaves the next block begun but unfinished.
    for (int k = 0; k < 6; ++k) cut += store.codedLength[k];
    cut += 1;
    frame.resize(cut);
    auto cutDecoder = RTjpegInit();
    testing::internal::CaptureStderr();
    const Yuv partial = decodeOnto(Yuv(32, 32), frame, *cutDecoder, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("RTjpegdecompressYUV420 decompress error 16 16, " + std::to_string(cut - 1) + " " +
                        std::to_string(cut) + "\n"),
              std::string::npos)
        << said;
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 32; ++c) {
            const size_t i = r * 32 + c;
            // 16 is the luma the picture started with, so finding it outside the first macroblock
            // shows that nothing was written there.
            EXPECT_EQ(partial.bytes[i], (r < 16 && c < 16) ? whole.bytes[i] : 16) << r << "," << c;
        }
    EXPECT_EQ(partial.bytes[32 * 32], whole.bytes[32 * 32]);  // U of the first macroblock
    // The U plane follows 32 * 32 luma bytes and a macroblock covers 8 of its columns, so offset 8
    // is the second macroblock's first U sample, still at its starting 128.
    EXPECT_EQ(partial.bytes[32 * 32 + 8], 128);               // U of the second

    // Cut inside the bitmap: nothing is decoded.
    frame.resize(17);
    EXPECT_EQ(RTjpegdecompressYUV420(*cutDecoder, frame.data(), frame.size(), in.bytes), 0);
    EXPECT_EQ(in.bytes, source.bytes);
}

}  // namespace
}  // namespace nw
