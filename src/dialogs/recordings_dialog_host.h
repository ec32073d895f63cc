// What the recordings windows (export, saved clips, file manager) use of the
// main window: the interval the operator marked, playing a clip or a time,
// starting an export on a pane, the local recordings, the wire commands and
// posting to the GUI thread.
#pragma once

#include <functional>
#include <string>

#include "connection/display_host.h"
#include "connection/timeval.h"
#include "recordings/key_events.h"
#include "recordings/playback_source.h"

namespace nw {

struct BitmapFont;
class DialogPrompts;

// The interval chosen for a save or an export (a zero end: up to the
// display's current time).
struct IntervalMarks {
    bool on = false;
    Timeval start, end;
};

class RecordingsDialogHost {
public:
    virtual ~RecordingsDialogHost() = default;
    virtual IntervalMarks Marks() const = 0;
    virtual void SetMarks(const IntervalMarks &marks) = 0;
    // The context of the display commands (the client's zone and version).
    virtual const DisplayContext &CommandContext() const = 0;
    virtual const PlaybackSource &Source() const = 0;
    virtual uint32_t ClientVersionOf() const = 0;
    // The local recordings of the main window's list.
    virtual KeyEventList LocalRecordingList() = 0;
    // The local recordings changed (a deletion): the lists are refilled.
    virtual void LocalRecordingsDeleted() = 0;
    // Plays the saved clip of saved0 on the pane once its display has ended.
    virtual void PlayClip(int pane, const std::string &name) = 0;
    // The file ruler's time selection.
    virtual void PlayAt(const Timeval &t) = 0;
    // The export of the interval on the pane (local: its playback exports;
    // network: the export dialog is run).
    virtual void StartExport(int pane, const Timeval &from, const Timeval &to) = 0;
    // The skin's medium font for time stamps (null when it cannot be loaded).
    virtual const BitmapFont *CaptionFont() = 0;
    virtual void PostToGui(std::function<void()> f) = 0;
};

}  // namespace nw
