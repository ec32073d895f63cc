// The sound stream of an audio connection: a header, coded frames with a
// sync mark ("\nz" and the frame's time) before every N-th frame, and an end
// marker (the bytes 0, 1, 2, ... in place of a frame). A receiving side grants
// the sender frames with 'q' credits. All integers are little-endian int32.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "audio/audio_socket.h"
#include "audio/sound_file_reader.h"
#include "audio/sound_frame_ring.h"
#include "audio/sound_mixer.h"

namespace nw {

constexpr uint8_t kSoundStreamMarker = 0x01;
constexpr int kSoundStreamHeaderBytes = 37;
constexpr int kSoundCredit = 50;
constexpr int kMaxSoundIndexBytes = 10000000;

// Session states.
constexpr int kAudioRunning = 0;
constexpr int kAudioStop = 1;
constexpr int kAudioResync = 5;  // keep receiving, do not play, until the next stream

// Stream and request-loop results below 0.
constexpr int kSoundReceiveError = -1;
constexpr int kSoundBadMarker = -2;   // a stream header without its marker
constexpr int kSoundNoSyncMark = -3;  // a frame group that does not start with "\nz"
constexpr int kSoundUnknownRequest = -4;
constexpr int kSoundBadIndexLength = -5;
constexpr int kSoundBadHeader = -6;  // header values that cannot be decoded

// The end marker of frames of frameBytes bytes.
std::vector<uint8_t> SoundEndMarker(int frameBytes);
bool IsSoundEndMarker(const uint8_t *frame, int frameBytes);

// The header with the ring's format: 1, or -1 when the send fails.
int SoundNetworkSendHeader(AudioSocket &s, uint32_t version, int32_t framesPerSync, Timeval start,
                           const SoundFrameRing &ring);

// Where a sender is within its groups of N frames.
struct SoundFrameCounter {
    int32_t index = 0;
    int32_t framesPerSync = 10;
};

// Sends one frame, preceded by a sync mark with the time when it starts a
// group. With a credit counter, first waits in 10 ms sleeps while the credit
// is 0 (giving up with -1 once stop() says so), and spends one credit.
// 1, or -1 when the send fails.
int SendSoundFrame(AudioSocket &s, SoundFrameCounter &counter, Timeval time, const uint8_t *frame,
                   int frameBytes, std::atomic<int> *credit = nullptr,
                   const std::function<bool()> &stop = {});

// Streams the talk ring until state leaves 0: the header (this client's
// version, framesPerSync, the ring's format, the current time), every frame
// the ring receives from now on with its capture time, then the end marker.
// 1, or -1 when a send fails.
int SendTalkStream(AudioSocket &s, SoundFrameRing &ring, int32_t framesPerSync, uint32_t version,
                   const std::atomic<int> &state, const std::function<Timeval()> &clock = {});

// Reads a stream header into the receiver (version, frames per sync, start,
// and a new frame ring for the announced format). 1, or kSoundReceiveError,
// kSoundBadMarker, kSoundBadHeader.
int SoundNetworkReceiveHeader(AudioSocket &s, SoundFileReader &receiver);

// Reads the next frame (frameBytes of the receiver's ring) into frame, first
// granting kSoundCredit more frames with 'q' when the credit is below it.
// The receiver's frame time is set. 1, kSoundReceiveError or kSoundNoSyncMark.
int ReceiveSoundFrame(AudioSocket &s, SoundFileReader &receiver, uint8_t *frame, int &credit);

// Where the frames of a listen session go.
class ListenOutput {
public:
    virtual ~ListenOutput() = default;
    // A new stream begins.
    virtual void StreamStarts() {}
    // Decoded samples of one frame (blocks of 160) starting at time.
    virtual void Play(const int16_t *samples, int count, Timeval time) = 0;
    // The time of the frame received last.
    virtual void FrameReceived(Timeval /*time*/) {}
};

// The speaker mixer as a listen session's output: a new stream clears it and
// its time, frames are mixed without ever waiting for a mixer that nobody
// drains or once stop() says so, and the mixer's current time follows.
class MixerListenOutput : public ListenOutput {
public:
    MixerListenOutput(SoundMixer &mixer, std::function<bool()> stop);
    void StreamStarts() override;
    void Play(const int16_t *samples, int count, Timeval time) override;
    void FrameReceived(Timeval time) override;

private:
    SoundMixer &mixer_;
    std::function<bool()> stop_;
    MixerWriter writer_;
};

// One stream: state 5 becomes 0, the output starts a stream, the header is
// read, then frames until the end marker or a stop (state 1); each is
// decoded and played unless state is 5. 1, or the failure.
int ReceiveSoundStream(AudioSocket &s, ListenOutput &output, std::atomic<int> &state);

// The request letters of a listen connection until 'x' or a stop (1), the
// peer closing the connection between requests (0), or a failure.
int SoundRequestLoop(AudioSocket &s, ListenOutput &output, std::atomic<int> &state);

// The listen requests of the video session: 'l' and the source; 'f' and the
// five values. 1, or -1 when the send fails.
int RequestLiveSound(AudioSocket &s, int32_t source);
int RequestSoundFile(AudioSocket &s, const int32_t values[5]);

}  // namespace nw
