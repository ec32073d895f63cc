/*
 * Draws status information on top of a display's back surface and keeps the main window's
 * recording buttons blinking in step with it. setMotionBlobs stores a copy of the frame's blobs,
 * and a later renderOverlays takes its own copy and runs the drawing steps one after another, so
 * later steps paint over earlier ones. The free functions make the choices and compute the layout
 * without drawing. Steps that write pixels directly lock and unlock the surface themselves. Only
 * the blobs are guarded by blobLock_; the blink and POS timing state relies on renders of one
 * display not overlapping.
 */
#include "display/display_overlays.h"

#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "connection/time_values.h"
#include "connection/timed_mutex.h"
#include "display/overlay_drawing.h"
#include "display/pos_overlay.h"
#include "display/video_output.h"

namespace nw {
namespace {

constexpr int kPosLockTag = 5;
constexpr int64_t kPosDropMicros = 1000000;
const ColourKey kBlackKey{0, 0};

// Text beyond 255 characters is cut, so a very long server name is shortened rather than
// overrunning the buffer.
std::string printed(const char *fmt, auto... args) {
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Without a pane the back surface supplies the size, so it must exist by then.
int paneWidth(const VideoOutput &vo) { return vo.pane ? vo.pane->width() : vo.back->width(); }
int paneHeight(const VideoOutput &vo) { return vo.pane ? vo.pane->height() : vo.back->height(); }

// An icon that is not loaded, or one scaled down to nothing, is skipped.
void blitIcon(Surface &back, Surface *icon, int x, int y, int w, int h) {
    if (!icon || w <= 0 || h <= 0) return;
    stretchBlit(back, {x, y, x + w, y + h}, *icon, {0, 0, icon->width(), icon->height()}, &kBlackKey);
}

}  // namespace

OverlayShared::OverlayShared(FontLoader fontLoader, AlarmSound *alarm, std::function<int64_t()> clock)
    : fontLoader_(std::move(fontLoader)), alarm_(alarm), clock_(std::move(clock)) {}

const BitmapFont *OverlayShared::smallFont() {
    // The loader gets one chance: if it returns null, later calls return null too and the captions
    // stay off. The font remains owned by this object.
    std::call_once(fontOnce_, [this] {
        if (fontLoader_) font_ = fontLoader_();
    });
    return font_.get();
}

CaptionColour captionColour(int index) {
    static constexpr CaptionColour colours[kCaptionColourCount] = {
        {0, 255, 0}, {255, 0, 0}, {0, 0, 255}, {0, 0, 0}, {255, 255, 255}};
    return index >= 0 && index < kCaptionColourCount ? colours[index] : colours[0];
}

// The 12 is the left margin of 2 plus a gap of 10. With server and channel texts 50 and 60 wide,
// an output of 640 puts the channel at 62 and the display at 132. An output of 300 or less drops
// the display caption and aligns the channel to the right: at scale 0.5 it starts at 300 - 10 - 60
// = 230.
CaptionLayout layoutCaptions(int outputWidth, float paneScale, int serverWidth, int channelWidth) {
    CaptionLayout l;
    if (outputWidth > 300) {
        l.channelX = serverWidth + 12;
        l.showsDisplay = true;
        l.displayX = l.channelX + channelWidth + 10;
    } else {
        l.channelX = static_cast<int>(outputWidth - 20.0 * paneScale - channelWidth);
    }
    return l;
}

SourceIcon chooseSourceIcon(int mode, bool localFile) {
    if (mode == 0) return SourceIcon::Live;
    return localFile ? SourceIcon::LocalRecording : SourceIcon::ServerRecording;
}

// Pause outranks speed, and speeds from 0 to 1 count as plain play. The stop icon gives way to the
// pause icon when its bitmap is not loaded.
PlayIcon choosePlayIcon(int mode, bool paused, double speed, bool nearKeyEvent, bool stopLoaded) {
    if (mode != 2) return PlayIcon::None;
    if (paused) return nearKeyEvent && stopLoaded ? PlayIcon::Stop : PlayIcon::Pause;
    if (speed < 0) return PlayIcon::Rewind;
    if (speed > 1) return PlayIcon::Fast;
    return PlayIcon::Play;
}

bool nearTypeOneKeyEvent(const CameraDisplay &d, int32_t frameSeconds) {
    const int camera = d.channel;
    if (camera < 0 || camera >= kMaxCameras) return false;
    const auto list = d.keyEventLists[camera];
    if (!list) return false;
    // The count is kept apart from the list, so the smaller of the two bounds the loop; a negative
    // count means no entries.
    const size_t n = std::min(list->size(), static_cast<size_t>(std::max(d.keyEventCounts[camera], 0)));
    for (size_t i = 0; i < n; ++i) {
        const RecordedFileEntry &e = (*list)[i];
        // Widening to 64 bits keeps the subtraction from overflowing. For a frame at second 100,
        // starts from 98 to 102 match.
        if (e.type == 1 && std::llabs(static_cast<int64_t>(frameSeconds) - e.start.seconds) <= 2) return true;
    }
    return false;
}

void DisplayOverlays::setMotionBlobs(const MotionBlob *blobs, int count) {
    std::lock_guard lock(blobLock_);
    hasBlobs_ = blobs != nullptr;
    count = std::clamp(count, 0, kMaxBlobsPerFrame);
    // A null pointer gives an empty range, which clears the previous frame's blobs.
    blobs_.assign(blobs, blobs ? blobs + count : blobs);
}

void DisplayOverlays::drawMotionBoxes(CameraDisplay &d, const MotionBlob *blobs, int count) {
    // Runs before the early return, so the alarm also hears about frames without motion.
    if (AlarmSound *alarm = shared_.alarm())
        alarm->playAlarmSound(alarm_, d.soundOnMotion.load() != 0, blobs != nullptr && count != 0);
    if (!blobs || count <= 0) return;
    Surface &back = *d.videoOutput->back;
    uint8_t *pixels = back.lock();
    if (!pixels) return;
    const VisibleWindow view{d.magnifyLeft, d.magnifyTop, d.magnifyRight, d.magnifyBottom};
    for (int i = 0; i < count; ++i) {
        Rect r;
        if (!mapMotionBox(blobs[i], view, back.width(), back.height(), &r)) break;
        drawOutline(back, pixels, r.left, r.top, r.right, r.bottom, 255, 0, 0);
    }
    back.unlock();
}

void DisplayOverlays::drawDisplayBorder(CameraDisplay &d) {
    Surface &back = *d.videoOutput->back;
    uint8_t *pixels = back.lock();
    if (!pixels) return;
    drawOutline(back, pixels, 0, 0, back.width() - 1, back.height() - 2, 255, 255, 0);
    back.unlock();
}

void DisplayOverlays::drawPosOverlay(CameraDisplay &d) {
    VideoOutput &vo = *d.videoOutput;
    if (!d.posMutex) return;
    TimedLock lock(d.posMutex.get(), kPosLockTag);
    // If the lock is not obtained, this render goes without the POS text. Once obtained it is held
    // to the end, as the lines are both read and moved below.
    if (!lock.held()) return;
    if (d.posOverlayLines.count <= 0 && d.posLines.count <= 0) return;
    dimPosBackdrop(*vo.back);
    Surface *font = vo.overlays[static_cast<int>(OverlayBitmap::PosFont)];
    if (font) {
        drawPosText(*vo.back, *font, printed("Pos %d Update", d.posSource), 68, 10);
        int k = 0;
        for (PosLine *line = d.posOverlayLines.head; line; line = line->next, ++k) {
            // The stored length is not relied on beyond the text's real size.
            const int length = std::clamp(line->length, 0, static_cast<int>(line->text.size()));
            drawPosText(*vo.back, *font, compactPosLine(line->text.c_str(), length), 20, 24 + 12 * k);
        }
    }
    const int64_t now = shared_.nowMicros();
    // Lines move at most once a second, after the drawing, so the change shows at the next render.
    if (now - lastDropMicros_ > kPosDropMicros) {
        lastDropMicros_ = now;
        movePosLines(d.posLines, d.posOverlayLines);
    }
}

void DisplayOverlays::drawCaption(CameraDisplay &d, int x, int y, const std::string &text, int colour) {
    const BitmapFont *font = shared_.smallFont();
    if (!font) return;
    Surface &back = *d.videoOutput->back;
    uint8_t *pixels = back.lock();
    if (!pixels) return;
    const CaptionColour c = captionColour(colour);
    drawFontText(*font, pixels, text, x, y, back.width(), back.height(), back.format().bytesPerPixel(),
                 kProportionalWidth, c.red, c.green, c.blue, false, back.pitch());
    back.unlock();
}

void DisplayOverlays::drawCaptions(CameraDisplay &d) {
    const BitmapFont *font = shared_.smallFont();
    if (!font) return;
    const Surface &back = *d.videoOutput->back;
    const std::string server = printed("%s ", d.serverName.c_str());
    const std::string channel = printed("Channel %d", d.cameraByte + 1);
    const CaptionLayout l =
        layoutCaptions(back.width(), host_.paneScale(d), textWidth(*font, server), textWidth(*font, channel));
    drawCaption(d, 2, 2, server, 0);
    drawCaption(d, l.channelX, 2, channel, 1);
    if (l.showsDisplay) drawCaption(d, l.displayX, 2, printed("  Display %d  ", d.displayId + 1), 0);
    // In mode 2, the mode that has play icons, the time is that of the shown frame rather than the
    // server's.
    const Timeval t = d.mode.load() == 2 ? d.captureTime : d.serverTime;
    std::string text = CalendarText(t.seconds, false);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (text.size() > 20) text.resize(20);
    drawCaption(d, 2, back.height() - 12, text, 0);
}

// The product is formed in 64 bits, since 30,000,000 frames times 100 would overflow an int.
// Fractions are dropped: 1 of 3 gives 33.
std::string AviProgressText(int framesDone, int framesTotal) {
    const int64_t percent =
        framesTotal > 0 ? std::clamp<int64_t>(int64_t{framesDone} * 100 / framesTotal, 0, 100) : 0;
    return printed("Saving Avi (%d%% Complete)", static_cast<int>(percent));
}

void DisplayOverlays::drawExportProgress(CameraDisplay &d) {
    const BitmapFont *font = shared_.smallFont();
    if (!font) return;
    const Surface &back = *d.videoOutput->back;
    const std::string text = AviProgressText(d.aviFramesDone.load(), d.aviFramesTotal.load());
    drawCaption(d, back.width() / 2 - textWidth(*font, text) / 2, back.height() / 2 - font->height / 2, text,
                1);
}

// For a 352 x 288 pane at scale 0.5 the icon is 10 pixels square at x 342, with y 0 at the top or
// 275 at the bottom.
void DisplayOverlays::drawRecordIcon(CameraDisplay &d, bool top) {
    if (d.captureState.load() != 1) return;
    VideoOutput &vo = *d.videoOutput;
    const int s = static_cast<int>(20.0 * host_.paneScale(d));
    const int x = paneWidth(vo) - s;
    const int y = top ? 0 : paneHeight(vo) - s - 3;
    blitIcon(*vo.back, vo.overlays[static_cast<int>(OverlayBitmap::Record)], x, y, s, s);
}

void DisplayOverlays::drawStatusIcons(CameraDisplay &d) {
    if (d.captureState.load() != 1) return;
    VideoOutput &vo = *d.videoOutput;
    const double scale = host_.paneScale(d);
    const int pw = paneWidth(vo), ph = paneHeight(vo);
    const int mode = d.mode.load();
    // Indexed by SourceIcon, so the order must follow that enum.
    static constexpr OverlayBitmap sources[] = {OverlayBitmap::Live, OverlayBitmap::ServerRecording,
                                                OverlayBitmap::LocalRecording};
    const SourceIcon source = chooseSourceIcon(mode, d.localFile != 0);
    // For a 352 x 288 pane at scale 0.5 this is a 64 x 16 strip at (288, 272). The play icon, 12
    // pixels square at (338, 274), is drawn later, over the strip's right end.
    blitIcon(*vo.back, vo.overlays[static_cast<int>(sources[static_cast<int>(source)])],
             static_cast<int>(pw - 128 * scale), static_cast<int>(ph - 32 * scale),
             static_cast<int>(128 * scale), static_cast<int>(32 * scale));
    const bool paused = host_.isPaused(d);
    const bool stopLoaded = vo.overlays[static_cast<int>(OverlayBitmap::Stop)] != nullptr;
    const PlayIcon play = choosePlayIcon(mode, paused, d.playSpeed.load(),
                                         paused && nearTypeOneKeyEvent(d, d.captureTime.seconds), stopLoaded);
    // Indexed by PlayIcon. The first entry only fills the place of None, which returns before the
    // lookup.
    static constexpr OverlayBitmap plays[] = {OverlayBitmap::Play,  OverlayBitmap::Play,
                                              OverlayBitmap::Pause, OverlayBitmap::Rewind,
                                              OverlayBitmap::Fast,  OverlayBitmap::Stop};
    if (play == PlayIcon::None) return;
    const int size = static_cast<int>(25 * scale);
    blitIcon(*vo.back, vo.overlays[static_cast<int>(plays[static_cast<int>(play)])],
             static_cast<int>(pw - 28 * scale), static_cast<int>(ph - 28 * scale), size, size);
}

void DisplayOverlays::renderOverlays(CameraDisplay &d) {
    VideoOutput *vo = d.videoOutput;
    if (!vo || !vo->back) return;
    std::vector<MotionBlob> blobs;
    bool hasBlobs;
    {
        // Copying under the lock keeps it short, so setMotionBlobs need not wait for the drawing.
        std::lock_guard lock(blobLock_);
        blobs = blobs_;
        hasBlobs = hasBlobs_;
    }
    drawMotionBoxes(d, hasBlobs ? blobs.data() : nullptr, static_cast<int>(blobs.size()));
    const bool current = host_.isCurrentDisplay(d);
    if (current) drawDisplayBorder(d);
    drawPosOverlay(d);
    if (host_.showsCaptions(d)) drawCaptions(d);
    if (d.aviWriter.load() != nullptr) drawExportProgress(d);

    const int64_t elapsed = SessionElapsedMicroseconds(d);
    // The phase flips every second: 3.4 s gives 1 and 4.0 s gives 0. Adding 2 before the second
    // remainder keeps negative times in range, so -1 s gives 1 rather than -1.
    const int phase = static_cast<int>(((elapsed / 1000000) % 2 + 2) % 2);
    if (host_.recordingIndicator(d) && phase == 1) drawRecordIcon(d, true);
    const int localState = d.localRecordState.load();
    if (localState != 0) {
        // The button is set only when the phase flips. lastPhase_ starts at -1, so the first
        // render counts as a flip.
        if (current && phase != lastPhase_) host_.setLocalRecordButton(phase == 1 ? 1 : 0);
        localButtonSet_ = true;
        if (phase == 1) drawRecordIcon(d, false);
    } else if (localButtonSet_) {
        // Puts the button back once after local recording ends; clearing the flag keeps later
        // renders from repeating it.
        host_.setLocalRecordButton(0);
        localButtonSet_ = false;
    }
    drawStatusIcons(d);
    if (d.remoteRecording.load() != 0 && current) {
        const int want = phase == 1 ? 1 : 0;
        // The host is called only when the wanted state differs from the last one sent; the
        // initial -1 lets the first call through.
        if (want != remoteButton_) host_.setRemoteRecordButton(want);
        remoteButton_ = want;
    }
    // Must come after the local button's check, which compares with the previous render's phase.
    lastPhase_ = phase;
}

}  // namespace nw
