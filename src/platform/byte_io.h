// Explicit little-endian serialisation of wire and file fields. Nothing in the
// program relies on the memory layout of a struct: every field is written and
// read one by one through these helpers.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace nw {

class ByteWriter {
public:
    ByteWriter() = default;

    void u8(uint8_t v) { bytes_.push_back(v); }
    void i8(int8_t v) { u8(static_cast<uint8_t>(v)); }
    void u16(uint16_t v) {
        u8(v & 0xFF);
        u8(v >> 8);
    }
    void u16be(uint16_t v) {
        u8(v >> 8);
        u8(v & 0xFF);
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(static_cast<uint32_t>(v)); }
    void u64(uint64_t v) {
        for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void i64(int64_t v) { u64(static_cast<uint64_t>(v)); }
    void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
    void f64(double v) { u64(std::bit_cast<uint64_t>(v)); }
    void bytes(const void *data, size_t n) {
        const auto *p = static_cast<const uint8_t *>(data);
        bytes_.insert(bytes_.end(), p, p + n);
    }
    void bytes(std::string_view s) { bytes(s.data(), s.size()); }
    // A text in a fixed-width field: cut to width - 1 characters, NUL-padded.
    void fixedText(std::string_view s, size_t width) {
        size_t n = s.size() < width ? s.size() : (width ? width - 1 : 0);
        bytes(s.data(), n);
        zeros(width - n);
    }
    // A text followed by its terminating NUL.
    void cText(std::string_view s) {
        bytes(s);
        u8(0);
    }
    void zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }

    const std::vector<uint8_t> &data() const { return bytes_; }
    std::vector<uint8_t> take() { return std::move(bytes_); }
    size_t size() const { return bytes_.size(); }

private:
    std::vector<uint8_t> bytes_;
};

// Bounded reader over a byte buffer. Every read past the end fails: the reader
// turns bad, the value read is zero and all later reads fail too.
class ByteReader {
public:
    ByteReader(const void *data, size_t size) : p_(static_cast<const uint8_t *>(data)), size_(size) {}
    explicit ByteReader(const std::vector<uint8_t> &v) : ByteReader(v.data(), v.size()) {}

    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t remaining() const { return ok_ ? size_ - pos_ : 0; }
    bool skip(size_t n) { return take(n) != nullptr; }

    uint8_t u8() {
        const uint8_t *q = take(1);
        return q ? q[0] : 0;
    }
    int8_t i8() { return static_cast<int8_t>(u8()); }
    uint16_t u16() {
        const uint8_t *q = take(2);
        return q ? static_cast<uint16_t>(q[0] | (q[1] << 8)) : 0;
    }
    uint16_t u16be() {
        const uint8_t *q = take(2);
        return q ? static_cast<uint16_t>((q[0] << 8) | q[1]) : 0;
    }
    uint32_t u32() {
        const uint8_t *q = take(4);
        if (!q) return 0;
        return static_cast<uint32_t>(q[0]) | (static_cast<uint32_t>(q[1]) << 8) |
               (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[3]) << 24);
    }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    uint64_t u64() {
        const uint8_t *q = take(8);
        if (!q) return 0;
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | q[i];
        return v;
    }
    int64_t i64() { return static_cast<int64_t>(u64()); }
    float f32() { return std::bit_cast<float>(u32()); }
    double f64() { return std::bit_cast<double>(u64()); }
    bool bytes(void *out, size_t n) {
        const uint8_t *q = take(n);
        if (!q) return false;
        std::memcpy(out, q, n);
        return true;
    }
    // A fixed-width text field: the characters up to the first NUL (or all).
    std::string fixedText(size_t width) {
        const uint8_t *q = take(width);
        if (!q) return {};
        size_t n = 0;
        while (n < width && q[n] != 0) ++n;
        return std::string(reinterpret_cast<const char *>(q), n);
    }

private:
    const uint8_t *take(size_t n) {
        if (!ok_ || n > size_ - pos_) {
            ok_ = false;
            return nullptr;
        }
        const uint8_t *q = p_ + pos_;
        pos_ += n;
        return q;
    }
    const uint8_t *p_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Little-endian loads and stores at a byte pointer (for in-place buffers).
inline uint32_t LoadU32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t LoadI32(const uint8_t *p) { return static_cast<int32_t>(LoadU32(p)); }
inline uint16_t LoadU16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void StoreU32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreI32(uint8_t *p, int32_t v) { StoreU32(p, static_cast<uint32_t>(v)); }
inline void StoreU16(uint8_t *p, uint16_t v) {
    p[0] = v & 0xFF;
    p[1] = v >> 8;
}

}  // namespace nw
