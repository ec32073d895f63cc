/*
 * Holds what the saved-clip windows say and how their list behaves. FillClipList replaces the
 * lines and ends in SettleClipList, which keeps selection and buttons consistent with them.
 */
#include "dialogs/clip_dialogs_model.h"

#include "recordings/saved_intervals.h"

namespace nw {

DialogMessage SaveIntervalMessage(int result, const std::string &name) {
    switch (result) {
    case kSaveIntervalDone: return {name + " successfully saved\n", ""};
    case kSaveIntervalNoFiles: return {"No Files Were Found Within the Interval you specified", "ERROR"};
    case kSaveIntervalCutShort:
        return {
            "The interval you have specified does not contain fully contain recorded files.  Only The "
            "beginning part of the interval was saved",
            "ERROR"};
    case kSaveIntervalExists: return {"A saved clip named " + name + " already exists", "ERROR"};
    // A result without a case of its own is reported as a bad name.
    default: return {"Invalid filename", "ERROR"};
    }
}

void SettleClipList(ClipListState &s) {
    const int n = static_cast<int>(s.lines.size());
    if (n > 0 && (s.selected < 0 || s.selected >= n)) s.selected = 0;
    if (n == 0) s.selected = -1;
    s.okEnabled = s.deleteEnabled = n > 0;
}

void FillClipList(ClipListState &s, std::vector<std::string> names) {
    s.lines = std::move(names);
    s.selected = -1;
    SettleClipList(s);
}

std::string SelectedClip(const ClipListState &s) {
    if (s.selected < 0 || s.selected >= static_cast<int>(s.lines.size())) return "";
    // The text is cut to kMaxClipNameLength, so a longer line gives a shortened name.
    return s.lines[static_cast<size_t>(s.selected)].substr(0, kMaxClipNameLength);
}

std::string DeleteClipQuestion(const std::string &name) {
    return "Are you sure you want to delete " + name + "?";
}

}  // namespace nw
