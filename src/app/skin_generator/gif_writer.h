// A small GIF89a writer for the skin's animations: one global palette of
// 6 x 6 x 6 colours plus greys, every frame the full picture size.
#pragma once

#include <QImage>
#include <string>
#include <vector>

namespace nwskin {

// Writes the frames (all the size of the first) looping forever, each shown
// for delayMs. False when the file cannot be written.
bool WriteAnimatedGif(const std::string &path, const std::vector<QImage> &frames, int delayMs);

}  // namespace nwskin
