// ADPCM speech coding of ITU-T G.726 (the 32 kbit/s coder of G.721 and the 24
// and 40 kbit/s coders of G.723) in the fixed-point form of the Recommendation,
// with G.711 law or 16-bit linear samples at its edge. One coder holds the
// adaptive state of one direction of one stream.
#pragma once

#include <cstdint>

namespace nw {

enum class SampleCoding { kLinear16, kUlaw, kAlaw };

class G726Coder {
public:
    // codeBits: 3 (24 kbit/s), 4 (32 kbit/s) or 5 (40 kbit/s); any other value
    // is taken as 4.
    explicit G726Coder(int codeBits);

    // Back to the reset state of the Recommendation.
    void Reset();

    int codeBits() const { return codeBits_; }

    // Codes one sample (a law byte, or a 16-bit linear value) into a code of
    // codeBits bits.
    int Encode(int sample, SampleCoding coding);
    // Decodes one code into a sample: a law byte (with the synchronous tandem
    // adjustment) or a 16-bit linear value.
    int Decode(int code, SampleCoding coding);

    struct Tables;

private:
    struct Estimate {
        int sez;  // partial estimate from the six zeros
        int se;   // full signal estimate
    };
    Estimate Predict() const;
    int ScaleFactor() const;
    void Adapt(int y, int code, int dq, int sr, int dqsez);
    int Quantize(int d, int y) const;
    int TandemAdjustUlaw(int sr, int se, int y, int code) const;
    int TandemAdjustAlaw(int sr, int se, int y, int code) const;

    int codeBits_;
    const Tables *tables_;

    int32_t yl_;     // slow quantizer scale factor
    int16_t yu_;     // fast quantizer scale factor
    int16_t dms_;    // short-term mean of F[I]
    int16_t dml_;    // long-term mean of F[I]
    int16_t ap_;     // speed control
    int16_t a_[2];   // pole coefficients
    int16_t b_[6];   // zero coefficients
    int16_t pk_[2];  // signs of the past dq + sez
    int16_t dq_[6];  // past quantized differences, floating format
    int16_t sr_[2];  // past reconstructed signals, floating format
    int16_t td_;     // tone detected
};

}  // namespace nw
