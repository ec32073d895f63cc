// The codecs an AVI export can be written with, and the names of video
// compressors by their FOURCC for the export dialog.
#pragma once

#include <string>
#include <vector>

namespace nw {

struct AviCodec {
    const char *fourcc;   // the stream's handler code in the file
    const char *name;     // the short name the export dialog shows
    const char *encoder;  // the encoder that writes it
};

// The default codec of an export.
constexpr char kDefaultAviCodec[] = "MJPG";
constexpr int kDefaultAviQuality = 8000;  // 80 %, on a scale to 10000

// Every codec an export can choose from, the default first.
const std::vector<AviCodec> &AviCodecCandidates();
// Those of them this machine can encode.
std::vector<AviCodec> AvailableAviCodecs();
// The candidate with this code (letters in any case), or null.
const AviCodec *FindAviCodec(const std::string &fourcc);

// The description of a compressor: the table's text for the code (compared
// without regard to case), else the code's own characters up to a zero byte.
std::string GetCodecDescription(const std::string &fourcc);

// The dialog's codec text: "<short name>, <quality / 100>% Quality".
std::string AviCodecText(const std::string &fourcc, int quality);

}  // namespace nw
