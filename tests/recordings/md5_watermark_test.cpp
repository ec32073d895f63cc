/*
 * Checks the project's MD5 against fixed digests and against OpenSSL, then tests how the watermark
 * key is loaded, how a movie is judged and which text reports the verdict. The expected digests of
 * the hand-made movies come from OpenSSL, so an error in the project's own MD5 cannot cancel
 * itself out. A movie is a pair of files with one base name, a .seek index and a .jmv data file,
 * and the watermark covers both. Tests that touch files open a ScratchDir before writing, as the
 * movies have relative names.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <random>

#include "connection/time_values.h"
#include "hand_bytes.h"
#include "recordings/md5.h"
#include "recordings/watermark_check.h"
#include "recordings/watermark_messages.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

using nwtest::Hand;

Md5Digest OpenSslMd5(const std::string &data) {
    Md5Digest d{};
    unsigned int n = 0;
    EVP_Digest(data.data(), data.size(), d.data(), &n, EVP_md5(), nullptr);
    return d;
}

// The high four bits of each byte come first, so 0xd4 becomes "d4", the order in which MD5 values
// are normally printed.
std::string Hex(const Md5Digest &d) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

// Splits the input to exercise the bytes carried over between updates. The last piece is cut to
// what remains: 200 bytes in pieces of 63 go in as 63, 63, 63 and 11. Empty data makes no update
// and goes straight from init to final. The piece size must not be zero, or the loop would never
// advance.
Md5Digest InPieces(const std::string &data, size_t piece) {
    Md5Context ctx;
    md5Init(ctx);
    for (size_t i = 0; i < data.size(); i += piece)
        md5Update(ctx, data.data() + i, std::min(piece, data.size() - i));
    Md5Digest d;
    md5Final(d, ctx);
    return d;
}

TEST(Md5, PublishedTestValues) {
    struct Case {
        std::string in, hex;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case &c : cases) EXPECT_EQ(Hex(Md5Of(c.in.data(), c.in.size())), c.hex) << c.in;
}

// MD5 works on 64-byte blocks and appends padding and an 8-byte length, so a message that leaves
// 56 or more bytes in its last block needs one block more. Lengths 0 to 200 cross that edge at 56,
// 120 and 184, and the block edge at 64, 128 and 192.
TEST(Md5, MatchesOpenSslForEveryLengthAndPieceSize) {
    std::mt19937 rng(12345);
    std::string data(300, '\0');
    for (char &c : data) c = static_cast<char>(rng());
    for (size_t len = 0; len <= 200; ++len) {
        std::string in = data.substr(0, len);
        Md5Digest want = OpenSslMd5(in);
        EXPECT_EQ(Md5Of(in.data(), in.size()), want) << len;
        // Pieces just below, at and just above the block size leave the context's partial block in
        // different states: 63 leaves one byte to fill, 64 leaves nothing over, 65 carries one
        // byte on.
        for (size_t piece : {1u, 7u, 63u, 64u, 65u}) EXPECT_EQ(InPieces(in, piece), want) << len;
    }
    // 3,000,017 bytes are 46,875 full blocks and 17 bytes more. The piece size of 4099 is three
    // bytes over 64 blocks, so the fill of the partial block shifts with each update.
    std::string big(3 * 1000 * 1000 + 17, '\0');
    for (char &c : big) c = static_cast<char>(rng());
    EXPECT_EQ(Md5Of(big.data(), big.size()), OpenSslMd5(big));
    EXPECT_EQ(InPieces(big, 4096 + 3), OpenSslMd5(big));
}

const char kKeyHex[] = "00112233445566778899aabbccddeeff";

// Must give the same 16 bytes that kKeyHex spells out: byte i is i times 0x11, from 0x00 up to
// 0xff.
std::string KeyBytes() {
    std::string k;
    for (int i = 0; i < 16; ++i) k.push_back(static_cast<char>(i * 0x11));
    return k;
}

// The signature is a plain MD5 over the key bytes followed by the data, not an HMAC, so the key
// has to come first.
std::string Digest(const std::string &data) {
    Md5Digest d = OpenSslMd5(KeyBytes() + data);
    return std::string(d.begin(), d.end());
}

// A DVR movie made by hand: one record, the watermark block, a trailer with
// one event.
struct HandMovie {
    std::string seek, content, jmv;
    HandMovie() {
        // A version word and two entries of seconds, microseconds and file offset. The record
        // below takes 16 bytes (four single bytes, rate, size, three image bytes, blob count), so
        // the second entry points just past it.
        seek = Hand().i32(4005001).i32(100).i32(0).i32(0).i32(101).i32(0).i32(16).str();
        content = Hand().u8(0x0A).u8(0).u8(0).u8(0).f32(5.0f).i32(3).text("abc").u8(0).str();
        // The index digest precedes the content digest. The latter covers the records alone, not
        // the block or the trailer that follow them.
        jmv = content + Hand().text("watermark").u8(0).str() + Digest(seek) + Digest(content) +
              Hand().u8(4).i32(100).i32(5).i32(1).text("morvane").u8(0x08).str();
    }
    void Write(const std::string &path) const {
        nwtest::WriteFileBytes(path + ".seek", seek);
        nwtest::WriteFileBytes(path + ".jmv", jmv);
    }
};

TEST(Watermark, KeyComesFromTheSettingsFileOnly) {
    nwtest::ScratchDir dir;
    EXPECT_FALSE(LoadWatermarkKey());
    // The key need not be on the first line, and the carriage return before the line feed must not
    // be taken as part of it.
    nwtest::WriteFileBytes(kSettingsFileName, std::string("other=1\nwatermarkKey=") + kKeyHex + "\r\n");
    auto key = LoadWatermarkKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(std::string(key->bytes.begin(), key->bytes.end()), KeyBytes());
    // A malformed line before the key is passed over.
    nwtest::WriteFileBytes(kSettingsFileName,
                           std::string("watermarkKey=12\nwatermarkKey=") + kKeyHex + " \n");
    key = LoadWatermarkKey();
    ASSERT_TRUE(key);
    EXPECT_EQ(std::string(key->bytes.begin(), key->bytes.end()), KeyBytes());
    // Each of these must yield no key: too few digits, a character that is not hexadecimal, and a
    // setting name in the wrong case.
    for (const char *bad : {"watermarkKey=0011", "watermarkKey=zz112233445566778899aabbccddeeff",
                            "watermarkkey=00112233445566778899aabbccddeeff"}) {
        nwtest::WriteFileBytes(kSettingsFileName, bad);
        EXPECT_FALSE(LoadWatermarkKey()) << bad;
    }
}

TEST(Watermark, CheckFindsChangesInContentAndIndex) {
    nwtest::ScratchDir dir;
    nwtest::WriteFileBytes(kSettingsFileName, std::string("watermarkKey=") + kKeyHex + "\n");
    const auto key = LoadWatermarkKey();
    ASSERT_TRUE(key);
    const HandMovie movie;

    struct Case {
        const char *what;
        std::string seek, jmv;
        bool withSeek;
        WatermarkOutcome outcome;
        int bits;
    };
    std::string flippedContent = movie.jmv;
    // Byte 13 is the middle byte of the three-byte image, which starts at 12. The record keeps its
    // structure, so only the digest can tell the change.
    flippedContent[13] ^= 1;
    std::string flippedSeek = movie.seek;
    // Byte 5 lies in the seconds of the first entry, behind the four-byte version word.
    flippedSeek[5] ^= 1;
    // The trailer is well formed but has no events and no block before it, which counts as
    // unsigned, not as altered.
    std::string noBlock = movie.content + Hand().i32(0).text("morvane").u8(0).str();
    const Case cases[] = {
        {"intact", movie.seek, movie.jmv, true, WatermarkOutcome::Passed, 0},
        {"content", movie.seek, flippedContent, true, WatermarkOutcome::Failed, kWatermarkContentChanged},
        {"index", flippedSeek, movie.jmv, true, WatermarkOutcome::Failed, kWatermarkIndexChanged},
        {"no seek", "", movie.jmv, false, WatermarkOutcome::Failed, kWatermarkIndexChanged},
        {"no block", movie.seek, noBlock, true, WatermarkOutcome::NoSignature, kWatermarkNoSignature},
        {"short", movie.seek, "morvane", true, WatermarkOutcome::NoSignature, kWatermarkNoSignature},
        {"huge count", movie.seek, movie.content + Hand().i32(50000000).text("morvane").u8(0).str(), true,
         WatermarkOutcome::NoSignature, kWatermarkNoSignature},
    };
    for (const Case &c : cases) {
        // A .seek file left by the case before would otherwise give the "no seek" case an index.
        // Removing a file that does not exist is no error.
        std::filesystem::remove("m.seek");
        nwtest::WriteFileBytes("m.jmv", c.jmv);
        if (c.withSeek) nwtest::WriteFileBytes("m.seek", c.seek);
        WatermarkResult r = CheckMovieWatermark("m", key);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(r.bits, c.bits) << c.what;
    }

    EXPECT_EQ(CheckMovieWatermark("absent", key).outcome, WatermarkOutcome::CannotOpen);
    // Puts the intact pair back, so that the missing key is the only reason left for a different
    // outcome.
    movie.Write("m");
    EXPECT_EQ(CheckMovieWatermark("m", std::nullopt).outcome, WatermarkOutcome::NoKey);
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

TEST(WatermarkMessages, EachOutcomeHasItsText) {
    const TimeOffsetEntry none;
    const Timeval start{1700000000, 0};
    auto text = [&](WatermarkOutcome o, int bits) { return WatermarkMessageText({o, bits}, none, start); };
    EXPECT_EQ(text(WatermarkOutcome::CannotOpen, 0), "Could not open file for verification\n");
    EXPECT_EQ(text(WatermarkOutcome::NoKey, 0), kWatermarkNoKeyText);
    EXPECT_EQ(
        text(WatermarkOutcome::NoSignature, 1).rfind("Could not find watermark signature.  This could", 0),
        0u);
    // An rfind limited to position 0 tests for a prefix. The three bit values must share this
    // opening; the rest of the text is left open.
    for (int bits : {2, 4, 6})
        EXPECT_EQ(
            text(WatermarkOutcome::Failed, bits).rfind("Watermark signature test failed.  This could", 0),
            0u);
    EXPECT_EQ(
        text(WatermarkOutcome::Passed, 0),
        "Watermark signature passed!  The contents of this video file have been verified using a 128-bit "
        "MD5 hash, encrypted using a secret key.");
}

TEST(WatermarkMessages, APassedMovieWhoseTimeWasCorrectedNamesBothTimes) {
    TimeOffsetEntry offset;
    offset.offset = Timeval{3600, 0};
    offset.direction = 0;  // added: the recording was corrected an hour forward
    // The listed time already includes the correction, so the text has to take the offset off
    // again: 1700003600 - 3600 = 1700000000 is the time first recorded.
    const Timeval listed{1700003600, 0};
    const std::string text = WatermarkMessageText({WatermarkOutcome::Passed, 0}, offset, listed);
    const std::string expected =
        "Watermark signature passed!  The contents of this video file have been verified using a 128-bit MD5 "
        "hash, encrypted using a secret key.  Note that the start time of this recording was " +
        CalendarText(1700000000, false) +
        " when the file was originally recorded.  Since then, the time on the DVR was changed by 3600 "
        "seconds, "
        "and the time of this recorded file was corrected to " +
        CalendarText(1700003600, false) + ".";
    EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace nw
