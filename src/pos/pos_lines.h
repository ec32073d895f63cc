// The lines the POS search window shows for results, dates and report
// headings, in local time.
#pragma once

#include <string>

#include "pos/pos_result.h"

namespace nw {

// "hh:mm:ss" and then by kind: "   Price $x.xx", " Void" .. " Zero", or the
// text squeezed to the POS line; empty for any other kind.
std::string FormatPosResultLine(const PosResult &r);
// "                - mm/dd/yyyy -" for the record's day.
std::string FormatPosDateLine(const PosResult &r);
// The day of the month of the record's time, in local time.
int PosDayOfMonth(int32_t seconds);

std::string PosDeviceHeading(int32_t device);
// The heading of a report kind: price, predefined or string matches.
std::string PosKindHeading(int32_t kind);

inline constexpr const char *kPosNoResults = "No results found...";
inline constexpr const char *kPosNoReport = "No report found...";
inline constexpr const char *kPosFoundNone = "Found 0 results...";

}  // namespace nw
