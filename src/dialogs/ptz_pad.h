// The PTZ window's logic: which PTZ commands a click on one of its buttons
// sends. The moves carry 1 and 200000; a digit goes to or saves a preset or
// a pattern by the mode chosen last; a pattern being recorded ends with the
// next click of any button, before that click does anything else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nw {

struct PtzCommand {
    int32_t code = 0;
    int32_t first = 0;
    int32_t second = 0;
    bool operator==(const PtzCommand &) const = default;
};

namespace ptz {
constexpr int32_t kIrisPlus = 2, kIrisMinus = 3, kZoomMinus = 4, kZoomPlus = 5, kTiltDown = 6, kTiltUp = 7,
                  kPanLeft = 8, kPanRight = 9, kStartPattern = 16, kEndPattern = 17, kGotoPattern = 18,
                  kSavePreset = 20, kGotoPreset = 22;
constexpr int32_t kMoveFirst = 1, kMoveSecond = 200000;
}  // namespace ptz

enum class PtzMode { None, SavePreset, GotoPreset, SavePattern, GotoPattern };

// The four mode buttons' names, in PtzMode order from SavePreset.
const char *PtzModeButton(PtzMode mode);

class PtzPad {
public:
    struct Outcome {
        std::vector<PtzCommand> commands;
        bool hide = false;
    };
    // A click on the button of that name.
    Outcome Click(const std::string &name);

    PtzMode mode() const { return mode_; }
    bool patternRecording() const { return patternRecording_; }
    int lastDigit() const { return lastDigit_; }

private:
    PtzMode mode_ = PtzMode::None;
    bool patternRecording_ = false;
    int lastDigit_ = 0;
};

}  // namespace nw
