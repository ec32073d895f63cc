// The inverse block transform on two blocks at once in 256-bit lanes: block
// one in the low half of every register, block two in the high half. Every
// step works within each 128-bit half, so each half computes exactly what
// the 128-bit form computes for its block. Only these functions use the wide
// instructions (target attributes); callers ask RTjpegHasAvx2Transform first.
#include "display/rtjpeg_dct.h"

#include "display/cpu_features.h"
#include "display/rtjpeg_down_block.h"
#include "display/rtjpeg_tables.h"

#include <algorithm>
#include <utility>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
// The 256-bit forms are built for x86 with SSE2. Elsewhere the other branch defines the same
// functions with one-block calls, so callers need no conditional code of their own.
#define NW_RTJPEG_AVX2 1
#include <immintrin.h>
#endif

namespace nw {

#ifdef NW_RTJPEG_AVX2

namespace {

// Marks a helper as AVX2 code, so that it can use the wide intrinsics and be inlined into callers
// with the same target while the rest of the file keeps the compiler's base instruction set.
#define NW_AVX2 __attribute__((target("avx2"))) inline

// (x k + 128) >> 8 for k = 256 a + b, exact while x and the result fit in
// sixteen bits (see the 128-bit form). With |b| < 128, (b x + 128) >> 8 is
// the rounded high half of x times b * 128: (128 b x + 2^14) >> 15.
template <int A, int B>
NW_AVX2 __m256i mulDescale(__m256i x) {
    static_assert(B > -128 && B < 128);
    // The part 256 A x is a multiple of 256, so it can be left out of the rounding shift and added
    // afterwards. For 362 = 256 + 106 and x = 100, bx is 10728 >> 8 = 41 and the sum is 141, as in
    // the plain form.
    const __m256i bx = _mm256_mulhrs_epi16(x, _mm256_set1_epi16(static_cast<int16_t>(B * 128)));
    // The last branch takes whatever is neither 1 nor 2 as -3, so a multiplier with another A
    // needs its own branch. Doubling or tripling x may wrap; the additions are modulo 65536, so
    // the result is still right if it fits a lane.
    if constexpr (A == 1)
        return _mm256_add_epi16(x, bx);
    else if constexpr (A == 2)
        return _mm256_add_epi16(_mm256_add_epi16(x, x), bx);
    else
        return _mm256_sub_epi16(bx, _mm256_add_epi16(_mm256_add_epi16(x, x), x));  // A == -3
}

// The same steps as the plain inverse butterfly, on eight lanes of each block at once: d[k] holds
// frequency k, and every lane is a separate transform. The sums wrap silently, so the input must
// have passed fitsSixteenBits.
NW_AVX2 void butterfly(const __m256i d[8], __m256i out[8]) {
    const __m256i t10 = _mm256_add_epi16(d[0], d[4]), t11 = _mm256_sub_epi16(d[0], d[4]);
    const __m256i t13 = _mm256_add_epi16(d[2], d[6]);
    const __m256i t12 = _mm256_sub_epi16(mulDescale<1, 106>(_mm256_sub_epi16(d[2], d[6])), t13);  // 362
    const __m256i e0 = _mm256_add_epi16(t10, t13), e3 = _mm256_sub_epi16(t10, t13);
    const __m256i e1 = _mm256_add_epi16(t11, t12), e2 = _mm256_sub_epi16(t11, t12);
    const __m256i z13 = _mm256_add_epi16(d[5], d[3]), z10 = _mm256_sub_epi16(d[5], d[3]);
    const __m256i z11 = _mm256_add_epi16(d[1], d[7]), z12 = _mm256_sub_epi16(d[1], d[7]);
    const __m256i o7 = _mm256_add_epi16(z11, z13);
    const __m256i o11 = mulDescale<1, 106>(_mm256_sub_epi16(z11, z13));  // 362
    const __m256i z5 = mulDescale<2, -39>(_mm256_add_epi16(z10, z12));   // 473
    const __m256i o10 = _mm256_sub_epi16(mulDescale<1, 21>(z12), z5);    // 277
    const __m256i o12 = _mm256_add_epi16(mulDescale<-3, 99>(z10), z5);   // -669
    const __m256i o6 = _mm256_sub_epi16(o12, o7), o5 = _mm256_sub_epi16(o11, o6);
    const __m256i o4 = _mm256_add_epi16(o10, o5);
    out[0] = _mm256_add_epi16(e0, o7);
    out[7] = _mm256_sub_epi16(e0, o7);
    out[1] = _mm256_add_epi16(e1, o6);
    out[6] = _mm256_sub_epi16(e1, o6);
    out[2] = _mm256_add_epi16(e2, o5);
    out[5] = _mm256_sub_epi16(e2, o5);
    out[4] = _mm256_add_epi16(e3, o4);
    out[3] = _mm256_sub_epi16(e3, o4);
}

// Moves lane j of p[i] to lane i of r[j], separately in each 128-bit half. Interleaving 16-bit,
// then 32-bit, then 64-bit units gathers 2, 4 and then 8 registers: a0 starts with lane 0 of p[0]
// and p[1], b0 with lane 0 of p[0] to p[3], and r[0] holds lane 0 of all eight.
NW_AVX2 void transpose(const __m256i p[8], __m256i r[8]) {
    const __m256i a0 = _mm256_unpacklo_epi16(p[0], p[1]), a1 = _mm256_unpackhi_epi16(p[0], p[1]);
    const __m256i a2 = _mm256_unpacklo_epi16(p[2], p[3]), a3 = _mm256_unpackhi_epi16(p[2], p[3]);
    const __m256i a4 = _mm256_unpacklo_epi16(p[4], p[5]), a5 = _mm256_unpackhi_epi16(p[4], p[5]);
    const __m256i a6 = _mm256_unpacklo_epi16(p[6], p[7]), a7 = _mm256_unpackhi_epi16(p[6], p[7]);
    const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
    const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
    const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
    const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
    r[0] = _mm256_unpacklo_epi64(b0, b4);
    r[1] = _mm256_unpackhi_epi64(b0, b4);
    r[2] = _mm256_unpacklo_epi64(b1, b5);
    r[3] = _mm256_unpackhi_epi64(b1, b5);
    r[4] = _mm256_unpacklo_epi64(b2, b6);
    r[5] = _mm256_unpackhi_epi64(b2, b6);
    r[6] = _mm256_unpacklo_epi64(b3, b7);
    r[7] = _mm256_unpackhi_epi64(b3, b7);
}

// As an unsigned 16-bit value (-32768 gives 32768).
NW_AVX2 __m256i size(__m256i x) { return _mm256_abs_epi16(x); }

// The same bound as the 128-bit form's, on both blocks' lanes.
NW_AVX2 bool fitsSixteenBits(const __m256i d[8]) {
    // Each input is weighted by at least its largest gain in any butterfly output: d[7] reaches
    // about 5.03 and counts 6 times, d[6] about 2.41 and counts 3 times, d[3] and d[5] count twice
    // and the others once. A change to the butterfly's factors must keep these weights large
    // enough.
    const __m256i a3 = size(d[3]), a5 = size(d[5]), a6 = size(d[6]), a7 = size(d[7]);
    // The additions saturate at 65535, so a huge sum cannot wrap round to a small one and pass.
    __m256i sum = _mm256_adds_epu16(_mm256_adds_epu16(size(d[0]), size(d[1])),
                                    _mm256_adds_epu16(size(d[2]), size(d[4])));
    sum = _mm256_adds_epu16(sum, _mm256_adds_epu16(_mm256_adds_epu16(a3, a3), _mm256_adds_epu16(a5, a5)));
    sum = _mm256_adds_epu16(sum, _mm256_adds_epu16(_mm256_adds_epu16(a6, a6), a6));
    const __m256i a7x2 = _mm256_adds_epu16(a7, a7);
    sum = _mm256_adds_epu16(sum, _mm256_adds_epu16(_mm256_adds_epu16(a7x2, a7x2), a7x2));
    // The subtraction stops at 0, so a lane is zero exactly when its sum is at most 32700, which
    // leaves 67 below the lane limit for rounding. With d[0] = 8000, d[7] = 4000 gives 32000 and
    // passes; d[7] = 5000 gives 38000 and fails.
    const __m256i over = _mm256_subs_epu16(sum, _mm256_set1_epi16(32700));
    // The mask is -1 only when all sixteen lanes pass, so one large value in either block turns
    // both away.
    return _mm256_movemask_epi8(_mm256_cmpeq_epi16(over, _mm256_setzero_si256())) == -1;
}

// The transform of the coefficient rows of two blocks (one in each half of
// every register); false, with nothing written, where a value could pass
// sixteen bits.
__attribute__((target("avx2"), always_inline)) inline bool rowsInSixteenBits(
    const __m256i rows[8], uint8_t *firstPlane, size_t firstPitch, uint8_t *secondPlane, size_t secondPitch) {
    if (!fitsSixteenBits(rows)) return false;
    __m256i w[8], columns[8];
    // Each register is a row of coefficients, so this runs the vertical transform on all eight
    // columns of both blocks.
    butterfly(rows, w);
    // After the transpose the register index is the horizontal frequency and the lanes are the
    // picture rows, as the second butterfly needs.
    transpose(w, columns);
    // The first pass can enlarge values, so its results need their own test. The planes are still
    // untouched here, which lets the caller start again by another path.
    if (!fitsSixteenBits(columns)) return false;
    __m256i o[8];
    butterfly(columns, o);
    const __m256i four = _mm256_set1_epi16(4);
    __m256i p[8];
    // The plain form's (x + 4) >> 3. The addition saturates, so a value near 32767 stays large and
    // becomes 255 in the packing instead of wrapping to a negative number and becoming 0.
    for (int c = 0; c < 8; ++c) p[c] = _mm256_srai_epi16(_mm256_adds_epi16(o[c], four), 3);  // clamped below
    // p[c] is column c, its lanes the rows; clamped to bytes, two columns a
    // register, then turned into rows, two a register.
    const __m256i ab = _mm256_packus_epi16(p[0], p[1]), cd = _mm256_packus_epi16(p[2], p[3]);
    const __m256i ef = _mm256_packus_epi16(p[4], p[5]), gh = _mm256_packus_epi16(p[6], p[7]);
    // Columns 0 and 2 alternate in ac, columns 1 and 3 in bd, so the next interleaving puts the
    // four in order.
    const __m256i ac = _mm256_unpacklo_epi8(ab, cd), bd = _mm256_unpackhi_epi8(ab, cd);
    const __m256i eg = _mm256_unpacklo_epi8(ef, gh), fh = _mm256_unpackhi_epi8(ef, gh);
    // The low registers hold rows 0 to 3, four bytes a row, and the high ones rows 4 to 7. Joining
    // 32-bit units of abcd and efgh then completes the rows, with rows 2k and 2k + 1 in
    // rowPairs[k].
    const __m256i abcdLow = _mm256_unpacklo_epi8(ac, bd), abcdHigh = _mm256_unpackhi_epi8(ac, bd);
    const __m256i efghLow = _mm256_unpacklo_epi8(eg, fh), efghHigh = _mm256_unpackhi_epi8(eg, fh);
    const __m256i rowPairs[4] = {
        _mm256_unpacklo_epi32(abcdLow, efghLow), _mm256_unpackhi_epi32(abcdLow, efghLow),
        _mm256_unpacklo_epi32(abcdHigh, efghHigh), _mm256_unpackhi_epi32(abcdHigh, efghHigh)};
    // The low half goes to the first block's plane and the upper half to the second's. Each store
    // writes exactly eight bytes, so the pixels beside the block are left alone.
    for (int k = 0; k < 4; ++k) {
        const __m128i one = _mm256_castsi256_si128(rowPairs[k]),
                      two = _mm256_extracti128_si256(rowPairs[k], 1);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(firstPlane + 2 * k * firstPitch), one);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(firstPlane + (2 * k + 1) * firstPitch),
                         _mm_unpackhi_epi64(one, one));
        _mm_storel_epi64(reinterpret_cast<__m128i *>(secondPlane + 2 * k * secondPitch), two);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(secondPlane + (2 * k + 1) * secondPitch),
                         _mm_unpackhi_epi64(two, two));
    }
    return true;
}

// Takes blocks in natural order and pairs row k of both in one register. The loads are unaligned,
// so the coefficient arrays need no special alignment.
__attribute__((target("avx2"))) bool twoInSixteenBits(const int16_t *first, uint8_t *firstPlane,
                                                      size_t firstPitch, const int16_t *second,
                                                      uint8_t *secondPlane, size_t secondPitch) {
    __m256i rows[8];
    for (int k = 0; k < 8; ++k)
        rows[k] = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(first + 8 * k))),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(second + 8 * k)), 1);
    return rowsInSixteenBits(rows, firstPlane, firstPitch, secondPlane, secondPitch);
}

// Byte shuffles that gather natural row r of a block from chunk j (entries
// 8j..8j+7) of its layout by zigzag position from the last down, the same in
// both halves; a lane with nothing from the chunk gets zero.
struct DownGather {
    alignas(32) uint8_t mask[8][8][32] = {};
    // Whether chunk j holds anything for row r; gatherChunk leaves out the other pairs.
    bool any[8][8] = {};
};

constexpr DownGather kDownGather = [] {
    DownGather g;
    for (int k = 0; k < 64; ++k) {
        // Position k lies at entry 63 - k, so the DC is entry 63: lane 7 of chunk 7, bytes 14 and
        // 15.
        const int natural = kRTjpegZigzag[k], entry = 63 - k;
        const int j = entry / 8, row = natural / 8, column = natural % 8;
        // The byte shuffle works inside each 128-bit half with indices counted from that half's
        // start, so both halves get the same numbers.
        for (int half = 0; half < 2; ++half) {
            g.mask[j][row][half * 16 + 2 * column] = static_cast<uint8_t>(2 * (entry % 8));
            g.mask[j][row][half * 16 + 2 * column + 1] = static_cast<uint8_t>(2 * (entry % 8) + 1);
        }
        g.any[j][row] = true;
    }
    // A lane that was never set has both bytes 0. A lane that was set has an odd second byte, even
    // for entry 0 of a chunk (bytes 0 and 1), so testing the pair tells them apart. An index with
    // its top bit set makes the shuffle write zero.
    for (auto &chunk : g.mask)
        for (auto &row : chunk)
            for (int i = 0; i < 32; i += 2)
                if (row[i] == 0 && row[i + 1] == 0) row[i] = row[i + 1] = 0x80;
    return g;
}();

template <int J>
__attribute__((target("avx2"), always_inline)) inline void gatherChunk(const int16_t *first,
                                                                       const int16_t *second,
                                                                       __m256i rows[8]) {
    // One register holds the same eight entries of both blocks, the first block in the low half.
    const __m256i chunk = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(first + 8 * J))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(second + 8 * J)), 1);
    // Each coefficient has one place in one chunk, and the shuffles give zero in all other lanes,
    // so OR puts the rows together without disturbing what earlier chunks left.
    for (int r = 0; r < 8; ++r)
        if (kDownGather.any[J][r])
            rows[r] = _mm256_or_si256(
                rows[r],
                _mm256_shuffle_epi8(
                    chunk, _mm256_load_si256(reinterpret_cast<const __m256i *>(kDownGather.mask[J][r]))));
}

// Runs gatherChunk for chunks From to 7: with From = 5 the sequence 0, 1, 2 gives chunks 5, 6 and
// 7.
template <int From, int... J>
__attribute__((target("avx2"), always_inline)) inline void gatherFrom(const int16_t *first,
                                                                      const int16_t *second, __m256i rows[8],
                                                                      std::integer_sequence<int, J...>) {
    (gatherChunk<From + J>(first, second, rows), ...);
}

// Only the chunks from `From` on can hold anything but zeros.
template <int From>
__attribute__((target("avx2"))) bool twoDownFrom(const int16_t *first, uint8_t *firstPlane, size_t firstPitch,
                                                 const int16_t *second, uint8_t *secondPlane,
                                                 size_t secondPitch) {
    // The rows must start at zero because the chunks are merged into them by OR, and lanes whose
    // chunk is skipped keep this zero.
    const __m256i zero = _mm256_setzero_si256();
    __m256i rows[8] = {zero, zero, zero, zero, zero, zero, zero, zero};
    gatherFrom<From>(first, second, rows, std::make_integer_sequence<int, 8 - From>{});
    return rowsInSixteenBits(rows, firstPlane, firstPitch, secondPlane, secondPitch);
}

// Picks the first chunk to read from the higher of the two last positions, since both blocks are
// gathered together. With 5 and 20, (63 - 20) >> 3 = 5, so chunks 5 to 7 are read: entries 40 to
// 63, positions 23 down to 0. Positions 21 to 23 are read although they lie past the last one, so
// they must hold zeros in both blocks.
bool twoDownInSixteenBits(const int16_t *first, int firstLast, uint8_t *firstPlane, size_t firstPitch,
                          const int16_t *second, int secondLast, uint8_t *secondPlane, size_t secondPitch) {
    switch ((63 - std::max(firstLast, secondLast)) >> 3) {
    case 0: return twoDownFrom<0>(first, firstPlane, firstPitch, second, secondPlane, secondPitch);
    case 1: return twoDownFrom<1>(first, firstPlane, firstPitch, second, secondPlane, secondPitch);
    case 2: return twoDownFrom<2>(first, firstPlane, firstPitch, second, secondPlane, secondPitch);
    case 3: return twoDownFrom<3>(first, firstPlane, firstPitch, second, secondPlane, secondPitch);
    case 4: return twoDownFrom<4>(first, firstPlane, firstPitch, second, secondPlane, secondPitch);
    case 5: return twoDownFrom<5>(first, firstPlane, firstPitch, second, secondPlane, secondPitch);
    case 6: return twoDownFrom<6>(first, firstPlane, firstPitch, second, secondPlane, secondPitch);
    // Both last positions are at most 7, so the final chunk alone holds everything.
    default: return twoDownFrom<7>(first, firstPlane, firstPitch, second, secondPlane, secondPitch);
    }
}

#undef NW_AVX2

// Found once during start-up. Code that runs in an earlier static initialiser may still read
// false; it then takes the one-block path, which gives the same bytes.
const bool kHasAvx2 = DetectAvx2();

}  // namespace

bool RTjpegHasAvx2Transform() { return kHasAvx2; }

void RTjpegInverseDctTwoAvx2(const int16_t first[64], uint8_t *firstPlane, size_t firstPitch,
                             const int16_t second[64], uint8_t *secondPlane, size_t secondPitch) {
    // Values past sixteen bits (hostile coefficients only) take the 128-bit
    // form's wider path, block by block.
    if (twoInSixteenBits(first, firstPlane, firstPitch, second, secondPlane, secondPitch)) return;
    // Reached with both planes untouched, even if only one of the blocks had large values, so both
    // are done here from the start.
    RTjpegInverseDct(first, firstPlane, firstPitch);
    RTjpegInverseDct(second, secondPlane, secondPitch);
}

void RTjpegInverseDctTwoDownAvx2(const int16_t *first, int firstLast, uint8_t *firstPlane, size_t firstPitch,
                                 const int16_t *second, int secondLast, uint8_t *secondPlane,
                                 size_t secondPitch) {
    // The clamp matters for the choice of chunk: a last position of 70 would give (63 - 70) >> 3 =
    // -1 and fall into the default case, which reads only the final chunk, whereas 63 reads all
    // eight. A negative position counts as 0.
    if (twoDownInSixteenBits(first, std::clamp(firstLast, 0, 63), firstPlane, firstPitch, second,
                             std::clamp(secondLast, 0, 63), secondPlane, secondPitch))
        return;
    // The one-block path takes no last position and goes through natural order.
    RTjpegInverseDctDown(first, firstPlane, firstPitch);
    RTjpegInverseDctDown(second, secondPlane, secondPitch);
}

#else

// Always false here, so RTjpegInverseDctTwo makes two one-block calls; the two-block functions
// below still work when called directly.
bool RTjpegHasAvx2Transform() { return false; }

void RTjpegInverseDctTwoDownAvx2(const int16_t *first, int, uint8_t *firstPlane, size_t firstPitch,
                                 const int16_t *second, int, uint8_t *secondPlane, size_t secondPitch) {
    RTjpegInverseDctDown(first, firstPlane, firstPitch);
    RTjpegInverseDctDown(second, secondPlane, secondPitch);
}

void RTjpegInverseDctTwoAvx2(const int16_t first[64], uint8_t *firstPlane, size_t firstPitch,
                             const int16_t second[64], uint8_t *secondPlane, size_t secondPitch) {
    RTjpegInverseDct(first, firstPlane, firstPitch);
    RTjpegInverseDct(second, secondPlane, secondPitch);
}

#endif

// Puts the coefficients in natural order in a local array first, because RTjpegInverseDct expects
// them so. The caller's block is only read.
void RTjpegInverseDctDown(const int16_t *down, uint8_t *plane, size_t pitch) {
    int16_t natural[64];
    RTjpegDownToNatural(down, natural);
    RTjpegInverseDct(natural, plane, pitch);
}

// Chooses at run time, so callers need not ask about the processor. Each block has its own plane
// and pitch, so a luma block can be paired with a chroma block.
void RTjpegInverseDctTwo(const int16_t first[64], uint8_t *firstPlane, size_t firstPitch,
                         const int16_t second[64], uint8_t *secondPlane, size_t secondPitch) {
    if (RTjpegHasAvx2Transform())
        return RTjpegInverseDctTwoAvx2(first, firstPlane, firstPitch, second, secondPlane, secondPitch);
    RTjpegInverseDct(first, firstPlane, firstPitch);
    RTjpegInverseDct(second, secondPlane, secondPitch);
}

}  // namespace nw
