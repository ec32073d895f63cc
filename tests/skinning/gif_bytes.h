// Hand-made GIF files for the tests: the bytes of each block are written out
// as the format lays them down; LZW codes are given with their widths.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace nwtest {

using Bytes = std::vector<uint8_t>;

// LZW codes (value, width in bits) packed least-significant bit first; the
// codes and their widths are worked out by hand in each case.
inline Bytes Codes(const std::vector<std::pair<int, int>> &codes) {
    Bytes out;
    uint32_t acc = 0;
    int used = 0;
    for (auto [code, width] : codes) {
        acc |= static_cast<uint32_t>(code) << used;
        used += width;
        while (used >= 8) {
            out.push_back(static_cast<uint8_t>(acc));
            acc >>= 8;
            used -= 8;
        }
    }
    if (used > 0) out.push_back(static_cast<uint8_t>(acc));
    return out;
}

class Gif {
public:
    // Header and logical screen; the table (red, green, blue triples) is
    // global when not empty, its size 2^bits entries.
    Gif(int w, int h, const Bytes &table = {}, int bits = 1) {
        put("GIF89a");
        u16(w);
        u16(h);
        bytes_.push_back(table.empty() ? static_cast<uint8_t>(bits - 1)
                                       : static_cast<uint8_t>(0x80 | (bits - 1)));
        bytes_.push_back(0);
        bytes_.push_back(0);
        add(table);
    }
    Gif &control(int packed, int delay, int transparent) {
        add({0x21, 0xF9, 4, static_cast<uint8_t>(packed)});
        u16(delay);
        add({static_cast<uint8_t>(transparent), 0});
        return *this;
    }
    // An image descriptor, an optional local table, the code size and data.
    Gif &image(int x, int y, int w, int h, int packed, const Bytes &local, int codeSize, const Bytes &data) {
        bytes_.push_back(0x2C);
        u16(x);
        u16(y);
        u16(w);
        u16(h);
        bytes_.push_back(static_cast<uint8_t>(packed));
        add(local);
        bytes_.push_back(static_cast<uint8_t>(codeSize));
        for (size_t at = 0; at < data.size(); at += 255) {
            size_t n = std::min<size_t>(255, data.size() - at);
            bytes_.push_back(static_cast<uint8_t>(n));
            bytes_.insert(bytes_.end(), data.begin() + at, data.begin() + at + n);
        }
        bytes_.push_back(0);
        return *this;
    }
    Gif &raw(const Bytes &b) {
        add(b);
        return *this;
    }
    Bytes end() {
        bytes_.push_back(0x3B);
        return bytes_;
    }
    Bytes cut(size_t n) const { return Bytes(bytes_.begin(), bytes_.begin() + std::min(n, bytes_.size())); }
    size_t size() const { return bytes_.size(); }

private:
    void put(const char *s) {
        while (*s) bytes_.push_back(static_cast<uint8_t>(*s++));
    }
    void u16(int v) {
        bytes_.push_back(static_cast<uint8_t>(v & 0xFF));
        bytes_.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    }
    void add(const Bytes &b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    Bytes bytes_;
};

}  // namespace nwtest
