// The program's thin layer over the JPEG codec: decoding of received frames
// and of snapshots into plain 3-byte-per-pixel buffers, and writing of JFIF
// files. Decoded buffers hold rows top to bottom, back to back; the byte
// order within a pixel is red-first or blue-first as the caller asks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nw {

struct CameraDisplay;
struct MotionBlob;

// Largest picture side accepted from a JPEG stream.
constexpr int kMaxJpegSide = 4000;

// Owned decoded picture: width x height x 3 bytes.
using PictureBuffer = std::unique_ptr<uint8_t[]>;

// Decodes one received frame for the display pipeline; runs at below-normal
// thread priority and restores the priority it found. Blobs are passed through
// unused; the bytes-per-pixel result is left untouched (3 bytes per pixel).
PictureBuffer decodeJpegFrame(CameraDisplay *display, const uint8_t *data, size_t size, int *width,
                              int *height, int *bytesPerPixel, const MotionBlob *blobs, int blobCount,
                              bool blueFirst);

// Decodes a JPEG held in memory (snapshots); channels is reported as 3.
PictureBuffer decodeJpegImage(const uint8_t *data, size_t size, int *width, int *height, int *channels,
                              bool blueFirst);

// The frame decoder's core: decodes into a buffer the caller keeps between
// frames (resized when the picture size changes). Returns false, leaving the
// size results untouched, when there is no picture.
bool decodeJpegInto(const uint8_t *data, size_t size, std::vector<uint8_t> &out, int *width, int *height,
                    bool blueFirst);

// Decodes straight into pixel rows of 3 or 4 bytes (the fourth byte then
// 0xFF), blue-first or red-first. Once the stream's size is known, target
// gives the memory for it (width x height pixels, rows pitch bytes apart) or
// null to give up. False when there is no picture.
using JpegTarget = std::function<uint8_t *(int width, int height, int *pitch)>;
bool decodeJpegToRows(const uint8_t *data, size_t size, int bytesPerPixel, bool blueFirst,
                      const JpegTarget &target, int *width, int *height);

// The same, but the picture may be decoded reduced in the DCT domain (to 1/2,
// 1/4 or 1/8 of each side, rounded up): once the stream's size is known,
// reduction gives the divisor (1, 2, 4 or 8; anything else means 1) and
// target the memory for the reduced size, which width and height then hold;
// fullWidth and fullHeight get the picture's own size.
using JpegReduction = std::function<int(int width, int height)>;
bool decodeJpegReducedToRows(const uint8_t *data, size_t size, int bytesPerPixel, bool blueFirst,
                             const JpegReduction &reduction, const JpegTarget &target, int *width,
                             int *height, int *fullWidth, int *fullHeight);

// A side of a picture decoded reduced by the divisor (1, 2, 4 or 8).
constexpr int ReducedJpegSide(int side, int divisor) { return (side + divisor - 1) / divisor; }

// The largest divisor (8, 4, 2, else 1) whose reduced picture still covers
// coverWidth x coverHeight; 1 when no cover size is given.
int JpegDivisorToCover(int width, int height, int coverWidth, int coverHeight);

// Codes 3-byte red-first pixels as JFIF (YCbCr, chroma halved horizontally
// only) at quality 1..100, in memory: the bytes writeJpegFile would write;
// empty on failure.
std::vector<uint8_t> encodeJpeg(const uint8_t *pixels, int width, int height, int quality);

// Writes a JFIF file (YCbCr, chroma halved horizontally only) from 3-byte
// red-first pixels at quality 1..100. 0 on success, 1 on failure.
int writeJpegFile(const uint8_t *pixels, int width, int height, const std::string &fileName, int quality);

}  // namespace nw
