/*
 * Translates button names into PTZ commands, keeping the mode, the last digit and whether a
 * pattern is being recorded between clicks. Click first ends a running recording, then tries
 * close, moves, modes and digits in that order.
 */
#include "dialogs/ptz_pad.h"

#include <map>

namespace nw {

namespace {

const std::map<std::string, int32_t> &Moves() {
    static const std::map<std::string, int32_t> moves = {
        {"BUTTON_PAN_LEFT", ptz::kPanLeft},     {"BUTTON_PAN_RIGHT", ptz::kPanRight},
        {"BUTTON_TILT_UP", ptz::kTiltUp},       {"BUTTON_TILT_DOWN", ptz::kTiltDown},
        {"BUTTON_ZOOM_MINUS", ptz::kZoomMinus}, {"BUTTON_ZOOM_PLUS", ptz::kZoomPlus},
        {"BUTTON_IRIS_MINUS", ptz::kIrisMinus}, {"BUTTON_IRIS_PLUS", ptz::kIrisPlus},
    };
    return moves;
}

// 0..9 for "BUTTON_0" .. "BUTTON_9", else -1.
int Digit(const std::string &name) {
    // "BUTTON_7" gives 7; "BUTTON_10" has nine characters and gives -1.
    if (name.size() != 8 || name.compare(0, 7, "BUTTON_") != 0) return -1;
    const char c = name[7];
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

}  // namespace

const char *PtzModeButton(PtzMode mode) {
    switch (mode) {
    case PtzMode::SavePreset: return "BUTTON_SAVE_PRESET";
    case PtzMode::GotoPreset: return "BUTTON_GOTO_PRESET";
    case PtzMode::SavePattern: return "BUTTON_SAVE_PATTERN";
    case PtzMode::GotoPattern: return "BUTTON_GOTO_PATTERN";
    case PtzMode::None: break;
    }
    return "";
}

PtzPad::Outcome PtzPad::Click(const std::string &name) {
    Outcome out;
    // Has to run before lastDigit_ changes, since the end command names the pattern that was
    // started. In SavePattern mode, 3 sends start 3; a following 5 sends end 3, then start 5.
    // Closing the window ends a recording too.
    if (patternRecording_) {
        patternRecording_ = false;
        out.commands.push_back({ptz::kEndPattern, lastDigit_, 0});
    }
    if (name == "BUTTON_CLOSE") {
        out.hide = true;
        return out;
    }
    if (const auto move = Moves().find(name); move != Moves().end()) {
        out.commands.push_back({move->second, ptz::kMoveFirst, ptz::kMoveSecond});
        return out;
    }
    for (PtzMode m : {PtzMode::SavePreset, PtzMode::GotoPreset, PtzMode::SavePattern, PtzMode::GotoPattern}) {
        if (name == PtzModeButton(m)) {
            // Sends nothing itself; the mode holds for later digits until another mode button is
            // clicked.
            mode_ = m;
            return out;
        }
    }
    const int d = Digit(name);
    if (d < 0) return out;  // the focus buttons and any other send nothing
    lastDigit_ = d;
    switch (mode_) {
    case PtzMode::GotoPattern: out.commands.push_back({ptz::kGotoPattern, d, 0}); break;
    case PtzMode::SavePattern:
        out.commands.push_back({ptz::kStartPattern, d, 0});
        patternRecording_ = true;
        break;
    case PtzMode::SavePreset: out.commands.push_back({ptz::kSavePreset, d, 0}); break;
    case PtzMode::GotoPreset:
    // Before any mode is chosen a digit goes to a preset.
    case PtzMode::None: out.commands.push_back({ptz::kGotoPreset, d, 0}); break;
    }
    return out;
}

}  // namespace nw
