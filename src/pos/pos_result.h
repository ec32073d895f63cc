// One record of a POS answer: a match of a search or report, or one text
// line of a transaction, and the codes that name its kind.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace nw {

constexpr int kPosResultSize = 532;  // bytes on the wire
constexpr int kPosTextSize = 512;
constexpr int kPosBatchRecords = 500;  // records handed over at a time
constexpr int kPosDevices = 16;

// Kinds: 1 a price match, 2..10 the predefined transaction kinds, 0x8000 a
// string match, 0x2000000 and above a text line of a transaction.
constexpr int32_t kPosKindPrice = 1;
constexpr int32_t kPosKindVoid = 2;
constexpr int32_t kPosKindZeroSale = 10;
constexpr int32_t kPosKindString = 0x8000;
constexpr int32_t kPosKindTextLine = 0x2000000;

struct PosResult {
    int32_t kind = 0;
    int32_t seconds = 0;
    int32_t microseconds = 0;
    int32_t device = 0;  // 0 = the first POS device
    float price = 0.0f;
    std::array<char, kPosTextSize> text{};  // always NUL-terminated

    // A match of the search (not a text line); kind 0 counts as none.
    bool isMatch() const { return kind >= 1 && kind < kPosKindTextLine; }
    bool isTextLine() const { return kind >= kPosKindTextLine; }
    std::string textString() const { return std::string(text.data()); }
};

// The record from its 532 wire bytes. The text keeps at most 511 characters:
// the last byte is forced to NUL whatever the server sent.
PosResult ReadPosResult(const uint8_t *bytes);

// Stores text (cut to 511 characters) in the record.
void SetPosText(PosResult &r, const std::string &text);

}  // namespace nw
