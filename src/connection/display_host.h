// What the display operations of this layer need from the parts of the
// program above it: the main window and the panes (DisplayHost), and the
// video layer that owns each display's video output (VideoLayer). The GUI
// and the video layer implement them; calls may come from any thread, so an
// implementation that touches a window posts the work to the GUI thread.
// Every default does nothing, so a caller that lacks a part still runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nw {

struct CameraDisplay;

// Texts of the message boxes raised here.
inline constexpr const char *kErrorCaption = "ERROR";
inline constexpr const char *kNetworkSendError = "Network send error";

class DisplayHost {
public:
    virtual ~DisplayHost() = default;
    // A message box with a warning icon. Never called while a display lock is held.
    virtual void messageBox(const std::string & /*text*/, const std::string & /*caption*/) {}
    // Whether the display is the main window's current display.
    virtual bool isCurrentDisplay(const CameraDisplay &) { return false; }
    // The main window refreshes its controls.
    virtual void refreshControls() {}
    // The main window's magnify sliders: SLIDER_BOX and SLIDER_ROT (0..180).
    virtual void showMagnifySliders(int /*boxTilt*/, int /*boxPan*/) {}
    // Repaint the display's pane.
    virtual void repaintPane(CameraDisplay &) {}
    // The size of the display's pane in pixels.
    virtual void paneSize(const CameraDisplay &, int &width, int &height) { width = height = 0; }
    // The display's listen session re-synchronises with the video.
    virtual void resyncAudio(CameraDisplay &) {}
    // A display playing local recordings jumps to its localStart.
    virtual void requestLocalSeek(CameraDisplay &) {}
    // Stops the main window's local recording of the display now and refreshes
    // the list of local recordings.
    virtual void stopLocalRecording(CameraDisplay &) {}
    // The main window's status line: whether it exists, and a notice shown on
    // it for the given time.
    virtual bool hasStatusLine() { return false; }
    virtual void showStatusNotice(const std::string & /*text*/, int /*milliseconds*/) {}
    // Shows a folder in the desktop's file manager.
    virtual void openFolder(const std::string & /*path*/) {}
};

// The magnify state a display's video output keeps: the box in picture pixels,
// the view angles in degrees, the box-set flag, the box half sizes and the
// view direction.
struct MagnifyView {
    int32_t boxLeft = 200, boxTop = 200, boxRight = 300, boxBottom = 300;
    float pan = 0.0f, tilt = 0.0f, rotation = 0.0f;
    int32_t boxSet = 0;
    int32_t boxHalfHeight = 100, boxHalfWidth = 100;
    float viewX = 0.0f, viewY = 0.0f, viewZ = 1.0f;
};

class VideoLayer {
public:
    virtual ~VideoLayer() = default;
    // Creates the display's video output; false when it could not be set up.
    virtual bool createOutput(CameraDisplay &) { return true; }
    // Releases the display's video output and everything it drew with.
    virtual void releaseOutput(CameraDisplay &) {}
    // The size of the output's first tile; false without one.
    virtual bool firstTileSize(const CameraDisplay &, int & /*width*/, int & /*height*/) { return false; }
    // The output's magnify state (a default state without an output).
    virtual MagnifyView magnifyView(const CameraDisplay &) { return {}; }
    virtual void setMagnifyView(CameraDisplay &, const MagnifyView &) {}
    // Decodes a JPEG into 3-byte pixels (red first unless blueFirst).
    virtual bool decodeJpeg(const uint8_t * /*data*/, size_t /*size*/, bool /*blueFirst*/,
                            std::vector<uint8_t> & /*pixels*/, int & /*width*/, int & /*height*/) {
        return false;
    }
    // Writes 3-byte red-first pixels as a JPEG file; true when it was written.
    virtual bool writeJpeg(const uint8_t * /*pixels*/, int /*width*/, int /*height*/,
                           const std::string & /*fileName*/, int /*quality*/) {
        return false;
    }
    // The display's last RTjpeg picture as 3-byte red-first pixels ready to be
    // saved: converted, brought to full height and captioned with the text
    // below the picture. False when there is none.
    virtual bool rtjpegSnapshotPicture(CameraDisplay &, const std::string & /*caption*/,
                                       std::vector<uint8_t> & /*pixels*/, int & /*width*/, int & /*height*/) {
        return false;
    }
};

}  // namespace nw

namespace nw {

class DisplayTable;

// What the display operations share: the two parts above, the client's own
// version and time zone, and the table of displays by id.
struct DisplayContext {
    DisplayHost *host = nullptr;
    VideoLayer *video = nullptr;
    uint32_t clientVersion = 4000005;
    int clientMinutesWest = 0;
    DisplayTable *table = nullptr;  // null = the program's table

    DisplayHost &ui() const;
    VideoLayer &videoLayer() const;
    DisplayTable &displays() const;
};

}  // namespace nw
