/*
 * Hands a writer to a display and derives an export's frame time and output height.
 */
#include <algorithm>

#include "connection/camera_display.h"
#include "display/video_output.h"
#include "recordings/avi_writer.h"

namespace nw {

void AttachAviWriter(CameraDisplay &d, std::unique_ptr<AviWriter> writer, bool captions) {
    if (d.videoOutput) d.videoOutput->pipeline.aviCaption = captions ? 1 : 0;
    // The exchange leaves a single owner, and freeing the old writer finishes its file.
    if (AviWriter *old = d.aviWriter.exchange(writer.release())) FreeAviWriter(old);
}

int ExportMsPerFrame(int64_t spanMilliseconds, int64_t frames) {
    if (frames <= 0 || spanMilliseconds <= 0) return 200;
    return static_cast<int>(std::clamp<int64_t>(spanMilliseconds / frames, 1, kMaxAviMsPerFrame));
}

int ExportOutputHeight(int width, int height, int captionHeight) {
    // 640x240 with a 16-row caption: 320 >= 256, so 480.
    return width / 2 >= height + captionHeight ? height * 2 : height;
}

}  // namespace nw
