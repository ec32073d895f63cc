// The AVI export dialog's logic, without a window: the default file name,
// the file name a browse gives, the codec text, the interval and the writer
// settings made from the display's picture and frame statistics.
#pragma once

#include <cstdint>
#include <string>

#include "connection/timeval.h"
#include "dialogs/dialog_message.h"
#include "recordings/avi_codecs.h"
#include "recordings/avi_writer.h"

namespace nw {

struct AviExportChoice {
    std::string fileName;
    std::string fourcc = kDefaultAviCodec;
    int quality = kDefaultAviQuality;
    bool drawTimeStamp = false;
};

// Every ':' becomes ';' (file names cannot hold colons everywhere).
std::string ReplaceColons(std::string text);
// "camera <cameraByte + 1>: <calendar text of the start>.avi" with ';' for
// every ':' (the calendar text keeps its padded day: "Dec  7").
std::string DefaultExportName(int cameraByte, int64_t markerStartSeconds);
// A browsed name ends in ".avi" (compared exactly: ".AVI" gets ".avi" too).
std::string WithAviExtension(const std::string &chosen);
// The codec line of the dialog.
std::string ExportCodecText(const AviExportChoice &choice);

// The interval's end: the marker's, or the display's server time when the
// marker has no end.
Timeval ExportIntervalEnd(const Timeval &markerEnd, const Timeval &serverTime);

// The writer for a picture of frameWidth x frameHeight: milliseconds per
// frame from the frame statistics (span in milliseconds over the frames, 200
// without frames), the height doubled for half-height pictures.
AviWriterSettings ExportWriterSettings(const AviExportChoice &choice, int frameWidth, int frameHeight,
                                       int64_t spanMilliseconds, int64_t frames,
                                       const BitmapFont *captionFont);

// The questions and messages around making the file.
std::string AviOverwriteQuestion(const std::string &path);
std::string AviOverwriteCaption(const std::string &path);
DialogMessage CannotCreateMessage(const std::string &path);

}  // namespace nw
