/*
 * Writes the exception rules into bytes for a save and reads them back from the answer to a load.
 * Both directions use the same field order, so a change to one needs the same change in the other;
 * the load answer has a presence flag in front, the save request two leading integers.
 */
#include "pos/pos_exception_spec.h"

#include "platform/byte_io.h"
#include "pos/pos_requests.h"

namespace nw {

// One range and the string "AB" take 26 bytes: 4 flags, 4 count, 8 prices, 4 count, 4 length, 2
// text. The counts are written as they are, without applying the limit of ten.
std::vector<uint8_t> EncodePosExceptionSpec(const PosExceptionSpec &spec) {
    ByteWriter w;
    w.i32(spec.flags);
    w.i32(static_cast<int32_t>(spec.ranges.size()));
    for (const PosPriceRange &r : spec.ranges) {
        w.f32(r.low);
        w.f32(r.high);
    }
    w.i32(static_cast<int32_t>(spec.strings.size()));
    for (const std::string &s : spec.strings) {
        w.i32(static_cast<int32_t>(s.size()));
        w.bytes(s);
    }
    return w.take();
}

std::vector<uint8_t> EncodePosRulesSave(const PosExceptionSpec &spec) {
    ByteWriter w;
    w.i32(kPosRulesHead);
    w.i32(kPosRulesSave);
    const std::vector<uint8_t> rules = EncodePosExceptionSpec(spec);
    w.bytes(rules.data(), rules.size());
    return w.take();
}

// Reads into a local copy and moves it to spec only at the end, so NoRules and Failed both leave
// spec empty.
PosRulesAnswer ReadPosRulesAnswer(PosByteSource &in, PosExceptionSpec &spec, const PosRulesLimits &limits) {
    spec = {};
    int32_t present = 0;
    if (!in.i32(present)) return PosRulesAnswer::Failed;
    if (present == 0) return PosRulesAnswer::NoRules;
    int32_t flags = 0, ranges = 0, strings = 0;
    if (!in.i32(flags) || !in.i32(ranges) || ranges < 0 || ranges > limits.maxRanges)
        return PosRulesAnswer::Failed;
    PosExceptionSpec read;
    read.flags = flags;
    for (int32_t i = 0; i < ranges; ++i) {
        PosPriceRange r;
        if (!in.f32(r.low) || !in.f32(r.high)) return PosRulesAnswer::Failed;
        // With 12 ranges announced, all 96 bytes are read but only the first 10 pairs are kept.
        if (i < kMaxPosRanges) read.ranges.push_back(r);
    }
    if (!in.i32(strings) || strings < 0 || strings > limits.maxStrings) return PosRulesAnswer::Failed;
    for (int32_t i = 0; i < strings; ++i) {
        int32_t length = 0;
        // The length is checked before the string is allocated, so a bad value cannot ask for a
        // huge or negative size.
        if (!in.i32(length) || length < 0 || length > limits.maxStringLength) return PosRulesAnswer::Failed;
        std::string s(static_cast<size_t>(length), '\0');
        if (length > 0 && !in.read(s.data(), length)) return PosRulesAnswer::Failed;
        // The text is kept up to a NUL it may hold.
        s.resize(s.find('\0') == std::string::npos ? s.size() : s.find('\0'));
        if (i < kMaxPosStrings) read.strings.push_back(std::move(s));
    }
    spec = std::move(read);
    return PosRulesAnswer::Rules;
}

}  // namespace nw
