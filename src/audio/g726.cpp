/*
 * Codes sound samples as ADPCM: a sample is predicted from earlier ones and only the difference is
 * coded, in 3, 4 or 5 bits. Encode and Decode share one path: Predict and ScaleFactor read the
 * state, Reconstruct turns the code back into a difference, and Adapt then updates the state for
 * the next sample. The encoder adapts from its own code, not from the true difference, so both
 * ends stay in step if they start from Reset and process the same codes in the same order.
 */
#include "audio/g726.h"

#include <bit>
#include <cstdlib>

#include "audio/g711.h"

namespace nw {

// Quantizer decision levels, reconstruction levels (log domain), scale-factor
// multipliers W(I) and speed-control values F(I) of one rate.
struct G726Coder::Tables {
    // The decision levels apply to magnitudes only. The other three tables are indexed by the
    // whole code, sign bit included, and so are mirrored about their middle.
    int decisionCount;
    const int16_t *decision;
    const int16_t *reconstruct;
    const int32_t *w;
    const int16_t *f;
};

namespace {

constexpr int16_t kDecision24[] = {8, 218, 331};
// The -2048 entries mean no difference: ScaleFactor gives at most 5120, so Reconstruct adds at
// most 1280 and the sum stays negative.
constexpr int16_t kReconstruct24[] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr int32_t kW24[] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr int16_t kF24[] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};

constexpr int16_t kDecision32[] = {-124, 80, 178, 246, 300, 349, 400};
constexpr int16_t kReconstruct32[] = {-2048, 4,   135, 213, 273, 323, 373, 425,
                                      425,   373, 323, 273, 213, 135, 4,   -2048};
constexpr int32_t kW32[] = {-12 * 32,  18 * 32,  41 * 32,  64 * 32,  112 * 32, 198 * 32, 355 * 32, 1122 * 32,
                            1122 * 32, 355 * 32, 198 * 32, 112 * 32, 64 * 32,  41 * 32,  18 * 32,  -12 * 32};
constexpr int16_t kF32[] = {0,     0,     0,     0x200, 0x200, 0x200, 0x600, 0xE00,
                            0xE00, 0x600, 0x200, 0x200, 0x200, 0,     0,     0};

constexpr int16_t kDecision40[] = {-122, -16, 68, 139, 198, 250, 298, 339, 378, 413, 445, 475, 502, 528, 553};
constexpr int16_t kReconstruct40[] = {-2048, -66, 28,  104, 169, 224, 274, 318, 358, 395,  429,
                                      459,   488, 514, 539, 566, 566, 539, 514, 488, 459,  429,
                                      395,   358, 318, 274, 224, 169, 104, 28,  -66, -2048};
constexpr int32_t kW40[] = {448,  448,   768,   1248,  1280,  1312,  1856,  3200,  4512,  5728, 7008,
                            8960, 11456, 14080, 16928, 22272, 22272, 16928, 14080, 11456, 8960, 7008,
                            5728, 4512,  3200,  1856,  1312,  1280,  1248,  768,   448,   448};
constexpr int16_t kF40[] = {0,     0,     0,     0,     0,     0x200, 0x200, 0x200, 0x200, 0x200, 0x400,
                            0x600, 0x800, 0xA00, 0xC00, 0xC00, 0xC00, 0xC00, 0xA00, 0x800, 0x600, 0x400,
                            0x200, 0x200, 0x200, 0x200, 0x200, 0,     0,     0,     0,     0};

constexpr G726Coder::Tables kTables24{3, kDecision24, kReconstruct24, kW24, kF24};
constexpr G726Coder::Tables kTables32{7, kDecision32, kReconstruct32, kW32, kF32};
constexpr G726Coder::Tables kTables40{15, kDecision40, kReconstruct40, kW40, kF40};

// Number of significant bits of a non-negative value (0 for 0).
inline int BitLength(int v) { return v <= 0 ? 0 : 32 - std::countl_zero(static_cast<unsigned>(v)); }

// Count of decision levels not above the value.
inline int LevelIndex(int value, const int16_t *levels, int count) {
    // With the levels 8, 218, 331 a value of 218 gives 2, and one below 8 gives 0.
    int i = 0;
    while (i < count && value >= levels[i]) ++i;
    return i;
}

// FMULT: a predictor coefficient (already scaled to 14 bits) times a value in
// the 11-bit floating format (sign, 4-bit exponent, 6-bit mantissa).
int FloatMultiply(int coefficient, int16_t value) {
    // The result is twice the true product, which Predict halves at the end. A stored coefficient
    // of 16384 stands for 1 and arrives here as 4096; times 1000, held as 702, it gives 2032, and
    // half of that is 1016, close to 1000 within six mantissa bits.
    int magnitude = coefficient > 0 ? coefficient : ((-coefficient) & 0x1FFF);
    int exponent = BitLength(magnitude) - 6;
    int mantissa = magnitude == 0 ? 32 : (exponent >= 0 ? magnitude >> exponent : magnitude << -exponent);
    int productExponent = exponent + ((value >> 6) & 0xF) - 13;
    int productMantissa = (mantissa * (value & 0x3F) + 0x30) >> 4;
    int product = productExponent >= 0 ? ((productMantissa << productExponent) & 0x7FFF)
                                       : (productMantissa >> -productExponent);
    return ((coefficient ^ value) < 0) ? -product : product;
}

// FLOAT A/B: a signed magnitude into the floating format.
int16_t ToFloat(int magnitude, bool negative) {
    int encoded;
    if (magnitude == 0) {
        // Zero is exponent 0 with mantissa 32, the same 32 that Reset puts into the histories.
        encoded = 0x20;
    } else {
        int exponent = BitLength(magnitude);
        // The mantissa keeps its top bit, so it lies in 32 to 63: 1000 has 10 bits, giving 640 +
        // 62 = 702.
        encoded = (exponent << 6) + ((magnitude << 6) >> exponent);
    }
    // Taking off 0x400 leaves the low ten bits as they were, so FloatMultiply reads exponent and
    // mantissa alike for both signs and finds the sign by its XOR.
    return static_cast<int16_t>(negative ? encoded - 0x400 : encoded);
}

inline int16_t Word(int v) { return static_cast<int16_t>(v); }

// The 14-bit linear value the coder works on.
int ExpandInput(int sample, SampleCoding coding) {
    switch (coding) {
    case SampleCoding::kUlaw: return UlawToLinear(static_cast<uint8_t>(sample)) >> 2;
    case SampleCoding::kAlaw: return AlawToLinear(static_cast<uint8_t>(sample)) >> 2;
    case SampleCoding::kLinear16: break;
    }
    return static_cast<int16_t>(sample) >> 2;
}

}  // namespace

// Widths other than 3 and 5 fall back to 4. The choice of tables reads codeBits_, so that member
// must be declared before tables_.
G726Coder::G726Coder(int codeBits)
    : codeBits_(codeBits == 3 || codeBits == 5 ? codeBits : 4),
      tables_(codeBits_ == 3   ? &kTables24
              : codeBits_ == 5 ? &kTables40
                               : &kTables32) {
    Reset();
}

void G726Coder::Reset() {
    // The slow factor carries six more fraction bits than the fast one: 34816 is 544 * 64, so both
    // start equal, at the lower limit Adapt keeps.
    yl_ = 34816;
    yu_ = 544;
    dms_ = dml_ = ap_ = 0;
    a_[0] = a_[1] = 0;
    pk_[0] = pk_[1] = 0;
    for (int i = 0; i < 6; ++i) {
        b_[i] = 0;
        dq_[i] = 32;
    }
    sr_[0] = sr_[1] = 32;
    td_ = 0;
}

G726Coder::Estimate G726Coder::Predict() const {
    // The Recommendation's words are 16 bits wide; sums wrap as they do there.
    int16_t sezi = 0;
    // The sum over the six past differences is kept apart as sez, because Adapt needs the signal
    // without the part that comes from the two past outputs.
    for (int i = 0; i < 6; ++i) sezi = Word(sezi + FloatMultiply(b_[i] >> 2, dq_[i]));
    int16_t sei = Word(sezi + FloatMultiply(a_[1] >> 2, sr_[1]) + FloatMultiply(a_[0] >> 2, sr_[0]));
    return {sezi >> 1, sei >> 1};
}

// Scale factor y mixed from the fast and slow factors by the speed control.
int G726Coder::ScaleFactor() const {
    // From 256 upwards the fast factor counts alone. Below that ap_ / 4 is its weight in 64ths:
    // with ap_ 128, a slow factor of 544 and a fast one of 1056, y is 544 + 256 = 800. The 0x3F
    // makes negative steps round towards zero, as positive ones do.
    if (ap_ >= 256) return yu_;
    int y = yl_ >> 6;
    int difference = yu_ - y;
    int al = ap_ >> 2;
    if (difference > 0)
        y += (difference * al) >> 6;
    else if (difference < 0)
        y += (difference * al + 0x3F) >> 6;
    return y;
}

// LOG and QUAN: the difference signal into a code (its sign in the top bit).
int G726Coder::Quantize(int d, int y) const {
    // Builds the base-2 logarithm of the magnitude with seven fraction bits, so dividing by the
    // scale factor becomes a subtraction. For d = 100 and y = 544 the logarithm is 768 + 72 = 840,
    // less 136 is 704, above the last 4-bit level: code 7, or 8 for d = -100.
    int magnitude = std::abs(d);
    int exponent = BitLength(magnitude >> 1);
    int mantissa = ((magnitude << 7) >> exponent) & 0x7F;
    int dl = (exponent << 7) + mantissa;
    int dln = dl - (y >> 2);
    int count = tables_->decisionCount;
    int i = LevelIndex(dln, tables_->decision, count);
    if (d < 0) return (count << 1) + 1 - i;
    // A non-negative difference below the first level gets the all-ones code, like a small
    // negative one, so code 0 is never produced here.
    if (i == 0) return (count << 1) + 1;
    return i;
}

namespace {

// RECONST, ADDA and ANTILOG: the quantized difference in sign-magnitude form
// (negative values carry the sign as -0x8000 + magnitude).
int Reconstruct(bool negative, int dqln, int y) {
    int dql = dqln + (y >> 2);
    // Too small to express: the magnitude is zero, but the sign is kept, since Adapt still
    // compares signs.
    if (dql < 0) return negative ? -0x8000 : 0;
    // The largest table level is 566 and y >> 2 is at most 1280, so the exponent never passes 14
    // and the shift below stays non-negative.
    int exponent = (dql >> 7) & 15;
    int mantissa = 128 + (dql & 127);
    int dq = (mantissa << 7) >> (14 - exponent);
    return negative ? dq - 0x8000 : dq;
}

}  // namespace

// Must come after Predict and ScaleFactor for the sample, as it overwrites what they read. dq is
// in the sign-magnitude form of Reconstruct; dqsez is the quantized difference plus the zeros-only
// estimate.
void G726Coder::Adapt(int y, int code, int dq, int sr, int dqsez) {
    int pk0 = dqsez < 0 ? 1 : 0;
    int magnitude = dq & 0x7FFF;

    // Transition detector: a large difference while a tone was detected.
    int ylInt = yl_ >> 15;
    int ylFrac = (yl_ >> 10) & 0x1F;
    // The threshold is the slow factor turned back from its logarithm, and three quarters of it
    // count: yl_ = 34816 gives 34 << 1 = 68 and a limit of 51.
    int threshold1 = (32 + ylFrac) << ylInt;
    int threshold2 = ylInt > 9 ? 31 << 10 : threshold1;
    int dqThreshold = (threshold2 + (threshold2 >> 1)) >> 1;
    bool transition = td_ != 0 && magnitude > dqThreshold;

    // Quantizer scale factor adaptation.
    int wi = tables_->w[code];
    // The fast factor goes 1/32 of the way to the code's multiplier and is held within 544 to
    // 5120. The slow one then follows the limited value at 1/64 per sample, settling near 64 times
    // it.
    int yu = y + ((wi - y) >> 5);
    if (yu < 544) yu = 544;
    if (yu > 5120) yu = 5120;
    yu_ = static_cast<int16_t>(yu);
    yl_ += yu_ + ((-yl_) >> 6);

    // Stays 0 on a transition, so the tone detector below is cleared along with the coefficients.
    int a2p = 0;
    if (transition) {
        a_[0] = a_[1] = 0;
        for (int16_t &b : b_) b = 0;
    } else {
        int pks1 = pk0 ^ pk_[0];
        // Second pole coefficient.
        a2p = a_[1] - (a_[1] >> 7);
        // When dqsez is zero there is no sign to learn from, and the coefficient only decays.
        if (dqsez != 0) {
            int fa1 = pks1 ? a_[0] : -a_[0];
            if (fa1 < -8191)
                a2p -= 0x100;
            else if (fa1 > 8191)
                a2p += 0xFF;
            else
                a2p += fa1 >> 5;
            if (pk0 ^ pk_[1]) {
                // Step and limit in one: the bounds lie 128 to either side of 12288, so a2p =
                // -12160 lands exactly on -12288 and values beyond are held there.
                if (a2p <= -12160)
                    a2p = -12288;
                else if (a2p >= 12416)
                    a2p = 12288;
                else
                    a2p -= 0x80;
            } else if (a2p <= -12416) {
                a2p = -12288;
            } else if (a2p >= 12160) {
                a2p = 12288;
            } else {
                a2p += 0x80;
            }
        }
        a_[1] = static_cast<int16_t>(a2p);

        // First pole coefficient, limited by the second.
        int a1 = a_[0] - (a_[0] >> 8);
        if (dqsez != 0) a1 += pks1 ? -192 : 192;
        // The room left for the first coefficient depends on the new second one, which keeps the
        // recursive part stable: a2p = 12288 allows 3072 either way, a2p = -12288 allows 27648.
        int a1Limit = 15360 - a2p;
        if (a1 < -a1Limit) a1 = -a1Limit;
        if (a1 > a1Limit) a1 = a1Limit;
        a_[0] = static_cast<int16_t>(a1);

        // Zero coefficients (the 40 kbit/s coder leaks more slowly).
        int leak = codeBits_ == 5 ? 9 : 8;
        for (int i = 0; i < 6; ++i) {
            int b = b_[i] - (b_[i] >> leak);
            // A coefficient grows when the new difference has the sign of the past one it weights,
            // and shrinks otherwise. A zero magnitude leaves only the leak.
            if (magnitude) b += ((dq ^ dq_[i]) >= 0) ? 128 : -128;
            b_[i] = static_cast<int16_t>(b);
        }
    }

    // Shifted only now, because the loop above compares against the differences from before this
    // sample.
    for (int i = 5; i > 0; --i) dq_[i] = dq_[i - 1];
    dq_[0] = ToFloat(magnitude, dq < 0);

    sr_[1] = sr_[0];
    // The magnitude 32768 would need exponent 16, which the four-bit field cannot hold; it is
    // stored as a negative zero instead.
    if (sr > -32768)
        sr_[0] = ToFloat(std::abs(sr), sr < 0);
    else
        sr_[0] = static_cast<int16_t>(0xFC20 - 0x10000);

    pk_[1] = pk_[0];
    pk_[0] = static_cast<int16_t>(pk0);

    // Tone detector.
    td_ = (!transition && a2p < -11776) ? 1 : 0;

    // Adaptation speed control.
    int fi = tables_->f[code];
    // Two running averages of the code's F value, over short and long spans; the long one is kept
    // at four times the scale, hence the shift by 2 when they are compared.
    dms_ = static_cast<int16_t>(dms_ + ((fi - dms_) >> 5));
    dml_ = static_cast<int16_t>(dml_ + (((fi << 2) - dml_) >> 7));
    // Moves 1/16 of the way towards 512 while the signal is changing, quiet or a tone, else
    // towards 0. Starting from 0 the first step gives 32; above 256 ScaleFactor uses the fast
    // factor alone.
    int ap = ap_;
    if (transition)
        ap = 256;
    else if (y < 1536 || td_ == 1 || std::abs((dms_ << 2) - dml_) >= (dml_ >> 3))
        ap += (0x200 - ap) >> 4;
    else
        ap += (-ap) >> 4;
    ap_ = static_cast<int16_t>(ap);
}

int G726Coder::Encode(int sample, SampleCoding coding) {
    int sl = ExpandInput(sample, coding);
    Estimate e = Predict();
    int d = Word(sl - e.se);
    int y = ScaleFactor();
    int code = Quantize(d, y);
    int signBit = 1 << (codeBits_ - 1);
    // Works from the code rather than from d, so that the encoder's state follows what a decoder
    // can know.
    int dq = Reconstruct(code & signBit, tables_->reconstruct[code], y);
    int sr = Word(dq < 0 ? e.se - (dq & 0x7FFF) : e.se + dq);
    int dqsez = Word(sr + e.sez - e.se);
    Adapt(y, code, dq, sr, dqsez);
    return code;
}

int G726Coder::Decode(int code, SampleCoding coding) {
    // Drops stray high bits, which would otherwise index past the end of the tables.
    code &= (1 << codeBits_) - 1;
    Estimate e = Predict();
    int y = ScaleFactor();
    int signBit = 1 << (codeBits_ - 1);
    int dq = Reconstruct(code & signBit, tables_->reconstruct[code], y);
    int sr = Word(dq < 0 ? e.se - (dq & 0x7FFF) : e.se + dq);
    int dqsez = Word(sr - e.se + e.sez);
    // The state moves on here, but the adjustments below still use the estimate and y taken
    // before, the values this code was made with.
    Adapt(y, code, dq, sr, dqsez);
    switch (coding) {
    case SampleCoding::kUlaw: return TandemAdjustUlaw(sr, e.se, y, code);
    case SampleCoding::kAlaw: return TandemAdjustAlaw(sr, e.se, y, code);
    case SampleCoding::kLinear16: break;
    }
    return static_cast<int16_t>(sr << 2);
}

namespace {
// Synchronous tandem adjustment: the law code of the output is moved one step
// when recoding it would not give back the same ADPCM code, the comparison
// being of the codes with the sign bit flipped.
enum class TandemStep { Keep, Lower, Higher };
TandemStep TandemStepFor(int recoded, int code, int codeBits) {
    if (recoded == code) return TandemStep::Keep;
    int signBit = 1 << (codeBits - 1);
    // With the sign bit flipped, codes rise with the difference they stand for: in 4 bits 8 to 15
    // become 0 to 7, and 0 to 7 become 8 to 15. Recoded 2 against code 1 compares 10 with 9, so
    // the output must go lower.
    return (recoded ^ signBit) > (code ^ signBit) ? TandemStep::Lower : TandemStep::Higher;
}
}  // namespace

int G726Coder::TandemAdjustUlaw(int sr, int se, int y, int code) const {
    if (sr <= -32768) sr = 0;
    int sp = LinearToUlaw(sr << 2);
    int dx = (UlawToLinear(static_cast<uint8_t>(sp)) >> 2) - se;
    TandemStep step = TandemStepFor(Quantize(dx, y), code, codeBits_);
    if (step == TandemStep::Keep) return sp;
    if (step == TandemStep::Lower) {
        // Positive mu-law codes fall in value as the number rises. 0xFF and 0x7F both mean zero,
        // so the step down from 0xFF skips to 0x7E; 0, the most negative code, stays.
        if (sp & 0x80) return sp == 0xFF ? 0x7E : sp + 1;
        return sp == 0 ? 0 : sp - 1;
    }
    // next higher output value
    if (sp & 0x80) return sp == 0x80 ? 0x80 : sp - 1;
    return sp == 0x7F ? 0xFE : sp + 1;
}

int G726Coder::TandemAdjustAlaw(int sr, int se, int y, int code) const {
    if (sr <= -32768) sr = -1;
    int sp = LinearToAlaw((sr >> 1) << 3);
    int dx = (AlawToLinear(static_cast<uint8_t>(sp)) >> 2) - se;
    TandemStep step = TandemStepFor(Quantize(dx, y), code, codeBits_);
    if (step == TandemStep::Keep) return sp;
    if (step == TandemStep::Lower) {
        // XOR with 0x55 undoes the line's bit inversion so that neighbouring levels differ by one.
        // Below the smallest positive code 0xD5 comes the smallest negative one, 0x55; the
        // extremes 0x2A and 0xAA stay put.
        if (sp & 0x80) return sp == 0xD5 ? 0x55 : ((sp ^ 0x55) - 1) ^ 0x55;
        return sp == 0x2A ? 0x2A : ((sp ^ 0x55) + 1) ^ 0x55;
    }
    if (sp & 0x80) return sp == 0xAA ? 0xAA : ((sp ^ 0x55) + 1) ^ 0x55;
    return sp == 0x55 ? 0xD5 : ((sp ^ 0x55) - 1) ^ 0x55;
}

}  // namespace nw
