/*
 * Runs each talk or listen session on its own thread and keeps the records that tie sessions to
 * panes. StartAudioSession adds a record and starts the thread, which connects or plays local
 * files, calls Register before streaming, Unregister after it, and Ended last. A stop request only
 * changes the session's state; the record stays until a later start, WaitAllEnded or the
 * destructor collects it. lock_ guards the records, the listener count and the writes to the
 * panes' session pointers. Threads are joined without it, because a finishing thread needs it too.
 */
#include "audio/audio_session.h"

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/byte_io.h"

namespace nw {

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Gives the request loop a valid output when the host has no speaker mixer, so received sound is
// still read off the connection.
class DroppingListenOutput : public ListenOutput {
public:
    void Play(const int16_t *, int, Timeval) override {}
};

std::string HostText(const CameraDisplay &d) {
    const auto &h = d.host;
    // The array may be full with no terminating zero, so the search for the end is bounded by its
    // size.
    return std::string(h.data(), strnlen(h.data(), h.size()));
}

}  // namespace

std::unique_ptr<ListenOutput> AudioHost::MakeListenOutput(AudioSession &session) {
    SoundMixer *mixer = speakerMixer();
    if (mixer == nullptr) return std::make_unique<DroppingListenOutput>();
    // The callback keeps a reference to the session, so the output must not outlive it.
    // RunAudioSession holds the output in a local while session_ keeps the session alive.
    return std::make_unique<MixerListenOutput>(*mixer,
                                               [&session] { return session.state.load() == kAudioStop; });
}

// Swaps only from kAudioRunning, in one atomic step. A separate test and store could overwrite a
// stop that arrives in between, and the session would run on.
void AudioSession::RequestResync() {
    int expected = kAudioRunning;
    state.compare_exchange_strong(expected, kAudioResync);
}

// Gives -1 until the session's thread has connected and published its socket.
int AudioSession::RequestLiveSound() {
    AudioSocket *s = socket();
    return s == nullptr ? -1 : nw::RequestLiveSound(*s, mode);
}

int AudioSession::RequestSoundFile(int32_t seconds, int32_t microseconds) {
    AudioSocket *s = socket();
    const int32_t values[5] = {mode, seconds, microseconds, 0, 0};
    return s == nullptr ? -1 : nw::RequestSoundFile(*s, values);
}

// ---------------------------------------------------------------------------

AudioSessionManager::AudioSessionManager(AudioHost &host, AudioSessionOptions options)
    : host_(host), options_(options) {}

AudioSessionManager::~AudioSessionManager() {
    StopAll();
    WaitAllEnded(60000);
    std::list<Record> all;
    {
        // The remaining records are moved out so that the joins run without lock_. Those joins
        // have no time limit: a session still busy after the 60 s wait holds the destructor until
        // it finishes.
        std::lock_guard<std::mutex> lock(lock_);
        all.swap(records_);
    }
    for (Record &r : all) r.thread->Join();
}

// Returns while the session may still be connecting, so a failed connection shows up later in its
// result and not here. The address of d is kept as the record's owner; StopSessionsOf must be
// called before d is destroyed.
std::shared_ptr<AudioSession> AudioSessionManager::StartAudioSession(CameraDisplay &d, int mode) {
    bool stopped = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        for (Record &r : records_) {
            // The new mode is not looked at: starting a talk session also stops the pane's listen
            // session, while a talk session already running goes on. Ended sessions are passed
            // over so that they cause no delay.
            if (r.owner == &d && r.role != Role::Ended && r.session->mode != kTalkMode) {
                r.session->RequestStop();
                stopped = true;
            }
        }
    }
    // Sleeps without lock_, which the stopping session needs in Unregister and Ended. This is a
    // pause and not a join: a session that takes longer stays in the list and is collected later.
    if (stopped && options_.startDelayMs > 0) SleepMs(options_.startDelayMs);
    std::list<Record> ended;
    ReapEnded(ended);
    for (Record &r : ended) r.thread->Join();

    AudioConnectParams params;
    params.host = HostText(d);
    params.port = d.port;
    params.clientId = d.client_id;
    params.userName = d.userName;
    params.password = d.password;
    params.mode = mode;
    params.clientVersion = host_.clientVersion();
    params.connectTimeoutMs = options_.connectTimeoutMs;
    params.limits = options_.limits;
    const bool playbackMode = d.mode.load() == 2;
    // Both conditions are needed; a pane with a local file outside playback mode still connects to
    // its server.
    const bool local = d.localFile != 0 && playbackMode;
    SoundFileSet files = local ? host_.localSoundFiles(d) : SoundFileSet{};
    PlaybackAnchorSource anchor = local ? host_.playbackAnchor(d) : PlaybackAnchorSource{};

    auto session = std::make_shared<AudioSession>(mode);
    std::lock_guard<std::mutex> lock(lock_);
    Record &r = records_.emplace_back();
    r.session = session;
    r.owner = &d;
    r.thread = std::make_unique<CAudioSessionThread>(*this, session, std::move(params), local, d.frameTime,
                                                     playbackMode, std::move(files), std::move(anchor));
    // Started with lock_ held, so a thread that gets to Register or Ended at once waits until its
    // record is complete.
    r.thread->Start();
    return session;
}

void AudioSessionManager::StopSessionsOf(CameraDisplay &d) {
    std::lock_guard<std::mutex> lock(lock_);
    for (Record &r : records_) {
        if (r.owner != &d) continue;
        r.session->RequestStop();
        if (d.listenSession == r.session.get()) d.listenSession = nullptr;
        if (d.talkSession == r.session.get()) d.talkSession = nullptr;
        // Without an owner, Register turns away a session that is still connecting, and Unregister
        // no longer writes to the pane.
        r.owner = nullptr;
    }
}

void AudioSessionManager::StopTalkSessions() {
    std::lock_guard<std::mutex> lock(lock_);
    for (Record &r : records_)
        if (r.session->mode == kTalkMode) r.session->RequestStop();
}

void AudioSessionManager::StopAll() {
    std::lock_guard<std::mutex> lock(lock_);
    for (Record &r : records_) r.session->RequestStop();
}

// Goes by role, so a session is found only between Register and Unregister; one still connecting
// gives null. If a stopping session overlaps its successor, the older one is returned.
std::shared_ptr<AudioSession> AudioSessionManager::listenSession(const CameraDisplay &d) const {
    std::lock_guard<std::mutex> lock(lock_);
    for (const Record &r : records_)
        if (r.owner == &d && r.role == Role::Listen) return r.session;
    return nullptr;
}

std::shared_ptr<AudioSession> AudioSessionManager::talkSession(const CameraDisplay &d) const {
    std::lock_guard<std::mutex> lock(lock_);
    for (const Record &r : records_)
        if (r.owner == &d && r.role == Role::Talk) return r.session;
    return nullptr;
}

int AudioSessionManager::listeningCount() const {
    std::lock_guard<std::mutex> lock(lock_);
    return listening_;
}

bool AudioSessionManager::WaitAllEnded(int timeoutMs) {
    bool all = false;
    {
        std::unique_lock<std::mutex> lock(lock_);
        all = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (const Record &r : records_)
                if (r.role != Role::Ended) return false;
            return true;
        });
    }
    // Finished threads are joined even when the time ran out; the others keep their records. With
    // no records at all the wait succeeds at once.
    std::list<Record> ended;
    ReapEnded(ended);
    for (Record &r : ended) r.thread->Join();
    return all;
}

// Call with lock_ held. The pointer is good only until the record is collected, so it must not be
// kept after unlocking.
AudioSessionManager::Record *AudioSessionManager::Find(const AudioSession &s) {
    for (Record &r : records_)
        if (r.session.get() == &s) return &r;
    return nullptr;
}

void AudioSessionManager::ReapEnded(std::list<Record> &out) {
    std::lock_guard<std::mutex> lock(lock_);
    for (auto it = records_.begin(); it != records_.end();) {
        // Taken before the splice, which moves the node into out; stepping on from it afterwards
        // would walk the wrong list. The caller does the joining, once lock_ is free.
        auto next = std::next(it);
        if (it->role == Role::Ended) out.splice(out.end(), records_, it);
        it = next;
    }
}

// False means that the pane has gone or a stop came in during the connect; the callers then skip
// both the stream and Unregister.
bool AudioSessionManager::Register(AudioSession &s, Role role) {
    bool playbackOn = false, talkOn = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        Record *r = Find(s);
        if (r == nullptr || r->owner == nullptr || s.state.load() == kAudioStop) return false;
        r->role = role;
        if (role == Role::Listen) {
            // True only for the first listener: a count going from 0 to 1 switches playback on,
            // from 1 to 2 does not.
            playbackOn = listening_++ == 0;
            r->owner->listenSession = &s;
        } else {
            r->owner->talkSession = &s;
            mainTalk_ = &s;
            talkOn = true;
        }
    }
    // The host is called after the lock is released, since lock_ is not recursive and a host that
    // asks the manager for a session would deadlock.
    if (playbackOn) host_.EnableSoundPlayback(true);
    if (talkOn) {
        host_.TalkSessionChanged(&s);
        host_.EnableSoundCapture(true);
    }
    return true;
}

void AudioSessionManager::Unregister(AudioSession &s) {
    bool talkOff = false;
    {
        std::lock_guard<std::mutex> lock(lock_);
        Record *r = Find(s);
        if (r == nullptr) return;
        if (r->role == Role::Listen) {
            if (listening_ > 0) --listening_;
            if (r->owner != nullptr && r->owner->listenSession == &s) r->owner->listenSession = nullptr;
        } else if (r->role == Role::Talk) {
            if (r->owner != nullptr && r->owner->talkSession == &s) r->owner->talkSession = nullptr;
            // Only the talk session registered last switches capture off. If A registers and then
            // B, mainTalk_ is B, so the end of A leaves the recorder running for B.
            if (mainTalk_ == &s) {
                mainTalk_ = nullptr;
                talkOff = true;
            }
        }
        // Not yet Ended, because the thread is still closing its connection and has no final
        // result. It also makes a second Unregister do nothing.
        r->role = Role::Starting;
    }
    if (talkOff) {
        host_.TalkSessionChanged(nullptr);
        host_.EnableSoundCapture(false);
    }
}

// The thread's last use of the manager, so whoever sees the role Ended can join it with little
// wait. Once the destructor has taken the records, Find gives null and only the notification is
// left.
void AudioSessionManager::Ended(AudioSession &s) {
    std::lock_guard<std::mutex> lock(lock_);
    if (Record *r = Find(s)) r->role = Role::Ended;
    changed_.notify_all();
}

// ---------------------------------------------------------------------------

CAudioSessionThread::CAudioSessionThread(AudioSessionManager &manager, std::shared_ptr<AudioSession> session,
                                         AudioConnectParams params, bool localPlayback, Timeval frameTime,
                                         bool playbackMode, SoundFileSet localFiles,
                                         PlaybackAnchorSource anchor)
    : manager_(manager),
      session_(std::move(session)),
      params_(std::move(params)),
      localPlayback_(localPlayback),
      frameTime_(frameTime),
      playbackMode_(playbackMode),
      localFiles_(std::move(localFiles)),
      anchor_(std::move(anchor)) {}

// Joins first, because destroying a std::thread that is still joinable terminates the program.
CAudioSessionThread::~CAudioSessionThread() { Join(); }

void CAudioSessionThread::Start() {
    thread_ = std::thread([this] { ThreadMain(); });
}

void CAudioSessionThread::Join() {
    // Covers a thread never started or already joined, and a call from the thread itself; join()
    // would throw in these cases.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

int CAudioSessionThread::ThreadMain() {
    int result = 0;
    if (localPlayback_) {
        PlayLocal();
    } else {
        result = RunAudioSession();
    }
    // Needed for local playback, which never passes through AudioConnect and its wipe.
    WipeSetting(params_.password);
    // Stored before Ended, so that the result is final by the time a waiter learns that the
    // session is over.
    session_->result = result;
    manager_.Ended(*session_);
    return result;
}

void CAudioSessionThread::PlayLocal() {
    AudioHost &host = manager_.host();
    if (!manager_.Register(*session_, AudioSessionManager::Role::Listen)) return;
    SoundMixer *mixer = host.speakerMixer();
    SystemPlaybackClock systemClock;
    PlaybackClock *clock = host.localSoundClock();
    if (mixer != nullptr && anchor_) {
        PlayLocalSound(*mixer, host.GetSelectedAudioSource(), localFiles_, anchor_, session_->state,
                       clock != nullptr ? *clock : systemClock);
    } else {
        while (session_->state.load() != kAudioStop) SleepMs(10);
    }
    manager_.Unregister(*session_);
}

int CAudioSessionThread::RunAudioSession() {
    AudioHost &host = manager_.host();
    std::unique_ptr<AudioSocket> socket;
    AudioServerInfo info;
    int result = AudioConnect(params_, &session_->state, socket, info);
    if (result < 0) return result;
    session_->info_ = info;
    AudioSocket &s = *socket;
    session_->ownedSocket_ = std::move(socket);
    // Published last: a thread that sees the pointer also finds info_ filled in and the socket
    // owned by the session. s remains valid because the move transfers ownership and not the
    // object.
    session_->socket_ = &s;

    SleepMs(10);
    const bool talk = session_->mode == kTalkMode;
    ByteWriter start;
    // Two integers open the stream: 1 and 0 for talk, the pane's frame time when listening in
    // playback mode, and 0 and 0 when listening otherwise.
    start.i32(talk ? 1 : (playbackMode_ ? frameTime_.seconds : 0));
    start.i32(talk ? 0 : (playbackMode_ ? frameTime_.microseconds : 0));
    if (s.Send(start.data().data(), static_cast<int>(start.size())) != static_cast<int>(start.size())) {
        result = -1;
    } else if (talk) {
        if (manager_.Register(*session_, AudioSessionManager::Role::Talk)) {
            SoundFrameRing *ring = host.talkRing();
            result = ring != nullptr ? SendTalkStream(s, *ring, host.talkFramesPerSync(),
                                                      params_.clientVersion, session_->state)
                                     : -1;
            manager_.Unregister(*session_);
        }
    } else if (manager_.Register(*session_, AudioSessionManager::Role::Listen)) {
        std::unique_ptr<ListenOutput> output = host.MakeListenOutput(*session_);
        result = SoundRequestLoop(s, *output, session_->state);
        manager_.Unregister(*session_);
    }
    // Closes the descriptor but keeps the object, since other threads may still hold socket_. A
    // late Send on it returns -1 instead of touching freed memory.
    s.Close();
    return result;
}

}  // namespace nw
