// The password scrambler as the session and the user list use it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nw {

// The password's words (its length + 1) under the key.
std::vector<int32_t> ScramblePassword(const std::string &password, int32_t key);
// The text the words stand for under the key.
std::string UnscramblePassword(const std::vector<int32_t> &words, int32_t key);

}  // namespace nw
