/*
 * Turns each character c into a word A * c + B modulo 2^32, with A and B computed from the key by
 * one of eight formulas chosen by position. The word's low 31 bits are then permuted, and two
 * pairs of words are swapped. Decoding undoes these steps in reverse, so both directions must use
 * the same constants, permutations and coefficients. Changing them makes words that were encoded
 * earlier unreadable.
 */
#include "connection/password_scrambler.h"

#include <cstdio>
#include <utility>

#include "connection/scrambler_constants.h"

namespace nw {
namespace {

using scrambler::PositionFormula;

// Negating in unsigned arithmetic gives 2147483648 for the smallest int32_t, where a signed
// negation would overflow.
uint32_t KeyMagnitude(int32_t key) {
    const uint32_t u = static_cast<uint32_t>(key);
    return key < 0 ? 0u - u : u;
}

// Largest r with r * r <= v, exactly (no floating point).
uint32_t IntegerSquareRoot(uint32_t v) {
    uint32_t r = 0;
    // The root of a 32-bit value fits in 16 bits, so trying starts at bit 15. For v = 10, 8 and 4
    // are too large, 2 is kept, then 3 is kept since 9 <= 10.
    for (uint32_t bit = 1u << 15; bit != 0; bit >>= 1) {
        const uint32_t t = r | bit;
        if (static_cast<uint64_t>(t) * t <= v) r = t;
    }
    return r;
}

struct Coefficients {
    int32_t a;
    uint32_t b;
};

// A zero modulus, mask, shift or divisor switches its term off, which also avoids dividing by
// zero. B may wrap, because the decoder subtracts the same wrapped value.
Coefficients Evaluate(const PositionFormula &f, int32_t key) {
    const uint32_t u = static_cast<uint32_t>(key);
    const uint32_t root = IntegerSquareRoot(KeyMagnitude(key));
    int32_t a = f.aOffset;
    if (f.aModulus != 0) a += key % f.aModulus;
    if (f.aMask != 0) a += static_cast<int32_t>(((u & f.aMask) | 1u) * f.aMaskFactor);
    if (f.aRoot) a += static_cast<int32_t>(root);
    a *= f.aSign;

    uint32_t b = u * f.bMultiplier + root * f.bRootFactor + f.bOffset;
    if (f.bShift != 0) b += u >> f.bShift;
    if (f.bDivisor != 0) b += static_cast<uint32_t>(key / f.bDivisor);
    return {a, b};
}

std::array<BitPermutation, 8> BuildAllPermutations() {
    std::array<BitPermutation, 8> perms;
    for (size_t k = 0; k < perms.size(); ++k) BuildBitPermutation(scrambler::kPermutationSeeds[k], perms[k]);
    return perms;
}

// Indices are reduced modulo the number of characters, so the check word behind them is not moved.
// With one character both indices are 0 and nothing changes.
void SwapPositions(std::vector<int32_t> &words, uint32_t a, uint32_t b, uint32_t n) {
    std::swap(words[a % n], words[b % n]);
}

}  // namespace

void BuildBitPermutation(uint32_t seed, BitPermutation &out) {
    bool taken[31] = {};
    int count = 0;
    const uint64_t s = seed % 31;
    uint64_t p = scrambler::kPermutationStart % 31;
    // The generator's state (p, k mod 31) repeats within 31 * 31 steps, so a
    // seed that has not reached every position by then never will; the
    // positions still free then follow in ascending order.
    for (uint32_t k = 0; count < 31 && k < 31 * 31 + 31; ++k) {
        // With s = 2 and p = 5 before the first step, p becomes 10, 21 and 13 for k = 0, 1 and 2,
        // and these are the first three positions.
        p = (s * p + k) % 31;
        // Repeats are skipped, so each position is used once and UnpermuteBits can invert the
        // mapping.
        if (!taken[p]) {
            taken[p] = true;
            out[count++] = static_cast<uint8_t>(p);
        }
    }
    for (uint8_t i = 0; i < 31 && count < 31; ++i) {
        if (!taken[i]) out[count++] = i;
    }
}

uint32_t PermuteBits(uint32_t value, const BitPermutation &perm) {
    uint32_t result = value & 0x80000000u;
    for (int i = 0; i < 31; ++i) {
        if (value & (1u << i)) result |= 1u << perm[i];
    }
    return result;
}

uint32_t UnpermuteBits(uint32_t value, const BitPermutation &perm) {
    uint32_t result = value & 0x80000000u;
    for (int i = 0; i < 31; ++i) {
        if (value & (1u << perm[i])) result |= 1u << i;
    }
    return result;
}

std::vector<int32_t> EncodePassword(const std::string &text, int32_t key) {
    const uint32_t n = static_cast<uint32_t>(text.size());
    // Returning here also keeps n nonzero for the % n below.
    if (n == 0) return {0};
    const auto perms = BuildAllPermutations();
    std::vector<int32_t> words(n + 1);
    // Characters are widened as signed: byte 0xE9 enters as -23, whose low byte is 0xE9 again.
    auto character = [&text](uint32_t i) { return static_cast<int8_t>(text[i]); };
    for (uint32_t i = 0; i < n; ++i) {
        const Coefficients f = Evaluate(scrambler::kFormulas[i % 8], key);
        const uint32_t c = static_cast<uint32_t>(static_cast<int32_t>(character(i)));
        // For example, A = 3, B = 10 and c = 65 give 205; the decoder computes (205 - 10) / 3 =
        // 65.
        const uint32_t plain = static_cast<uint32_t>(f.a) * c + f.b;
        words[i] = static_cast<int32_t>(PermuteBits(plain, perms[i % 8]));
    }
    const uint32_t check =
        (static_cast<uint32_t>(static_cast<int32_t>(character(scrambler::kCheckFirst % n))) &
         scrambler::kCheckFirstMask) +
        (static_cast<uint32_t>(static_cast<int32_t>(character(scrambler::kCheckSecond % n))) &
         scrambler::kCheckSecondMask) +
        scrambler::kCheckOffset;
    words[n] = static_cast<int32_t>(check);
    // The two pairs can share an index once reduced modulo n, so the order matters and
    // DecodePassword swaps the second pair first.
    SwapPositions(words, scrambler::kSwapFirstA, scrambler::kSwapFirstB, n);
    SwapPositions(words, scrambler::kSwapSecondA, scrambler::kSwapSecondB, n);
    return words;
}

std::string DecodePassword(const int32_t *words, int count, int32_t key) {
    if (words == nullptr || count <= 1) return {};
    // Leaves out the check word and equals the encoder's n, so the swap indices reduce to the same
    // positions.
    const uint32_t last = static_cast<uint32_t>(count - 1);
    std::vector<int32_t> w(words, words + last);
    SwapPositions(w, scrambler::kSwapSecondA, scrambler::kSwapSecondB, last);
    SwapPositions(w, scrambler::kSwapFirstA, scrambler::kSwapFirstB, last);
    const auto perms = BuildAllPermutations();
    std::string text(last, '\0');
    for (uint32_t i = 0; i < last; ++i) {
        const Coefficients f = Evaluate(scrambler::kFormulas[i % 8], key);
        const uint32_t a = UnpermuteBits(static_cast<uint32_t>(w[i]), perms[i % 8]);
        // a - B is A * c modulo 2^32; A * c never wraps for the right key, so
        // reading the difference as signed and dividing (in 64 bits, which
        // cannot overflow) gives c back.
        int64_t c = 0;
        // If A is 0 the word says nothing about the character, and c stays 0.
        if (f.a != 0) c = static_cast<int64_t>(static_cast<int32_t>(a - f.b)) / f.a;
        if (c < 0 || c > 255) {
            std::fprintf(stderr, "decode error %u %lld, %d %d\n", i, static_cast<long long>(c), w[i], key);
        }
        text[i] = static_cast<char>(static_cast<uint8_t>(c & 0xFF));
    }
    return text;
}

}  // namespace nw
