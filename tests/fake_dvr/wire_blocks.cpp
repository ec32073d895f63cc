/*
 * Turns plain structs into the byte blocks that scripts send. Every function appends its fields in
 * a fixed order with no padding between them, integers and floats in little-endian form, and keeps
 * no state between calls. Lists differ in how their end is marked: several start with a count
 * taken from the vector, the login list ends with a zero byte, and the key event range carries
 * only the numbers its caller passes.
 */
#include "fake_dvr/wire_blocks.h"

#include <bit>
#include <cstring>

namespace nwtest {

namespace {

// The two vectors must be different objects, since a vector may not insert a range of its own
// elements.
void Put(Bytes &b, const Bytes &more) { b.insert(b.end(), more.begin(), more.end()); }
void PutF32(Bytes &b, float f) { Put(b, LE32(static_cast<int32_t>(std::bit_cast<uint32_t>(f)))); }

// An entry takes 22 bytes, or 42 with the name. Nothing in the entry says which form it is, so the
// reader has to know.
void PutEntry(Bytes &b, const FakeKeyEvent &e, bool names) {
    if (names) {
        Bytes name(20, 0);
        // At most 19 bytes are copied into the 20, so the field always ends with a NUL.
        std::memcpy(name.data(), e.name.data(), e.name.size() < 19 ? e.name.size() : 19);
        Put(b, name);
    }
    for (int32_t v : {e.startSeconds, e.startMicros, e.endSeconds, e.endMicros, e.fileNumber})
        Put(b, LE32(v));
    b.push_back(e.viewerFlags);
    b.push_back(e.type);
}

}  // namespace

// Each entry is 21 bytes (four integers, a float, one flag byte), so two entries make 4 + 42 = 46.
Bytes ScheduleBlock(const std::vector<FakeScheduleEntry> &entries) {
    Bytes b = LE32(static_cast<int32_t>(entries.size()));
    for (const auto &e : entries) {
        for (int32_t v : {e.startSeconds, e.startMicros, e.endSeconds, e.endMicros}) Put(b, LE32(v));
        PutF32(b, e.fps);
        b.push_back(e.flags);
    }
    return b;
}

// The disk value comes after the entries, so its place depends on their number and on names: an
// empty list is 9 bytes, and two named entries make 5 + 84 + 4 = 93.
Bytes KeyEventListBlock(uint8_t camera, const std::vector<FakeKeyEvent> &entries, bool names, float disk) {
    Bytes b = LE32(static_cast<int32_t>(entries.size()));
    b.push_back(camera);
    for (const auto &e : entries) PutEntry(b, e, names);
    PutF32(b, disk);
    return b;
}

// Writes first, last and total as given, without comparing them with entries.size(); a consistent
// block is up to the caller.
Bytes KeyEventRangeBlock(int32_t first, int32_t last, int32_t total, uint8_t camera,
                         const std::vector<FakeKeyEvent> &entries, bool names, float disk) {
    Bytes b = Cat({LE32(first), LE32(last), LE32(total)});
    b.push_back(camera);
    for (const auto &e : entries) PutEntry(b, e, names);
    PutF32(b, disk);
    return b;
}

// Here the disk value comes before the count, unlike in the event lists. Each change adds 13
// bytes.
Bytes KeyEventChangeBlock(uint8_t camera, float disk, const std::vector<FakeChange> &changes) {
    Bytes b{camera};
    PutF32(b, disk);
    Put(b, LE32(static_cast<int32_t>(changes.size())));
    for (const auto &c : changes) {
        b.push_back(c.action);
        Put(b, Cat({LE32(c.fileNumber), LE32(c.seconds), LE32(c.micros)}));
    }
    return b;
}

Bytes LoginListBlock(const std::vector<FakeLogin> &logins) {
    Bytes b;
    for (const auto &l : logins) Put(b, Cat({TextZ(l.name), LE32(l.a), LE32(l.loginTime), LE32(l.b)}));
    // Stands where the next name would begin, so a login with an empty name would look like the
    // end of the list.
    b.push_back(0);
    return b;
}

// The word count sits before the words, as the last of four integers. A user "ann" with no email
// and no words takes 4 + 1 + 16 = 21 bytes, and 12 more with rights.
Bytes UserListBlock(const std::vector<FakeUser> &users, bool withRights) {
    Bytes b = LE32(static_cast<int32_t>(users.size()));
    for (const auto &u : users) {
        Put(b, Cat({TextZ(u.name), TextZ(u.email), LE32(u.level), LE32(u.emailFlags), LE32(u.key),
                    LE32(static_cast<int32_t>(u.words.size()))}));
        for (int32_t w : u.words) Put(b, LE32(w));
        if (withRights) Put(b, Cat({LE32(u.cameraMask), LE32(u.audioMask), LE32(u.privileges)}));
    }
    return b;
}

Bytes BlobBlock(const std::vector<FakeBlob> &blobs) {
    Bytes b = LE32(static_cast<int32_t>(blobs.size()));
    for (const auto &x : blobs) {
        Put(b, Cat({LE32(x.pixels), LE32(x.sumX), LE32(x.sumY)}));
        b.insert(b.end(), {x.left, x.top, x.right, x.bottom});
    }
    return b;
}

Bytes PanoIntTables(const std::vector<int32_t> &values64) {
    Bytes b;
    // Always writes 64 values, 256 bytes: missing ones become 0 and extra ones are ignored.
    for (size_t i = 0; i < 64; ++i) Put(b, LE32(i < values64.size() ? values64[i] : 0));
    return b;
}

// Every value differs from its neighbours, so a test can tell which position it read: starting at
// 100, the last of the 128 is 227.
Bytes PanoDoubleTables(double firstValue) {
    Bytes b;
    for (int i = 0; i < 128; ++i) Put(b, LE64(firstValue + i));
    return b;
}

Bytes ChannelInfoBlock(uint8_t a, uint8_t camera, uint8_t b, uint8_t switchTimeBase) {
    Bytes out{a, camera, b};
    // The cast wraps past 255: a base of 250 gives 250 to 255 and then 0 to 9. The block is 3 + 16
    // = 19 bytes.
    for (int i = 0; i < 16; ++i) out.push_back(static_cast<uint8_t>(switchTimeBase + i));
    return out;
}

}  // namespace nwtest
