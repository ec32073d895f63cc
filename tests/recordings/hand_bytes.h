// Builds file fixtures by hand, field by field, from the documented layouts
// (independent of the program's own writers).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace nwtest {

// Each writer appends to one string and returns the object, so a fixture reads as a chain of
// fields in file order.
class Hand {
public:
    Hand &u8(int v) {
        s_.push_back(static_cast<char>(v & 0xFF));
        return *this;
    }
    Hand &i32(int64_t v) {
        // The conversion keeps the low 32 bits, so negatives come out in two's complement. Bytes
        // go lowest first: 1000 becomes E8 03 00 00.
        auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i) u8(static_cast<int>((u >> (8 * i)) & 0xFF));
        return *this;
    }
    Hand &f32(float f) {
        // The bit pattern is written, not the rounded value: 5.0f is 0x40A00000, stored as 00 00
        // A0 40.
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return i32(u);
    }
    Hand &text(const std::string &t) {
        s_ += t;
        return *this;
    }
    Hand &zeros(size_t n) {
        s_.append(n, '\0');
        return *this;
    }
    Hand &raw(const std::string &b) {
        s_ += b;
        return *this;
    }

    const std::string &str() const { return s_; }
    std::vector<uint8_t> vec() const { return std::vector<uint8_t>(s_.begin(), s_.end()); }
    size_t size() const { return s_.size(); }

private:
    std::string s_;
};

inline std::string ToString(const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); }

}  // namespace nwtest
