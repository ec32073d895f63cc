// The places where the display pipeline hands a frame to other parts of the
// program, each a small interface that its own code implements. A hook left
// null does nothing (the pipeline goes on as if that part were absent).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "connection/motion_blob.h"
#include "connection/timeval.h"

namespace nw {

struct CameraDisplay;
class AviWriter;
class VideoOutput;

// Decodes an RTjpeg frame into 4-byte pixels (blue, green, red, fourth byte)
// in out (resized as needed). False when the frame does not decode.
class RtjpegFrameDecoder {
public:
    virtual ~RtjpegFrameDecoder() = default;
    virtual bool decodeFrame(CameraDisplay &display, const uint8_t *data, int size, std::vector<uint8_t> &out,
                             int *width, int *height, int *bytesPerPixel) = 0;
};

// Dewarps a decoded picture of a display with panorama settings into out;
// width and height become the dewarped size. False keeps the picture as it is.
class PictureDewarper {
public:
    virtual ~PictureDewarper() = default;
    virtual bool applyDewarp(CameraDisplay &display, const uint8_t *pixels, int *width, int *height,
                             int bytesPerPixel, std::vector<uint8_t> &out) = 0;
};

// The local recorder of the main window (channel 0).
class LocalRecordingSink {
public:
    virtual ~LocalRecordingSink() = default;
    // Empties the recorder's schedule, inserts the one entry {now, now, flags
    // 0x41, rate 30.0}, starts recording at now and rebuilds the display's
    // recording encoder.
    virtual void startRecording(CameraDisplay &display, const Timeval &now) = 0;
    // RTjpeg displays only, right after the start: records a complete frame
    // made from the YUV picture just decoded.
    virtual void recordCompleteFrame(CameraDisplay &display, const Timeval &now, const MotionBlob *blobs,
                                     int blobCount) = 0;
    // A frame as it was received.
    virtual void recordFrame(CameraDisplay &display, const uint8_t *data, int size, const Timeval &now,
                             const MotionBlob *blobs, int blobCount) = 0;
    virtual void stopRecording(CameraDisplay &display, const Timeval &now) = 0;
    // Refreshes the main window's list of local recordings.
    virtual void reloadLocalFileList() = 0;
};

// The running AVI export of a display.
class AviFrameSink {
public:
    virtual ~AviFrameSink() = default;
    // captureTime is zero when the export shows no caption.
    virtual void addAviFrame(AviWriter &writer, const uint8_t *pixels, int width, int height,
                             int bytesPerPixel, bool rgbOrder, const Timeval &captureTime) = 0;
};

// The main window's motion-region editor.
class MotionEditorSink {
public:
    virtual ~MotionEditorSink() = default;
    virtual bool isOpenFor(const CameraDisplay &display) const = 0;
    virtual void setBackgroundFrame(const uint8_t *pixels, int width, int height, int bytesPerPixel,
                                    bool rgbOrder, const MotionBlob *blobs, int blobCount) = 0;
};

// Recomputes the magnify rectangle after the picture size changed.
class MagnifyBoxUpdater {
public:
    virtual ~MagnifyBoxUpdater() = default;
    virtual void updateMagnBox(CameraDisplay &display, bool repaint) = 0;
};

// Draws the overlays (motion boxes, border, POS text, captions, icons) into
// the back surface after the tiles; runs inside the image lock.
class OverlayRenderer {
public:
    virtual ~OverlayRenderer() = default;
    virtual void renderOverlays(CameraDisplay &display) = 0;
    // The current frame's motion blobs, drawn as boxes.
    virtual void setMotionBlobs(const MotionBlob * /*blobs*/, int /*count*/) {}
};

// The main window's selected recording, kept in step with the frames of an
// AVI export from the current display.
class RecordingSelection {
public:
    virtual ~RecordingSelection() = default;
    virtual bool isCurrentDisplay(const CameraDisplay &display) const = 0;
    virtual int recordingCount() const = 0;
    virtual Timeval recordingStart(int index) const = 0;
    virtual Timeval recordingEnd(int index) const = 0;
    virtual int selectedIndex() const = 0;
    // Selects in the main window and in the pane (-1 = none).
    virtual void select(int index) = 0;
};

// Messages the user must see (shown on the GUI thread).
class UserNotifier {
public:
    virtual ~UserNotifier() = default;
    virtual void showMessage(const std::string &text) = 0;
};

// The display's own RTjpeg decoder (rtjpeg_display_decoder.h).
RtjpegFrameDecoder &displayRtjpegDecoder();

struct PipelineHooks {
    RtjpegFrameDecoder *rtjpeg = &displayRtjpegDecoder();
    PictureDewarper *dewarp = nullptr;
    LocalRecordingSink *recorder = nullptr;
    AviFrameSink *avi = nullptr;
    MotionEditorSink *motionEditor = nullptr;
    MagnifyBoxUpdater *magnify = nullptr;
    OverlayRenderer *overlays = nullptr;
    RecordingSelection *selection = nullptr;
    UserNotifier *notifier = nullptr;
};

}  // namespace nw
