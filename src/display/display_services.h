// The display layer as the connection layer's display operations and the
// session see it: the video output of each display (created with the setup
// the program gives for the display), its magnify state and first tile, JPEG
// decoding and writing for snapshots, and the pipeline that shows the
// session's buffered frames.
#pragma once

#include <functional>

#include "connection/camera_display.h"
#include "connection/display_host.h"
#include "connection/session_interfaces.h"
#include "display/pipeline_hooks.h"
#include "display/video_output.h"

namespace nw {

// The font that captions RTjpeg snapshots with the frame's time.
class CaptionFont {
public:
    virtual ~CaptionFont() = default;
    virtual int height() const = 0;
    // Draws the text in white, centred, into the band of rows from top on
    // (3-byte red-first pixels).
    virtual void drawCentred(uint8_t *rgb, int width, int height, int top, const std::string &text) = 0;
};

class DisplayServices : public VideoLayer, public FrameSink, public DisplayResources {
public:
    // The video output setup of a display (presenter, pane, loader, format, hooks).
    using SetupFor = std::function<VideoOutputSetup(CameraDisplay &)>;
    explicit DisplayServices(SetupFor setupFor) : setupFor_(std::move(setupFor)) {}

    // VideoLayer.
    bool createOutput(CameraDisplay &d) override;
    void releaseOutput(CameraDisplay &d) override;
    bool firstTileSize(const CameraDisplay &d, int &width, int &height) override;
    MagnifyView magnifyView(const CameraDisplay &d) override;
    void setMagnifyView(CameraDisplay &d, const MagnifyView &v) override;
    bool decodeJpeg(const uint8_t *data, size_t size, bool blueFirst, std::vector<uint8_t> &pixels,
                    int &width, int &height) override;
    bool writeJpeg(const uint8_t *pixels, int width, int height, const std::string &fileName,
                   int quality) override;
    // The last RTjpeg picture converted to red-first pixels, at twice its
    // height when it is a half-height picture, with a black caption band of
    // the caption font's height below it (no band without a font).
    bool rtjpegSnapshotPicture(CameraDisplay &d, const std::string &caption, std::vector<uint8_t> &pixels,
                               int &width, int &height) override;
    void setCaptionFont(CaptionFont *font) { captionFont_ = font; }

    // DisplayResources: what a freed display still holds of the display layer.
    void releaseVideoOutput(CameraDisplay &d) override { vo_Free(d); }
    void releaseDecoders(CameraDisplay &d) override;

    // FrameSink.
    void showNextFrame(CameraDisplay &d) override;
    int viewRegionCount(const CameraDisplay &d) override;
    void setCurrentRegion(CameraDisplay &d, int32_t index) override;
    void resetViewRegion(CameraDisplay &d, int width, int height) override;

private:
    SetupFor setupFor_;
    CaptionFont *captionFont_ = nullptr;
};

// The pipeline's magnify hook: after the picture size changed the magnify
// rectangle is recomputed by the view operations of the display's context.
class ViewMagnifyUpdater : public MagnifyBoxUpdater {
public:
    explicit ViewMagnifyUpdater(const DisplayContext &context) : context_(context) {}
    void updateMagnBox(CameraDisplay &d, bool repaint) override;

private:
    DisplayContext context_;
};

}  // namespace nw
