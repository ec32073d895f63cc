// The ownership rules of the picture buffers: what goes back to the pool,
// what is deleted, and which buffer a picture gets. Buffers are written over
// their whole size so the sanitizers see any that is too small or freed.
#include "connection/picture_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "connection/camera_display.h"

namespace nw {
namespace {

PictureBytes Filled(const std::shared_ptr<PicturePool> &pool, size_t size) {
    PictureBytes p = PicturePool::take(pool, size);
    std::memset(p.get(), 0x5A, size);
    return p;
}

TEST(PicturePool, ReleasedBufferIsHandedOutAgainWhenThePictureFits) {
    auto pool = std::make_shared<PicturePool>();
    PictureBytes first = Filled(pool, 60000);
    uint8_t *const block = first.get();
    EXPECT_GE(first.get_deleter().capacity(), 60000u);
    first.reset();
    EXPECT_EQ(pool->spareCount(), 1);
    // A picture a little larger still fits in the room kept above the size.
    PictureBytes second = Filled(pool, 61000);
    EXPECT_EQ(second.get(), block);
    EXPECT_EQ(pool->spareCount(), 0);
    // Too large for the released buffer: a new one, the old one stays spare.
    second.reset();
    PictureBytes large = Filled(pool, 200000);
    EXPECT_NE(large.get(), block);
    EXPECT_EQ(pool->spareCount(), 1);
    // Much smaller than the spare: a new buffer, the spare waits for its size.
    large.reset();
    PictureBytes small = Filled(pool, 1000);
    EXPECT_EQ(pool->spareCount(), 2);
    EXPECT_LT(small.get_deleter().capacity(), 60000u);
}

TEST(PicturePool, PlainBuffersAreDeletedAndNeverJoinThePool) {
    auto pool = std::make_shared<PicturePool>();
    PictureBytes p = Filled(pool, 5000);
    // The way tests and other writers fill a slot: the pool's buffer goes
    // back, the new one is deleted as allocated when it is released.
    p.reset(new uint8_t[16]);
    EXPECT_EQ(pool->spareCount(), 1);
    EXPECT_EQ(p.get_deleter().capacity(), 0u);
    p.reset();
    EXPECT_EQ(pool->spareCount(), 1);
    // A buffer from a plain unique_ptr is deleted the same way.
    p = std::make_unique<uint8_t[]>(32);
    p[31] = 1;
    p.reset();
    EXPECT_EQ(pool->spareCount(), 1);
}

TEST(PicturePool, KeepsAtMostTwoSparesTheOldestLeavingFirst) {
    auto pool = std::make_shared<PicturePool>();
    PictureBytes a = Filled(pool, 4000), b = Filled(pool, 4000), c = Filled(pool, 4000);
    uint8_t *const bBlock = b.get();
    uint8_t *const cBlock = c.get();
    a.reset();
    b.reset();
    c.reset();
    EXPECT_EQ(pool->spareCount(), PicturePool::kMaxSpares);
    PictureBytes x = Filled(pool, 4000), y = Filled(pool, 4000);
    EXPECT_EQ(x.get(), bBlock);
    EXPECT_EQ(y.get(), cBlock);
}

TEST(PicturePool, MovingAPictureMovesItsRelease) {
    auto pool = std::make_shared<PicturePool>();
    PictureBytes slot = Filled(pool, 3000);
    uint8_t *const block = slot.get();
    PictureBytes current = std::move(slot);
    // The moved-from slot takes a plain buffer; it must not pass for the pool's.
    slot.reset(new uint8_t[3000]);
    slot.reset();
    EXPECT_EQ(pool->spareCount(), 0);
    current.reset();
    EXPECT_EQ(pool->spareCount(), 1);
    EXPECT_EQ(Filled(pool, 3000).get(), block);
}

TEST(PicturePool, BuffersOutliveTheirOwnerOfThePool) {
    auto pool = std::make_shared<PicturePool>();
    PictureBytes kept = Filled(pool, 2 * 1024 * 1024);
    PictureBytes spare = Filled(pool, 2 * 1024 * 1024);
    spare.reset();
    pool.reset();  // the display goes; the buffer on screen still holds the pool
    kept[0] = 1;
    kept.reset();  // back into the pool, which is then freed with both spares
}

TEST(PicturePool, LargePicturesStartOnAHugePageBoundary) {
    auto pool = std::make_shared<PicturePool>();
    for (size_t size : {size_t{1} << 20, size_t{2} << 20, size_t{3000000}}) {
        PictureBytes p = Filled(pool, size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p.get()) % PicturePool::kHugePage, 0u) << size;
        EXPECT_GE(p.get_deleter().capacity(), size);
    }
    // An empty picture still gets a byte.
    PictureBytes empty = PicturePool::take(pool, 0);
    ASSERT_NE(empty, nullptr);
    empty[0] = 0;
}

// The ring and the display share the bytes of the frame on screen only in
// name: starting a new frame in that slot leaves them to the display, and a
// plain buffer then put into the slot is deleted as allocated.
TEST(PicturePool, SlotOfTheFrameOnScreenLeavesItsBytesToTheDisplay) {
    auto d = std::make_unique<CameraDisplay>();
    FrameSlot &slot = d->frameSlots[0];
    slot.data = Filled(d->picturePool, 1000);
    d->currentImage.reset(slot.data.get());
    d->currentImage.get_deleter() = slot.data.get_deleter();
    FrameSlot *again = BeginFrameWrite(*d);
    ASSERT_EQ(again, &slot);
    EXPECT_EQ(slot.data, nullptr);
    slot.data.reset(new uint8_t[8]);
    slot.data.reset();
    EXPECT_EQ(d->picturePool->spareCount(), 0);
    d->currentImage.reset();
    EXPECT_EQ(d->picturePool->spareCount(), 1);
}

#ifdef __SANITIZE_ADDRESS__
// Under the address sanitizer a write past the picture is caught even where
// the buffer has room after it, whether the buffer is new or handed out again.
TEST(PicturePoolDeathTest, AWritePastThePictureIsCaughtByTheSanitizer) {
    auto pool = std::make_shared<PicturePool>();
    for (size_t size : {size_t{1000}, size_t{2} << 20}) {
        EXPECT_DEATH(
            {
                PictureBytes p = PicturePool::take(pool, size);
                p[size] = 1;
            },
            "AddressSanitizer")
            << size;
        PictureBytes first = PicturePool::take(pool, size);
        first[size - 1] = 1;
        first.reset();  // kept as a spare, then handed out for a smaller picture
        EXPECT_DEATH(
            {
                PictureBytes again = PicturePool::take(pool, size - 16);
                again[size - 16] = 1;
            },
            "AddressSanitizer")
            << size;
    }
}
#endif

}  // namespace
}  // namespace nw
