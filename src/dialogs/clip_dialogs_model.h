// The logic of the saved-clip windows, without a window: the save result's
// message, the clip list's lines and buttons, and the delete question.
#pragma once

#include <string>
#include <vector>

#include "dialogs/dialog_message.h"

namespace nw {

// The message for a SaveInterval result and the clip's name.
DialogMessage SaveIntervalMessage(int result, const std::string &name);

// LIST_FILENAMES and the buttons that follow it.
struct ClipListState {
    std::vector<std::string> lines;
    int selected = -1;
    bool okEnabled = false;
    bool deleteEnabled = false;
};

// Selects line 0 when there are lines and none is selected; OK and Delete
// are enabled exactly when there are lines.
void SettleClipList(ClipListState &state);
// The list refilled with the names (the local clips), then settled.
void FillClipList(ClipListState &state, std::vector<std::string> names);
// The selected line's text, or "" when none is selected.
std::string SelectedClip(const ClipListState &state);

std::string DeleteClipQuestion(const std::string &name);

}  // namespace nw
