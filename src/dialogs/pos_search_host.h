// What the POS search window needs of the main window: the POS tables and
// recordings of the current pane's display, and the jump of that pane to a
// transaction's video.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "connection/recorded_file_entry.h"
#include "pos/pos_jump.h"

namespace nw {

struct PosDisplayTables {
    std::array<uint8_t, 64> posCameras{};
    int numPos = 0;
    int32_t serverNow = 0;
};

class PosSearchHost {
public:
    virtual ~PosSearchHost() = default;
    // The current pane's display; nullopt when the pane is not connected.
    virtual std::optional<PosDisplayTables> CurrentPosTables() = 0;
    // A copy of the recordings of a camera of the current display.
    virtual std::vector<RecordedFileEntry> CurrentRecordings(int camera) = 0;
    // Switches the current pane to the jump's camera (and POS source) and
    // plays from the jump's time.
    virtual void JumpToPosVideo(const PosJump &jump) = 0;
};

}  // namespace nw
