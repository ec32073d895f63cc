/*
 * Decides when a search must ask for month marks again, and converts dates and mark bits for the
 * calendar. BeginPosSearch compares a new search with the stored state and then overwrites that
 * state, so it is to be called once per search.
 */
#include "pos/pos_search_state.h"

#include "connection/time_values.h"

namespace nw {

namespace {

std::string SentText(const std::string &text) {
    return text.substr(0, text.find('\0')).substr(0, kPosCriteriaSize - 1);
}

}  // namespace

bool CriteriaChanged(const std::optional<PosSearchCriteria> &previous, const PosSearchCriteria &now) {
    if (!previous) return true;
    if (previous->kindLine != now.kindLine || previous->deviceLine != now.deviceLine) return true;
    if (now.kindLine == 0 && previous->priceLine != now.priceLine) return true;
    if (now.kindLine == kPosTextKindLine && SentText(previous->text) != SentText(now.text)) return true;
    return false;
}

int32_t BeginPosSearch(PosSearchState &state, const PosSearchCriteria &criteria, int year, int month,
                       int day) {
    const bool changed = CriteriaChanged(state.previous, criteria);
    state.previous = criteria;
    // Worked out before searched is overwritten. With equal criteria, going from 3 May to 20 May
    // gives 0, and going on to June gives 1.
    state.monthMarkRequest = changed || month != state.searched.month || year != state.searched.year ? 1 : 0;
    state.searched = {year, month, day};
    return state.monthMarkRequest;
}

int32_t PosDayStart(int year, int month, int day) {
    CalendarTime ct;
    ct.year = year;
    ct.month = month;
    ct.day = day;
    return SystemTimeToTimeval(ct).seconds;
}

std::array<bool, 42> PosMonthMarkCells(int year, int month, uint32_t word) {
    std::array<bool, 42> cells{};
    CalendarTime first;
    first.year = year;
    first.month = month;
    first.day = 1;
    const FileTime ft = CalendarToFileTime(first);
    if (ft == 0) return cells;
    // The conversion there and back is what supplies the weekday. If the 1st is a Wednesday, start
    // is 3 and bit 4 marks cell 7, the Sunday of the second row.
    const int start = FileTimeToCalendar(ft).dayOfWeek;
    for (int i = 0; i < 32; ++i)
        if (start + i < 42 && ((word >> i) & 1u) != 0) cells[static_cast<size_t>(start + i)] = true;
    return cells;
}

}  // namespace nw
