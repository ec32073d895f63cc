// The DVR's user accounts on the wire, in both directions. The plain
// password never travels: the receiver decodes it from the words and key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "connection/socket_helpers.h"
#include "connection/user_record.h"

namespace nw {

constexpr int kMaxPasswordWords = 50;

// Fills a record from the administration dialog: the texts (cut to their
// fields), level, e-mail flags, a random key 0..32767, the password words,
// changed = 1.
void FillUserRecord(UserRecord &r, const std::string &name, const std::string &password, int32_t level,
                    const std::string &email, int32_t emailFlags);

// int32 count; per record the name and its NUL, the e-mail and its NUL,
// int32 level, e-mail flags, key, word count, the words; and, when the
// client is 4.5.1 or later and the server a rights server, int32 camera
// mask, audio mask and privileges. False when any send failed.
bool SendUserRecords(SocketHandle s, const UserRecord *records, int count, uint32_t clientVersion,
                     uint32_t serverVersion);

// The list the server sends. count gets the received count (also when no
// records follow). Empty when the count did not arrive or is 0 or below,
// when a number or the words did not arrive whole, or when a word count is
// negative or above 50. Without rights on the wire every user gets masks -1
// and privileges 1 (level 0), all ("admin"), or the user set.
std::vector<UserRecord> ReceiveUserRecords(SocketHandle s, int &count, uint32_t clientVersion,
                                           uint32_t serverVersion);

}  // namespace nw
