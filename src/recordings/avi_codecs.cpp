/*
 * Lists the AVI codecs that can be offered and turns four-character codes into text for display.
 * One fixed candidate table serves both the search for usable encoders and the lookup by code. A
 * separate table describes codes that are not candidates, and AviCodecText falls back on it.
 */
#include "recordings/avi_codecs.h"

#include <cctype>
#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace nw {

namespace {

// Ignores case but not length, so "DIB" does not match "DIB " with its trailing blank. The casts
// matter because tolower is undefined for negative char values.
bool SameCode(const std::string &a, const char *b) {
    const std::string bs(b);
    if (a.size() != bs.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(bs[i])))
            return false;
    return true;
}

// The code up to its first zero byte, at most four characters.
std::string CodeText(const std::string &fourcc) {
    std::string s = fourcc.substr(0, 4);
    const size_t zero = s.find('\0');
    return zero == std::string::npos ? s : s.substr(0, zero);
}

struct CodecName {
    const char *key;
    const char *description;
};

// Codes whose makers the dialog names; any other code shows as itself.
constexpr CodecName kCodecNames[] = {
    {"IV32", "Intel - Indeo Video 3 codec"},
    {"CVID", "Supermac - Cinepak"},
    {"MSVC", "Microsoft - Video 1"},
    {"MRLE", "Microsoft - Run Length"},
    {"MJPG", "Microsoft - Motion JPEG"},
    {"CWLT", "reserved"},
    {"DXT1", "reserved"},
    {"DXT2", "reserved"},
    {"DXT3", "reserved"},
    {"DXT4", "reserved"},
    {"DXT5", "reserved"},
    {"GWLT", "reserved"},
    {"DIVX", "DIVX"},
};

}  // namespace

const std::vector<AviCodec> &AviCodecCandidates() {
    // Built once and kept until the program ends, so pointers into it from FindAviCodec stay
    // valid.
    static const std::vector<AviCodec> codecs = {
        {"MJPG", "Motion JPEG", "mjpeg"},          {"CVID", "Cinepak", "cinepak"},
        {"MSVC", "Microsoft Video 1", "msvideo1"}, {"MP42", "MPEG-4 v2", "msmpeg4v2"},
        {"DIVX", "MPEG-4 Part 2", "mpeg4"},        {"H264", "H.264", "libx264"},
        {"DIB ", "Uncompressed", "rawvideo"},
    };
    return codecs;
}

std::vector<AviCodec> AvailableAviCodecs() {
    std::vector<AviCodec> out;
    for (const AviCodec &c : AviCodecCandidates())
        if (avcodec_find_encoder_by_name(c.encoder)) out.push_back(c);
    return out;
}

const AviCodec *FindAviCodec(const std::string &fourcc) {
    for (const AviCodec &c : AviCodecCandidates())
        if (SameCode(fourcc, c.fourcc)) return &c;
    return nullptr;
}

std::string GetCodecDescription(const std::string &fourcc) {
    const std::string code = CodeText(fourcc);
    for (const CodecName &n : kCodecNames)
        if (SameCode(code, n.key)) return n.description;
    // An unknown code is returned as cut by CodeText, without any zero bytes.
    return code;
}

std::string AviCodecText(const std::string &fourcc, int quality) {
    const AviCodec *c = FindAviCodec(fourcc);
    char text[128];
    // Quality is in hundredths of a percent and the division drops the rest: 7550 shows as 75%.
    // The temporary description string lives until the call ends, and longer text is cut to fit
    // the buffer.
    std::snprintf(text, sizeof text, "%s, %d%% Quality", c ? c->name : GetCodecDescription(fourcc).c_str(),
                  quality / 100);
    return text;
}

}  // namespace nw
