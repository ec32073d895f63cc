#include "connection/camera_display.h"

#include <cstdio>
#include <mutex>

#include "connection/time_values.h"

namespace nw {

namespace {

// Guards every link between displays: the master pointers, the follower
// slots, and the server entry's showing display through which a new display
// finds its master. Held only for pointer work, never across a blocking call
// or a lock of another kind, so it is always the innermost lock. A display
// leaves every link under it before it is freed, and a new display takes its
// master from the table under it: a release clears the table entry before
// it unlinks, so a master found in the table is one whose release has not
// unlinked it yet and will see the new follower.
std::mutex &LinksMutex() {
    static std::mutex links;
    return links;
}

}  // namespace

CameraDisplay::~CameraDisplay() {
    for (PosLineList *list : {&posLines, &posOverlayLines}) {
        PosLine *line = list->head;
        while (line != nullptr) {
            PosLine *next = line->next;
            delete line;
            line = next;
        }
        *list = PosLineList{};
    }
}

CameraDisplay *DisplayTable::find(int id) const {
    if (id < 0 || id >= kMaxDisplays) return nullptr;
    return displays_[id].load();
}

PaneHandle DisplayTable::pane(int id) const {
    if (id < 0 || id >= kMaxDisplays) return nullptr;
    return panes_[id].load();
}

bool DisplayTable::enter(CameraDisplay *d) {
    if (d == nullptr || d->displayId < 0 || d->displayId >= kMaxDisplays) return false;
    displays_[d->displayId].store(d);
    panes_[d->displayId].store(d->paneWindow);
    return true;
}

void DisplayTable::clear(int id) {
    if (id < 0 || id >= kMaxDisplays) return;
    displays_[id].store(nullptr);
    panes_[id].store(nullptr);
}

DisplayTable &Displays() {
    static DisplayTable table;
    return table;
}

CameraDisplay *findDisplay(int id) { return Displays().find(id); }

void LinkToMaster(CameraDisplay &d, const DisplayTable &table) {
    std::lock_guard<std::mutex> links(LinksMutex());
    d.master = nullptr;
    CameraDisplay *master = nullptr;
    if (d.serverEntry.showingDisplay != nullptr) {
        int showing = *d.serverEntry.showingDisplay;
        if (showing != d.displayId) master = table.find(showing);
    }
    if (master != nullptr && master != &d && master->commandMutex != nullptr) {
        for (CameraDisplay *&slot : master->followers) {
            if (slot == nullptr) {
                slot = &d;
                d.master = master;
                d.commandMutex = master->commandMutex;
                break;
            }
        }
    }
    // Alone, or every follower slot taken: a display not held in its
    // master's slots would keep a pointer the master never clears, so it
    // stands alone instead.
    if (d.master == nullptr || d.commandMutex == nullptr) {
        d.master = nullptr;
        d.commandMutex = std::make_shared<CTimedMutex>();
    }
}

void DetachFromMaster(CameraDisplay &d) {
    {
        std::lock_guard<std::mutex> links(LinksMutex());
        if (d.master == nullptr) return;
        for (CameraDisplay *&slot : d.master->followers) {
            if (slot == &d) slot = nullptr;
        }
        d.master = nullptr;
    }
    // No master writes into the display any more: the copies are its own to drop.
    {
        std::shared_ptr<CTimedMutex> shared = d.commandMutex;
        TimedLock lock(shared.get());
        d.loginList.reset();
        d.loginCount = 0;
        for (auto &list : d.keyEventLists) list.reset();
        d.keyEventCounts.fill(0);
        d.keyEventsComplete.fill(0);
    }
    d.commandMutex = std::make_shared<CTimedMutex>();
}

bool HasMaster(const CameraDisplay &d) {
    std::lock_guard<std::mutex> links(LinksMutex());
    return d.master != nullptr;
}

bool IsFollowerOf(const CameraDisplay &d, const CameraDisplay &master) {
    std::lock_guard<std::mutex> links(LinksMutex());
    return d.master == &master;
}

bool CopyFromMaster(CameraDisplay &d) {
    std::lock_guard<std::mutex> links(LinksMutex());
    const CameraDisplay *master = d.master;
    if (master == nullptr) return false;
    d.loginList = master->loginList;
    d.loginCount = master->loginCount;
    d.keyEventCounts = master->keyEventCounts;
    d.keyEventLists = master->keyEventLists;
    d.keyEventsComplete = master->keyEventsComplete;
    return true;
}

void ForEachFollower(CameraDisplay &d, const std::function<void(CameraDisplay &)> &visit) {
    std::lock_guard<std::mutex> links(LinksMutex());
    for (CameraDisplay *f : d.followers)
        if (f != nullptr) visit(*f);
}

SocketHandle TakeSessionSocket(CameraDisplay &d) {
    TimedLock image(d.imageMutex);
    TimedLock command(d.commandMutex.get());
    if ((d.commandMutex != nullptr && !command.held()) || (d.imageMutex != nullptr && !image.held())) {
        // Every later send and shutdown reads kNoSocket; only one that read
        // the descriptor before the wait ran out and is still sending could
        // meet a reused number.
        std::fprintf(stderr, "ERROR: lock timeout taking the session socket out of display %d\n",
                     d.displayId);
    }
    return d.socket.exchange(kNoSocket);
}

void DropBufferedFrames(CameraDisplay &d) {
    int index = d.readIndex;
    for (int n = 0; n < d.frameCount && n < kFrameSlots; ++n) {
        FrameSlot &slot = d.frameSlots[index];
        if (slot.data != nullptr && slot.data.get() == d.currentImage.get()) {
            (void)slot.data.release();   // the bytes on screen belong to currentImage
            slot.data = PictureBytes();  // and so does their release
        } else {
            slot.data.reset();
        }
        index = (index + 1) % kFrameSlots;
    }
    d.frameCount = 0;
    d.readIndex = d.writeIndex;
}

FrameSlot *BeginFrameWrite(CameraDisplay &d) {
    if (d.frameCount >= kFrameSlots) return nullptr;
    FrameSlot &slot = d.frameSlots[d.writeIndex];
    if (slot.data != nullptr && slot.data.get() == d.currentImage.get()) {
        (void)slot.data.release();
        slot.data = PictureBytes();
    }
    slot.data.reset();
    slot.decoded = nullptr;
    slot.blobCount = 0;
    return &slot;
}

void CommitFrameWrite(CameraDisplay &d, int size, Timeval time) {
    if (d.frameCount >= kFrameSlots) return;
    d.frameSizes[d.writeIndex] = size;
    d.frameTimes[d.writeIndex] = time;
    d.frameSlots[d.writeIndex].decoded = nullptr;
    d.writeIndex = (d.writeIndex + 1) % kFrameSlots;
    ++d.frameCount;
}

FrameSlot *TakeNextFrame(CameraDisplay &d) {
    if (d.frameCount <= 0) return nullptr;
    FrameSlot *slot = &d.frameSlots[d.readIndex];
    d.readIndex = (d.readIndex + 1) % kFrameSlots;
    --d.frameCount;
    return slot;
}

int64_t SessionElapsedMicroseconds(const CameraDisplay &d) {
    return (static_cast<int64_t>(FileTimeNow()) - static_cast<int64_t>(d.sessionStart)) / 10;
}

void MarkSessionStart(CameraDisplay &d) { d.sessionStart = FileTimeNow(); }

void freeDisplay(CameraDisplay *d, DisplayResources *resources) {
    if (d == nullptr) return;
    DisplayResources none;
    DisplayResources &res = resources != nullptr ? *resources : none;

    DropBufferedFrames(*d);
    res.stopAudioSessions(*d);
    d->currentImage.reset();
    d->currentImageSize = 0;
    res.releaseVideoOutput(*d);
    res.releaseRecordEncoder(*d);
    res.releaseDecoders(*d);
    d->recordBuffer.clear();
    d->paramMutex.reset();
    d->posMutex.reset();

    std::shared_ptr<CTimedMutex> command = d->commandMutex;
    std::unique_lock<std::mutex> links(LinksMutex());

    if (d->master != nullptr) {
        for (CameraDisplay *&slot : d->master->followers) {
            if (slot == d) slot = nullptr;
        }
    }

    CameraDisplay *newMaster = nullptr;
    for (CameraDisplay *&slot : d->followers) {
        CameraDisplay *f = slot;
        slot = nullptr;
        if (f == nullptr) continue;
        if (f->master != d) continue;
        if (newMaster == nullptr) {
            newMaster = f;
            f->master = nullptr;
            f->resendViewState = 1;
            continue;
        }
        f->master = newMaster;
        bool stored = false;
        for (CameraDisplay *&free : newMaster->followers) {
            if (free == nullptr) {
                free = f;
                stored = true;
                break;
            }
        }
        if (!stored) {  // cannot happen with 16 slots each; never leave a dangling master
            f->master = nullptr;
        }
    }

    if (d->serverEntry.showingDisplay != nullptr && *d->serverEntry.showingDisplay == d->displayId) {
        *d->serverEntry.showingDisplay = newMaster != nullptr ? newMaster->displayId : -1;
    }

    links.unlock();
    // The shared lock and lists live on with the others; the last owner frees them.
    d->commandMutex.reset();
    for (auto &list : d->keyEventLists) list.reset();
    d->loginList.reset();
    command.reset();
    delete d;
}

}  // namespace nw
