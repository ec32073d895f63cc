// Rebuilding RTjpeg frames for playback at any position. Most stored frames
// code only the blocks that changed since the frame stored before them; after
// a jump, a skip or a step backwards the picture on screen is not the one a
// stored delta was made against, so the frame to show is assembled from the
// newest coding of each block that needs it, read backwards from the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nw {

// Playback pictures are at most this large.
constexpr int kMaxPlaybackRtjpegWidth = 640;
constexpr int kMaxPlaybackRtjpegHeight = 480;

struct RTjpegFrameView {
    const uint8_t *data = nullptr;
    size_t length = 0;  // bytes available (the record's image size)
    int width = 0, height = 0;
    int counter = 0;     // 0 in a frame that codes every block
    int blockCount = 0;  // width * height * 3 / 128
    int bitmapBytes = 0;

    bool coded(int block) const { return ((data[16 + block / 8] >> (block % 8)) & 1) == 0; }
};

// Checks the header of a stored frame: a picture size that is a multiple of
// 16, at most 640 x 480, and room for the header and block bitmap.
bool ParsePlaybackRtjpegFrame(const uint8_t *data, size_t length, RTjpegFrameView &out);

// The assembly state a movie reader keeps.
struct RTjpegAssembly {
    int width = 0, height = 0;
    int blockCount = 0;
    std::vector<uint8_t> store;         // 66 bytes per block: its newest coding found
    std::vector<uint8_t> storedLength;  // per block
    int64_t storedTotal = 0;
    std::vector<uint8_t> missing;  // one flag per block
    std::vector<uint8_t> changed;  // one flag per block
    int64_t lastRebuilt = -1;      // index entry of the frame delivered last; -1 none
    // Work buffers kept from one frame to the next.
    std::vector<uint8_t> present, scratch, assembled;

    // Resizes for a picture size; the flags and store are cleared.
    void Resize(int w, int h);
};

// Takes from the frame every coded block still missing. False when a block
// runs past the frame's end (what was taken before stays).
bool RTjpegBackwardUpdate(RTjpegAssembly &state, const RTjpegFrameView &frame, int &found);

// For every block the frame codes whose flag is set in a: clears it there,
// sets it in b and counts it.
void RTjpegMarkFoundBlocks(const RTjpegFrameView &frame, std::vector<uint8_t> &a, std::vector<uint8_t> &b,
                           int &count);

// The frame carrying the header of `target` and the stored blocks whose
// `present` flag is set (the other blocks absent), with its length field set.
void RTjpegBuildFrame(const RTjpegAssembly &state, const RTjpegFrameView &target,
                      const std::vector<uint8_t> &present, std::vector<uint8_t> &out);

}  // namespace nw
