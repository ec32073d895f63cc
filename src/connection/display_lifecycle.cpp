/*
 * Runs the sessions of each video pane one after another, from the start of a thread to the
 * release of the display record. StartVideoThread registers a thread; its runThread waits for the
 * pane, lets initDisplay build the record and enter it in the table, and displayCamera then finds
 * it by pane number, runs the session and releases or keeps it. stopDisplay and stopWorker touch
 * the record under the image lock, which release also takes to remove it from the table. mutex_
 * guards the thread lists, open-session counts and kept displays. Code needing both locks takes
 * the image lock before mutex_.
 */
#include "connection/display_lifecycle.h"
#include "connection/pano_exchange.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdio>

#include "connection/action_packet.h"
#include "connection/diagnostics.h"
#include "connection/timed_mutex.h"
#include "connection/view_parameters.h"

namespace nw {
namespace {

constexpr int kNameSize = 200;
constexpr int kMaxSoundFolders = 16;
constexpr int kStopAttempts = 4;  // image-lock waits of the stop worker

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The cast to unsigned char is needed because tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string lowerCase(std::string s) {
    for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool folderExists(const std::string &name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Counts upwards from sound0 and stops at the first gap, so sound0, sound1 and sound3 give 2. The
// result is at most 16.
int countSoundFolders() {
    int n = 0;
    while (n < kMaxSoundFolders && folderExists("sound" + std::to_string(n))) ++n;
    return n;
}

// Cuts the text to fit and always ends it with a zero byte: ten characters copied into an array of
// 8 leave the first 7 and the terminator.
template <size_t N>
void copyText(std::array<char, N> &field, const std::string &text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field.data(), n);
    field[n] = '\0';
}

// The image lock of a release step; a display without one runs unlocked.
class ImageLock {
public:
    // A null mutex counts as held, with nothing to unlock later. When a real lock could not be
    // taken, held() is false and the destructor leaves the mutex alone.
    ImageLock(CTimedMutex *m, const char *failureText) : m_(m) {
        held_ = m_ == nullptr || LockOrReport(*m_, failureText);
    }
    ~ImageLock() {
        if (m_ && held_) UnlockOrReport(*m_, "image mutex unlock failure");
    }
    ImageLock(const ImageLock &) = delete;
    ImageLock &operator=(const ImageLock &) = delete;
    bool held() const { return held_; }

private:
    CTimedMutex *m_;
    bool held_ = false;
};

}  // namespace

VideoThread::VideoThread(DisplayLifecycle &lifecycle, int pane, int32_t startSeconds, int32_t startMicros,
                         std::string name)
    : lifecycle_(lifecycle),
      pane_(pane),
      startSeconds_(startSeconds),
      startMicros_(startMicros),
      name_(name.substr(0, kNameSize - 1)) {}

// Joins here rather than leaving it to the base class, because the running thread uses this
// class's members and its ThreadMain, which are gone once this destructor has ended.
VideoThread::~VideoThread() { Join(); }

int VideoThread::ThreadMain() { return lifecycle_.runThread(*this, startSeconds_, startMicros_, name_); }

// table_ is taken from config_, not from the moved-from argument, so config_ must stay declared
// before table_ in the class.
DisplayLifecycle::DisplayLifecycle(Config config)
    : config_(std::move(config)), table_(config_.context.displays()) {}

DisplayLifecycle::~DisplayLifecycle() {
    std::vector<std::unique_ptr<VideoThread>> threads;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // Set under mutex_ so that a thread between testing the flag and starting its wait cannot
        // miss the notification.
        shuttingDown_ = true;
    }
    changed_.notify_all();
    // Stop workers end on their own; session threads end with their sessions.
    std::unique_lock<std::mutex> g(mutex_);
    // The joins run without mutex_, since ending sessions and stop workers take it themselves. The
    // lists are then checked again because a session that was still ending may have added another
    // stop worker.
    while (!workers_.empty() || !threads_.empty()) {
        threads.swap(threads_);
        workers.swap(workers_);
        g.unlock();
        for (auto &w : workers) w.join();
        for (auto &t : threads) t->Join();
        threads.clear();
        workers.clear();
        g.lock();
    }
}

// The pane is not owned. runThread holds a reference to it for a whole session, so it must outlive
// the sessions started on it.
void DisplayLifecycle::attachPane(int pane, SessionPane *p) {
    if (validPane(pane)) panes_[pane] = p;
}

// Never returns null: a bad index or an unattached pane gives one shared pane whose methods do
// nothing, so callers can use the result directly.
SessionPane *DisplayLifecycle::paneAt(int pane) const {
    static SessionPane none;
    if (!validPane(pane) || panes_[pane] == nullptr) return &none;
    return panes_[pane];
}

int DisplayLifecycle::busyCount(int pane) const { return validPane(pane) ? busy_[pane].load() : 0; }

bool DisplayLifecycle::sessionThreadRunning(int pane) const {
    return validPane(pane) && sessionThreads_[pane].load() != nullptr;
}

int DisplayLifecycle::lastResult(int pane) const { return validPane(pane) ? lastResults_[pane].load() : 0; }

// The index is not checked here; waitIdle tests it before calling.
int DisplayLifecycle::openSessionCount(int pane) const {
    std::lock_guard<std::mutex> g(mutex_);
    return openSessions_[pane];
}

// Polls every 5 ms and tests the state before the deadline, so a timeout of 0 still reports an
// idle pane as idle. The sleeping first thread does not hold this up, because it has already given
// up its pane.
bool DisplayLifecycle::waitIdle(int pane, int timeoutMs) {
    if (!validPane(pane)) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (sessionThreads_[pane].load() != nullptr || busy_[pane].load() != 0 ||
           stopWorkers_[pane].load() != 0 || openSessionCount(pane) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        sleepMs(5);
    }
    return true;
}

// Finished threads are moved out of the list under the lock and joined after it is released, so a
// join never blocks users of mutex_.
void DisplayLifecycle::reapFinished() {
    std::vector<std::unique_ptr<VideoThread>> done;
    {
        std::lock_guard<std::mutex> g(mutex_);
        for (auto it = threads_.begin(); it != threads_.end();) {
            if ((*it)->finished()) {
                done.push_back(std::move(*it));
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &t : done) t->Join();
}

void DisplayLifecycle::StartVideoThread(int pane, int32_t startSeconds, int32_t startMicros,
                                        const std::string &name) {
    if (!validPane(pane)) return;
    reapFinished();
    paneAt(pane)->ShowConnecting(true);
    auto thread = std::make_unique<VideoThread>(*this, pane, startSeconds, startMicros, name);
    VideoThread *raw = thread.get();
    // Registered before Start, because a short session could otherwise end and clear the entry
    // first, and this line would then leave a finished thread registered.
    sessionThreads_[pane] = raw;
    {
        std::lock_guard<std::mutex> g(mutex_);
        threads_.push_back(std::move(thread));
    }
    if (!raw->Start()) {
        sessionThreads_[pane] = nullptr;
        paneAt(pane)->ShowConnecting(false);
    }
}

int DisplayLifecycle::runThread(VideoThread &thread, int32_t startSeconds, int32_t startMicros,
                                const std::string &name) {
    const int pane = thread.pane();
    SessionPane &p = *paneAt(pane);
    // An earlier session of the pane (one being stopped) ends and releases
    // its display first: the pane holds one display at a time. A stop worker
    // gives up its turn once it has shut the socket, before that session has
    // got to its release, so its busy count alone is not enough.
    for (;;) {
        {
            // The test and the increment share one hold of mutex_, so two threads waiting for the
            // same pane cannot both see it free and enter.
            std::lock_guard<std::mutex> g(mutex_);
            if (busy_[pane].load() == 0 && openSessions_[pane] == 0) {
                ++openSessions_[pane];
                break;
            }
        }
        sleepMs(config_.busyPollMs);
    }
    // firstThread_ starts at 1, so exactly one thread reads 1 here and later ones read 0.
    const bool first = firstThread_.exchange(0) == 1;

    DisplaySetup setup;
    setup.scaleX = setup.scaleY = p.scale();
    setup.displayId = pane;
    setup.pane = &p;
    if (PaneServerEntry *entry = p.serverEntry()) {
        setup.zoom = entry->zoom;
        setup.phi = entry->phi;
        setup.theta = entry->theta;
        // Lowered here and given a capital first letter in initDisplay, so "FRONT Door" becomes
        // "Front door".
        setup.serverName = lowerCase(entry->name);
        setup.userName = entry->userName;
        setup.password = entry->pin;
        setup.localFlag = entry->fileFlag;
        setup.fisheyeFlag = entry->fisheyeFlag;
        setup.keepFlag = entry->keepFlag;
        setup.address = entry->address;
        setup.port = entry->port;
        // An empty number or lookup name is what makes initDisplay skip that step, so the entry's
        // switches are turned into empty strings here.
        setup.dialNumber = entry->dialUp ? entry->phoneNumber : std::string();
        setup.lookupName = entry->lookUp ? entry->lookupName : std::string();
        setup.entry = entry;
        // Must come before the address and port are read for displayCamera, since a successful
        // name lookup replaces both in setup.
        if (initDisplay(setup))
            displayCamera(pane, setup.address, setup.port, p.cameraNumber(), 0, "", startSeconds,
                          startMicros);
    } else {
        setup.localFlag = 1;
        setup.playbackName = name;
        if (initDisplay(setup)) displayCamera(pane, "", 0, 0, 0, "", startSeconds, startMicros);
    }

    p.Disconnect();
    {
        // A newer thread of the pane may have registered meanwhile; it stays.
        std::lock_guard<std::mutex> g(mutex_);
        --openSessions_[pane];
        // The exchange needs a variable for the expected value and overwrites it on a mismatch, so
        // a local copy of the pointer is used.
        VideoThread *self = &thread;
        sessionThreads_[pane].compare_exchange_strong(self, nullptr);
    }
    changed_.notify_all();

    if (first) {
        // The first session thread stays until the program ends.
        std::unique_lock<std::mutex> g(mutex_);
        while (!shuttingDown_) changed_.wait_for(g, std::chrono::seconds(1));
    }
    return lastResults_[pane].load();
}

// Returns 0 if dialling or the lookup fails. Both run before the record is created, so a failure
// leaves no display to release. On success the record is in the table and the result is 1.
int DisplayLifecycle::initDisplay(DisplaySetup &s) {
    static SessionPane noPane;
    if (!s.pane) s.pane = &noPane;
    if (!s.dialNumber.empty() && !dialUp(s)) return 0;
    if (!s.lookupName.empty() && !lookUpName(s)) return 0;

    auto owned = std::make_unique<CameraDisplay>();
    CameraDisplay &d = *owned;
    copyText(d.phoneNumber, s.dialNumber);
    if (s.localFlag) d.numAudioSources = countSoundFolders();
    d.displayId = s.displayId;
    d.paneWindow = s.pane->window();
    const int camera = s.pane->cameraNumber();
    d.cameraByte = static_cast<uint8_t>(camera);
    d.channel = camera;
    d.numCams = config_.playbackSource == "__cd__" ? 16 : 1;
    d.zoom = s.zoom;
    d.phi = s.phi;
    d.theta = s.theta;
    d.rot = s.rot;
    d.serverName = s.serverName;
    if (!d.serverName.empty() && std::islower(static_cast<unsigned char>(d.serverName[0])))
        d.serverName[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(d.serverName[0])));
    d.userName = s.userName;
    d.password = s.password;
    d.localFile = s.localFlag;
    if (!s.playbackName.empty()) d.clipName = s.playbackName;
    // The image lock is the program's shared one and is only pointed to, while the parameter and
    // position locks belong to this display.
    d.imageMutex = config_.imageMutex;
    d.paramMutex = std::make_unique<CTimedMutex>();
    d.posMutex = std::make_unique<CTimedMutex>();
    d.serverEntry.showingDisplay = s.entry ? s.entry->showingDisplay : nullptr;
    LinkToMaster(d, table_);

    std::fprintf(stderr, "main.cpp rot = %f %f\n", s.rot, s.rot);
    d.keepDisplay = s.keepFlag;
    d.fisheyeFlag = s.fisheyeFlag;
    ViewParameters(config_.context).layoutDisplay(d);
    // Slots start without picture data and take the starting view as whole numbers; the cast drops
    // the fraction, so a zoom of 12.9 is stored as 12.
    for (FrameSlot &slot : d.frameSlots) {
        slot.data.reset();
        slot.zoomPos = static_cast<int>(d.zoom);
        slot.panPos = static_cast<int>(d.phi);
        slot.tiltPos = static_cast<int>(d.theta);
    }

    config_.context.videoLayer().createOutput(d);
    s.pane->setDisplay(&d);
    // Ownership passes out of the unique_ptr here. From now on the record is freed by release or,
    // if it was kept, by releaseKeptDisplay.
    table_.enter(owned.release());
    s.pane->resetStatistics();
    return 1;
}

void DisplayLifecycle::displayCamera(int displayId, std::string host, int port, int camera, int mode,
                                     const std::string &playbackName, int32_t startSeconds,
                                     int32_t startMicros) {
    CameraDisplay *d = table_.find(displayId);
    if (!d) {
        std::fputs("done with displayCamera\n", stderr);
        return;
    }
    d->mode = mode;
    // On a dial-up link the DVR is reached at the link's own address and port, whatever the caller
    // passed.
    if (d->phoneNumber[0] != '\0') {
        host = config_.dialUpSettings.dvrAddress;
        port = config_.dialUpPort;
    }
    const int result = mainClient(*d, host, port, camera, mode, playbackName, startSeconds, startMicros);
    if (validPane(displayId)) lastResults_[displayId] = result;

    const int pane = displayId;
    // Marks the pane busy while its display is released or kept, so waitIdle and a waiting session
    // thread do not take it as free.
    if (validPane(pane)) ++busy_[pane];
    bool keep = false;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // A fisheye display without the keep flag is kept the first time: the count goes from 0 to
        // 1. If a session ends on it again, the count is 1 and it is released. A display with the
        // keep flag is kept each time.
        int &keptCount = kept_[d];
        if (d->keepDisplay || (d->fisheyeFlag && keptCount == 0)) {
            ++keptCount;
            keep = true;
        } else {
            // The entry has to go before the record is freed, or a new display allocated at the
            // same address would inherit the old count.
            kept_.erase(d);
        }
    }
    if (!keep) release(*d);
    if (validPane(pane)) --busy_[pane];
    std::fputs("done with displayCamera\n", stderr);
}

void DisplayLifecycle::release(CameraDisplay &d) {
    if (d.localRecordState.load() == 1) d.localRecordState = 0;
    SessionPane &p = *paneAt(d.displayId);
    p.Disconnect();
    {
        ImageLock lock(config_.imageMutex, "image mutex failure in release");
        std::fputs("about to releaseAll\n", stderr);
        // Cleared under the image lock so that stopWorker, which searches the table under the same
        // lock, finds either a live display or none.
        table_.clear(d.displayId);
        p.setDisplay(nullptr);
        config_.context.videoLayer().releaseOutput(d);
        std::fputs("about to free\n", stderr);
    }
    // Comes last, when neither the table nor the pane leads to the record any more. The display
    // must not be used after this call.
    freeDisplay(&d, config_.resources);
    std::fputs("done with mainClient\n", stderr);
}

// The start time matters only for local playback; a network session is not given it. Without a
// playback object a local display ends at once with kSessionFailed.
int DisplayLifecycle::mainClient(CameraDisplay &d, const std::string &host, int port, int camera, int mode,
                                 const std::string &playbackName, int32_t startSeconds, int32_t startMicros) {
    d.localRecordings = 0;
    MarkSessionStart(d);
    if (d.localFile) {
        d.localStart = Timeval{startSeconds, startMicros};
        if (!config_.localPlayback) return kSessionFailed;
        return config_.localPlayback->PlayLocalSession(d, d.clipName, d.localStart);
    }
    return RunNetworkSession(d, host, port, camera, mode, playbackName);
}

int DisplayLifecycle::RunNetworkSession(CameraDisplay &d, const std::string &host, int port, int camera,
                                        int mode, const std::string &playbackName) {
    copyText(d.host, host);
    d.port = port;
    // A copy, so the stopper and panorama file filled in below apply to this session alone and the
    // shared configuration stays unchanged.
    SessionEnvironment env = config_.session;
    if (env.stopper == nullptr) env.stopper = this;
    if (PaneServerEntry *entry = paneAt(d.displayId)->serverEntry(); entry && env.panoFile.empty())
        env.panoFile = PanoFileName(entry->name);
    // Taken back from the display's field, so the session uses the same, possibly shortened, host
    // text that the record shows.
    const std::string kept(d.host.data());
    const int result = ClientSession(d, env, kept, port, camera, static_cast<uint8_t>(mode), playbackName);
    if (env.logs) env.logs->end(d.displayId, result);
    return result;
}

void DisplayLifecycle::stopDisplay(CameraDisplay *d) {
    if (!d) return;
    // The session may end as soon as it sees the stop; its release frees the
    // display only under the image lock, so the lock keeps it alive until
    // the stop has sent its 'x'.
    ImageLock hold(config_.imageMutex, "image mutex failure in stop");
    const int pane = d->displayId;
    // Lowered again by stopWorker, not here, so a new session of the pane keeps waiting until the
    // worker is done.
    if (validPane(pane)) ++busy_[pane];
    if (d->localRecordState.load() == 1) {
        config_.context.ui().stopLocalRecording(*d);
        d->localRecordState = 0;
    }
    if (d->localFile) {
        d->captureState = 0;
    } else {
        d->captureState = 2;
        // The command goes out only on a connection, and under the display's command lock so that
        // it does not mix with another sender holding that lock.
        if (d->connected.load() || paneAt(pane)->isConnected()) {
            TimedLock lock(d->commandMutex.get());
            sendAction(*d, 'x', 0.0);
        }
    }
    // An invalid index raised no busy count and has no thread entry to watch, so no worker is
    // started.
    if (!validPane(pane)) return;
    ++stopWorkers_[pane];
    // mutex_ is taken here while the image lock is held. Code that holds mutex_ must therefore not
    // wait for the image lock, or the two could deadlock.
    std::lock_guard<std::mutex> g(mutex_);
    workers_.emplace_back([this, pane] { stopWorker(pane); });
}

void DisplayLifecycle::stopWorker(int pane) {
    if (table_.find(pane) != nullptr && sessionThreads_[pane].load() != nullptr) {
        // Give the session a moment to end by itself.
        std::unique_lock<std::mutex> g(mutex_);
        // A fixed end time, so notifications from other panes' sessions wake the loop but do not
        // lengthen the wait.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(config_.stopWaitMs);
        while (!shuttingDown_ && sessionThreads_[pane].load() != nullptr &&
               changed_.wait_until(g, deadline) != std::cv_status::timeout) {
        }
    }
    // A wait for the image lock that runs out is reported and tried again,
    // a few times, while the session is still there to be ended.
    for (int attempt = 0; attempt < kStopAttempts; ++attempt) {
        if (sessionThreads_[pane].load() == nullptr || paneAt(pane)->hangingUp()) break;
        ImageLock lock(config_.imageMutex, "image mutex failure in stop");
        if (!lock.held()) {
            std::fprintf(stderr, "ERROR: the stop of pane %d could not take the image lock (attempt %d)\n",
                         pane, attempt + 1);
            continue;
        }
        // Looked up again under the lock: the release clears the entry under
        // the same lock before it frees the display.
        if (CameraDisplay *d = table_.find(pane)) {
            const SocketHandle s = d->socket.load();
            // shutdown wakes a blocked receive but leaves the descriptor open. Closing it here
            // could let its number be reused by another socket while the session thread still
            // reads from it.
            if (s != kNoSocket) ::shutdown(s, SHUT_RDWR);
        }
        break;
    }
    // These match the two increments in stopDisplay and must be reached on every way out of the
    // loop, or the pane would stay busy and later sessions would wait forever.
    --busy_[pane];
    --stopWorkers_[pane];
}

void DisplayLifecycle::releaseKeptDisplay(CameraDisplay *d) {
    if (!d) return;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // The pointer is looked up before it is followed, so a second call for a display already
        // released returns here without touching freed memory.
        if (kept_.erase(d) == 0) return;  // not a display this lifecycle kept
    }
    {
        ImageLock lock(config_.imageMutex, "image mutex failure in release");
        // Clears the entry only if it still holds this display, because a later session may have
        // entered a new one under the same pane number.
        if (table_.find(d->displayId) == d) table_.clear(d->displayId);
        paneAt(d->displayId)->setDisplay(nullptr);
        config_.context.videoLayer().releaseOutput(*d);
    }
    freeDisplay(d, config_.resources);
}

}  // namespace nw
