/*
 * Writes frame records to a movie stream and reads them back, each call working at the stream's
 * current position. A frame is stored by WriteFrameRecord and then WriteBlobRecord, in that order,
 * because the readers expect the blob part directly behind the image. ReadFrameByVersion chooses
 * the reader from the movie's version word, and the readers share the same helpers for marker,
 * image and blobs. No state is kept between calls, and a failed read leaves the stream where it
 * stopped.
 */
#include "recordings/frame_record.h"

#include "recordings/stdio_file.h"

namespace nw {

FrameForm FrameFormForVersion(int32_t version) {
    // Tested before the ranges: 2000004001 lies above kLastJpegVersion and would pass for RTjpeg,
    // while 2003000 and 2004001 lie below kFirstCurrentFormVersion and would come out as Unknown.
    if (version == 2003000 || version == 2004001 || version == 2000004001) return FrameForm::Old;
    if (version > kLastJpegVersion) return FrameForm::RTjpeg;
    if (version >= kFirstCurrentFormVersion) return FrameForm::Jpeg;
    return FrameForm::Unknown;
}

void WriteFrameHeader(ByteWriter &w, uint8_t vQual, uint8_t flags, uint8_t channel, float rate,
                      int32_t size) {
    // The fields add up to 1 + 1 + 1 + 1 + 4 + 4 = 12 bytes. kFrameHeaderSize must follow any
    // change here, since WriteFrameRecord's result is computed from it.
    w.u8(kFrameMarker);
    w.u8(vQual);
    w.u8(flags);
    w.u8(channel);
    w.f32(rate);
    w.i32(size);
}

void WriteBlobPart(ByteWriter &w, const MotionBlob *blobs, int count) {
    if (count < 0 || !blobs) count = 0;
    // Clamped before the cast to a byte: a count of 300 would be stored as 44 with 300 blobs
    // behind it, and the next record would not be found.
    if (count > kMaxBlobsPerFrame) count = kMaxBlobsPerFrame;
    w.u8(static_cast<uint8_t>(count));
    for (int i = 0; i < count; ++i) WriteMotionBlob(w, blobs[i]);
}

int WriteFrameRecord(std::FILE *file, const uint8_t *image, int32_t size, uint8_t vQual, uint8_t flags,
                     uint8_t channel, float rate) {
    // Checked before the first byte goes out, so a refused frame leaves the file as it was.
    if (!file || size < 0 || size > kMaxFrameImageSize || (size > 0 && !image)) return 0;
    ByteWriter w;
    WriteFrameHeader(w, vQual, flags, channel, rate, size);
    if (!WriteExact(file, w.data().data(), w.size()) || !WriteExact(file, image, size)) return 0;
    return size + kFrameHeaderSize;
}

int WriteBlobRecord(std::FILE *file, const MotionBlob *blobs, int count) {
    if (!file) return 0;
    ByteWriter w;
    WriteBlobPart(w, blobs, count);
    if (!WriteExact(file, w.data().data(), w.size())) return 0;
    // Taken from the serialised bytes, so it reflects the clamping: a count of 25 gives 1 + 20 *
    // 20 = 401.
    return static_cast<int>(w.size());
}

namespace {

bool ReadU8(std::FILE *f, uint8_t &v) { return ReadExact(f, &v, 1); }

bool ReadI32(std::FILE *f, int32_t &v) {
    uint8_t b[4];
    if (!ReadExact(f, b, 4)) return false;
    v = LoadI32(b);
    return true;
}

// Reads the count byte and the blobs; reports and fails on a fault.
FrameReadError ReadBlobs(std::FILE *f, FrameBlobs &out) {
    // Set to the real count only after the blobs are parsed, so a fault leaves the caller with
    // none instead of a partial set.
    out.count = 0;
    uint8_t count = 0;
    // The bound also protects raw below, which has room for 20 blobs.
    if (!ReadU8(f, count) || count > kMaxBlobsPerFrame) {
        std::fprintf(stderr, "ERROR: reading motion data %d\n", static_cast<int>(count));
        return FrameReadError::MotionCount;
    }
    uint8_t raw[kMaxBlobsPerFrame * kMotionBlobFileSize];
    size_t n = static_cast<size_t>(count) * kMotionBlobFileSize;
    if (!ReadExact(f, raw, n)) {
        std::fprintf(stderr, "ERROR: reading blob motion data %d\n", static_cast<int>(count));
        return FrameReadError::MotionData;
    }
    ByteReader r(raw, n);
    for (int i = 0; i < count; ++i) ReadMotionBlob(r, out.blobs[i]);
    out.count = count;
    return FrameReadError::None;
}

// Reads the size field and the image behind it.
FrameReadError ReadImage(std::FILE *f, std::vector<uint8_t> &image, int32_t &size) {
    if (!ReadI32(f, size) || size == 0) {
        std::fprintf(stderr, "ERROR: reading size in video file\n");
        return FrameReadError::Size;
    }
    // Must come before the resize: a negative size would turn into a huge size_t.
    if (size < 0 || size > kMaxFrameImageSize) {
        std::fprintf(stderr, "ERROR: reading jpeg in video file, jpeg size is %d\n", size);
        return FrameReadError::JpegSize;
    }
    image.resize(static_cast<size_t>(size));
    if (!ReadExact(f, image.data(), image.size())) {
        std::fprintf(stderr, "ERROR: reading jpeg in video file\n");
        return FrameReadError::Jpeg;
    }
    return FrameReadError::None;
}

FrameReadError ReadMarkerAndQuality(std::FILE *f, uint8_t &vQual) {
    uint8_t marker = 0;
    if (!ReadU8(f, marker) || marker != kFrameMarker) {
        std::fprintf(stderr, "ERROR: reading frame header in video file\n");
        return FrameReadError::Header;
    }
    if (!ReadU8(f, vQual)) {
        std::fprintf(stderr, "ERROR: reading vQual\n");
        return FrameReadError::VQual;
    }
    return FrameReadError::None;
}

}  // namespace

FrameReadError ReadJpegFrame(std::FILE *file, std::vector<uint8_t> &image, FrameInfo &info,
                             FrameBlobs *blobs) {
    if (blobs) blobs->count = 0;
    uint8_t vQual = 0;
    if (FrameReadError e = ReadMarkerAndQuality(file, vQual); e != FrameReadError::None) return e;
    uint8_t fcr[6];
    if (!ReadExact(file, fcr, sizeof fcr)) {
        std::fprintf(stderr, "ERROR: reading flags/chann/rate\n");
        return FrameReadError::FlagsChannelRate;
    }
    int32_t size = 0;
    if (FrameReadError e = ReadImage(file, image, size); e != FrameReadError::None) return e;
    // Stored once the image is whole, so a fault up to there leaves info untouched. A blob fault
    // comes later and returns its error with info and image already filled.
    info.vQual = vQual;
    info.flags = fcr[0];
    info.channel = fcr[1];
    info.rate = std::bit_cast<float>(LoadU32(fcr + 2));
    info.size = size;
    if (blobs) return ReadBlobs(file, *blobs);
    return FrameReadError::None;
}

FrameReadError ReadOldJpegFrame(std::FILE *file, std::vector<uint8_t> &image, FrameInfo &info,
                                FrameBlobs *blobs) {
    if (blobs) blobs->count = 0;
    uint8_t vQual = 0;
    if (FrameReadError e = ReadMarkerAndQuality(file, vQual); e != FrameReadError::None) return e;
    int32_t size = 0;
    if (FrameReadError e = ReadImage(file, image, size); e != FrameReadError::None) return e;
    std::fprintf(stderr, "read playback data %d\n", size);
    info.vQual = vQual;
    info.rate = 5.0f;
    info.channel = 0;
    // The record holds no flags, so this tells what the caller asked for: it is set even when the
    // blob count turns out to be 0.
    info.flags = blobs ? kFrameMotion : 0;
    info.size = size;
    if (blobs) {
        // Blob faults in old movies are reported; the picture is still shown.
        ReadBlobs(file, *blobs);
        std::fprintf(stderr, "Read %d blobs\n", blobs->count);
        if (blobs->count > 0) {
            const MotionBlob &b = blobs->blobs[0];
            std::fprintf(stderr, "*********numPixels %d, sumX %d, sumY %d\n", b.pixelCount, b.sumX, b.sumY);
        }
    }
    return FrameReadError::None;
}

FrameReadError ReadFrameByVersion(std::FILE *file, int32_t version, std::vector<uint8_t> &image,
                                  FrameInfo &info, FrameBlobs *blobs) {
    // Both current forms share one record layout and differ in how the image bytes are coded. An
    // unknown version reads nothing and leaves the stream position alone.
    switch (FrameFormForVersion(version)) {
    case FrameForm::Old: return ReadOldJpegFrame(file, image, info, blobs);
    case FrameForm::Jpeg:
    case FrameForm::RTjpeg: return ReadJpegFrame(file, image, info, blobs);
    case FrameForm::Unknown: break;
    }
    std::fprintf(stderr, "ERROR: unknown file version %d in playback file\n", version);
    return FrameReadError::UnknownVersion;
}

}  // namespace nw
