// The data blocks a DVR sends, built byte by byte for fake-DVR scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fake_dvr/fake_dvr.h"

namespace nwtest {

// The fields stand in the order in which ScheduleBlock writes them.
struct FakeScheduleEntry {
    int32_t startSeconds = 0, startMicros = 0, endSeconds = 0, endMicros = 0;
    float fps = 0.0f;
    uint8_t flags = 0;
};
Bytes ScheduleBlock(const std::vector<FakeScheduleEntry> &entries);

// Used by both the list and the range block, which write the numbers in this order. Only the first
// 19 bytes of a name are sent.
struct FakeKeyEvent {
    std::string name;  // sent only where names travel
    int32_t startSeconds = 0, startMicros = 0, endSeconds = 0, endMicros = 0;
    int32_t fileNumber = 0;
    uint8_t viewerFlags = 0;
    uint8_t type = 1;
};
Bytes KeyEventListBlock(uint8_t camera, const std::vector<FakeKeyEvent> &entries, bool names, float disk);
Bytes KeyEventRangeBlock(int32_t first, int32_t last, int32_t total, uint8_t camera,
                         const std::vector<FakeKeyEvent> &entries, bool names, float disk);
// The three integers follow the action byte in this order.
struct FakeChange {
    uint8_t action = 0;
    int32_t fileNumber = 0, seconds = 0, micros = 0;
};
Bytes KeyEventChangeBlock(uint8_t camera, float disk, const std::vector<FakeChange> &changes);

// The name goes out with its NUL, followed by a, loginTime and b.
struct FakeLogin {
    std::string name;
    int32_t a = 0, loginTime = 0, b = 0;
};
Bytes LoginListBlock(const std::vector<FakeLogin> &logins);

struct FakeUser {
    std::string name, email;
    int32_t level = 0, emailFlags = 0, key = 0;
    std::vector<int32_t> words;
    // Sent only when withRights is set. The default -1 has all 32 bits set and goes out as four FF
    // bytes.
    int32_t cameraMask = -1, audioMask = -1, privileges = 0;
};
Bytes UserListBlock(const std::vector<FakeUser> &users, bool withRights);

struct FakeBlob {
    int32_t pixels = 0, sumX = 0, sumY = 0;
    // One byte each on the wire, so the edges range from 0 to 255, unlike the 32-bit sums.
    uint8_t left = 0, top = 0, right = 0, bottom = 0;
};
Bytes BlobBlock(const std::vector<FakeBlob> &blobs);

// Four integer tables (16 int32 each), eight double tables (16 each).
Bytes PanoIntTables(const std::vector<int32_t> &values64);
Bytes PanoDoubleTables(double firstValue);  // value i = firstValue + i

// The default base yields the bytes 0 to 15 after the first three.
Bytes ChannelInfoBlock(uint8_t a, uint8_t camera, uint8_t b, uint8_t switchTimeBase = 0);

}  // namespace nwtest
