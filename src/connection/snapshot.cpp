/*
 * Saves the picture a display currently holds as a JPEG file and reports the outcome to the user.
 * The picture is copied or converted under the display's image lock, and the slow work of
 * decoding, coding and writing is done after the lock is released. The codec and the server
 * version then decide whether the bytes are written as received or coded again.
 */
#include "connection/snapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "connection/camera_display.h"
#include "connection/time_values.h"
#include "connection/timed_mutex.h"
#include "connection/view_parameters.h"

namespace nw {
namespace {

// The last version whose JPEG frames are decoded and coded again; 2006000 is the first written as
// received.
constexpr uint32_t kNewestOldServer = 2005999;
constexpr int kSnapshotQuality = 95;
constexpr int kNoticeMs = 20000;

bool writeWholeFile(const std::string &fileName, const std::vector<uint8_t> &bytes) {
    std::FILE *f = std::fopen(fileName.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. It also flushes, so
    // a full disk may show up only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(fileName.c_str());
    return ok;
}

// Falls back to "." when getcwd fails, for example on a path that does not fit the buffer.
std::string workingFolder() {
    std::vector<char> buffer(4096);
    if (!getcwd(buffer.data(), buffer.size())) return ".";
    return buffer.data();
}

}  // namespace

// The name depends on the second alone, so two snapshots within one second get the same file name.
std::string snapshotFileName(int64_t unixSeconds) {
    return "images/" + replaceColons("snapshot: " + CalendarText(unixSeconds, false) + ".jpg");
}

SnapshotResult saveSnapshot(CameraDisplay &d, VideoLayer &video, const std::string &fileName) {
    auto result = [](bool ok) { return ok ? SnapshotResult::Saved : SnapshotResult::Failed; };
    // The pipeline swaps the current frame under the image lock; take a copy
    // under it so the bytes cannot be freed while they are written.
    std::vector<uint8_t> frame;
    // A display without an image mutex is read without locking.
    if (d.imageMutex && !LockOrReport(*d.imageMutex, "image mutex failure in takeSnapshot"))
        return SnapshotResult::Failed;
    if (d.currentImage && d.currentImageSize > 0)
        frame.assign(d.currentImage.get(), d.currentImage.get() + d.currentImageSize);
    const int codec = d.codec;
    // An RTjpeg picture is taken from the display's YUV picture while the lock is held.
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    bool converted = false;
    // The received frame is not written for these codecs, but it must exist: without one the
    // result is NoPicture, not a failed conversion.
    if (codec != 0 && !frame.empty()) {
        // The caption takes the capture time, or the server time when the capture seconds are 0.
        const Timeval &t = d.captureTime.seconds != 0 ? d.captureTime : d.serverTime;
        converted = video.rtjpegSnapshotPicture(d, CalendarText(t.seconds, false), pixels, width, height);
    }
    if (d.imageMutex) UnlockOrReport(*d.imageMutex, "image mutex unlock failure");
    // Tested only after the unlock, so that this return does not leave the mutex held.
    if (frame.empty()) return SnapshotResult::NoPicture;

    if (codec != 0) {
        if (!converted) return SnapshotResult::Failed;
        return result(video.writeJpeg(pixels.data(), width, height, fileName, kSnapshotQuality));
    }
    if (d.serverVersion > kNewestOldServer || d.colourOrderFlag)
        return result(writeWholeFile(fileName, frame));
    // Older servers send blue first: decoding that way gives true red-first pixels.
    if (!video.decodeJpeg(frame.data(), frame.size(), true, pixels, width, height))
        return SnapshotResult::Failed;
    return result(video.writeJpeg(pixels.data(), width, height, fileName, kSnapshotQuality));
}

std::string takeSnapshot(CameraDisplay *d, const DisplayContext &context) {
    if (!d) return {};
    DisplayHost &ui = context.ui();
    const std::string folder = workingFolder() + "/";
    // An existing folder is the normal case from the second snapshot on. Any other error is only
    // logged, and the save goes on to report its own result.
    if (mkdir("images", 0755) != 0 && errno != EEXIST)
        std::fprintf(stderr, "cannot create the images folder\n");
    Timeval now;
    getTimeOfDay(now);
    // The name is relative to the working folder; the absolute folder text serves only the notices
    // and openFolder.
    std::string saved = snapshotFileName(now.seconds);
    const SnapshotResult result = saveSnapshot(*d, context.videoLayer(), saved);
    if (result == SnapshotResult::Saved)
        ui.openFolder(folder + "images");
    else
        saved.clear();
    if (ui.hasStatusLine()) {
        if (!saved.empty())
            ui.showStatusNotice("Image saved to " + folder + saved, kNoticeMs);
        else if (result == SnapshotResult::Failed)
            ui.showStatusNotice("Image could not be saved to " + folder + "images", kNoticeMs);
        else
            ui.showStatusNotice("No picture to save", kNoticeMs);
    }
    return saved;
}

}  // namespace nw
