// The picture-format window's sample picture: a 640 x 480 BMP of the skin,
// read into 3-byte blue, green, red pixels with the top row first whatever
// the file's row order and depth (palette pictures through their palette).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dialogs/dialog_message.h"

namespace nw {

constexpr char kQualitySample[] = "skin/resolution/sample.bmp";

struct QualitySample {
    std::vector<uint8_t> bgr;              // empty when it did not load
    std::optional<DialogMessage> problem;  // "sample.bmp not found" or "... must be 640X480"
};
QualitySample LoadQualitySample(const std::string &path = kQualitySample);

}  // namespace nw
