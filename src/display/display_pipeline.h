// The display pipeline: turns the next received frame of a display into
// pixels on its pane. Runs on the display's own session (or playback) thread.
#pragma once

#include <cstdint>
#include <memory>

#include "connection/motion_blob.h"
#include "connection/picture_pool.h"

namespace nw {

struct CameraDisplay;
class RecordingSelection;
struct Timeval;

// Shows the next buffered frame of the ring (nothing when the ring is empty).
void showNextFrame(CameraDisplay &display);

// The per-frame step. data is the slot's compressed frame: once the frame is
// shown it moves into the display as its current compressed frame (data is
// then null). decoded is a picture the slot's writer decoded already (not
// owned; normally null); width and height are the slot's size fields.
void decodeAndShowFrame(CameraDisplay &display, PictureBytes &data, int size, const uint8_t *decoded,
                        int width, int height, const MotionBlob *blobs, int blobCount);

// Composes the display's back surface (tiles, then overlays) and presents it.
// Used after each decoded frame and by the pane's repaint (under the image lock).
void redrawDisplay(CameraDisplay &display);

// Composes the back surface: re-creates the drawing layer when asked or
// resized, draws every tile, then the overlays.
void renderDisplay(CameraDisplay &display);

// Puts the display's current picture into the current tile's surface again
// (decoded from its compressed frame) when it went straight to the back
// surface; under the image lock. False when there is no picture to put there.
bool restoreTilePicture(CameraDisplay &display);

// Keeps the main window's selected recording on the one holding the time.
void followRecordingSelection(RecordingSelection &selection, const Timeval &time);

}  // namespace nw
