#include "display/display_pipeline.h"

#include <cstdio>

#include "connection/camera_display.h"
#include "connection/time_values.h"
#include "display/image_lock.h"
#include "display/jpeg_coding.h"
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

}  // namespace

void decodeAndShowFrame(CameraDisplay &d, std::unique_ptr<uint8_t[]> &data, int size, const uint8_t *decoded,
                        int width, int height, const MotionBlob *blobs, int blobCount) {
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
    bool staged = false;  // the picture went straight into the staging surface
    int bytesPerPixel = d.codec != 0 ? 4 : 3;
    bool rgbOrder = d.codec == 0;
    if (!decoded) {
        bool ok = false;
        if (d.codec != 0) {
            ok = hooks.rtjpeg && hooks.rtjpeg->decodeFrame(d, data.get(), size, ps.decodeBuffer, &width,
                                                           &height, &bytesPerPixel);
        } else {
            const bool blueFirst = d.serverVersion < kRedFirstServerVersion && d.colourOrderFlag == 0;
            const size_t bytes = static_cast<size_t>(size > 0 ? size : 0);
            const int surfaceBpp = vo->format.bytesPerPixel();
            // When nothing but the pane needs the picture, it is decoded
            // straight into a surface of the display's format (blue first
            // there, as the upload would store it) that then becomes the tile.
            const bool direct = tile && !aviWanted && !editorWanted && !(d.panoSettings && hooks.dewarp) &&
                                (surfaceBpp == 3 || surfaceBpp == 4);
            if (direct) {
                auto target = [&](int w, int h, int *pitch) -> uint8_t * {
                    if (!ps.staging || ps.staging->width() != w || ps.staging->height() != h)
                        ps.staging = createImageSurface(d, w, h);
                    if (!ps.staging) return nullptr;
                    *pitch = ps.staging->pitch();
                    return ps.staging->bits();
                };
                staged = decodeJpegToRows(data.get(), bytes, surfaceBpp, !blueFirst, target, &width, &height);
            } else {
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
    if (staged)
        std::swap(tile->surface, ps.staging);  // the old tile surface takes the next frame
    else if (tile)
        tile->surface =
            copyToTileSurface(d, picture, width, height, std::move(tile->surface), bytesPerPixel, rgbOrder);
    ps.currentPicture = picture;
    redrawDisplay(d);
    ps.currentPicture = nullptr;  // the buffer itself is kept for the next frame
    unlockImages(&d, kTagRender);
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
