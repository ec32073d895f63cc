// The requests of the POS connection, byte for byte. Every request begins
// with an int32 that tells it apart: a day start (search or report), the
// rules head 0x7FFFFFFF, or -1 to close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nw {

constexpr int32_t kPosRulesHead = 0x7FFFFFFF;
constexpr int32_t kPosRulesLoad = 10;
constexpr int32_t kPosRulesSave = 15;
constexpr int32_t kPosCloseRequest = -1;
constexpr int32_t kPosReportCode = 5;
constexpr int kPosCriteriaSize = 128;

// The lines of the window's three drop-down lists.
constexpr int kPosKindLines = 11;  // "Price" .. "Zero Sale", then "Text"
constexpr int kPosTextKindLine = 10;
constexpr int kPosPriceLines = 6;
constexpr int kPosDeviceLines = 16;

// The criteria of a search as the window's controls give them.
struct PosSearchCriteria {
    int kindLine = 0;
    int deviceLine = 0;
    int priceLine = 0;
    std::string text;  // at most 127 characters are sent
};

// The price threshold of a price-list line (0.0 for a line outside 0..5).
float PosPriceThreshold(int priceLine);
// The kind mask of a kind-list line: 1 << (line + 1) for the first ten,
// 0x2000000 for "Text" (and for any line outside the list).
int32_t PosKindMask(int kindLine);

// The fields of a search after the day start and the month-mark request:
// the criteria text (128 bytes), the price threshold, the device and the kind mask.
std::vector<uint8_t> EncodePosSearchTail(const PosSearchCriteria &criteria);
// A whole search request (148 bytes).
std::vector<uint8_t> EncodePosSearch(int32_t dayStart, int32_t monthMarkRequest,
                                     const PosSearchCriteria &criteria);
// A report request: the day start and 5.
std::vector<uint8_t> EncodePosReport(int32_t dayStart);
std::vector<uint8_t> EncodePosInt(int32_t value);

}  // namespace nw
