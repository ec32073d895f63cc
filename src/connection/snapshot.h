// Saving the picture a display shows as a JPEG file in the "images" folder of
// the working folder.
#pragma once

#include <cstdint>
#include <string>

#include "connection/display_host.h"

namespace nw {

struct CameraDisplay;

// "images/snapshot; <calendar text of the time>.jpg" (the colons of the
// calendar text become ';').
std::string snapshotFileName(int64_t unixSeconds);

// Writes the display's current picture into the file: RTjpeg pictures
// converted and captioned, JPEG frames of newer servers (or with the colour
// order flag) as received, older JPEG frames decoded and coded again. False
// when there is no picture or the file could not be written (then no file
// is left behind).
enum class SnapshotResult { Saved, NoPicture, Failed };
SnapshotResult saveSnapshot(CameraDisplay &display, VideoLayer &video, const std::string &fileName);

// The user's snapshot: creates "images" when it is missing, saves the picture
// under the name of the current local time, shows the folder and tells the
// status line what happened. Returns the file name, or empty when nothing was
// saved.
std::string takeSnapshot(CameraDisplay *display, const DisplayContext &context);

}  // namespace nw
