/*
 * Exports one camera's recordings from a folder to an AVI movie, and checks a movie's watermark.
 * RunExportProbe finds the time span of the recordings and starts the local player with saveState
 * 1. The player calls back into ExportHost, which gives it the span, makes the writer once frame
 * count and length are known, counts the frames shown and ends the loop. The host's completion
 * message and frame count then decide the exit status. The watermark check needs no player and
 * works from the movie's files and the key.
 */
#include "export_probe.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "connection/camera_display.h"
#include "connection/time_values.h"
#include "display/bitmap_font.h"
#include "display/display_services.h"
#include "display/jpeg_coding.h"
#include "display/memory_presenter.h"
#include "display/rtjpeg_context.h"
#include "probe_pane.h"
#include "recordings/avi_writer.h"
#include "recordings/local_playback.h"
#include "recordings/saved_intervals.h"
#include "recordings/seek_index.h"
#include "recordings/time_arith.h"
#include "recordings/watermark_messages.h"

namespace nwprobe {

namespace {

bool Has(int argc, char **argv, const char *option) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == option) return true;
    return false;
}

int Usage(const std::string &error) {
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: dvr-probe --play FOLDER --export FILE.avi [--codec NAME] [--captions] [--camera N]\n"
                 "       dvr-probe --check-watermark MOVIE\n");
    return 2;
}

// Plays the export dialog's part: the writer is made for the interval's
// picture size when the export starts.
class ExportHost : public nw::LocalPlaybackHost {
public:
    ExportHost(nw::PlaybackSource source, int camera, nw::Timeval from, nw::Timeval to, std::string file,
               std::string codec, const nw::BitmapFont *font)
        : source_(std::move(source)),
          camera_(camera),
          from_(from),
          to_(to),
          file_(std::move(file)),
          codec_(std::move(codec)),
          font_(font) {}

    bool exportInterval(nw::CameraDisplay &, nw::Timeval &from, nw::Timeval &to) override {
        from = from_;
        to = to_;
        return true;
    }
    // The writer needs the picture size when it is made, so the interval's first picture is read
    // ahead. When that or the making of the writer fails, saveState becomes -1 and no writer is
    // attached.
    void exportStarted(nw::CameraDisplay &d, int frames, int seconds) override {
        int w = 0, h = 0;
        if (!PictureSize(w, h)) {
            std::printf("the recordings hold no picture to export\n");
            d.saveState = -1;
            return;
        }
        nw::AviWriterSettings s;
        s.path = file_;
        s.width = w;
        s.height = nw::ExportOutputHeight(w, h, font_ ? font_->height : 0);
        // The length goes in as milliseconds in 64 bits, since an int product would overflow
        // beyond 2147483 seconds, just under 25 days. For 10 seconds and 50 frames the call gets
        // 10000 and 50.
        s.msPerFrame = nw::ExportMsPerFrame(int64_t{seconds} * 1000, frames);
        s.fourcc = codec_;
        s.captionFont = font_;
        std::string error;
        auto writer = nw::AviWriter::Create(s, &error);
        if (!writer) {
            std::printf("cannot export: %s\n", error.c_str());
            d.saveState = -1;
            return;
        }
        // Has to come before the attach below, which moves the writer away and leaves this pointer
        // null.
        std::printf("exporting %d frames of %d seconds at %d ms per frame, %dx%d %s\n", frames, seconds,
                    s.msPerFrame, writer->width(), writer->height(), codec_.c_str());
        nw::AttachAviWriter(d, std::move(writer), font_ != nullptr);
    }
    // Ends the run in two ways: pumpMessages returns false from now on, and captureState gets the
    // same value that playbackEnded sets.
    void exportEnded(nw::CameraDisplay &d) override {
        ended_ = true;
        d.captureState = 2;
    }
    void frameShown(nw::CameraDisplay &, const nw::Timeval &, int) override { ++frames_; }
    // The caption alone tells a completed export from another message, so a later message with a
    // different caption would set finished_ back to false.
    void showMessage(nw::CameraDisplay &, const std::string &text, const std::string &caption) override {
        finished_ = caption == nw::kSaveCompleteCaption;
        std::printf("message \"%s\" \"%s\"\n", caption.c_str(), text.c_str());
    }
    void showError(nw::CameraDisplay &, const std::string &text, const std::string &caption) override {
        std::printf("message \"%s\" \"%s\"\n", caption.c_str(), text.c_str());
    }
    void playbackEnded(nw::CameraDisplay &d) override { d.captureState = 2; }
    bool pumpMessages(nw::CameraDisplay &) override { return !ended_; }

    int frames() const { return frames_; }
    bool finished() const { return finished_; }

private:
    // The size of the interval's first picture.
    bool PictureSize(int &w, int &h) {
        nw::PlaybackFrame frame;
        nw::Timeval now;
        nw::getTimeOfDay(now);
        nw::ReaderPtr r = nw::SaveIntervalStep(nullptr, source_, from_, to_, camera_, frame, true, now);
        if (!r || frame.image.empty()) return false;
        if (nw::FrameFormForVersion(r->version) == nw::FrameForm::RTjpeg) {
            // An RTjpeg frame names its size in bytes 6 to 9, low byte first, hence the need for
            // 10 bytes: 64 and 1 give 64 + 256 = 320 pixels of width.
            if (frame.image.size() < 10) return false;
            w = frame.image[6] | frame.image[7] << 8;
            h = frame.image[8] | frame.image[9] << 8;
            return w > 0 && h > 0;
        }
        int channels = 0;
        // A JPEG is decoded just to learn its size; the pixels are dropped, and a null result
        // means no size.
        return nw::decodeJpegImage(frame.image.data(), frame.image.size(), &w, &h, &channels, false) !=
               nullptr;
    }

    nw::PlaybackSource source_;
    int camera_;
    nw::Timeval from_, to_;
    std::string file_, codec_;
    const nw::BitmapFont *font_;
    int frames_ = 0;
    bool ended_ = false;
    bool finished_ = false;
};

}  // namespace

bool WantsExport(int argc, char **argv) { return Has(argc, argv, "--export"); }
bool WantsWatermarkCheck(int argc, char **argv) { return Has(argc, argv, "--check-watermark"); }

int RunExportProbe(int argc, char **argv) {
    std::string folder, file, codec = nw::kDefaultAviCodec;
    int camera = 0;
    bool captions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // This option stands alone, so it is handled before the test for a value.
        if (a == "--captions") {
            captions = true;
            continue;
        }
        if (i + 1 >= argc) return Usage(a + " needs a value");
        const std::string v = argv[++i];
        if (a == "--play")
            folder = v;
        else if (a == "--export")
            file = v;
        else if (a == "--codec")
            codec = v;
        else if (a == "--camera")
            camera = std::atoi(v.c_str());
        else
            return Usage("unknown option " + a);
    }
    if (folder.empty() || file.empty() || camera < 0 || camera > 15) return Usage("");
    // Looked up before any recording is read, so a bad name fails early; the export then uses
    // chosen->fourcc, not the typed text.
    const nw::AviCodec *chosen = nw::FindAviCodec(codec);
    if (!chosen) {
        std::string names;
        for (const nw::AviCodec &c : nw::AvailableAviCodecs()) names += std::string(" ") + c.fourcc;
        return Usage("unknown codec " + codec + "; this machine has" + names);
    }

    std::unique_ptr<nw::BitmapFont> font;
    if (captions) {
        char cwd[4096];
        std::string error;
        // The current folder is passed as the base for the font; "." steps in when getcwd fails,
        // as it does for a path too long for the buffer.
        font = nw::tryLoadFont("skin/font/mediumFont", getcwd(cwd, sizeof cwd) ? cwd : ".", &error);
        if (!font) {
            std::printf("no caption font: %s\n", error.c_str());
            return 2;
        }
    }

    nw::Timeval wall;
    nw::getTimeOfDay(wall);
    const nw::PlaybackSource source =
        nw::PlaybackSource::RecordingSet(folder, nw::ZoneMinutesWestAt(wall.seconds));
    nw::Timeval from, to;
    bool any = false;
    // from is the start of the first recording listed, to the latest end among them: recordings
    // 100-200 and 150-180 in that order give 100 to 200. Entries of other types do not count.
    for (const nw::RecordedFileEntry &e : source.LoadKeyEvents(camera)) {
        if (e.type != nw::kEntryRecording) continue;
        if (!any) from = e.start;
        any = true;
        if (nw::TimeIsAfter(e.end, to)) to = e.end;
    }
    if (!any) {
        std::printf("no recordings of camera %d in \"%s\"\n", camera, folder.c_str());
        return 1;
    }
    // The last frame is the recording's end: the interval reaches past it.
    nw::AddMicroseconds(to, to, 1);

    nw::MemoryPresenter presenter;
    ProbePane pane;
    nw::AviExportFrames avi;
    // The setup holds pointers to presenter, pane and avi, which are declared before services and
    // so are destroyed after it.
    nw::DisplayServices services([&](nw::CameraDisplay &) {
        nw::VideoOutputSetup s;
        s.presenter = &presenter;
        s.pane = &pane;
        s.hooks.avi = &avi;
        return s;
    });
    auto d = std::make_unique<nw::CameraDisplay>();
    nw::CTimedMutex imageMutex;
    d->imageMutex = &imageMutex;
    d->pictureWidth = pane.width();
    d->pictureHeight = pane.height();
    d->cameraByte = static_cast<uint8_t>(camera);
    d->channel = camera;
    services.createOutput(*d);
    d->saveState = 1;

    nw::SystemPlaybackClock clock;
    ExportHost host(source, camera, from, to, file, chosen->fourcc, font.get());
    nw::LocalPlayer player(source, clock, host);
    player.PlayLocalSession(*d, "", from);
    std::printf("exported %d frames to %s\n", host.frames(), file.c_str());
    services.releaseOutput(*d);
    nw::RTjpegClose(d->rtjpegContext);
    d->rtjpegContext = nullptr;
    // imageMutex is declared after d and so is destroyed before it; clearing the pointer leaves d
    // without the address of a dead mutex.
    d->imageMutex = nullptr;
    return host.finished() && host.frames() > 0 ? 0 : 1;
}

int RunWatermarkCheck(int argc, char **argv) {
    std::string movie;
    // Stops one short of the end so that argv[i + 1] exists; a bare --check-watermark as the last
    // argument leaves movie empty.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--check-watermark") movie = argv[i + 1];
    if (movie.empty()) return Usage("--check-watermark needs a movie");
    // "a.jmv" becomes "a", the base from which the index name "a.seek" is made below. A name that
    // is only ".jmv" is kept whole by the size test.
    if (movie.size() > 4 && movie.compare(movie.size() - 4, 4, ".jmv") == 0) movie.resize(movie.size() - 4);
    const nw::WatermarkResult result = nw::CheckMovieWatermark(movie, nw::LoadWatermarkKey());
    // The recording's start as listed: its first index entry, moved by its time offset.
    nw::TimeOffsetEntry offset;
    nw::Timeval start;
    // With an unreadable or empty index, offset and start keep their default values and the
    // message is built from those.
    if (auto index = nw::ReadSeekIndexFile(movie + ".seek"); index && !index->entries.empty()) {
        offset = nw::PlaybackSource::Local().TimeOffsetFor(index->entries[0].time, 0);
        nw::ApplyTimeOffset(start, index->entries[0].time, offset.offset, offset.subtract());
    }
    std::printf("watermark bits %d\n%s\n", result.bits,
                nw::WatermarkMessageText(result, offset, start).c_str());
    return result.outcome == nw::WatermarkOutcome::Passed ? 0 : 1;
}

}  // namespace nwprobe
