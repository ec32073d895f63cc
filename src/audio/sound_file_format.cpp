/*
 * Translates sound file headers, time marks and index records between structs and bytes, and turns
 * channel and file numbers into paths and names back into numbers. Fields are written one at a
 * time, so struct padding stays out of the files, and a parser has to read in the order its
 * serializer writes.
 */
#include "audio/sound_file_format.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/byte_io.h"

namespace nw {

std::vector<uint8_t> SerializeSoundFileHeader(const SoundFileHeader &h) {
    ByteWriter w;
    w.fixedText(kSoundMagic, 14);
    w.i32(h.version);
    w.i32(h.channel);
    w.i32(h.framesPerSync);
    w.i32(h.codecType);
    w.i32(h.channels);
    w.i32(h.rate);
    w.i32(h.bits);
    w.i32(h.frameBytes);
    w.i32(h.start.seconds);
    w.i32(h.start.microseconds);
    w.i32(h.minutesWest);
    w.i32(h.dstFlag);
    // The magic with its terminating null takes 14 bytes and the twelve fields 48, which makes 62;
    // the zeros fill up to 94, where the parser looks for the two newlines that end the 96 bytes.
    w.zeros(32);
    w.bytes("\n\n");
    return w.take();
}

bool ParseSoundFileHeader(const uint8_t *bytes, size_t size, SoundFileHeader &h) {
    if (size < static_cast<size_t>(kSoundHeaderBytes)) return false;
    if (std::memcmp(bytes, kSoundMagic, sizeof kSoundMagic) != 0) return false;
    if (bytes[94] != '\n' || bytes[95] != '\n') return false;
    ByteReader r(bytes + 14, kSoundHeaderBytes - 14);
    h.version = r.i32();
    h.channel = r.i32();
    h.framesPerSync = r.i32();
    h.codecType = r.i32();
    h.channels = r.i32();
    h.rate = r.i32();
    h.bits = r.i32();
    h.frameBytes = r.i32();
    h.start.seconds = r.i32();
    h.start.microseconds = r.i32();
    h.minutesWest = r.i32();
    h.dstFlag = r.i32();
    return r.ok();
}

std::vector<uint8_t> SerializeSoundMark(char first, char second, Timeval t) {
    ByteWriter w;
    w.u8(static_cast<uint8_t>(first));
    w.u8(static_cast<uint8_t>(second));
    w.i32(t.seconds);
    w.i32(t.microseconds);
    return w.take();
}

// There is no size argument: the caller must supply kSoundMarkBytes readable bytes. On a mismatch
// t keeps its value.
bool ParseSoundMark(const uint8_t *bytes, char first, char second, Timeval &t) {
    if (bytes[0] != static_cast<uint8_t>(first) || bytes[1] != static_cast<uint8_t>(second)) return false;
    t = {LoadI32(bytes + 2), LoadI32(bytes + 6)};
    return true;
}

std::vector<uint8_t> SerializeSoundEvents(const std::vector<SoundEventRecord> &records) {
    ByteWriter w;
    for (const SoundEventRecord &r : records) {
        w.u8(r.type);
        w.i32(r.number);
        w.i32(r.start.seconds);
        w.i32(r.start.microseconds);
        w.i32(r.end.seconds);
        w.i32(r.end.microseconds);
    }
    return w.take();
}

std::vector<SoundEventRecord> ParseSoundEvents(const std::vector<uint8_t> &bytes) {
    std::vector<SoundEventRecord> records;
    ByteReader r(bytes);
    while (r.remaining() >= static_cast<size_t>(kSoundEventBytes)) {
        SoundEventRecord e;
        e.type = r.u8();
        e.number = r.i32();
        // Braced initialisers are evaluated left to right, so the seconds are read before the
        // microseconds.
        e.start = {r.i32(), r.i32()};
        e.end = {r.i32(), r.i32()};
        records.push_back(e);
    }
    return records;
}

int FindSoundEvent(const std::vector<SoundEventRecord> &records, int32_t number) {
    auto it = std::lower_bound(records.begin(), records.end(), number,
                               [](const SoundEventRecord &r, int32_t n) { return r.number < n; });
    // lower_bound gives the first record not below number, which may be a later one, hence the
    // comparison.
    if (it == records.end() || it->number != number) return -1;
    return static_cast<int>(it - records.begin());
}

int32_t SoundFileNumberOfName(const std::string &name) {
    int64_t n = 0;
    for (char c : name) {
        if (c < '0' || c > '9') break;
        // Clamping at each digit keeps the 64-bit product from overflowing however long the name
        // is: "00000042" gives 42, "99999999999" gives 2147483647.
        n = std::min<int64_t>(n * 10 + (c - '0'), std::numeric_limits<int32_t>::max());
    }
    return static_cast<int32_t>(n);
}

std::string SoundFolderPath(const std::string &base, int channel) { return base + std::to_string(channel); }

std::string SoundFilePath(const std::string &base, int channel, int32_t number) {
    char name[16];
    // Base "sound", channel 3 and number 42 give "sound3/00000042".
    std::snprintf(name, sizeof name, "%08d", number);
    return SoundFolderPath(base, channel) + "/" + name;
}

}  // namespace nw
