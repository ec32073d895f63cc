/*
 * Forwards both directions to the scrambler; the vector's size tells the decoder how many words it
 * was given.
 */
#include "connection/password_words.h"

#include "connection/password_scrambler.h"

namespace nw {

std::vector<int32_t> ScramblePassword(const std::string &password, int32_t key) {
    return EncodePassword(password, key);
}

std::string UnscramblePassword(const std::vector<int32_t> &words, int32_t key) {
    return DecodePassword(words.data(), static_cast<int>(words.size()), key);
}

}  // namespace nw
