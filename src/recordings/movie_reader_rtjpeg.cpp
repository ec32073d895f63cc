// Frame assembly of RTjpeg movies on top of the movie reader.
#include <algorithm>
#include <cstdio>

#include "recordings/movie_reader.h"

namespace nw {

namespace {

// How many movies back the assembly may follow continued recordings.
constexpr int kMaxSplitHops = 8;

enum class RecordResult { Ok, SplitMarker, Failed };

// Reads the record of entry k (the blob part only when asked for).
RecordResult ReadRecord(MovieReader &r, int64_t k, std::vector<uint8_t> &image, FrameBlobs *blobs) {
    const int32_t offset = r.entries[static_cast<size_t>(k)].offset;
    if (offset < 0 || !SeekTo(r.dataFile.get(), offset)) return RecordResult::Failed;
    FrameReadError e = ReadJpegFrame(r.dataFile.get(), image, r.info, blobs);
    if (e == FrameReadError::Size && k == 0) return RecordResult::SplitMarker;
    return e == FrameReadError::None ? RecordResult::Ok : RecordResult::Failed;
}

// The movie a continued movie follows: the one numbered before it, whose last
// frame is at the time of the continued movie's marker.
ReaderPtr OpenPredecessor(const MovieReader &r) {
    if (r.fileNumber <= 0 || r.entries.empty()) return nullptr;
    const int32_t number = r.fileNumber - 1;
    ReaderPtr p = OpenMovie(r.source.MoviePathOf(r.channel, number), r.channel, r.source);
    if (!p || p->version != r.version || !(p->entries.back().time == r.entries[0].time)) return nullptr;
    p->fileNumber = number;
    return p;
}

}  // namespace

bool ReadPlaybackData_RTjpeg(MovieReader &r, int64_t k, PlaybackFrame &out) {
    RTjpegAssembly &a = r.assembly;
    int64_t last = a.lastRebuilt;
    std::vector<uint8_t> &target = out.image;
    if (ReadRecord(r, k, target, &out.blobs) != RecordResult::Ok) {
        std::fprintf(stderr, "ERROR: reading frame data in rtjpeg read data\n");
        return false;
    }
    const FrameInfo targetInfo = r.info;
    RTjpegFrameView t;
    if (!ParsePlaybackRtjpegFrame(target.data(), target.size(), t)) {
        std::fprintf(stderr, "ERROR: reading frame data in rtjpeg read data\n");
        return false;
    }
    if (t.width != a.width || t.height != a.height) {
        if (a.width != 0) std::fprintf(stderr, "decompress size changed %d %d\n", t.width, t.height);
        a.Resize(t.width, t.height);
        last = -1;
    }
    const int64_t d = last < 0 ? 0 : k - last;
    std::fprintf(stderr, "diff %d, pos %d\n", static_cast<int>(d), static_cast<int>(k));
    if (last >= 0 && d == 1) {
        // The frame right after the one on screen is a delta against it.
        a.lastRebuilt = k;
        return true;
    }

    const int n = a.blockCount;
    bool backward = last >= 0 && d < 0;
    int need = n;
    std::vector<uint8_t> &scratch = a.scratch;
    if (backward) {
        // The blocks that differ between the target and the picture on screen
        // are those coded after the target up to the frame shown.
        std::fill(a.missing.begin(), a.missing.end(), uint8_t{1});
        std::fill(a.changed.begin(), a.changed.end(), uint8_t{0});
        int marked = 0;
        for (int64_t j = k + 1; j <= last && j < r.EntryCount(); ++j) {
            RTjpegFrameView v;
            if (ReadRecord(r, j, scratch, nullptr) != RecordResult::Ok ||
                !ParsePlaybackRtjpegFrame(scratch.data(), scratch.size(), v) || v.width != a.width ||
                v.height != a.height) {
                backward = false;  // rebuild the whole picture instead
                break;
            }
            RTjpegMarkFoundBlocks(v, a.missing, a.changed, marked);
        }
        if (backward) {
            a.missing = a.changed;
            need = marked;
        }
    }
    if (!backward) std::fill(a.missing.begin(), a.missing.end(), uint8_t{1});
    a.storedTotal = 0;

    int found = 0;
    if (!RTjpegBackwardUpdate(a, t, found)) {
        std::fprintf(stderr, "ERROR: RTjpegBackwardUpdate failed\n");
        return false;
    }
    // Going forward past frames not shown, the records up to the one on
    // screen are enough: blocks none of them codes are on screen already.
    const int64_t stopAt = !backward && last >= 0 && d > 0 ? last : -1;
    MovieReader *src = &r;
    ReaderPtr earlier;
    int hops = 0;
    int examined = 1;
    int64_t j = k - 1;
    while (found < need) {
        if (src == &r && j <= stopAt) break;
        if (j < 0) break;
        RecordResult res = ReadRecord(*src, j, scratch, nullptr);
        if (res == RecordResult::SplitMarker) {
            // A continued movie: its first frames are deltas against the
            // end of the movie before it.
            if (++hops > kMaxSplitHops) break;
            ReaderPtr p = OpenPredecessor(*src);
            if (!p) break;
            earlier = std::move(p);
            src = earlier.get();
            j = src->EntryCount() - 1;
            continue;
        }
        if (res == RecordResult::Failed) {
            std::fprintf(stderr,
                         "ERROR: reading seek file frame in rtjpeg read data, pos %d + %d, filePos %d\n",
                         static_cast<int>(j), 12, src->entries[static_cast<size_t>(j)].offset);
            return false;
        }
        RTjpegFrameView v;
        // Older records of another picture size do not belong to this picture.
        if (!ParsePlaybackRtjpegFrame(scratch.data(), scratch.size(), v) || v.width != a.width ||
            v.height != a.height)
            break;
        if (!RTjpegBackwardUpdate(a, v, found)) {
            std::fprintf(stderr, "ERROR: RTjpegBackwardUpdate failed\n");
            return false;
        }
        ++examined;
        if (v.counter == 0 && !backward) break;  // a frame coding every block
        --j;
    }

    std::vector<uint8_t> &present = a.present;
    present.resize(static_cast<size_t>(n));
    for (int b = 0; b < n; ++b)
        present[static_cast<size_t>(b)] =
            !a.missing[static_cast<size_t>(b)] && (!backward || a.changed[static_cast<size_t>(b)]);
    a.assembled.swap(target);  // target keeps the header the view points into
    RTjpegFrameView header = t;
    header.data = a.assembled.data();
    RTjpegBuildFrame(a, header, present, target);
    a.lastRebuilt = k;
    r.info = targetInfo;
    std::fprintf(stderr, "examined %d frames\n", examined);
    return true;
}

}  // namespace nw
