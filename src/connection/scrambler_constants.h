// Every constant of the password scrambler, in one place. Logins (video, audio,
// POS), the user list and the PIN field of servers.dat all use this one set,
// and so must every server and stored file the client works with: once words
// have been stored or sent, none of these values may change (the golden
// vectors in the scrambler tests hold them fast).
#pragma once

#include <array>
#include <cstdint>

namespace nw::scrambler {

// Bit permutations: one seed per character position modulo 8, and the value
// the generator starts from.
inline constexpr std::array<uint32_t, 8> kPermutationSeeds = {23, 37, 53, 97, 113, 131, 173, 199};
inline constexpr uint32_t kPermutationStart = 7;

// One position formula: word = A(key) * c + B(key), c the character as a signed
// byte, all arithmetic modulo 2^32 on the key's bit pattern u.
//   A(key) = aSign * ( key % aModulus                    (when aModulus != 0)
//                    + ((u & aMask) | 1) * aMaskFactor    (when aMask != 0)
//                    + isqrt(|key|)                       (when aRoot)
//                    + aOffset )
//   B(key) = u * bMultiplier
//          + (u >> bShift)                               (when bShift != 0)
//          + key / bDivisor                              (when bDivisor != 0)
//          + isqrt(|key|) * bRootFactor
//          + bOffset
// key % m and key / d truncate toward zero like C++ division. Every A stays far
// below 2^23 in magnitude, so A * c never wraps and decoding is exact.
struct PositionFormula {
    int32_t aSign;
    int32_t aModulus;
    uint32_t aMask;
    uint32_t aMaskFactor;
    bool aRoot;
    int32_t aOffset;
    uint32_t bMultiplier;
    uint32_t bShift;
    int32_t bDivisor;
    uint32_t bRootFactor;
    uint32_t bOffset;
};

// F0..F7. F2 and F5 subtract the character. For every key A is not 0, except
// F7 for the negative keys whose remainder by 89 is -44.
inline constexpr std::array<PositionFormula, 8> kFormulas = {{
    //  sign  mod   mask  mf  root  off   bMul     shift div   rootF  bOff
    {+1, 0, 0x1F, 5, false, 3, 0x9E37u, 7, 0, 0, 0x2F1u},
    {+1, 101, 0, 0, false, 211, 13u, 0, 1000, 0, 0x51Au},
    {-1, 37, 0x3C, 2, false, 40, 0u, 3, 0, 29, 0x7Du},
    {+1, 0, 0, 0, true, 17, 31u, 0, 77, 0, 0x3C3u},
    {+1, 53, 0, 0, false, 97, 0u, 11, 0, 3, 0x1F2Eu},
    {-1, 0, 0xF0, 1, false, 9, 0x2545u, 0, 4099, 0, 0x99u},
    {+1, 19, 0x7E, 3, false, 19, 5u, 2, 0, 1, 0x404u},
    {+1, 89, 0, 0, false, 44, 0xB5u, 0, 311, 0, 0x6Bu},
}};

// Check word: (c[kCheckFirst mod n] & kCheckFirstMask)
//           + (c[kCheckSecond mod n] & kCheckSecondMask) + kCheckOffset,
// characters as signed bytes.
inline constexpr uint32_t kCheckFirst = 3;
inline constexpr uint32_t kCheckSecond = 6;
inline constexpr uint32_t kCheckFirstMask = 0x6D;
inline constexpr uint32_t kCheckSecondMask = 0x5B;
inline constexpr uint32_t kCheckOffset = 0x1C9;

// Word positions (modulo n) exchanged after encoding: the first pair, then the
// second.
inline constexpr uint32_t kSwapFirstA = 1;
inline constexpr uint32_t kSwapFirstB = 4;
inline constexpr uint32_t kSwapSecondA = 2;
inline constexpr uint32_t kSwapSecondB = 7;

}  // namespace nw::scrambler
