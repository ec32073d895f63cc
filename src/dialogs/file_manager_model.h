// The file manager's logic, without a window: the list lines with their
// durations, which buttons a selection allows, and the watermark check that
// runs on a worker thread and hands its message to the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "connection/recorded_file_entry.h"
#include "dialogs/dialog_message.h"
#include "recordings/key_events.h"
#include "recordings/local_calendar.h"
#include "recordings/playback_source.h"

namespace nw {

// "59s", "1m, 1s", "1h, 0m"; "0s" for an empty or open recording (end 0).
std::string FormatDuration(const Timeval &start, const Timeval &end);
// "VID 00000042  12/07/26  9:05 (1m, 1s)" (MOT for a motion recording),
// followed by the entry's name when it is not its file number.
std::string FormatFileLine(const RecordedFileEntry &entry, const LocalCalendar &calendar);

// What the file manager's user may do with the selection.
struct FileAccess {
    bool hasDisplay = false;  // the list is a DVR's, not the local recordings
    uint32_t serverVersion = 0;
    int accessFlags = 0;
    int loginState = 0;
    bool cdMode = false;
};
struct FileButtons {
    bool open = false, save = false, verify = false, remove = false;
    bool verifyPanel = false;  // PANEL_VERIFY (CD mode), else PANEL_DELETE
};
constexpr int kDeleteFilesPrivilege = 0x80;
FileButtons FileButtonsFor(const KeyEventList &list, int selected, const FileAccess &access);

constexpr char kWatermarkBusyText[] = "Another watermark verification job is already in progress";

// One watermark check at a time on its own thread. The selected recording is
// taken on the GUI thread; the worker opens its movie, checks it and posts
// the message; the GUI thread shows it. The job counts as running until its
// message was handed over, on every path.
class WatermarkJob {
public:
    // Runs a function on the GUI thread (later, in its event loop).
    using Post = std::function<void(std::function<void()>)>;
    // Shows the result (called on the GUI thread).
    using Report = std::function<void(const DialogMessage &)>;

    WatermarkJob(Post post, std::string caption);
    ~WatermarkJob();
    WatermarkJob(const WatermarkJob &) = delete;
    WatermarkJob &operator=(const WatermarkJob &) = delete;

    // Starts the check of the channel's recording that holds start; false
    // (nothing started) while a check runs. Without a recording (none
    // selected) a job starts and ends without a message.
    bool Start(const PlaybackSource &source, int channel, const Timeval *start, Report report);
    bool running() const { return running_.load(); }
    // Waits for the worker (tests and the window's end).
    void Join();

private:
    Post post_;
    std::string caption_;
    std::atomic<bool> running_{false};
    std::mutex threadLock_;
    std::thread worker_;
};

}  // namespace nw
