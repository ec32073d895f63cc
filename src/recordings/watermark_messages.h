// The texts the file manager shows for a watermark check.
#pragma once

#include <string>

#include "connection/timeval.h"
#include "recordings/time_offsets.h"
#include "recordings/watermark_check.h"

namespace nw {

constexpr char kWatermarkCannotOpenText[] = "Could not open file for verification\n";

// The message for a check's result. recordingStart is the recording's start
// as listed (with the movie's time offset applied); offset is that time
// offset, named in the pass message when its seconds are not 0.
std::string WatermarkMessageText(const WatermarkResult &result, const TimeOffsetEntry &offset,
                                 const Timeval &recordingStart);

}  // namespace nw
