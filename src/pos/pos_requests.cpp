/*
 * Builds the byte sequences of the POS requests from criteria, dates and codes, keeping no state
 * between calls. A search is two int32 fields followed by the tail that EncodePosSearchTail
 * builds: 4 + 4 + 128 + 4 + 4 + 4 = 148 bytes.
 */
#include "pos/pos_requests.h"

#include "platform/byte_io.h"

namespace nw {

float PosPriceThreshold(int priceLine) {
    static constexpr float kThresholds[kPosPriceLines] = {0.0f, 5.0f, 10.0f, 20.0f, 100.0f, 1000.0f};
    return priceLine >= 0 && priceLine < kPosPriceLines ? kThresholds[priceLine] : 0.0f;
}

int32_t PosKindMask(int kindLine) {
    if (kindLine >= 0 && kindLine < kPosTextKindLine) return static_cast<int32_t>(1u << (kindLine + 1));
    return 0x2000000;
}

std::vector<uint8_t> EncodePosSearchTail(const PosSearchCriteria &criteria) {
    ByteWriter w;
    // The text ends at its first NUL, as the server reads it.
    const std::string text = criteria.text.substr(0, criteria.text.find('\0'));
    w.fixedText(text, kPosCriteriaSize);
    w.f32(PosPriceThreshold(criteria.priceLine));
    w.i32(criteria.deviceLine);
    w.i32(PosKindMask(criteria.kindLine));
    return w.take();
}

std::vector<uint8_t> EncodePosSearch(int32_t dayStart, int32_t monthMarkRequest,
                                     const PosSearchCriteria &criteria) {
    ByteWriter w;
    w.i32(dayStart);
    w.i32(monthMarkRequest);
    const std::vector<uint8_t> tail = EncodePosSearchTail(criteria);
    w.bytes(tail.data(), tail.size());
    return w.take();
}

std::vector<uint8_t> EncodePosReport(int32_t dayStart) {
    ByteWriter w;
    w.i32(dayStart);
    w.i32(kPosReportCode);
    return w.take();
}

std::vector<uint8_t> EncodePosInt(int32_t value) {
    ByteWriter w;
    w.i32(value);
    return w.take();
}

}  // namespace nw
