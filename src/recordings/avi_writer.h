// The AVI export writer: each frame handed to it is scaled to the output
// size (nearest neighbour) into a 24-bit picture, optionally with a black
// caption band along the bottom edge that shows the frame's time in white,
// and written as one key frame of the file's single video stream with the
// chosen codec (libavformat/libavcodec). Finishing writes the index, so
// players can seek; a writer is finished exactly once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "connection/timeval.h"
#include "display/pipeline_hooks.h"
#include "recordings/avi_codecs.h"

namespace nw {

struct BitmapFont;

// Bounds of an output picture; odd sizes are rounded up to even (the
// encoders' colour subsampling needs them).
constexpr int kMaxAviSide = 8192;
constexpr int kMaxAviMsPerFrame = 60000;

struct AviWriterSettings {
    std::string path;
    int width = 0;
    int height = 0;
    int msPerFrame = 200;  // the stream's frame rate is 1000 / msPerFrame
    std::string fourcc = kDefaultAviCodec;
    int quality = kDefaultAviQuality;
    // With a font, frames given a time carry the caption band, the font's
    // height tall; the font must outlive the writer.
    const BitmapFont *captionFont = nullptr;
};

// Nearest-neighbour scaling of 3- or 4-byte pixels (the first three bytes
// are kept, the first and third swapped when asked) into 3-byte pixels;
// destination pixels are dstStep bytes apart and rows dstPitch bytes (0:
// dstWidth * dstStep), source rows srcPitch bytes (0: packed). flip takes
// the source rows from the bottom.
void ResampleImage(uint8_t *dst, const uint8_t *src, int dstWidth, int dstHeight, int srcWidth, int srcHeight,
                   bool swapRedBlue, bool flip, int dstStep, int srcBytesPerPixel, int dstPitch = 0,
                   int srcPitch = 0);

class AviWriter {
public:
    // Creates the file (replacing one of that name: the caller asks first)
    // and its stream. Null, with the reason in *error, when the settings or
    // the file do not allow it.
    static std::unique_ptr<AviWriter> Create(const AviWriterSettings &settings, std::string *error);
    // Finishes the file if that was not done yet.
    ~AviWriter();
    AviWriter(const AviWriter &) = delete;
    AviWriter &operator=(const AviWriter &) = delete;

    // Adds a frame (bytesPerPixel 3 or 4; rgbOrder: 3-byte pixels hold red
    // first, else blue first). A zero captionTime draws no caption. False for
    // a frame without pixels; after one failed write every later frame fails
    // at once without touching the file.
    bool AddFrame(const uint8_t *image, int width, int height, int bytesPerPixel, bool rgbOrder,
                  const Timeval &captionTime);
    // Writes the rest of the stream and the index and closes the file; a
    // second call only gives the first call's result.
    bool Finish();

    int width() const { return width_; }
    int height() const { return height_; }
    int msPerFrame() const { return msPerFrame_; }
    int frameCount() const;
    bool failed() const;
    const std::string &path() const { return path_; }
    // The last rendered picture (top row first, blue, green, red).
    const std::vector<uint8_t> &picture() const { return picture_; }

private:
    AviWriter() = default;
    struct Codec;
    bool WritePictureLocked();
    void ReleaseLocked();

    std::string path_;
    int width_ = 0, height_ = 0, msPerFrame_ = 200;
    const BitmapFont *font_ = nullptr;
    int captionTextWidth_ = -1;
    std::vector<uint8_t> picture_;
    std::unique_ptr<Codec> codec_;
    mutable std::mutex mutex_;
    int frames_ = 0;
    int64_t nextPts_ = 0;
    bool failed_ = false;
    bool finished_ = false;
    bool finishResult_ = false;
};

// Frees (and so finishes) a writer handed over by the end of a save.
inline void FreeAviWriter(AviWriter *writer) { delete writer; }

// The pipeline's AVI hook: every decoded frame of an exporting display goes
// into its writer.
class AviExportFrames : public AviFrameSink {
public:
    void addAviFrame(AviWriter &writer, const uint8_t *pixels, int width, int height, int bytesPerPixel,
                     bool rgbOrder, const Timeval &captureTime) override {
        writer.AddFrame(pixels, width, height, bytesPerPixel, rgbOrder, captureTime);
    }
};

}  // namespace nw

namespace nw {

struct CameraDisplay;

// Hands a writer to a display for its export (a writer the display still
// had is finished first); with captions its frames carry their times.
void AttachAviWriter(CameraDisplay &d, std::unique_ptr<AviWriter> writer, bool captions);

// Milliseconds per frame of an export: the frames' time span in milliseconds
// over their count, or 200 (5 frames a second) when no frame was counted;
// within 1..60000.
int ExportMsPerFrame(int64_t spanMilliseconds, int64_t frames);
// The output height for a picture: doubled when half the width is not
// below the height and the caption band together (half-height pictures).
int ExportOutputHeight(int width, int height, int captionHeight);

}  // namespace nw
