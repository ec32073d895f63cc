/*
 * Checks the per-camera display record and what is built around it: the table that finds displays
 * by id, the ring of buffered frames, the grouping of panes that show one server entry, and the
 * session clock. Frames pass through the ring in a fixed order: begin a write, fill the slot,
 * commit it, then take it. In a group, the first display is the master and later ones follow it
 * and share its command lock, so much of the file checks who holds that lock and the key event
 * lists after a display is detached or freed. Weak pointers watch those shared objects without
 * keeping them alive.
 */
#include "connection/camera_display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace nw {
namespace {

// Allocates n bytes set to one value, so that a test can later tell which frame a buffer came
// from.
std::unique_ptr<uint8_t[]> Bytes(int n, uint8_t fill) {
    auto b = std::make_unique<uint8_t[]>(n);
    std::memset(b.get(), fill, n);
    return b;
}

TEST(CameraDisplay, DefaultsOfANewRecord) {
    auto d = std::make_unique<CameraDisplay>();
    EXPECT_EQ(d->cameraMask, -1);
    EXPECT_EQ(d->soundMask, -1);
    EXPECT_EQ(d->accessFlags, -1);
    EXPECT_EQ(d->serverMinutesWest, 480);
    EXPECT_EQ(d->vqual, 17);
    EXPECT_EQ(d->hDivisor, 1);
    EXPECT_EQ(d->vDivisor, 1);
    EXPECT_EQ(d->boxSize, 28.0);
    EXPECT_EQ(d->boxTilt, 90.0);
    EXPECT_EQ(d->boxPan, 90.0);
    EXPECT_EQ(d->seekState, 2);
    EXPECT_EQ(d->captureState, 1);
    EXPECT_EQ(d->minFrameInterval, -1.0f);
    EXPECT_EQ(d->dialJpegQuality, 40);
    EXPECT_EQ(d->serverType, 0xFFFFFF);
    EXPECT_EQ(d->saveName, "error");
    EXPECT_EQ(d->numCams, 1);
    EXPECT_EQ(d->primary, 1);
    EXPECT_EQ(d->playSpeed, 1.0);
    EXPECT_EQ(d->defaultWidth, 320);
    EXPECT_EQ(d->defaultHeight, 240);
    EXPECT_EQ(d->socket, kNoSocket);
    EXPECT_EQ(d->host.size(), 400u);
    EXPECT_EQ(d->phoneNumber.size(), 500u);
    EXPECT_EQ(d->schedules.size(), 20u);
    EXPECT_EQ(d->schedules[0].size(), 1000u);
    EXPECT_EQ(d->cameraNames[19].size(), 20u);
    EXPECT_EQ(d->frameSlots.size(), 100u);
    EXPECT_EQ(d->followers.size(), 16u);
}

// Ids up to 99 can be entered. A lookup gives null both for an id out of range, such as -1 or 100,
// and for one in range that nobody entered, such as 0.
TEST(DisplayTable, FindsOnlyEnteredIdsInRange) {
    DisplayTable table;
    auto d = std::make_unique<CameraDisplay>();
    d->displayId = 99;
    d->paneWindow = reinterpret_cast<PaneHandle>(0x1234);
    ASSERT_TRUE(table.enter(d.get()));
    EXPECT_EQ(table.find(99), d.get());
    EXPECT_EQ(table.pane(99), d->paneWindow);
    EXPECT_EQ(table.find(100), nullptr);
    EXPECT_EQ(table.find(-1), nullptr);
    EXPECT_EQ(table.find(0), nullptr);
    EXPECT_EQ(table.pane(100), nullptr);
    table.clear(99);
    EXPECT_EQ(table.find(99), nullptr);
    EXPECT_EQ(table.pane(99), nullptr);

    // The same record is refused once its id is 100, one past the last usable id. The free
    // function findDisplay keeps to the same range.
    d->displayId = 100;
    EXPECT_FALSE(table.enter(d.get()));
    EXPECT_EQ(findDisplay(-1), nullptr);
    EXPECT_EQ(findDisplay(100), nullptr);
}

TEST(FrameRing, WritesReadsAndRefusesAFullRing) {
    auto d = std::make_unique<CameraDisplay>();
    // Frame i lands in slot (98 + i) % 100, so frames 0 and 1 fill slots 98 and 99 and frame 2
    // goes to slot 0.
    d->writeIndex = d->readIndex = 98;  // wraps past the end
    for (int i = 0; i < kFrameSlots; ++i) {
        FrameSlot *slot = BeginFrameWrite(*d);
        ASSERT_NE(slot, nullptr);
        slot->data = Bytes(8, static_cast<uint8_t>(i));
        CommitFrameWrite(*d, 8, Timeval{i, 0});
    }
    // After 100 commits the write index is back at 98, equal to the read index, just as in an
    // empty ring. Only frameCount tells the two states apart.
    EXPECT_EQ(d->frameCount, 100);
    EXPECT_EQ(BeginFrameWrite(*d), nullptr);
    EXPECT_EQ(d->writeIndex, 98);

    FrameSlot *first = TakeNextFrame(*d);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->data[0], 0);
    EXPECT_EQ(d->frameTimes[98].seconds, 0);
    // Slot 1 received the frame with i = 3, since (98 + 3) % 100 = 1.
    EXPECT_EQ(d->frameTimes[1].seconds, 3);
    EXPECT_EQ(d->readIndex, 99);
    EXPECT_EQ(d->frameCount, 99);
    // Space again: the slot that was read is reused, its old bytes freed.
    FrameSlot *again = BeginFrameWrite(*d);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->data, nullptr);
}

TEST(FrameRing, DropKeepsTheFrameOnScreen) {
    auto d = std::make_unique<CameraDisplay>();
    for (int i = 0; i < 5; ++i) {
        BeginFrameWrite(*d)->data = Bytes(16, static_cast<uint8_t>(0x10 + i));
        CommitFrameWrite(*d, 16, Timeval{i, 0});
    }
    // The pipeline shows the first frame: its bytes move to currentImage.
    FrameSlot *shown = TakeNextFrame(*d);
    // Moving the bytes out leaves the slot's pointer null, so dropping the buffered frames cannot
    // free the image that is still on screen.
    d->currentImage = std::move(shown->data);
    d->currentImageSize = 16;

    DropBufferedFrames(*d);
    EXPECT_EQ(d->frameCount, 0);
    EXPECT_EQ(d->readIndex, d->writeIndex);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d->frameSlots[i].data, nullptr) << i;
    ASSERT_NE(d->currentImage, nullptr);
    EXPECT_EQ(d->currentImage[15], 0x10);  // still readable (ASan checks)
    EXPECT_EQ(TakeNextFrame(*d), nullptr);
}

// Three panes of one server entry, as the display set-up makes them.
struct EntryGroup : ::testing::Test {
    // Every display of the group points at this one id, which names the display the entry is
    // showing, or -1 for none. It must outlive the displays, because freeing one may write to it.
    int showing = -1;
    DisplayTable table;

    // The record is linked while it is not yet in the table and before showing is set, so the
    // first display of a group finds no master and becomes one itself.
    CameraDisplay *Create(int id) {
        auto *d = new CameraDisplay();
        d->displayId = id;
        d->serverEntry.showingDisplay = &showing;
        d->paramMutex = std::make_unique<CTimedMutex>();
        d->posMutex = std::make_unique<CTimedMutex>();
        LinkToMaster(*d, table);
        table.enter(d);
        if (showing == -1) showing = id;
        return d;
    }
    // The table holds plain pointers, so the id is cleared first; otherwise a lookup could return
    // a record that freeDisplay has already destroyed.
    void Free(CameraDisplay *d) {
        table.clear(d->displayId);
        freeDisplay(d);
    }
};

// Walks a group of three down to nobody: freeing master 3 promotes 5, which takes over 7, then the
// follower 7 goes, and last 5. The shared lock must survive until that final step.
TEST_F(EntryGroup, FollowersShareTheCommandLockAndArePromoted) {
    CameraDisplay *a = Create(3);
    CameraDisplay *b = Create(5);
    CameraDisplay *c = Create(7);
    // The lists are shared pointers, so followers that copy them keep the entries alive after the
    // master is gone, which the size check on c confirms further down.
    a->keyEventLists[0] = std::make_shared<std::vector<RecordedFileEntry>>(4);
    a->keyEventCounts[0] = 4;
    b->keyEventLists[0] = a->keyEventLists[0];  // the follower copies, owns nothing
    c->keyEventLists[0] = a->keyEventLists[0];

    EXPECT_EQ(b->master, a);
    EXPECT_EQ(c->master, a);
    EXPECT_EQ(a->followers[0], b);
    EXPECT_EQ(a->followers[1], c);
    EXPECT_EQ(b->commandMutex, a->commandMutex);
    EXPECT_EQ(c->commandMutex, a->commandMutex);
    std::weak_ptr<CTimedMutex> lock = a->commandMutex;

    Free(a);
    EXPECT_EQ(b->master, nullptr);
    // Only the promoted display is marked to send its view state again; the one that remains a
    // follower is not.
    EXPECT_EQ(b->resendViewState, 1);
    EXPECT_EQ(c->master, b);
    EXPECT_EQ(c->resendViewState, 0);
    EXPECT_EQ(b->followers[0], c);
    EXPECT_EQ(showing, 5);
    EXPECT_EQ(b->commandMutex, c->commandMutex);
    EXPECT_FALSE(lock.expired());
    ASSERT_NE(c->keyEventLists[0], nullptr);
    EXPECT_EQ(c->keyEventLists[0]->size(), 4u);

    // Freeing a follower leaves the lock to the others.
    Free(c);
    EXPECT_EQ(b->followers[0], nullptr);
    EXPECT_FALSE(lock.expired());
    EXPECT_EQ(showing, 5);

    // The last one frees it; the entry then shows nobody.
    Free(b);
    EXPECT_TRUE(lock.expired());
    EXPECT_EQ(showing, -1);
}

TEST_F(EntryGroup, LoneDisplayFreesItsLockAndLists) {
    CameraDisplay *a = Create(0);
    EXPECT_EQ(a->master, nullptr);
    ASSERT_NE(a->commandMutex, nullptr);
    // Weak pointers reveal whether the lock and the list were really destroyed, which a strong
    // copy held by the test would prevent.
    std::weak_ptr<CTimedMutex> lock = a->commandMutex;
    a->keyEventLists[19] = std::make_shared<std::vector<RecordedFileEntry>>(2);
    std::weak_ptr<std::vector<RecordedFileEntry>> list = a->keyEventLists[19];
    // Head and tail both point at a single heap node that the test hands over to the display. No
    // assertion follows it, so only a leak checker would notice if it were not freed.
    a->posLines.head = a->posLines.tail = new PosLine{"TOTAL 4.00", 11, nullptr};
    a->posLines.count = 1;
    Free(a);
    EXPECT_TRUE(lock.expired());
    EXPECT_TRUE(list.expired());
    EXPECT_EQ(showing, -1);
}

// Detaching must undo both kinds of sharing: the follower stops using the master's lock, and its
// lists, counts and completeness flags are reset.
TEST_F(EntryGroup, DetachedFollowerStandsAloneWithoutTheMastersLists) {
    CameraDisplay *a = Create(1);
    CameraDisplay *b = Create(2);
    a->keyEventLists[3] = std::make_shared<std::vector<RecordedFileEntry>>(2);
    a->keyEventCounts[3] = 2;
    b->keyEventLists[3] = a->keyEventLists[3];
    b->keyEventCounts[3] = 2;
    b->keyEventsComplete[3] = 1;
    DetachFromMaster(*b);
    EXPECT_EQ(b->master, nullptr);
    EXPECT_EQ(a->followers[0], nullptr);
    EXPECT_NE(b->commandMutex, a->commandMutex);
    EXPECT_EQ(b->keyEventLists[3], nullptr);
    EXPECT_EQ(b->keyEventCounts[3], 0);
    EXPECT_EQ(b->keyEventsComplete[3], 0);
    // A count of one shows that b gave up its reference and that the master's own list was left in
    // place.
    EXPECT_EQ(a->keyEventLists[3].use_count(), 1);
    std::weak_ptr<CTimedMutex> lock = a->commandMutex;
    Free(a);  // no follower left to promote
    EXPECT_TRUE(lock.expired());
    EXPECT_EQ(showing, -1);
    Free(b);
}

// Notes the order of the release calls, and also the state of the display at the moment of two of
// them, since the record no longer exists after freeDisplay returns.
struct RecordingResources : DisplayResources {
    std::vector<std::string> calls;
    int framesWhenAudioStopped = -1;
    void stopAudioSessions(CameraDisplay &d) override {
        calls.push_back("audio");
        framesWhenAudioStopped = d.frameCount;
    }
    void releaseVideoOutput(CameraDisplay &d) override {
        // The longer text would show up in the call list if the current image were still held when
        // the video output is released.
        calls.push_back(d.currentImage == nullptr ? "video" : "video with image");
    }
    void releaseRecordEncoder(CameraDisplay &) override { calls.push_back("encoder"); }
    void releaseDecoders(CameraDisplay &) override { calls.push_back("decoders"); }
};

TEST_F(EntryGroup, FreeingReleasesWhatOtherPartsOwn) {
    CameraDisplay *a = Create(2);
    for (int i = 0; i < 3; ++i) {
        BeginFrameWrite(*a)->data = Bytes(4, 1);
        CommitFrameWrite(*a, 4, Timeval{});
    }
    a->currentImage = Bytes(4, 2);
    RecordingResources res;
    table.clear(a->displayId);
    freeDisplay(a, &res);
    // Three frames were buffered, so a zero here means that the ring is emptied before the audio
    // sessions are stopped.
    EXPECT_EQ(res.framesWhenAudioStopped, 0);
    EXPECT_EQ(res.calls, (std::vector<std::string>{"audio", "video", "encoder", "decoders"}));
}

TEST_F(EntryGroup, AFullMasterLeavesTheNewDisplayAlone) {
    CameraDisplay *a = Create(0);
    std::vector<CameraDisplay *> followers;
    // Ids 1 to 16 fill the master's follower slots. Id 17 finds no room and stands alone with a
    // lock of its own, rather than failing.
    for (int i = 1; i <= kMaxFollowers; ++i) followers.push_back(Create(i));
    CameraDisplay *extra = Create(kMaxFollowers + 1);
    EXPECT_EQ(extra->master, nullptr);
    EXPECT_NE(extra->commandMutex, a->commandMutex);

    Free(a);  // the first follower takes the other fifteen
    CameraDisplay *promoted = followers[0];
    EXPECT_EQ(promoted->master, nullptr);
    // The promoted display leaves the follower list itself, so the others sit one place lower:
    // followers[1] is in slot 0 and followers[15] in slot 14.
    for (size_t i = 1; i < followers.size(); ++i) {
        EXPECT_EQ(followers[i]->master, promoted);
        EXPECT_EQ(promoted->followers[i - 1], followers[i]);
    }
    Free(extra);
    // Each display freed here is the master at that moment, so every pass but the last promotes
    // the next one.
    for (CameraDisplay *f : followers) Free(f);
}

TEST(SessionClock, CountsMicrosecondsFromTheMark) {
    auto d = std::make_unique<CameraDisplay>();
    MarkSessionStart(*d);
    EXPECT_GT(d->sessionStart, 116444736000000000ULL);
    int64_t e = SessionElapsedMicroseconds(*d);
    EXPECT_GE(e, 0);
    EXPECT_LT(e, 10'000'000);
    // The start mark counts in steps of 100 ns, so 25,000,000 steps are 2.5 s, while the elapsed
    // time is given in microseconds: at least 2,500,000.
    d->sessionStart -= 25'000'000;  // 2.5 s earlier
    EXPECT_GE(SessionElapsedMicroseconds(*d), 2'500'000);
}

}  // namespace
}  // namespace nw
