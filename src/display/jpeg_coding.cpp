/*
 * Decodes JPEG streams to 3- or 4-byte pixels and encodes red-first pixels to memory or to a file,
 * using TurboJPEG. The decoding functions share the thread's decompressor: they check the input,
 * read the header, obtain memory for the size found there and then decode the whole picture. Sizes
 * are handed back only on success. The encoding functions create and destroy a compressor of their
 * own on each call.
 */
#include "display/jpeg_coding.h"

#include <turbojpeg.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "display/thread_priority.h"

namespace nw {
namespace {

// One decompressor per thread, kept for the thread's lifetime: every call
// still has its own state, and display threads decode in parallel.
class DecoderHandle {
public:
    ~DecoderHandle() {
        if (handle_) tjDestroy(handle_);
    }
    tjhandle get() {
        // Created on first use and again after discard; if creation fails, the next call tries
        // once more.
        if (!handle_) handle_ = tjInitDecompress();
        return handle_;
    }
    // After a failed call the codec's state is not reliably reset: start
    // the next call with a fresh decompressor.
    void discard() {
        // A handle fetched earlier with get is dead after this, so callers must return without
        // using it again.
        if (handle_) tjDestroy(handle_);
        handle_ = nullptr;
    }

private:
    tjhandle handle_ = nullptr;
};

thread_local DecoderHandle t_decoder;

struct JpegHeader {
    int width = 0;
    int height = 0;
};

// Reads the stream's parameters; refuses pictures the program does not show.
bool readHeader(tjhandle h, const uint8_t *data, size_t size, JpegHeader &hdr) {
    int subsamp = 0, colourspace = 0;
    if (tjDecompressHeader3(h, data, static_cast<unsigned long>(size), &hdr.width, &hdr.height, &subsamp,
                            &colourspace) != 0) {
        // The codec itself failed here, so the decompressor is dropped; the refusal further down
        // follows a good header read and keeps it.
        std::fputs("ijlRead failure", stderr);
        t_decoder.discard();
        return false;
    }
    // Grey (one channel) is repeated into three; YCbCr and RGB (three
    // channels) convert directly; four-channel streams are refused.
    bool channelsOk = colourspace == TJCS_GRAY || colourspace == TJCS_YCbCr || colourspace == TJCS_RGB;
    // The limit on both sides also bounds the memory that callers allocate from these values.
    if (!channelsOk || hdr.width <= 0 || hdr.height <= 0 || hdr.width > kMaxJpegSide ||
        hdr.height > kMaxJpegSide) {
        std::fputs("ijlRead failure", stderr);
        return false;
    }
    return true;
}

bool decodeWhole(tjhandle h, const uint8_t *data, size_t size, const JpegHeader &hdr, uint8_t *out, int pitch,
                 int pixelFormat, int divisor = 1) {
    std::fprintf(stderr, "decoding jpeg of size %dX%d\n", hdr.width, hdr.height);
    // A warning (a truncated or damaged picture) counts as no picture. The
    // reduced size asked for selects the codec's scaling factor of 1/divisor.
    if (tjDecompress2(h, data, static_cast<unsigned long>(size), out, ReducedJpegSide(hdr.width, divisor),
                      pitch, ReducedJpegSide(hdr.height, divisor), pixelFormat, TJFLAG_STOPONWARNING) != 0) {
        std::fputs("ijlRead (whole image) error\n", stderr);
        t_decoder.discard();
        return false;
    }
    return true;
}

// Covers the 3-byte formats only; the 4-byte ones are chosen in decodeJpegReducedToRows.
int rgbFormat(bool blueFirst) { return blueFirst ? TJPF_BGR : TJPF_RGB; }

PictureBuffer decodeToNewBuffer(const uint8_t *data, size_t size, int *width, int *height, bool blueFirst) {
    tjhandle h = t_decoder.get();
    if (!h) {
        std::fputs("ijlInit failure", stderr);
        return nullptr;
    }
    if (!data || size == 0) {
        std::fputs("ijlRead failure", stderr);
        return nullptr;
    }
    JpegHeader hdr;
    if (!readHeader(h, data, size, hdr)) return nullptr;
    // The cast comes first so that the product is computed in size_t and not in int.
    PictureBuffer pixels(new uint8_t[static_cast<size_t>(hdr.width) * hdr.height * 3]);
    // A pitch of 0 tells the codec that rows are packed without padding, which matches the size
    // allocated above.
    if (!decodeWhole(h, data, size, hdr, pixels.get(), 0, rgbFormat(blueFirst))) return nullptr;
    *width = hdr.width;
    *height = hdr.height;
    return pixels;
}

}  // namespace

bool decodeJpegInto(const uint8_t *data, size_t size, std::vector<uint8_t> &out, int *width, int *height,
                    bool blueFirst) {
    ScopedThreadPriority priority(ThreadPriority::BelowNormal);
    tjhandle h = t_decoder.get();
    if (!h) {
        std::fputs("ijlInit failure", stderr);
        return false;
    }
    if (!data || size == 0) {
        std::fputs("ijlRead failure", stderr);
        return false;
    }
    JpegHeader hdr;
    if (!readHeader(h, data, size, hdr)) return false;
    // Resized before decoding, so a failed decode can leave out changed while width and height
    // keep their old values.
    out.resize(static_cast<size_t>(hdr.width) * hdr.height * 3);
    if (!decodeWhole(h, data, size, hdr, out.data(), 0, rgbFormat(blueFirst))) return false;
    *width = hdr.width;
    *height = hdr.height;
    return true;
}

bool decodeJpegToRows(const uint8_t *data, size_t size, int bytesPerPixel, bool blueFirst,
                      const JpegTarget &target, int *width, int *height) {
    int fullWidth = 0, fullHeight = 0;
    // The empty reduction selects a divisor of 1, so the full size equals the returned size and is
    // dropped.
    return decodeJpegReducedToRows(data, size, bytesPerPixel, blueFirst, nullptr, target, width, height,
                                   &fullWidth, &fullHeight);
}

bool decodeJpegReducedToRows(const uint8_t *data, size_t size, int bytesPerPixel, bool blueFirst,
                             const JpegReduction &reduction, const JpegTarget &target, int *width,
                             int *height, int *fullWidth, int *fullHeight) {
    ScopedThreadPriority priority(ThreadPriority::BelowNormal);
    tjhandle h = t_decoder.get();
    if (!h) {
        std::fputs("ijlInit failure", stderr);
        return false;
    }
    if (!data || size == 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        std::fputs("ijlRead failure", stderr);
        return false;
    }
    JpegHeader hdr;
    if (!readHeader(h, data, size, hdr)) return false;
    int divisor = reduction ? reduction(hdr.width, hdr.height) : 1;
    // Any other answer from the callback, such as 3 or 0, means full size.
    if (divisor != 2 && divisor != 4 && divisor != 8) divisor = 1;
    const int w = ReducedJpegSide(hdr.width, divisor), ht = ReducedJpegSide(hdr.height, divisor);
    int pitch = 0;
    // The target is asked only once the reduced size is known, and it supplies both the memory and
    // the row pitch.
    uint8_t *out = target(w, ht, &pitch);
    // A null target or a row too short for the pixels ends the call before anything is written:
    // 1920x1080 at divisor 2 with 4 bytes per pixel needs a pitch of at least 960 * 4 = 3840.
    if (!out || pitch < w * bytesPerPixel) return false;
    int format = bytesPerPixel == 4 ? (blueFirst ? TJPF_BGRX : TJPF_RGBX) : rgbFormat(blueFirst);
    // Decodes straight into the target's memory, so after a failure that memory may hold part of a
    // picture.
    if (!decodeWhole(h, data, size, hdr, out, pitch, format, divisor)) return false;
    *width = w;
    *height = ht;
    *fullWidth = hdr.width;
    *fullHeight = hdr.height;
    return true;
}

int JpegDivisorToCover(int width, int height, int coverWidth, int coverHeight) {
    if (coverWidth <= 0 || coverHeight <= 0) return 1;
    // Tries the strongest reduction first. To cover 400x300 from 1920x1080, 8 gives 240x135 and 4
    // gives 480x270, both too small, so 2 with 960x540 is chosen.
    for (int divisor : {8, 4, 2})
        if (ReducedJpegSide(width, divisor) >= coverWidth && ReducedJpegSide(height, divisor) >= coverHeight)
            return divisor;
    return 1;
}

// The unnamed parameters are ignored, so the int pointer among them is never written.
PictureBuffer decodeJpegFrame(CameraDisplay *, const uint8_t *data, size_t size, int *width, int *height,
                              int *, const MotionBlob *, int, bool blueFirst) {
    ScopedThreadPriority priority(ThreadPriority::BelowNormal);
    return decodeToNewBuffer(data, size, width, height, blueFirst);
}

PictureBuffer decodeJpegImage(const uint8_t *data, size_t size, int *width, int *height, int *channels,
                              bool blueFirst) {
    PictureBuffer pixels = decodeToNewBuffer(data, size, width, height, blueFirst);
    // Set only on success; grey pictures count as 3 too, because the output format is always three
    // bytes per pixel.
    if (pixels) *channels = 3;
    return pixels;
}

std::vector<uint8_t> encodeJpeg(const uint8_t *pixels, int width, int height, int quality) {
    std::vector<uint8_t> out;
    // An empty vector is the failure result for refused arguments as well as for codec errors.
    if (!pixels || width <= 0 || height <= 0 || width > kMaxJpegSide || height > kMaxJpegSide) return out;
    tjhandle h = tjInitCompress();
    if (!h) return out;
    unsigned char *jpeg = nullptr;
    unsigned long jpegSize = 0;
    // With jpeg null on entry the codec allocates the buffer itself, so it has to go back through
    // tjFree after the copy.
    if (tjCompress2(h, pixels, width, 0, height, TJPF_RGB, &jpeg, &jpegSize, TJSAMP_422, quality, 0) == 0)
        out.assign(jpeg, jpeg + jpegSize);
    tjFree(jpeg);
    tjDestroy(h);
    return out;
}

int writeJpegFile(const uint8_t *pixels, int width, int height, const std::string &fileName, int quality) {
    tjhandle h = tjInitCompress();
    if (!h) {
        std::printf("ijlInit() failed - %s\n", tjGetErrorStr2(nullptr));
        return 1;
    }
    int result = 0;
    unsigned char *jpeg = nullptr;
    unsigned long jpegSize = 0;
    // Bad arguments stop the test before the codec is called, which is why the message below has
    // its own text for them.
    if (!pixels || width <= 0 || height <= 0 ||
        tjCompress2(h, pixels, width, 0, height, TJPF_RGB, &jpeg, &jpegSize, TJSAMP_422, quality, 0) != 0) {
        std::printf("ijlInit() failed - %s\n",
                    pixels && width > 0 && height > 0 ? tjGetErrorStr2(h) : "Invalid argument");
        result = 1;
    } else {
        std::FILE *f = std::fopen(fileName.c_str(), "wb");
        bool ok = f && std::fwrite(jpeg, 1, jpegSize, f) == jpegSize;
        // Saved at once, because the fclose below may overwrite errno.
        int err = errno;
        // Closing writes out buffered data, so a full disk may show up only here; it then counts
        // as a failed write.
        if (f && std::fclose(f) != 0) {
            ok = false;
            err = errno;
        }
        if (!ok) {
            std::printf("ijlInit() failed - %s\n", std::strerror(err));
            if (f) std::remove(fileName.c_str());  // no half-written picture stays behind
            result = 1;
        }
    }
    tjFree(jpeg);
    // A failure to destroy the compressor returns 1 even when the picture was written.
    if (tjDestroy(h) != 0) {
        std::printf("ijlFree() failed - %s\n", tjGetErrorStr2(nullptr));
        return 1;
    }
    return result;
}

}  // namespace nw
