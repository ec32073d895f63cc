/*
 * Connects sessions and snapshots to a display's video output, the object behind d.videoOutput
 * that nearly all of these methods read or change. createOutput has to come first: without an
 * output the getters fall back to defaults and the setters do nothing. Snapshots take one of two
 * paths, through the JPEG functions or through a conversion of the display's last YUV picture.
 * Showing a frame and recomputing the magnify box are handed on to the pipeline and to
 * ViewParameters.
 */
#include "display/display_services.h"

#include <cstring>

#include "connection/camera_display.h"
#include "connection/pano_settings.h"
#include "connection/view_parameters.h"
#include "display/display_pipeline.h"
#include "display/image_lock.h"
#include "display/jpeg_coding.h"
#include "display/rtjpeg_context.h"
#include "display/yuv_convert.h"

namespace nw {

bool DisplayServices::createOutput(CameraDisplay &d) {
    // An empty setupFor_ is allowed and gives a default VideoOutputSetup.
    const int ok = vo_Create(d, setupFor_ ? setupFor_(d) : VideoOutputSetup{});
    // Gives the output at least one tile, whatever vo_Create returned, as long as an output
    // exists.
    if (d.videoOutput && d.videoOutput->tiles.empty()) d.videoOutput->tiles.resize(1);
    return ok == 1;
}

void DisplayServices::releaseOutput(CameraDisplay &d) {
    // releaseAll comes first because it is given a display whose video output still exists.
    releaseAll(d);
    vo_Free(d);
}

bool DisplayServices::firstTileSize(const CameraDisplay &d, int &width, int &height) {
    const VideoOutput *vo = d.videoOutput;
    if (!vo || vo->tiles.empty()) return false;
    width = vo->tiles[0].surfaceWidth;
    height = vo->tiles[0].surfaceHeight;
    // The sizes are written even when this is false, so callers must go by the result and not by
    // the values.
    return width > 0 && height > 0;
}

MagnifyView DisplayServices::magnifyView(const CameraDisplay &d) {
    MagnifyView v;
    const VideoOutput *vo = d.videoOutput;
    if (!vo) return v;
    v.boxLeft = vo->boxLeft;
    v.boxTop = vo->boxTop;
    v.boxRight = vo->boxRight;
    v.boxBottom = vo->boxBottom;
    v.pan = vo->pan;
    v.tilt = vo->tilt;
    v.rotation = vo->rotation;
    v.boxSet = vo->boxSet;
    v.boxHalfHeight = vo->boxHalfHeight;
    v.boxHalfWidth = vo->boxHalfWidth;
    v.viewX = vo->viewX;
    v.viewY = vo->viewY;
    v.viewZ = vo->viewZ;
    return v;
}

void DisplayServices::setMagnifyView(CameraDisplay &d, const MagnifyView &v) {
    VideoOutput *vo = d.videoOutput;
    if (!vo) return;
    vo->boxLeft = v.boxLeft;
    vo->boxTop = v.boxTop;
    vo->boxRight = v.boxRight;
    vo->boxBottom = v.boxBottom;
    vo->pan = v.pan;
    vo->tilt = v.tilt;
    vo->rotation = v.rotation;
    vo->boxSet = v.boxSet;
    vo->boxHalfHeight = v.boxHalfHeight;
    vo->boxHalfWidth = v.boxHalfWidth;
    vo->viewX = v.viewX;
    vo->viewY = v.viewY;
    vo->viewZ = v.viewZ;
}

bool DisplayServices::decodeJpeg(const uint8_t *data, size_t size, bool blueFirst,
                                 std::vector<uint8_t> &pixels, int &width, int &height) {
    int w = 0, h = 0, channels = 0;
    PictureBuffer picture = decodeJpegImage(data, size, &w, &h, &channels, blueFirst);
    if (!picture) return false;
    // The outputs are touched only after a successful decode; the pixels are copied, three bytes
    // each, out of the temporary picture.
    pixels.assign(picture.get(), picture.get() + static_cast<size_t>(w) * h * 3);
    width = w;
    height = h;
    return true;
}

bool DisplayServices::writeJpeg(const uint8_t *pixels, int width, int height, const std::string &fileName,
                                int quality) {
    return writeJpegFile(pixels, width, height, fileName, quality) == 0;
}

bool DisplayServices::rtjpegSnapshotPicture(CameraDisplay &d, const std::string &caption,
                                            std::vector<uint8_t> &pixels, int &width, int &height) {
    const int w = d.yuvWidth, h = d.yuvHeight;
    const size_t luma = static_cast<size_t>(w) * static_cast<size_t>(h);
    // A luma plane and two quarter-size chroma planes must be present before any pointer into them
    // is formed: 352x288 needs 101376 * 3 / 2 = 152064 bytes.
    if (w <= 0 || h <= 0 || d.yuvPicture.size() < luma * 3 / 2) return false;
    YuvConverter convert = CurrentYuvConverter();
    // The converter is set up here only when none has been chosen yet.
    if (!convert) convert = InitYuvConverter(32, 2);
    if (!convert) return false;
    std::vector<uint8_t> bgrx(luma * 4);
    const uint8_t *y = d.yuvPicture.data();
    // The chroma planes follow the luma directly: for 352x288 they start at 101376 and 126720,
    // with rows of 176 bytes.
    convert(bgrx.data(), y, y + luma, y + luma * 5 / 4, w, h, w * 4, w, w / 2);

    // Half-height pictures are shown at twice their height.
    const int pictureHeight = 2 * h < w ? 2 * h : h;
    const int band = captionFont_ ? captionFont_->height() : 0;
    width = w;
    height = pictureHeight + (band > 0 ? band : 0);
    // The zero fill is what makes the caption band black, since the loop below writes only the
    // picture rows.
    pixels.assign(static_cast<size_t>(width) * height * 3, 0);
    for (int row = 0; row < pictureHeight; ++row) {
        // Picks the source row by scaling: with 240 rows shown as 480, rows 6 and 7 both read
        // source row 3.
        const uint8_t *src = &bgrx[static_cast<size_t>(row * h / pictureHeight) * w * 4];
        uint8_t *dst = &pixels[static_cast<size_t>(row) * w * 3];
        for (int x = 0; x < w; ++x) {
            // Swaps blue and red and drops the fourth byte.
            dst[3 * x] = src[4 * x + 2];
            dst[3 * x + 1] = src[4 * x + 1];
            dst[3 * x + 2] = src[4 * x];
        }
    }
    if (band > 0) captionFont_->drawCentred(pixels.data(), width, height, pictureHeight, caption);
    return true;
}

void DisplayServices::releaseDecoders(CameraDisplay &d) {
    RTjpegClose(d.rtjpegContext);
    d.rtjpegContext = nullptr;
    delete d.panoSettings;
    d.panoSettings = nullptr;
}

void DisplayServices::showNextFrame(CameraDisplay &d) { nw::showNextFrame(d); }

int DisplayServices::viewRegionCount(const CameraDisplay &d) {
    const VideoOutput *vo = d.videoOutput;
    // Reports one region when there is no output or no tile, so the count is never zero.
    return vo && !vo->tiles.empty() ? static_cast<int>(vo->tiles.size()) : 1;
}

void DisplayServices::setCurrentRegion(CameraDisplay &d, int32_t index) {
    VideoOutput *vo = d.videoOutput;
    // An index outside the tiles is ignored and the current tile stays selected.
    if (vo && index >= 0 && index < static_cast<int32_t>(vo->tiles.size())) vo->currentTile = index;
}

void DisplayServices::resetViewRegion(CameraDisplay &d, int width, int height) {
    VideoOutput *vo = d.videoOutput;
    if (!vo) return;
    // The tiles change only under the image lock; if it can't be taken, the old regions stay as
    // they are.
    if (!lockImages(&d, kTagRecreate)) return;
    vo->tiles.resize(1);
    Tile &t = vo->tiles[0];
    t.x0 = t.y0 = 0;
    t.x1 = width;
    t.y1 = height;
    // The tile list may just have shrunk to one, so an older index could point past its end.
    vo->currentTile = 0;
    unlockImages(&d, kTagRecreate);
}

void ViewMagnifyUpdater::updateMagnBox(CameraDisplay &d, bool repaint) {
    ViewParameters(context_).updateMagnBox(d, repaint);
}

}  // namespace nw
