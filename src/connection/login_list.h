// The server's logins list: who is logged in to the DVR and since when.
#pragma once

#include <cstdint>
#include <vector>

#include "connection/socket_helpers.h"

namespace nw {

struct LoginRecord {
    char name[11] = {};     // at most 10 characters
    int32_t a = 0;          // kept as received
    int32_t loginTime = 0;  // seconds, shifted into local time; 0 = none
    int32_t b = 0;          // kept as received
};

// A list longer than this is refused (the reader fails).
constexpr int kMaxLoginRecords = 100000;

// Records of a NUL-terminated name and three int32 (A, login time, B) until
// an empty name. Longer names keep their first 10 characters. A non-zero
// login time is shifted by the zone difference. False (and the list
// untouched) when the connection closed or a receive failed in the middle.
bool ReceiveLoginList(SocketHandle s, int32_t zoneShift, std::vector<LoginRecord> &list);

}  // namespace nw
