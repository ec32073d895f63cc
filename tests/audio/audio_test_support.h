// Shared pieces of the audio session tests: a main window that writes down
// what the sessions ask of it, and a listen output that keeps what it plays.
#pragma once

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_session.h"
#include "fake_dvr/audio_server.h"

namespace nw {

// The condition is tested before the clock, so one that already holds gives true even with a
// timeout of 0, and it is tested once more after the last sleep before false is returned. It runs
// on the calling thread without a lock, so a condition on shared state has to take that lock
// itself.
inline bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Held by shared_ptr so that a test can still read it after the output that fills it is gone. The
// plain fields need the lock; played() takes it itself, and calling that with the lock held would
// deadlock because std::mutex is not recursive.
struct PlayedSound {
    std::mutex lock;
    int streams = 0;
    int received = 0;
    std::vector<Timeval> times;  // of the frames played
    std::vector<int16_t> samples;

    int played() {
        std::lock_guard<std::mutex> g(lock);
        return static_cast<int>(times.size());
    }
};

class RecordingListenOutput : public ListenOutput {
public:
    explicit RecordingListenOutput(std::shared_ptr<PlayedSound> sound) : sound_(std::move(sound)) {}
    void StreamStarts() override {
        std::lock_guard<std::mutex> g(sound_->lock);
        ++sound_->streams;
    }
    void Play(const int16_t *samples, int count, Timeval time) override {
        std::lock_guard<std::mutex> g(sound_->lock);
        sound_->times.push_back(time);
        sound_->samples.insert(sound_->samples.end(), samples, samples + count);
    }
    void FrameReceived(Timeval) override {
        std::lock_guard<std::mutex> g(sound_->lock);
        ++sound_->received;
    }

private:
    std::shared_ptr<PlayedSound> sound_;
};

// mixer and ring are borrowed, so the test has to keep them alive. The public fields are read
// without a lock and should be set before a session starts; only the list of calls is guarded.
class TestAudioHost : public AudioHost {
public:
    uint32_t version = 4005012;
    SoundMixer *mixer = nullptr;
    SoundFrameRing *ring = nullptr;
    std::shared_ptr<PlayedSound> sound;  // when set, listen sessions play into it
    std::function<void(bool)> capture;   // called by EnableSoundCapture

    uint32_t clientVersion() override { return version; }
    SoundMixer *speakerMixer() override { return mixer; }
    SoundFrameRing *talkRing() override { return ring; }
    void EnableSoundCapture(bool on) override {
        // The call is noted first and lock_ is free again before the callback runs, so the
        // callback may itself read calls().
        note(on ? "capture on" : "capture off");
        if (capture) capture(on);
    }
    void EnableSoundPlayback(bool on) override { note(on ? "playback on" : "playback off"); }
    void TalkSessionChanged(AudioSession *s) override { note(s ? "talk set" : "talk cleared"); }
    std::unique_ptr<ListenOutput> MakeListenOutput(AudioSession &s) override {
        if (sound) return std::make_unique<RecordingListenOutput>(sound);
        return AudioHost::MakeListenOutput(s);
    }

    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> g(lock_);
        return calls_;
    }

private:
    void note(const std::string &c) {
        std::lock_guard<std::mutex> g(lock_);
        calls_.push_back(c);
    }
    std::mutex lock_;
    std::vector<std::string> calls_;
};

// A pane connected to the fake DVR.
inline void PointAt(CameraDisplay &d, uint16_t port) {
    std::memset(d.host.data(), 0, d.host.size());
    // Nine characters go in without a terminator; the zeros written just before end the string.
    std::memcpy(d.host.data(), "127.0.0.1", 9);
    d.port = port;
    d.client_id = 77;
    d.userName = "admin";
    d.password = "secret";
}

}  // namespace nw
