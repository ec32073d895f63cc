// A DVR user account as the session receives and sends it.
#pragma once

#include <cstdint>

namespace nw {

struct UserRecord {
    char name[50] = {};      // at most 49 characters
    char password[50] = {};  // at most 49 characters
    char email[100] = {};
    int32_t passwordWords[50] = {};  // the password scrambled with key
    int32_t wordCount = 0;           // password length + 1
    int32_t key = 0;
    int32_t level = 0;  // 0 guest, 1 administrator, 2 custom
    int32_t emailFlags = 0;
    int32_t changed = 0;  // 1 after the record was filled by the dialog
    int32_t cameraMask = 0;
    int32_t audioMask = 0;
    int32_t privileges = 0;
};

}  // namespace nw
