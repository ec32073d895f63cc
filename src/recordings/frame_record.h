// Frame records of a .jmv movie file. The current form is a 12-byte header
// (marker 0x0A, image quality, flags, channel, float32 rate, int32 size), the
// image, then the blob part (a count byte and 20 bytes per blob). The old form
// of the first program versions has only marker, quality and size before the
// image, then the same blob part.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "connection/motion_blob.h"
#include "platform/byte_io.h"

namespace nw {

constexpr uint8_t kFrameMarker = 0x0A;
constexpr int kFrameHeaderSize = 12;
constexpr int kOldFrameHeaderSize = 6;
constexpr int32_t kMaxFrameImageSize = 4000000;
constexpr uint8_t kFrameMotion = 0x04;
constexpr uint8_t kFrameSecondMotionKind = 0x80;

// Version words with a meaning of their own for the reader.
constexpr int32_t kLastJpegVersion = 4002004;  // above: RTjpeg frames
constexpr int32_t kFirstRTjpegVersion = 4002005;
constexpr int32_t kFirstCurrentFormVersion = 2004002;

enum class FrameForm { Old, Jpeg, RTjpeg, Unknown };

// Which reader a movie's version word selects.
FrameForm FrameFormForVersion(int32_t version);

// What a read stores about the record read last.
struct FrameInfo {
    uint8_t vQual = 0;
    uint8_t flags = 0;
    uint8_t channel = 0;
    float rate = 0.0f;
    int32_t size = 0;
};

// The blob part of a frame as read: at most 20 blobs.
struct FrameBlobs {
    std::array<MotionBlob, kMaxBlobsPerFrame> blobs{};
    int count = 0;
};

enum class FrameReadError {
    None,
    Header,            // marker byte missing or not 0x0A
    VQual,             // quality byte missing
    FlagsChannelRate,  // flags, channel or rate missing
    Size,              // size missing or 0
    JpegSize,          // size above the limit or negative
    Jpeg,              // image shorter than its size
    MotionCount,       // blob count missing or above 20
    MotionData,        // blob data shorter than the count says
    UnknownVersion,
};

// The header fields of a current-form record, serialised.
void WriteFrameHeader(ByteWriter &w, uint8_t vQual, uint8_t flags, uint8_t channel, float rate, int32_t size);
// The blob part; the count is clamped to 0..20.
void WriteBlobPart(ByteWriter &w, const MotionBlob *blobs, int count);

// Appends the header and image of a current-form record; returns size + 12,
// or 0 when nothing was written (no file, a size outside 0..4,000,000, or a
// write error).
int WriteFrameRecord(std::FILE *file, const uint8_t *image, int32_t size, uint8_t vQual, uint8_t flags,
                     uint8_t channel, float rate);
// Appends the blob part; a count above 20 is written as 20. Returns
// 1 + 20 * count (after clamping), or 0 with no file or on a write error.
int WriteBlobRecord(std::FILE *file, const MotionBlob *blobs, int count);

// Reads the current-form record at the file's position. The image goes into
// `image` (resized to the record's size). With `blobs` the blob part is read
// too, else it is left unread. Every failure prints its line on stderr.
FrameReadError ReadJpegFrame(std::FILE *file, std::vector<uint8_t> &image, FrameInfo &info,
                             FrameBlobs *blobs);
// Reads an old-form record: rate 5.0, channel 0, flags 0x04 when blobs are
// asked for. Blob faults are reported and the image is still returned.
FrameReadError ReadOldJpegFrame(std::FILE *file, std::vector<uint8_t> &image, FrameInfo &info,
                                FrameBlobs *blobs);
// Reads the record at the file's position with the reader the version word
// selects. RTjpeg movies are read record by record in the current form; the
// frame assembly for playback at any position works on top of this.
FrameReadError ReadFrameByVersion(std::FILE *file, int32_t version, std::vector<uint8_t> &image,
                                  FrameInfo &info, FrameBlobs *blobs);

}  // namespace nw
