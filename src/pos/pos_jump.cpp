/*
 * Maps a POS device to its camera, then searches that camera's recordings in list order for the
 * first one covering the transaction and its five-second lead.
 */
#include "pos/pos_jump.h"

#include "connection/camera_display.h"
#include "platform/byte_io.h"

namespace nw {

std::optional<int> PosCameraOf(const std::array<uint8_t, 64> &posCameras, int device) {
    if (device < 0 || device >= kPosDevices) return std::nullopt;
    // Each device has four bytes, so device 3 reads bytes 12 to 15.
    const int32_t camera = LoadI32(posCameras.data() + 4 * device);
    if (camera < 0 || camera >= kMaxCameras) return std::nullopt;
    return camera;
}

std::optional<PosJump> FindPosJump(const PosJumpInput &in) {
    const std::optional<int> camera = PosCameraOf(in.posCameras, in.device);
    if (!camera) return std::nullopt;
    const int64_t t = in.node.seconds;
    for (const RecordedFileEntry &e : in.recordings) {
        if (e.type != kEntryRecording) continue;
        const int64_t end = e.end.seconds == 0 ? in.serverNow : e.end.seconds;
        // Both bounds are strict: for t = 1000 a start of 994 and an end of 1001 fit, a start of
        // 995 or an end of 1000 does not.
        if (e.start.seconds < t - 5 && end > t) {
            PosJump jump;
            jump.camera = *camera;
            // With numPos 4, device 2 gives source 3 and device 5 gives 0.
            jump.posSource = in.device < in.numPos ? in.device + 1 : 0;
            jump.seconds = static_cast<int32_t>(t - 5);
            jump.microseconds = in.node.microseconds;
            return jump;
        }
    }
    return std::nullopt;
}

}  // namespace nw
