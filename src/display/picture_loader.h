// Loads picture files for the video output's overlay bitmaps. The GUI side
// implements it over its image library; the display code itself reads no
// picture formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nw {

// A loaded picture: 3 bytes per pixel red, green, blue, rows top to bottom.
struct LoadedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

class PictureLoader {
public:
    virtual ~PictureLoader() = default;
    // False when the file is missing or not a picture.
    virtual bool load(const std::string &fileName, LoadedPicture &out) = 0;
};

}  // namespace nw
