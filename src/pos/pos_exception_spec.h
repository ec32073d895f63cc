// The server's POS exception rules: the predefined kinds that count as
// exceptions, up to ten price ranges and up to ten match strings, and their
// form on the POS connection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pos/pos_byte_source.h"

namespace nw {

constexpr int kMaxPosRanges = 10;
constexpr int kMaxPosStrings = 10;
// The kinds a rule can flag: bit k for kind k, Void (bit 2) to Zero Sale (bit 10).
constexpr int32_t kPosRuleKindBits = 0x7FC;

struct PosPriceRange {
    float low = 0.0f;
    float high = 0.0f;
};

struct PosExceptionSpec {
    int32_t flags = 0;
    std::vector<PosPriceRange> ranges;
    std::vector<std::string> strings;
};

// The rules as sent: flags, range count and pairs, string count and strings
// (each its length and its bytes, no terminator).
std::vector<uint8_t> EncodePosExceptionSpec(const PosExceptionSpec &spec);
// The whole save request: 0x7FFFFFFF, 15, then the rules.
std::vector<uint8_t> EncodePosRulesSave(const PosExceptionSpec &spec);

struct PosRulesLimits {
    int32_t maxRanges = 1000;        // more announced ranges fail the answer
    int32_t maxStrings = 1000;       // likewise strings
    int32_t maxStringLength = 4096;  // likewise a string's length
};

enum class PosRulesAnswer { Rules, NoRules, Failed };

// The answer to a load: a presence flag, then the rules when it is not 0.
// Only the first ten ranges and strings are kept; the rest are read and
// dropped so the stream stays in step. Negative counts or lengths, or ones
// past the limits, fail the answer.
PosRulesAnswer ReadPosRulesAnswer(PosByteSource &in, PosExceptionSpec &spec,
                                  const PosRulesLimits &limits = {});

}  // namespace nw
