// From a POS result to its video: the camera of the result's POS device and
// the recording that holds the moment of the transaction.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "connection/recorded_file_entry.h"
#include "pos/pos_result.h"

namespace nw {

struct PosJumpInput {
    PosResult node;
    int device = 0;                        // the searched device line (search) or the node's device (report)
    std::array<uint8_t, 64> posCameras{};  // 16 int32: the camera of each POS device
    int numPos = 0;
    // The recordings of the camera the device maps to (copied by the caller).
    std::vector<RecordedFileEntry> recordings;
    int32_t serverNow = 0;  // stands for the end of a recording still open
};

struct PosJump {
    int camera = 0;
    int posSource = 0;    // device + 1 when the device is one of the server's, else 0 (unchanged)
    int32_t seconds = 0;  // where playback starts: 5 s before the transaction
    int32_t microseconds = 0;
};

// The camera of a device; nullopt when the device is outside 0..15 or its
// camera outside the cameras a display holds.
std::optional<int> PosCameraOf(const std::array<uint8_t, 64> &posCameras, int device);

// The jump, or nullopt when no recording starts more than 5 s before the
// transaction and ends after it ("There is no video recording for the
// selected transaction").
std::optional<PosJump> FindPosJump(const PosJumpInput &in);

}  // namespace nw
