#include "connection/picture_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <utility>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/asan_interface.h>
#endif

namespace nw {

namespace {

constexpr size_t kPage = 4096;

size_t RoundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

// Anonymous pages at a 2 MiB boundary, marked for huge pages; null when the
// system has none to give.
uint8_t *MapHugeAligned(size_t length) {
    const size_t reserve = length + PicturePool::kHugePage;
    void *at = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return nullptr;
    auto *start = static_cast<uint8_t *>(at);
    const uintptr_t address = reinterpret_cast<uintptr_t>(start);
    auto *aligned = start + (RoundUp(address, PicturePool::kHugePage) - address);
    if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
    uint8_t *end = aligned + length;
    if (end < start + reserve) munmap(end, static_cast<size_t>(start + reserve - end));
    madvise(aligned, length, MADV_HUGEPAGE);  // a hint: without huge pages it works all the same
    return aligned;
}

// A buffer holds more than the picture it is handed out for. Under the
// address sanitizer the room past the picture is marked unusable while the
// picture holds it, so an overrun shows as it would past a buffer of its own
// size; the marks go before the buffer is kept, handed out again or freed.
void MarkRoomPast([[maybe_unused]] uint8_t *bytes, [[maybe_unused]] size_t size,
                  [[maybe_unused]] size_t capacity) {
#ifdef __SANITIZE_ADDRESS__
    ASAN_UNPOISON_MEMORY_REGION(bytes, size);
    ASAN_POISON_MEMORY_REGION(bytes + size, capacity - size);
#endif
}

void ClearMarks([[maybe_unused]] uint8_t *bytes, [[maybe_unused]] size_t capacity) {
#ifdef __SANITIZE_ADDRESS__
    ASAN_UNPOISON_MEMORY_REGION(bytes, capacity);
#endif
}

}  // namespace

void PictureRelease::operator()(uint8_t *bytes) {
    std::shared_ptr<PicturePool> pool = std::move(pool_);
    const bool fromPool = pool != nullptr && bytes == block_;
    block_ = nullptr;
    if (fromPool)
        pool->giveBack({bytes, capacity_, mapped_});
    else
        delete[] bytes;
}

PicturePool::~PicturePool() {
    for (const Block &b : spares_) free(b);
}

PictureBytes PicturePool::take(const std::shared_ptr<PicturePool> &pool, size_t size) {
    size = std::max<size_t>(size, 1);
    Block block{nullptr, 0, false};
    {
        std::lock_guard<std::mutex> lock(pool->mutex_);
        // A spare over twice the size (and a little) stays for a larger picture.
        auto fits = [&](const Block &b) { return b.capacity >= size && b.capacity <= 2 * size + 64 * 1024; };
        auto it = std::find_if(pool->spares_.begin(), pool->spares_.end(), fits);
        if (it != pool->spares_.end()) {
            block = *it;
            pool->spares_.erase(it);
        }
    }
    if (block.bytes == nullptr) block = allocate(size);
    MarkRoomPast(block.bytes, size, block.capacity);
    return PictureBytes(block.bytes, PictureRelease(pool, block.bytes, block.capacity, block.mapped));
}

int PicturePool::spareCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(spares_.size());
}

void PicturePool::giveBack(Block block) {
    ClearMarks(block.bytes, block.capacity);
    Block dropped{nullptr, 0, false};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        spares_.push_back(block);
        if (spares_.size() > static_cast<size_t>(kMaxSpares)) {
            dropped = spares_.front();
            spares_.pop_front();
        }
    }
    if (dropped.bytes != nullptr) free(dropped);
}

// Room for pictures a little larger than this one, so a stream of pictures of
// about one size reuses its buffers.
PicturePool::Block PicturePool::allocate(size_t size) {
    const size_t capacity = RoundUp(size + size / 8, kPage);
    if (capacity >= kLargePicture) {
        if (uint8_t *bytes = MapHugeAligned(capacity)) return {bytes, capacity, true};
    }
    return {new uint8_t[capacity], capacity, false};
}

void PicturePool::free(Block block) {
    if (block.mapped)
        munmap(block.bytes, block.capacity);
    else
        delete[] block.bytes;
}

}  // namespace nw
