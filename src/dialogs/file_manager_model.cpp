/*
 * Holds the file manager's logic apart from its window: the text of a list line, the rules for
 * which buttons are enabled, and the watermark check on a worker thread. WatermarkJob runs one
 * check at a time, and its running_ flag stays set from Start until the result is handled on the
 * thread that post_ delivers to.
 */
#include "dialogs/file_manager_model.h"

#include <cstdio>
#include <cstdlib>

#include "connection/time_values.h"
#include "connection/version_number.h"
#include "recordings/movie_reader.h"
#include "recordings/watermark_check.h"
#include "recordings/watermark_messages.h"

namespace nw {

// Shows the two largest units only: 7325 seconds gives "2h, 2m" and 125 gives "2m, 5s". A missing
// end, or one not after the start, gives "0s".
std::string FormatDuration(const Timeval &start, const Timeval &end) {
    const int64_t d = int64_t{end.seconds} - start.seconds;
    if (end.seconds == 0 || d <= 0) return "0s";
    const int64_t h = d / 3600, m = (d % 3600) / 60;
    char text[64];
    if (h > 0)
        std::snprintf(text, sizeof text, "%lldh, %lldm", static_cast<long long>(h),
                      static_cast<long long>(m));
    else if (m > 0)
        std::snprintf(text, sizeof text, "%lldm, %llds", static_cast<long long>(m),
                      static_cast<long long>(d - 60 * m));
    else
        std::snprintf(text, sizeof text, "%llds", static_cast<long long>(d));
    return text;
}

std::string FormatFileLine(const RecordedFileEntry &e, const LocalCalendar &calendar) {
    const std::tm t = calendar.Break(e.start.seconds);
    // The name field may fill its array without a terminator, so the length is bounded by the
    // array.
    const std::string name(e.name, strnlen(e.name, sizeof e.name));
    char *endOfNumber = nullptr;
    const long long asNumber = std::strtoll(name.c_str(), &endOfNumber, 10);
    // A name that merely repeats the file number is left off the line: "00000012" with number 12
    // is dropped, "12a" is appended.
    const bool isNumber = !name.empty() && endOfNumber && *endOfNumber == '\0' && asNumber == e.fileNumber;
    char text[160];
    std::snprintf(text, sizeof text, "%s %08d  %02d/%02d/%02d %2d:%02d (%s)%s",
                  (e.type & 0x4) ? "MOT" : "VID", e.fileNumber, t.tm_mon + 1, t.tm_mday, t.tm_year % 100,
                  t.tm_hour, t.tm_min, FormatDuration(e.start, e.end).c_str(), isNumber ? "" : name.c_str());
    return text;
}

FileButtons FileButtonsFor(const KeyEventList &list, int selected, const FileAccess &a) {
    FileButtons b;
    const bool any = selected >= 0 && selected < static_cast<int>(list.size());
    b.open = b.save = b.verify = any;
    if (any && !(list[static_cast<size_t>(selected)].type & 0x4)) {
        if (!a.hasDisplay)
            b.remove = true;
        else if (a.serverVersion >= MakeVersion(4, 5, 1))
            b.remove = a.accessFlags != -1 && (a.accessFlags & kDeleteFilesPrivilege) != 0;
        else
            b.remove = a.loginState == 2;
    }
    b.verifyPanel = a.cdMode;
    return b;
}

WatermarkJob::WatermarkJob(Post post, std::string caption)
    : post_(std::move(post)), caption_(std::move(caption)) {}

WatermarkJob::~WatermarkJob() { Join(); }

void WatermarkJob::Join() {
    std::lock_guard<std::mutex> lock(threadLock_);
    if (worker_.joinable()) worker_.join();
}

bool WatermarkJob::Start(const PlaybackSource &source, int channel, const Timeval *start, Report report) {
    bool expected = false;
    if (!running_.compare_exchange_strong(expected, true)) return false;
    std::lock_guard<std::mutex> lock(threadLock_);
    if (worker_.joinable()) worker_.join();  // the job before has handed over its message
    const bool selected = start != nullptr;
    // Copied because the caller's Timeval may be gone before the worker reads it.
    const Timeval at = selected ? *start : Timeval{};
    worker_ = std::thread([this, source, channel, selected, at, report = std::move(report)] {
        if (!selected) {
            running_ = false;
            return;
        }
        // The failure text is the default and is replaced only when a movie could be opened.
        DialogMessage message{kWatermarkCannotOpenText, caption_};
        Timeval now;
        getTimeOfDay(now);
        if (ReaderPtr reader = OpenMovieAtTime(nullptr, source, channel, at, now, 1.0f)) {
            const std::string path = reader->path;
            const TimeOffsetEntry offset = reader->offsetEntry;
            // The check gets only the path, so the reader is released first; path and offset were
            // copied out because they go with it.
            reader.reset();
            const WatermarkResult result = CheckMovieWatermark(path, LoadWatermarkKey());
            message.text = WatermarkMessageText(result, offset, at);
        }
        // The job ends when its message is on the GUI thread.
        post_([this, report, message] {
            // Cleared before the report, so a new Start made from within it is not refused.
            running_ = false;
            report(message);
        });
    });
    return true;
}

}  // namespace nw
