#include "display/display_pipeline.h"

#include <algorithm>
#include <cstdio>

#include "connection/camera_display.h"
#include "connection/time_values.h"
#include "display/image_lock.h"
#include "display/jpeg_coding.h"
#include "display/rtjpeg_frame_decoder.h"
#include "display/tile_upload.h"
#include "display/video_output.h"

namespace nw {
namespace {

// Servers from this version on send red-first JPEG pictures.
constexpr uint32_t kRedFirstServerVersion = 2006000;

enum LocalRecordState { kRecordIdle = 0, kRecording = 1, kRecordStart = 2, kRecordStop = 3 };

void updateStatistics(CameraDisplay &d, FrameStatistics &s) {
    int64_t now = SessionElapsedMicroseconds(d);
    s.lastInterval = now - s.lastFrame;
    s.lastFrame = now;
    s.intervalSum += s.lastInterval;
    s.frameCount += 1;
    s.averageInterval = static_cast<uint64_t>(s.intervalSum) / static_cast<uint64_t>(s.frameCount);
}

Timeval timeOfDay() {
    Timeval now;
    getTimeOfDay(now);
    return now;
}

void runLocalRecording(CameraDisplay &d, LocalRecordingSink *recorder, const uint8_t *data, int size,
                       const MotionBlob *blobs, int blobCount) {
    int state = d.localRecordState.load();
    if (state == kRecordIdle || !recorder) return;
    Timeval now = timeOfDay();
    if (state == kRecordStart) {
        d.localRecordState = kRecording;
        recorder->startRecording(d, now);
        if (d.codec != 0) recorder->recordCompleteFrame(d, now, blobs, blobCount);
        recorder->reloadLocalFileList();
        state = kRecording;
    } else if (state == kRecordStop) {
        recorder->stopRecording(d, now);
        recorder->reloadLocalFileList();
        d.localRecordState = kRecordIdle;
        return;
    }
    if (state == kRecording) recorder->recordFrame(d, data, size, now, blobs, blobCount);
}

bool jpegBlueFirst(const CameraDisplay &d) {
    return d.serverVersion < kRedFirstServerVersion && d.colourOrderFlag == 0;
}

// The whole view window, or none yet: the tile is drawn whole.
bool showsWholePicture(const CameraDisplay &d, int width, int height) {
    const Rect view{static_cast<int>(d.magnifyLeft), static_cast<int>(d.magnifyTop),
                    static_cast<int>(d.magnifyRight), static_cast<int>(d.magnifyBottom)};
    if (view.width() <= 0 || view.height() <= 0) return true;
    return view.left <= 0 && view.top <= 0 && view.right >= width && view.bottom >= height;
}

// Where the one tile of a picture of width x height lands in the back
// surface, clipped to it; empty when the render would not simply draw it.
Rect singleTileTarget(const CameraDisplay &d, const VideoOutput &vo, const Tile &tile, int width,
                      int height) {
    if (vo.tiles.size() != 1 || !vo.back || vo.reinitRequested.load() || width <= 0 || height <= 0) return {};
    // The render re-creates a back surface of another size first.
    if (vo.back->width() != d.pictureWidth || vo.back->height() != d.pictureHeight) return {};
    Tile placed;
    placed.rightEdge = tile.rightEdge;
    placed.bottomEdge = tile.bottomEdge;
    placed.x1 = width;
    placed.y1 = height;
    const int paneW = vo.pane ? vo.pane->width() : d.pictureWidth;
    const int paneH = vo.pane ? vo.pane->height() : d.pictureHeight;
    Rect r = tileRectangle(placed, paneW, paneH, width, height);
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, vo.back->width());
    r.bottom = std::min(r.bottom, vo.back->height());
    return r.width() > 0 && r.height() > 0 ? r : Rect{};
}

// The picture covers the whole back surface pixel for pixel.
bool mapsOneToOne(const CameraDisplay &d, const VideoOutput &vo, const Tile &tile, int width, int height) {
    const Rect r = singleTileTarget(d, vo, tile, width, height);
    return r == Rect{0, 0, width, height} && r.right == vo.back->width() && r.bottom == vo.back->height() &&
           showsWholePicture(d, width, height);
}

// How far the picture may be reduced while decoding: as far as it still
// covers the part of the back surface it is drawn on, when nothing but the
// pane sees it (the caller has ruled out export, the motion editor and
// dewarping) and no part of it is magnified.
int reductionFor(const CameraDisplay &d, const VideoOutput &vo, const Tile &tile, int width, int height) {
    if (!showsWholePicture(d, width, height)) return 1;
    const Rect r = singleTileTarget(d, vo, tile, width, height);
    return JpegDivisorToCover(width, height, r.width(), r.height());
}

}  // namespace

void decodeAndShowFrame(CameraDisplay &d, PictureBytes &data, int size, const uint8_t *decoded, int width,
                        int height, const MotionBlob *blobs, int blobCount) {
    VideoOutput *vo = d.videoOutput;
    if (!vo) return;
    PipelineState &ps = vo->pipeline;
    const PipelineHooks &hooks = vo->hooks;
    if (vo->pane) vo->pane->setMotionBlobs(blobs, blobCount);
    if (vo->hooks.overlays) vo->hooks.overlays->setMotionBlobs(blobs, blobCount);
    updateStatistics(d, ps.stats);
    if (!data) {
        std::fputs("Error: currentOut buffer is NULL\n", stderr);
        return;
    }

    // Read once per frame: the user-interface thread attaches and detaches these.
    AviWriter *const aviWriter = d.aviWriter;
    const bool aviWanted = aviWriter && hooks.avi && ps.aviExportState.load() != 2;
    const bool editorWanted = hooks.motionEditor && hooks.motionEditor->isOpenFor(d);
    Tile *const tile = vo->currentTile >= 0 && vo->currentTile < static_cast<int>(vo->tiles.size())
                           ? &vo->tiles[vo->currentTile]
                           : nullptr;

    const uint8_t *picture = decoded;
    bool staged = false;    // the picture went straight into the staging surface or the back surface
    bool intoBack = false;  // ... into the back surface
    int stagedDivisor = 1;  // the staging surface holds the picture reduced by this
    int bytesPerPixel = d.codec != 0 ? 4 : 3;
    bool rgbOrder = d.codec == 0;
    if (!decoded) {
        bool ok = false;
        if (d.codec != 0) {
            ok = hooks.rtjpeg && hooks.rtjpeg->decodeFrame(d, data.get(), size, ps.decodeBuffer, &width,
                                                           &height, &bytesPerPixel);
        } else {
            const bool blueFirst = jpegBlueFirst(d);
            const size_t bytes = static_cast<size_t>(size > 0 ? size : 0);
            const int surfaceBpp = vo->format.bytesPerPixel();
            // When nothing but the pane needs the picture, it is decoded
            // straight into a surface of the display's format (blue first
            // there, as the upload would store it) that then becomes the tile.
            const bool direct = tile && !aviWanted && !editorWanted && !(d.panoSettings && hooks.dewarp) &&
                                (surfaceBpp == 3 || surfaceBpp == 4);
            if (direct) {
                int fullWidth = 0, fullHeight = 0, divisor = 1;
                auto reduction = [&](int w, int h) {
                    divisor = reductionFor(d, *vo, *tile, w, h);
                    return divisor;
                };
                auto target = [&](int w, int h, int *pitch) -> uint8_t * {
                    // A picture that fills the back surface one to one goes
                    // straight there, under the image lock (a repaint may
                    // re-create the surface); the tile keeps its last picture.
                    if (divisor == 1 && mapsOneToOne(d, *vo, *tile, w, h) && lockImages(&d, kTagRender)) {
                        if (mapsOneToOne(d, *vo, *tile, w, h)) {
                            intoBack = true;
                            *pitch = vo->back->pitch();
                            return vo->back->bits();
                        }
                        unlockImages(&d, kTagRender);
                    }
                    if (!ps.staging || ps.staging->width() != w || ps.staging->height() != h)
                        ps.staging = createImageSurface(d, w, h);
                    if (!ps.staging) return nullptr;
                    *pitch = ps.staging->pitch();
                    return ps.staging->bits();
                };
                staged = decodeJpegReducedToRows(data.get(), bytes, surfaceBpp, !blueFirst, reduction, target,
                                                 &width, &height, &fullWidth, &fullHeight);
                if (intoBack) {
                    // A failed decode leaves the back surface to be drawn
                    // over; the tile's picture stays what it was.
                    ps.backHoldsPicture = staged;
                    if (staged) ps.tileLacksPicture = true;
                    unlockImages(&d, kTagRender);
                }
                // Everything else goes by the picture's own size; only the
                // tile's surface holds it reduced.
                if (staged) {
                    width = fullWidth;
                    height = fullHeight;
                    stagedDivisor = divisor;
                }
            } else {
                // The RTjpeg decoder's last pixels in this buffer are gone.
                forgetRtjpegPixels(d.rtjpegContext);
                ok = decodeJpegInto(data.get(), bytes, ps.decodeBuffer, &width, &height, blueFirst);
            }
        }
        picture = ok ? ps.decodeBuffer.data() : nullptr;
        // Dewarping seam: a display with panorama settings shows its picture dewarped.
        if (picture && d.panoSettings && hooks.dewarp &&
            hooks.dewarp->applyDewarp(d, picture, &width, &height, bytesPerPixel, ps.dewarpBuffer))
            picture = ps.dewarpBuffer.data();
        ps.pictureWidth = width;
        ps.pictureHeight = height;
        // A frame that does not decode leaves the recording state as it is.
        if (picture || staged) runLocalRecording(d, hooks.recorder, data.get(), size, blobs, blobCount);
    }

    if (aviWanted && picture && width != 0 && height != 0) {
        Timeval caption = ps.aviCaption.load() ? d.captureTime : Timeval{};
        hooks.avi->addAviFrame(*aviWriter, picture, width, height, bytesPerPixel, rgbOrder, caption);
    }
    if (editorWanted && picture)
        hooks.motionEditor->setBackgroundFrame(picture, width, height, bytesPerPixel, rgbOrder, blobs,
                                               blobCount);

    // The picture swap.
    if (!lockImages(&d, kTagPictureSwap)) return;
    ps.overlayWidth = width;
    ps.overlayHeight = height;
    if (tile) {
        bool sizeChanged = tile->surfaceWidth != width || tile->surfaceHeight != height;
        tile->x0 = 0;
        tile->y0 = 0;
        tile->x1 = width;
        tile->y1 = height;
        tile->surfaceWidth = tile->lastWidth = width;
        tile->surfaceHeight = tile->lastHeight = height;
        if (sizeChanged && hooks.magnify) hooks.magnify->updateMagnBox(d, false);
    }
    if (!picture && !staged) {
        std::fputs("error decoding jpeg\n", stderr);
        unlockImages(&d, kTagPictureSwap);
        return;
    }
    // The frame's bytes move from the slot to the display, which frees the
    // previous frame's bytes.
    d.currentImage = std::move(data);
    d.currentImageSize = size;
    unlockImages(&d, kTagPictureSwap);

    // Upload, render and present.
    if (!lockImages(&d, kTagRender)) return;
    if (staged && !intoBack) {
        std::swap(tile->surface, ps.staging);  // the old tile surface takes the next frame
        ps.tileDivisor = stagedDivisor;
        ps.tileLacksPicture = false;
    } else if (!staged && tile) {
        ps.tileDivisor = 1;
        ps.tileLacksPicture = false;
        tile->surface =
            copyToTileSurface(d, picture, width, height, std::move(tile->surface), bytesPerPixel, rgbOrder);
    }
    ps.currentPicture = picture;
    redrawDisplay(d);
    ps.currentPicture = nullptr;  // the buffer itself is kept for the next frame
    unlockImages(&d, kTagRender);
}

bool restoreTilePicture(CameraDisplay &d) {
    VideoOutput *vo = d.videoOutput;
    if (!vo || vo->currentTile < 0 || vo->currentTile >= static_cast<int>(vo->tiles.size())) return false;
    PipelineState &ps = vo->pipeline;
    Tile &tile = vo->tiles[static_cast<size_t>(vo->currentTile)];
    if (!d.currentImage || d.currentImageSize <= 0) return false;
    auto target = [&](int w, int h, int *pitch) -> uint8_t * {
        if (!tile.surface || tile.surface->width() != w || tile.surface->height() != h)
            tile.surface = createImageSurface(d, w, h);
        if (!tile.surface) return nullptr;
        *pitch = tile.surface->pitch();
        return tile.surface->bits();
    };
    int w = 0, h = 0;
    if (!decodeJpegToRows(d.currentImage.get(), static_cast<size_t>(d.currentImageSize),
                          vo->format.bytesPerPixel(), !jpegBlueFirst(d), target, &w, &h))
        return false;
    ps.tileDivisor = 1;
    ps.tileLacksPicture = false;
    return true;
}

void showNextFrame(CameraDisplay &d) {
    VideoOutput *vo = d.videoOutput;
    DisplayPane *pane = vo ? vo->pane : nullptr;
    if (pane && pane->showsStatistics()) {
        DropBufferedFrames(d);
        return;
    }
    const int index = d.readIndex;
    FrameSlot *slot = TakeNextFrame(d);
    if (!slot) return;
    decodeAndShowFrame(d, slot->data, d.frameSizes[index], slot->decoded, slot->width, slot->height,
                       slot->blobs.data(), slot->blobCount);
    if (pane && pane->showsStatistics()) pane->invalidate();
    if (vo && d.aviWriter && vo->hooks.selection && vo->hooks.selection->isCurrentDisplay(d))
        followRecordingSelection(*vo->hooks.selection, d.captureTime);
}

void followRecordingSelection(RecordingSelection &sel, const Timeval &t) {
    auto holds = [&](int i) { return !(t < sel.recordingStart(i)) && !(sel.recordingEnd(i) < t); };
    const int count = sel.recordingCount();
    const int selected = sel.selectedIndex();
    if (selected != -1 && selected >= 0 && selected < count && holds(selected)) return;
    sel.select(-1);
    for (int i = 0; i < count; ++i) {
        if (holds(i)) {
            sel.select(i);
            return;
        }
    }
}

}  // namespace nw
