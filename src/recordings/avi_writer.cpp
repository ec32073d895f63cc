/*
 * Turns raw frames into a one-stream AVI file. Create checks the settings, opens the encoder and
 * the file and writes the header; AddFrame then renders into picture_ and WritePictureLocked
 * converts, encodes and muxes that picture; Finish drains the encoder and writes the trailer. The
 * library objects live in one Codec, which ReleaseLocked frees as a whole, so a null codec_ means
 * that nothing more can be written. One mutex guards the frame counters, the failure and finish
 * flags and the encoder while frames are added.
 */
#include "recordings/avi_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "connection/time_values.h"
#include "display/bitmap_font.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace nw {

namespace {

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Adds the low bit: 719 becomes 720, and 720 stays.
int EvenSize(int v) { return v + (v & 1); }

bool TakesQuantiser(const std::string &encoder) {
    return encoder == "mjpeg" || encoder == "mpeg4" || encoder == "msmpeg4v2";
}

// 0..10000 quality as the encoders' quantiser, 2 (best) to 31.
int Quantiser(int quality) {
    const int q = std::clamp(quality, 0, 10000);
    // The 5000 rounds to nearest. Quality 8000 gives (2000 * 29 + 5000) / 10000 = 6, so quantiser
    // 8; 10000 gives 2 and 0 gives 31.
    return 2 + ((10000 - q) * 29 + 5000) / 10000;
}

// Raw video takes the layout of picture_ itself; other encoders get the first format they list, or
// planar 4:2:0 when they list none.
AVPixelFormat PixelFormatFor(const AVCodec *codec) {
    if (codec->id == AV_CODEC_ID_RAWVIDEO) return AV_PIX_FMT_BGR24;
    if (!codec->pix_fmts) return AV_PIX_FMT_YUV420P;
    return codec->pix_fmts[0];
}

}  // namespace

void ResampleImage(uint8_t *dst, const uint8_t *src, int dstWidth, int dstHeight, int srcWidth, int srcHeight,
                   bool swapRedBlue, bool flip, int dstStep, int srcBytesPerPixel, int dstPitch,
                   int srcPitch) {
    if (!dst || !src || dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
    if (dstPitch == 0) dstPitch = dstWidth * dstStep;
    if (srcPitch == 0) srcPitch = srcWidth * srcBytesPerPixel;
    const float rowStep = static_cast<float>(srcHeight) / static_cast<float>(dstHeight);
    const float columnStep = static_cast<float>(srcWidth) / static_cast<float>(dstWidth);
    // The offsets in the source pixel that supply destination bytes 0 and 2; the middle byte never
    // moves.
    const int first = swapRedBlue ? 2 : 0, third = swapRedBlue ? 0 : 2;
    for (int i = 0; i < dstHeight; ++i) {
        // Truncation picks the source row: 240 rows into 480 gives a step of 0.5, so output rows 0
        // and 1 both read row 0. The minimum keeps float rounding from reaching one row past the
        // end.
        int row = std::min(static_cast<int>(static_cast<float>(i) * rowStep), srcHeight - 1);
        if (flip) row = srcHeight - 1 - row;
        const uint8_t *s = src + static_cast<size_t>(row) * static_cast<size_t>(srcPitch);
        uint8_t *d = dst + static_cast<size_t>(i) * static_cast<size_t>(dstPitch);
        float position = 0.0f;
        for (int x = 0; x < dstWidth; ++x) {
            const int column = std::min(static_cast<int>(position), srcWidth - 1);
            const uint8_t *p = s + static_cast<size_t>(column) * static_cast<size_t>(srcBytesPerPixel);
            d[0] = p[first];
            d[1] = p[1];
            d[2] = p[third];
            d += dstStep;
            position += columnStep;
        }
    }
}

// The library objects of one file. They start as null, so ReleaseLocked can free a set that was
// only partly built.
struct AviWriter::Codec {
    AVFormatContext *format = nullptr;
    AVCodecContext *encoder = nullptr;
    AVStream *stream = nullptr;
    SwsContext *scaler = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    // True when the quality goes to the encoder as a quantiser, which WritePictureLocked must then
    // repeat on the frame.
    bool quantised = false;
    bool headerWritten = false;
};

std::unique_ptr<AviWriter> AviWriter::Create(const AviWriterSettings &s, std::string *error) {
    auto fail = [&](const std::string &why) -> std::unique_ptr<AviWriter> {
        if (error) *error = why;
        return nullptr;
    };
    if (s.width <= 0 || s.height <= 0 || s.width > kMaxAviSide || s.height > kMaxAviSide)
        return fail("bad picture size");
    if (s.msPerFrame <= 0 || s.msPerFrame > kMaxAviMsPerFrame) return fail("bad frame time");
    const AviCodec *choice = FindAviCodec(s.fourcc);
    if (!choice) return fail("unknown codec " + s.fourcc);
    const AVCodec *codec = avcodec_find_encoder_by_name(choice->encoder);
    if (!codec) return fail(std::string("no encoder for ") + choice->fourcc);
    if (s.captionFont && s.captionFont->height >= s.height) return fail("caption taller than the picture");

    av_log_set_level(AV_LOG_ERROR);
    // From here on, a failing return destroys w, and its destructor frees whatever was allocated
    // up to that point.
    std::unique_ptr<AviWriter> w(new AviWriter);
    w->path_ = s.path;
    w->width_ = EvenSize(s.width);
    w->height_ = EvenSize(s.height);
    w->msPerFrame_ = s.msPerFrame;
    w->font_ = s.captionFont;
    // Sized from the rounded dimensions, three bytes a pixel and without row padding; the scaler
    // and the caption drawing count on that pitch.
    w->picture_.assign(static_cast<size_t>(w->width_) * static_cast<size_t>(w->height_) * 3, 0);
    w->codec_ = std::make_unique<Codec>();
    Codec &c = *w->codec_;

    int rc = avformat_alloc_output_context2(&c.format, nullptr, "avi", s.path.c_str());
    if (rc < 0 || !c.format) return fail("cannot make the file: " + AvErrorText(rc));
    c.stream = avformat_new_stream(c.format, nullptr);
    c.encoder = avcodec_alloc_context3(codec);
    c.frame = av_frame_alloc();
    c.packet = av_packet_alloc();
    if (!c.stream || !c.encoder || !c.frame || !c.packet) return fail("out of memory");

    AVCodecContext *e = c.encoder;
    e->width = w->width_;
    e->height = w->height_;
    // One tick is one frame: at 200 ms the time base is 200/1000 s, so frame 5 starts at one
    // second.
    e->time_base = AVRational{s.msPerFrame, 1000};
    e->framerate = AVRational{1000, s.msPerFrame};
    e->pix_fmt = PixelFormatFor(codec);
    e->gop_size = 1;  // every frame a key frame
    e->max_b_frames = 0;
    // Video 1 makes a key frame once this many frames passed since the last.
    if (codec->id == AV_CODEC_ID_MSVIDEO1) e->keyint_min = 0;
    // JPEG pictures use the full 0 to 255 range rather than the narrower video range.
    if (codec->id == AV_CODEC_ID_MJPEG) e->color_range = AVCOL_RANGE_JPEG;
    c.quantised = TakesQuantiser(choice->encoder);
    if (c.quantised) {
        e->flags |= AV_CODEC_FLAG_QSCALE;
        e->global_quality = FF_QP2LAMBDA * Quantiser(s.quality);
    } else if (codec->id == AV_CODEC_ID_H264) {
        // Maps quality to a rate factor from 18 (best) to 51: 8000 gives 18 + 2000 * 33 / 10000 =
        // 24.
        const int crf = 18 + (10000 - std::clamp(s.quality, 0, 10000)) * 33 / 10000;
        av_opt_set_int(e->priv_data, "crf", crf, 0);
    }
    // Has to be set before the encoder is opened, since that is when it decides where its headers
    // go.
    if (c.format->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    rc = avcodec_open2(e, codec, nullptr);
    if (rc < 0) return fail("cannot open the encoder: " + AvErrorText(rc));
    rc = avcodec_parameters_from_context(c.stream->codecpar, e);
    if (rc < 0) return fail("cannot set the stream: " + AvErrorText(rc));
    // Only a wish: writing the header may change the stream's time base, which is why packets are
    // rescaled later.
    c.stream->time_base = e->time_base;
    if (codec->id != AV_CODEC_ID_RAWVIDEO) {
        const char *t = choice->fourcc;
        // Overrides the tag so that the file carries the table's code for the chosen codec.
        c.stream->codecpar->codec_tag = MKTAG(t[0], t[1], t[2], t[3]);
    }

    rc = avio_open(&c.format->pb, s.path.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail("Could not create file " + s.path + ": " + AvErrorText(rc));
    rc = avformat_write_header(c.format, nullptr);
    if (rc < 0) {
        // Nothing of a file that never got its header is kept.
        w->finished_ = true;
        // No lock is needed as nobody else has the writer yet. This closes the file before it is
        // removed, and finished_ keeps the destructor from trying to write a trailer.
        w->ReleaseLocked();
        std::remove(s.path.c_str());
        return fail("cannot write the header: " + AvErrorText(rc));
    }
    c.headerWritten = true;

    c.frame->format = e->pix_fmt;
    c.frame->width = e->width;
    c.frame->height = e->height;
    if (av_frame_get_buffer(c.frame, 0) < 0) return fail("out of memory");
    // Source and target have the same size, so this converts only the pixel format; the resizing
    // was done by ResampleImage.
    c.scaler = sws_getContext(w->width_, w->height_, AV_PIX_FMT_BGR24, w->width_, w->height_, e->pix_fmt,
                              SWS_POINT, nullptr, nullptr, nullptr);
    if (!c.scaler) return fail("no colour conversion for the codec");
    return w;
}

AviWriter::~AviWriter() {
    // Finish takes the mutex itself, and the mutex is not recursive, so the lock below must come
    // after it.
    Finish();
    std::lock_guard<std::mutex> lock(mutex_);
    ReleaseLocked();
}

void AviWriter::ReleaseLocked() {
    if (!codec_) return;
    Codec &c = *codec_;
    // Finish has normally closed the file and nulled pb by now; this covers writers that never got
    // that far.
    if (c.format && c.format->pb) avio_closep(&c.format->pb);
    sws_freeContext(c.scaler);
    av_frame_free(&c.frame);
    av_packet_free(&c.packet);
    avcodec_free_context(&c.encoder);
    avformat_free_context(c.format);
    codec_.reset();
}

int AviWriter::frameCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_;
}

bool AviWriter::failed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failed_;
}

// Renders and writes one frame under the lock. Bad arguments return false without marking the
// writer as failed, so the next frame can still succeed.
bool AviWriter::AddFrame(const uint8_t *image, int width, int height, int bytesPerPixel, bool rgbOrder,
                         const Timeval &captionTime) {
    if (!image || width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_ || finished_ || !codec_) return false;
    const bool caption = font_ && (captionTime.seconds != 0 || captionTime.microseconds != 0);
    const int band = caption ? font_->height : 0;
    // The picture is squeezed into the rows above the band, not covered by it: 240 rows with a
    // 16-row font leave 224. Create refused fonts as tall as the picture, so at least one row
    // remains.
    const int pictureRows = height_ - band;
    ResampleImage(picture_.data(), image, width_, pictureRows, width, height, rgbOrder, false, 3,
                  bytesPerPixel);
    if (caption) {
        uint8_t *bandStart =
            picture_.data() + static_cast<size_t>(pictureRows) * static_cast<size_t>(width_) * 3;
        std::memset(bandStart, 0, static_cast<size_t>(band) * static_cast<size_t>(width_) * 3);
        const std::string text = CalendarText(captionTime.seconds, false);
        // Measured for the first caption only; reusing the width keeps the text's left edge still
        // from frame to frame.
        if (captionTextWidth_ < 0) captionTextWidth_ = textWidth(*font_, text);
        const int x = width_ / 2 - captionTextWidth_ / 2;
        drawFontText(*font_, picture_.data(), text, x, pictureRows, width_, height_, 3, kProportionalWidth,
                     255, 255, 255, false, width_ * 3);
    }
    if (!WritePictureLocked()) {
        failed_ = true;
        return false;
    }
    ++frames_;
    return true;
}

bool AviWriter::WritePictureLocked() {
    Codec &c = *codec_;
    // The encoder may still hold a reference to the last frame's buffer; this gives the frame a
    // buffer of its own before it is overwritten.
    if (av_frame_make_writable(c.frame) < 0) return false;
    const uint8_t *planes[1] = {picture_.data()};
    const int pitches[1] = {width_ * 3};
    if (sws_scale(c.scaler, planes, pitches, 0, height_, c.frame->data, c.frame->linesize) != height_)
        return false;
    c.frame->pts = nextPts_++;
    c.frame->pict_type = AV_PICTURE_TYPE_I;
    if (c.quantised) c.frame->quality = c.encoder->global_quality;
    if (avcodec_send_frame(c.encoder, c.frame) < 0) return false;
    for (;;) {
        const int rc = avcodec_receive_packet(c.encoder, c.packet);
        // EAGAIN is the normal way out: the encoder has no packet ready and wants another frame.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        av_packet_rescale_ts(c.packet, c.encoder->time_base, c.stream->time_base);
        c.packet->stream_index = c.stream->index;
        // The call takes over the packet's data and leaves the packet blank, so the same one
        // serves the next round.
        if (av_interleaved_write_frame(c.format, c.packet) < 0) return false;
    }
}

bool AviWriter::Finish() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return finishResult_;
    // Set before any writing, so later calls return the stored result and AddFrame refuses new
    // frames.
    finished_ = true;
    if (!codec_ || !codec_->headerWritten) return finishResult_ = false;
    Codec &c = *codec_;
    // After a failed frame the trailer is still written, but the result stays false.
    bool ok = !failed_;
    // A null frame tells the encoder that the input has ended, and it then gives up the packets it
    // held back. They must be written before the trailer.
    if (avcodec_send_frame(c.encoder, nullptr) >= 0) {
        for (;;) {
            const int rc = avcodec_receive_packet(c.encoder, c.packet);
            if (rc < 0) break;
            av_packet_rescale_ts(c.packet, c.encoder->time_base, c.stream->time_base);
            c.packet->stream_index = c.stream->index;
            if (av_interleaved_write_frame(c.format, c.packet) < 0) ok = false;
        }
    }
    if (av_write_trailer(c.format) < 0) ok = false;
    if (avio_closep(&c.format->pb) < 0) ok = false;
    ReleaseLocked();
    finishResult_ = ok;
    return ok;
}

}  // namespace nw
