/*
 * Works out the names, texts and writer settings of an AVI export from plain values. The dialog
 * calls these functions as it is prepared, when a file is browsed and when OK is pressed; they
 * share no state.
 */
#include "dialogs/avi_export_model.h"

#include <algorithm>
#include <cstdio>

#include "connection/time_values.h"
#include "display/bitmap_font.h"

namespace nw {

std::string ReplaceColons(std::string text) {
    std::replace(text.begin(), text.end(), ':', ';');
    return text;
}

std::string DefaultExportName(int cameraByte, int64_t markerStartSeconds) {
    // The replacement runs over the finished name, so the label's own colon changes too:
    // cameraByte 0 begins "camera 1; ".
    return ReplaceColons("camera " + std::to_string(cameraByte + 1) + ": " +
                         CalendarText(markerStartSeconds, false) + ".avi");
}

std::string WithAviExtension(const std::string &chosen) {
    // The length test comes first, because a shorter name would make size() - 4 wrap around.
    if (chosen.size() >= 4 && chosen.compare(chosen.size() - 4, 4, ".avi") == 0) return chosen;
    return chosen + ".avi";
}

std::string ExportCodecText(const AviExportChoice &choice) {
    return AviCodecText(choice.fourcc, choice.quality);
}

Timeval ExportIntervalEnd(const Timeval &markerEnd, const Timeval &serverTime) {
    return markerEnd.seconds == 0 ? serverTime : markerEnd;
}

AviWriterSettings ExportWriterSettings(const AviExportChoice &choice, int frameWidth, int frameHeight,
                                       int64_t spanMilliseconds, int64_t frames,
                                       const BitmapFont *captionFont) {
    AviWriterSettings s;
    s.path = choice.fileName;
    s.fourcc = choice.fourcc;
    s.quality = choice.quality;
    // Must be set before the height: a null font means no caption, and its height then counts as 0
    // in ExportOutputHeight.
    s.captionFont = choice.drawTimeStamp ? captionFont : nullptr;
    const int caption = s.captionFont ? s.captionFont->height : 0;
    s.width = frameWidth;
    s.height = ExportOutputHeight(frameWidth, frameHeight, caption);
    s.msPerFrame = ExportMsPerFrame(spanMilliseconds, frames);
    return s;
}

std::string AviOverwriteQuestion(const std::string &path) {
    return "File " + path + " already exists.  Would you like to overwrite it?";
}

std::string AviOverwriteCaption(const std::string &path) { return "Overwrite " + path + "?"; }

DialogMessage CannotCreateMessage(const std::string &path) {
    return {"Could not create file " + path + ".", ""};
}

}  // namespace nw
