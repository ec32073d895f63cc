/*
 * Decides whether a movie still matches the digests stored in it. LoadWatermarkKey supplies the
 * key, FindWatermarkBlock locates the stored digests and the length of the content they cover, and
 * KeyedFileDigest computes the digests afresh. CheckMovieWatermark runs these steps in that order
 * and stops early when there is no key, no movie file or no block. Once a block is found, both
 * digests are checked, so one result can report content and index together.
 */
#include "recordings/watermark_check.h"

#include <cstring>
#include <vector>

#include "platform/settings_file.h"
#include "recordings/movie_trailer.h"
#include "recordings/stdio_file.h"

namespace nw {

WatermarkKey::~WatermarkKey() {
    // Writes through a volatile pointer must be kept by the compiler; plain stores to an object
    // about to die could be dropped.
    volatile uint8_t *p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<WatermarkKey> LoadWatermarkKey(const std::string &settingsPath) {
    std::vector<std::string> values = ReadSettingValues(kWatermarkKeySetting, settingsPath);
    std::optional<WatermarkKey> found;
    for (std::string &value : values) {
        // The first well-formed value wins, and a malformed one is passed over in favour of a
        // later one.
        if (!found && value.size() == 32) {
            WatermarkKey key;
            bool ok = true;
            for (size_t i = 0; i < 16 && ok; ++i) {
                int hi = HexValue(value[2 * i]);
                int lo = HexValue(value[2 * i + 1]);
                ok = hi >= 0 && lo >= 0;
                // Two digits make one byte: "1F" gives hi 1 and lo 15, stored as 31. After a bad
                // digit the byte is meaningless, but ok is then false and the key is dropped.
                key.bytes[i] = static_cast<uint8_t>((hi << 4) | (lo & 0xF));
            }
            if (ok) found = key;
        }
        // Runs for each value, used or not, so no copy of the key text stays in this list.
        WipeSetting(value);
    }
    return found;
}

std::optional<Md5Digest> KeyedFileDigest(const WatermarkKey &key, std::FILE *file, int64_t length) {
    if (!file || length < 0 || !SeekTo(file, 0)) return std::nullopt;
    Md5Context ctx;
    md5Init(ctx);
    // The key must go in before the file bytes, since MD5 depends on their order.
    md5Update(ctx, key.bytes.data(), key.bytes.size());
    std::vector<uint8_t> buf(1 << 16);
    while (length > 0) {
        size_t n = length < static_cast<int64_t>(buf.size()) ? static_cast<size_t>(length) : buf.size();
        // A file shorter than length fails here instead of giving the digest of a part.
        if (!ReadExact(file, buf.data(), n)) return std::nullopt;
        md5Update(ctx, buf.data(), n);
        length -= static_cast<int64_t>(n);
    }
    Md5Digest d;
    md5Final(d, ctx);
    return d;
}

namespace {

// Finds the watermark block in front of the trailer events; its offset is
// the length of the movie content.
bool FindWatermarkBlock(std::FILE *jmv, WatermarkBlock &block, int64_t &contentLength) {
    int64_t size = FileSize(jmv);
    if (size < kTrailerFixedSize) return false;
    uint8_t countBytes[4];
    if (!SeekTo(jmv, size - kTrailerFixedSize) || !ReadExact(jmv, countBytes, 4)) return false;
    int32_t count = LoadI32(countBytes);
    // The count comes from the file, so it is bounded before it is used to work out an offset.
    if (count < 0 || count > kMaxTrailerEvents) return false;
    // Works back from the end of the file: with a count of 3, the block starts one fixed part,
    // three events and one block before the end.
    int64_t at =
        size - kTrailerFixedSize - kWatermarkBlockSize - static_cast<int64_t>(count) * kTrailerEventSize;
    uint8_t raw[kWatermarkBlockSize];
    if (at < 0 || !SeekTo(jmv, at) || !ReadExact(jmv, raw, sizeof raw)) return false;
    if (!ParseWatermarkBlock(raw, sizeof raw, block)) return false;
    contentLength = at;
    return true;
}

}  // namespace

WatermarkResult CheckMovieWatermark(const std::string &moviePath, const std::optional<WatermarkKey> &key) {
    WatermarkResult result;
    if (!key) return result;  // NoKey
    FilePtr jmv = OpenFile(moviePath + ".jmv", "rb");
    if (!jmv) {
        result.outcome = WatermarkOutcome::CannotOpen;
        return result;
    }
    WatermarkBlock block;
    int64_t contentLength = 0;
    if (!FindWatermarkBlock(jmv.get(), block, contentLength)) {
        result.bits = kWatermarkNoSignature;
        result.outcome = WatermarkOutcome::NoSignature;
        return result;
    }
    auto content = KeyedFileDigest(*key, jmv.get(), contentLength);
    // A read error counts as changed content, because no digest could be computed to match.
    if (!content || *content != block.dataDigest) result.bits |= kWatermarkContentChanged;
    FilePtr seek = OpenFile(moviePath + ".seek", "rb");
    std::optional<Md5Digest> index;
    if (seek) index = KeyedFileDigest(*key, seek.get(), FileSize(seek.get()));
    // A .seek file that is absent or unreadable leaves index empty and sets the same bit as a
    // mismatch.
    if (!index || *index != block.seekDigest) result.bits |= kWatermarkIndexChanged;
    result.outcome = result.bits ? WatermarkOutcome::Failed : WatermarkOutcome::Passed;
    return result;
}

}  // namespace nw
