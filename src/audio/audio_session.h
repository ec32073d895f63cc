// Talk and listen sessions: each runs on its own thread over its own
// connection to the pane's DVR. A talk session streams the talk recorder's
// frames; a listen session answers the DVR's request letters and plays the
// streams it receives through the speaker mixer; a pane that plays local
// recordings plays their sound files instead of connecting.
//
// The manager is the one place that knows which session belongs to which
// pane. Everything another thread does with a session (asking it to stop,
// sending it a sound request) goes through the manager, which hands out
// shared references, so a session is never freed while in use.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "audio/audio_connect.h"
#include "audio/local_sound_playback.h"
#include "audio/sound_device.h"
#include "audio/sound_stream.h"
#include "connection/camera_display.h"

namespace nw {

class AudioSession;

// What the sessions need of the main window. The defaults do nothing.
class AudioHost {
public:
    virtual ~AudioHost() = default;
    virtual uint32_t clientVersion() { return 0; }
    // The "speaker" mixer (null = none: a listen session then drops what it receives).
    virtual SoundMixer *speakerMixer() { return nullptr; }
    // The talk recorder's frame ring and its frames per sync mark.
    virtual SoundFrameRing *talkRing() { return nullptr; }
    virtual int32_t talkFramesPerSync() { return 10; }
    virtual void EnableSoundCapture(bool /*on*/) {}
    virtual void EnableSoundPlayback(bool /*on*/) {}
    // The main window's talk session changed (null = none).
    virtual void TalkSessionChanged(AudioSession * /*session*/) {}
    // Local playback: the chosen sound channel (-1 none), the recording set,
    // and the pane's playback anchor (the function must stay valid while the
    // session runs), and the clock the player uses.
    virtual int GetSelectedAudioSource() { return -1; }
    virtual SoundFileSet localSoundFiles(const CameraDisplay &) { return {}; }
    virtual PlaybackAnchorSource playbackAnchor(CameraDisplay &) { return {}; }
    virtual PlaybackClock *localSoundClock() { return nullptr; }
    // The speaker's playing times (for the audio position of the video session).
    virtual CSoundDevice::PlayingTimes playingTimes() { return {}; }
    // Where a listen session's frames go: by default the speaker mixer, or
    // nowhere without one. stop() tells the output that the session stops.
    virtual std::unique_ptr<ListenOutput> MakeListenOutput(AudioSession &session);
};

class AudioSession {
public:
    explicit AudioSession(int mode) : mode(mode) {}
    AudioSession(const AudioSession &) = delete;
    AudioSession &operator=(const AudioSession &) = delete;

    const int mode;  // -1 talk, else the audio source
    std::atomic<int> state{kAudioRunning};
    std::atomic<double> speed{1.0};
    std::atomic<int> result{0};  // the session's result once it ended

    // A stop request; a stop is never undone.
    void RequestStop() { state = kAudioStop; }
    // Marks a waiting resynchronisation unless the session is stopping.
    void RequestResync();
    // The video session's sound requests on this session's connection:
    // 1, or -1 when there is no connection or the send failed.
    int RequestLiveSound();
    int RequestSoundFile(int32_t seconds, int32_t microseconds);

    AudioSocket *socket() const { return socket_.load(); }
    const AudioServerInfo &serverInfo() const { return info_; }

private:
    friend class CAudioSessionThread;
    std::unique_ptr<AudioSocket> ownedSocket_;
    std::atomic<AudioSocket *> socket_{nullptr};
    AudioServerInfo info_;  // written by the session's thread before it registers
};

struct AudioSessionOptions {
    int startDelayMs = 100;  // the wait after stopping the pane's listen session
    int connectTimeoutMs = 5000;
    AudioSocketLimits limits;
};

class AudioSessionManager {
public:
    AudioSessionManager(AudioHost &host, AudioSessionOptions options = {});
    // Stops every session and waits for their threads.
    ~AudioSessionManager();
    AudioSessionManager(const AudioSessionManager &) = delete;
    AudioSessionManager &operator=(const AudioSessionManager &) = delete;

    // Stops the pane's listen session (also one still connecting), waits
    // startDelayMs, and starts a session for mode (-1 talk, else a source).
    std::shared_ptr<AudioSession> StartAudioSession(CameraDisplay &d, int mode);
    // The pane is going away: each of its sessions is told to stop and
    // forgets the pane.
    void StopSessionsOf(CameraDisplay &d);
    // The main window's talk switch: every talk session is told to stop.
    void StopTalkSessions();
    void StopAll();

    std::shared_ptr<AudioSession> listenSession(const CameraDisplay &d) const;
    std::shared_ptr<AudioSession> talkSession(const CameraDisplay &d) const;
    int listeningCount() const;
    // Waits until every session thread has ended; false when the time ran out.
    bool WaitAllEnded(int timeoutMs);
    AudioHost &host() { return host_; }

private:
    friend class CAudioSessionThread;
    enum class Role { Starting, Listen, Talk, Ended };
    struct Record {
        std::shared_ptr<AudioSession> session;
        CameraDisplay *owner = nullptr;  // null once the pane has gone
        Role role = Role::Starting;
        std::unique_ptr<class CAudioSessionThread> thread;
    };

    // Called by session threads.
    bool Register(AudioSession &s, Role role);
    void Unregister(AudioSession &s);
    void Ended(AudioSession &s);
    void ReapEnded(std::list<Record> &out);
    Record *Find(const AudioSession &s);

    AudioHost &host_;
    AudioSessionOptions options_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::list<Record> records_;
    int listening_ = 0;
    AudioSession *mainTalk_ = nullptr;
};

// The worker thread of one session.
class CAudioSessionThread {
public:
    CAudioSessionThread(AudioSessionManager &manager, std::shared_ptr<AudioSession> session,
                        AudioConnectParams params, bool localPlayback, Timeval frameTime, bool playbackMode,
                        SoundFileSet localFiles, PlaybackAnchorSource anchor);
    ~CAudioSessionThread();
    void Start();
    void Join();

private:
    int ThreadMain();
    int RunAudioSession();
    void PlayLocal();

    AudioSessionManager &manager_;
    std::shared_ptr<AudioSession> session_;
    AudioConnectParams params_;
    bool localPlayback_;
    Timeval frameTime_;
    bool playbackMode_;
    SoundFileSet localFiles_;
    PlaybackAnchorSource anchor_;
    std::thread thread_;
};

}  // namespace nw
