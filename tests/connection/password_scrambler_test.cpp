/*
 * Pins down the password scrambling and the bit permutation that goes with it. A password of n
 * characters becomes n + 1 words, and decoding them with the same key normally gives the text
 * back. Round trips run over many keys and lengths, fixed words guard the stored format, and
 * arbitrary words check that decoding stays defined. Decoding can write diagnostics to stderr, so
 * several tests capture that stream and must fetch it again to end the capture.
 */
#include "connection/password_scrambler.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "connection/scrambler_constants.h"

namespace nw {
namespace {

std::string Decode(const std::vector<int32_t> &words, int32_t key) {
    return DecodePassword(words.data(), static_cast<int>(words.size()), key);
}

// Yields printable characters from 33 to 126, so never a blank: with salt 0 the text begins 33,
// 40, 47, which is "!(/". A negative key passed as salt wraps as unsigned arithmetic, which is
// defined.
std::string TextOfLength(size_t n, unsigned salt) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>(33 + (i * 7 + salt * 13) % 94);
    return s;
}

// Holds both ends of the int32 range and the neighbours of -44. That key itself is absent because
// it loses the eighth character and could not pass a round trip.
const std::vector<int32_t> kKeys = {
    0,  1,   2,   7,      44,     255,     1000,    12345,       32767,      65536,       -1,
    -2, -43, -45, -12345, -32768, INT_MAX, INT_MIN, INT_MIN + 1, 0x40000000, -0x40000000, 0x7FFF0001};

TEST(PasswordScrambler, RoundTripsEveryLengthAndKey) {
    testing::internal::CaptureStderr();
    for (int32_t key : kKeys) {
        for (size_t n = 0; n < 50; ++n) {
            const std::string text = TextOfLength(n, static_cast<unsigned>(key));
            const std::vector<int32_t> words = EncodePassword(text, key);
            ASSERT_EQ(words.size(), n + 1);
            EXPECT_EQ(Decode(words, key), text) << "key " << key << " length " << n;
        }
    }
    // Silence is checked as well as the text: these printable characters must decode without a
    // diagnostic.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(PasswordScrambler, RoundTripsManyKeysInTheServersRange) {
    const std::string text = "Secret-Pass_42!";
    for (int32_t key = 0; key <= 32767; key += 97)
        EXPECT_EQ(Decode(EncodePassword(text, key), key), text) << key;
}

TEST(PasswordScrambler, EmptyPasswordIsOneZeroWord) {
    EXPECT_EQ(EncodePassword("", 12345), std::vector<int32_t>{0});
    const int32_t zero = 0;
    EXPECT_EQ(DecodePassword(&zero, 1, 12345), "");
    EXPECT_EQ(DecodePassword(&zero, 0, 12345), "");
    // The count of 5 must not lead to a read through the null pointer.
    EXPECT_EQ(DecodePassword(nullptr, 5, 12345), "");
}

TEST(PasswordScrambler, OneCharacterPasswordSwapsWordZeroWithItself) {
    for (int32_t key : kKeys) {
        const std::vector<int32_t> words = EncodePassword("x", key);
        ASSERT_EQ(words.size(), 2u);
        EXPECT_EQ(Decode(words, key), "x");
    }
}

TEST(PasswordScrambler, CharactersAbove127DecodeToTheirByteWithADiagnostic) {
    const std::string text = "\x80\xC8\xFFp\xE9";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Decode(EncodePassword(text, 4242), 4242), text);
    const std::string err = testing::internal::GetCapturedStderr();
    // The diagnostic names the position and the signed value: byte 0x80 is 128 - 256 = -128 and
    // 0xE9 is 233 - 256 = -23. The p at position 3 lies below 128 and brings none.
    EXPECT_NE(err.find("decode error 0 -128, "), std::string::npos) << err;
    EXPECT_NE(err.find("decode error 4 -23, "), std::string::npos) << err;
    EXPECT_EQ(err.find("decode error 3 "), std::string::npos) << err;
}

TEST(PasswordScrambler, AnotherKeyGivesAnotherText) {
    const std::string text = "operator7";
    testing::internal::CaptureStderr();
    for (int32_t key : kKeys) {
        const std::vector<int32_t> words = EncodePassword(text, key);
        // Adding through uint32_t lets INT_MAX wrap to INT_MIN, where a signed addition would
        // overflow, which is undefined.
        EXPECT_NE(Decode(words, static_cast<int32_t>(static_cast<uint32_t>(key) + 1)), text) << key;
        EXPECT_NE(Decode(words, key ^ 0x5555), text) << key;
    }
    testing::internal::GetCapturedStderr();
}

TEST(PasswordScrambler, KeyWithAZeroFactorDecodesZeroCharactersWithoutFaulting) {
    // -44 % 89 == -44 cancels the eighth formula's offset: its factor is 0 and
    // the eighth character cannot be recovered; decoding must not divide by it.
    const std::string text = "abcdefghij";
    testing::internal::CaptureStderr();
    const std::string back = Decode(EncodePassword(text, -44), -44);
    testing::internal::GetCapturedStderr();
    // The length survives although one character is lost, and the checks below need it, since they
    // reach index 7 and beyond.
    ASSERT_EQ(back.size(), text.size());
    EXPECT_EQ(back.substr(0, 7), text.substr(0, 7));
    EXPECT_EQ(back[7], '\0');
    EXPECT_EQ(back.substr(8), text.substr(8));
}

TEST(PasswordScrambler, DecodingArbitraryWordsIsDefined) {
    // Words from a stranger: every division and conversion must stay defined.
    const std::vector<int32_t> words = {INT_MIN, INT_MAX, -1, 0, 1, INT_MIN, 0x7FFFFFFF, -2, 3, 0};
    testing::internal::CaptureStderr();
    // Only the length is checked here: ten words give nine characters under every key in the list.
    for (int32_t key : kKeys) EXPECT_EQ(Decode(words, key).size(), words.size() - 1);
    testing::internal::GetCapturedStderr();
}

TEST(PasswordScrambler, GoldenVectorsHoldTheConstantsFast) {
    // These words are what servers and stored files hold: they must never change.
    struct Golden {
        std::string text;
        int32_t key;
        std::vector<int32_t> words;
    };
    // A round trip would still pass if encoder and decoder changed in step; comparing with fixed
    // words catches that.
    const std::vector<Golden> golden = {
        {"admin", 12345, {1685327783, 320676912, -184681857, 211043860, 222419040, 626}},
        {"1234", 0, {137052160, 9441488, 405864724, -159657985, 512}},
        {"Pa55w0rd!xyz",
         32767,
         {733284045, 20720672, 1781664355, 1557401156, 88808033, 640092073, 1338278022, -1058049, 2036827085,
          225090051, -152188289, 1547980120, 576}},
        {"\xE9t\xE9", -7, {1202189651, 1267741704, 4725346, 635}},
        {"q", INT_MIN, {-2135945007, 635}},
        {"nightwarden-operator",
         INT_MAX,
         {-976787998, 1365066800, -859501978,  -1437193936, -935717310,  -1333254597, -1941831006,
          1108483237, -989514253, -1070000574, 1457317,     -1672336772, 1107050528,  -1568594765,
          -565837182, -859501978, -989338142,  -935816704,  1090915749,  -1574442124, 626}},
    };
    for (const Golden &g : golden) {
        EXPECT_EQ(EncodePassword(g.text, g.key), g.words) << g.text << " " << g.key;
        EXPECT_EQ(Decode(g.words, g.key), g.text);
    }
}

TEST(BitPermutation, EverySeedGivesAPermutationThatUnpermuteInverts) {
    std::vector<uint32_t> seeds(scrambler::kPermutationSeeds.begin(), scrambler::kPermutationSeeds.end());
    for (uint32_t s = 0; s < 70; ++s) seeds.push_back(s);  // includes seeds that stall the generator
    seeds.push_back(0xFFFFFFFFu);
    const std::vector<uint32_t> values = {0,           1,           0x80000000u, 0x7FFFFFFFu,
                                          0xFFFFFFFFu, 0x12345678u, 0xDEADBEEFu};
    for (uint32_t seed : seeds) {
        BitPermutation p{};
        BuildBitPermutation(seed, p);
        // 31 distinct values, each below 31, can only be a rearrangement of 0 to 30. A repeated
        // position would send two bits to one place, and unpermuting could not tell them apart.
        EXPECT_EQ(std::set<uint8_t>(p.begin(), p.end()).size(), 31u) << seed;
        for (uint8_t pos : p) EXPECT_LT(pos, 31) << seed;
        for (int i = 0; i < 31; ++i) EXPECT_EQ(PermuteBits(1u << i, p), 1u << p[i]);
        for (uint32_t v : values) {
            // Bit 31 stays where it is, as the permutation covers only bits 0 to 30.
            EXPECT_EQ(PermuteBits(v, p) & 0x80000000u, v & 0x80000000u);
            EXPECT_EQ(UnpermuteBits(PermuteBits(v, p), p), v) << seed << " " << v;
        }
    }
}

TEST(BitPermutation, GeneratorFollowsItsRecurrence) {
    // Start 7, seed 23: p = (23 * 7 + 0) % 31 = 6, then (23 * 6 + 1) % 31 = 15.
    BitPermutation p{};
    BuildBitPermutation(23, p);
    EXPECT_EQ(p[0], 6);
    // The step number added each time shows here: 23 * 6 % 31 alone would be 14, not 15.
    EXPECT_EQ(p[1], 15);
}

}  // namespace
}  // namespace nw
