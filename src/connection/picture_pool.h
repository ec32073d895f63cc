// Buffers for received pictures that are used again once the display lets
// go of them. Each frame of a session needs a buffer of its own, since the
// frame on screen is kept while the next one arrives; handing the session the
// buffer the display released a frame ago instead of a new one each time
// keeps the memory the socket copies into mapped and warm, and large
// pictures (1 MiB and more) get buffers aligned to 2 MiB that the system may
// back with huge pages, so the copy runs over a few mappings, not hundreds.
//
// Ownership: a picture's bytes are held by a PictureBytes, whose release
// gives a pool buffer back to its pool and deletes any other buffer with
// delete[], so a PictureBytes also takes plain `new uint8_t[n]` buffers.
// Each release forgets the pool, and a buffer only counts as the pool's when
// it is the very block the pool handed out, so reset(new uint8_t[n]) after a
// pool buffer deletes the new one as allocated. A buffer keeps its pool
// alive; the pool keeps at most kMaxSpares released buffers, oldest out first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace nw {

class PicturePool;

class PictureRelease {
public:
    PictureRelease() = default;
    // A buffer from new uint8_t[n] (what std::unique_ptr<uint8_t[]> holds).
    PictureRelease(std::default_delete<uint8_t[]>) {}  // NOLINT(google-explicit-constructor)
    PictureRelease(std::shared_ptr<PicturePool> pool, uint8_t *block, size_t capacity, bool mapped)
        : pool_(std::move(pool)), block_(block), capacity_(capacity), mapped_(mapped) {}

    void operator()(uint8_t *bytes);
    // The bytes the buffer holds room for (0 for a plain buffer).
    size_t capacity() const { return pool_ != nullptr ? capacity_ : 0; }

private:
    std::shared_ptr<PicturePool> pool_;
    uint8_t *block_ = nullptr;
    size_t capacity_ = 0;
    bool mapped_ = false;
};

using PictureBytes = std::unique_ptr<uint8_t[], PictureRelease>;

class PicturePool {
public:
    static constexpr int kMaxSpares = 2;
    static constexpr size_t kLargePicture = size_t{1} << 20;
    static constexpr size_t kHugePage = size_t{2} << 20;

    PicturePool() = default;
    ~PicturePool();
    PicturePool(const PicturePool &) = delete;
    PicturePool &operator=(const PicturePool &) = delete;

    // A buffer of at least size bytes (at least 1), its contents undefined: a
    // released one that fits without being much larger, else a new one.
    static PictureBytes take(const std::shared_ptr<PicturePool> &pool, size_t size);
    int spareCount() const;

private:
    friend class PictureRelease;
    struct Block {
        uint8_t *bytes;
        size_t capacity;
        bool mapped;  // by mmap, else by new[]
    };
    void giveBack(Block block);
    static Block allocate(size_t size);
    static void free(Block block);

    mutable std::mutex mutex_;
    std::deque<Block> spares_;
};

}  // namespace nw
