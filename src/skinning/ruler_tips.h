// The tooltip texts of a time ruler's items and the short date and time
// texts they use, in the rich tooltip's markup.
#pragma once

#include <string>

#include "connection/time_values.h"
#include "skinning/ruler_scale.h"

namespace nw {

// "Sun Mar 7, 2004 1:05 PM": the local start of an item as its tip shows it.
std::string TipStartText(const Timeval &t);
// "2 hours, 5 minutes", "3 minutes, 20 seconds" or "12 seconds"; a negative
// span counts as 0.
std::string FormatDuration(int64_t seconds);

// The tip of a recording or motion item (end: where it is drawn to).
std::string RecordingTip(const TimeNavEntry &item, const Timeval &end, const std::string &source,
                         int channel);
// The tip of a schedule item.
std::string ScheduleTip(const TimeNavEntry &item, const std::string &source, int channel);

}  // namespace nw
