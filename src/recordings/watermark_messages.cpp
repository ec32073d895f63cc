/*
 * Picks the text for a finished watermark check. Outcomes that never reached the movie's data are
 * answered first, then the result bits are tested, and a result with no bits set is a pass. A pass
 * on a movie whose time was corrected also names the start time as first recorded, found by
 * undoing the offset.
 */
#include "recordings/watermark_messages.h"

#include <cstdio>

#include "connection/time_values.h"
#include "recordings/time_arith.h"

namespace nw {

std::string WatermarkMessageText(const WatermarkResult &result, const TimeOffsetEntry &offset,
                                 const Timeval &recordingStart) {
    switch (result.outcome) {
    case WatermarkOutcome::NoKey: return kWatermarkNoKeyText;
    case WatermarkOutcome::CannotOpen: return kWatermarkCannotOpenText;
    default: break;
    }
    if (result.bits & kWatermarkNoSignature)
        return "Could not find watermark signature.  This could be because either:\n"
               "    1) This video file was recorded using an older version of the software (pre-dating "
               "4.6.5)\n"
               "    2) This video file was corrupted because the DVR lost power during recording\n"
               "    3) The contents of this video file were changed since the time of its recording.";
    // Content and index changes share one text, so the message does not tell which of them failed.
    if (result.bits & (kWatermarkContentChanged | kWatermarkIndexChanged))
        return "Watermark signature test failed.  This could be because either:\n"
               "    1) This video file was corrupted because the DVR lost power during recording\n"
               "    2) The contents of this video file were changed since the time of its recording.";
    const std::string passed =
        "Watermark signature passed!  The contents of this video file have been verified using a 128-bit MD5 "
        "hash, encrypted using a secret key.";
    // An offset of microseconds alone also gives the plain text, as the note counts whole seconds.
    if (offset.offset.seconds == 0) return passed;
    Timeval original;
    // The listed start already has the offset applied, so the direction is reversed to get back.
    // If 3600 seconds were subtracted to give 10000, adding them returns 13600.
    ApplyTimeOffset(original, recordingStart, offset.offset, !offset.subtract());
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "%s  Note that the start time of this recording was %s when the file was originally recorded.  "
        "Since then, the time on the DVR was changed by %d seconds, and the time of this recorded file "
        "was corrected to %s.",
        passed.c_str(), CalendarText(original.seconds, false).c_str(), offset.offset.seconds,
        CalendarText(recordingStart.seconds, false).c_str());
    return text;
}

}  // namespace nw
