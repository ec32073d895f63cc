// Turns a password into 32-bit words with a 32-bit key and back. The key
// travels or is stored next to the words, so this only keeps the password
// from being read at a glance: it is no protection against anyone who has the
// words.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nw {

using BitPermutation = std::array<uint8_t, 31>;

// A permutation of the bit positions 0..30 generated from the seed.
void BuildBitPermutation(uint32_t seed, BitPermutation &out);

// Bit i of the value moves to bit perm[i] (i = 0..30); bit 31 stays.
uint32_t PermuteBits(uint32_t value, const BitPermutation &perm);
// The inverse: bit perm[i] of the value moves to bit i.
uint32_t UnpermuteBits(uint32_t value, const BitPermutation &perm);

// text.size() + 1 words: one per character, then a check word; the empty text
// gives the single word 0.
std::vector<int32_t> EncodePassword(const std::string &text, int32_t key);

// The text of count - 1 characters (empty when count <= 1). The check word is
// not verified. A character that decodes outside 0..255 writes a
// "decode error" line to stderr and keeps its low byte.
std::string DecodePassword(const int32_t *words, int count, int32_t key);

}  // namespace nw
