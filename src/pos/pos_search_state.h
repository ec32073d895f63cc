// What the POS search window remembers between requests: the criteria of
// the previous search, the searched date and the month-mark word; and the
// calendar cells the month marks fall on.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "pos/pos_requests.h"

namespace nw {

struct PosSearchedDate {
    int year = 0;
    int month = 0;  // 0: nothing searched yet
    int day = 0;
};

struct PosSearchState {
    // The previous criteria; nullopt when forgotten (the window shown again).
    std::optional<PosSearchCriteria> previous;
    PosSearchedDate searched;
    uint32_t monthMarkWord = 0;
    int32_t monthMarkRequest = 0;
};

// Whether the criteria differ from the previous ones: the kind or device
// line, the price line for a price search, the text (its first 127
// characters) for a text search. Forgotten criteria always differ.
bool CriteriaChanged(const std::optional<PosSearchCriteria> &previous, const PosSearchCriteria &now);

// Takes the criteria and date of a new search into the state: the month-mark
// request becomes 1 when the criteria changed or the month differs from the
// searched one, and the date becomes the searched date. Returns the request.
int32_t BeginPosSearch(PosSearchState &state, const PosSearchCriteria &criteria, int year, int month,
                       int day);

// 00:00:00 local time of the day, as seconds since 1970.
int32_t PosDayStart(int year, int month, int day);

// The calendar's 42 cells (weeks from Sunday) for the month: cell k is marked
// when bit i of the word is set, k = the weekday of the 1st + i.
std::array<bool, 42> PosMonthMarkCells(int year, int month, uint32_t word);

}  // namespace nw
