// The audio side of the fake DVR: the opening and login of an audio
// connection, sound streams built byte by byte, a sender that spends the
// client's 'q' credits, and a reader of the client's talk stream.
//
// Labels of what the client sends: "source", "client version",
// "connection kind", "login reply", "user name length", "user name",
// "word count", "password words", "start"; on a listen connection "credit"
// (the 4-byte grant after 'q'), "live request" and "file request" (the
// values after 'l' and 'f').
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fake_dvr/fake_dvr.h"

namespace nwtest {

struct AudioDvrProfile {
    int32_t serverVersion = 4005012;
    int32_t serverType = 3;
    int32_t numAudio = 2;
    Bytes beforeLetter;  // junk before the login letter
    char loginLetter = 'p';
    int32_t key = 4321;
    char loginAnswer = 'g';  // the answer to the password
    // What the client must send.
    uint8_t source = 0xFF;
    int32_t clientVersion = 4005012;
    int32_t clientId = 77;
    std::string user = "admin";
    std::string password = "secret";
    int32_t startSeconds = 1, startMicros = 0;
    bool expectStart = true;  // the start pair a session sends after the login
};

// The opening and the login; after a successful login also the client's
// start pair. Every client field is checked byte for byte.
Script AudioOpeningScript(const AudioDvrProfile &p);

struct FakeSoundStream {
    int32_t version = 4005012;
    int32_t framesPerSync = 10;
    int32_t codec = 0;
    int32_t channels = 1, rate = 8000, bits = 16;
    int32_t frameBytes = 33;
    int32_t startSeconds = 1700000000, startMicros = 0;
    uint8_t marker = 0x01;
    std::vector<Bytes> frames;
    // The time of the sync mark before frame k is start + k * 20 ms.
    bool endMarker = true;
    int dropSyncAtFrame = -1;  // this frame's sync mark is sent as "\ny" instead
    // After this frame the sender reads the client's messages until resume
    // is set (at most 10 s), then goes on.
    int pauseAfterFrame = -1;
    std::shared_ptr<std::atomic<bool>> resume;
};

// Frame k of a test stream: bytes that differ per frame (for GSM starting
// with the 0xD nibble, so they decode).
Bytes TestSoundFrame(int frameBytes, int k, bool gsm = true);
FakeSoundStream TestSoundStream(int frames, int framesPerSync = 10);
// The header alone, and the bytes of frame k with its mark.
Bytes EncodeSoundHeader(const FakeSoundStream &s);
Bytes EncodeSoundFrame(const FakeSoundStream &s, int k);
Bytes EncodeEndMarker(const FakeSoundStream &s);

// The listen side of one connection: it sends frames only while the client
// has granted credit, and parses what the client sends between them.
class ListenServer {
public:
    explicit ListenServer(Peer &peer) : peer_(peer) {}
    // Reads the client's messages that are waiting (or, with waitMs, the next
    // one to arrive within the wait). False on a malformed message.
    bool ReadClient(int waitMs = 0);
    // Sends a whole stream after the letter bytes: the header, then every
    // frame when a credit allows, then the end marker.
    bool SendStream(const Bytes &letter, const FakeSoundStream &s);
    int credit() const { return credit_; }
    // The total granted so far, and the frame count sent before each grant.
    int granted() const { return granted_; }
    // The 'l' and 'f' requests read so far.
    int requests() const { return requests_; }
    const std::vector<int> &grantsBefore() const { return grantsBefore_; }

private:
    Peer &peer_;
    int credit_ = 0;
    int granted_ = 0;
    int sent_ = 0;
    int requests_ = 0;
    std::vector<int> grantsBefore_;
};

// A step that sends the stream on a listen connection (see ListenServer).
// grants, when given, receives the frame counts at which credits arrived.
Script::StepFunction SendListenStream(Bytes letter, FakeSoundStream s,
                                      std::shared_ptr<std::vector<int>> grants = nullptr);
// A step that keeps reading the client's messages for waitMs.
Script::StepFunction ReadListenClient(int waitMs);
// A step that reads the client's messages until a request ('l' or 'f') has
// arrived; false when none came within waitMs.
Script::StepFunction AwaitListenRequest(int waitMs = 10000);

// What a client's talk stream carried.
struct TalkCapture {
    std::mutex lock;
    Bytes header;
    std::vector<Bytes> frames;    // coded frames, end marker excluded
    std::vector<int> syncFrames;  // indexes of frames that had a sync mark
    std::vector<std::pair<int32_t, int32_t>> syncTimes;
    bool endMarker = false;
    bool endMarkerHadSync = false;
    std::string problem;
};

// A step that reads the talk stream (frames of frameBytes, a mark every
// framesPerSync) until the end marker.
Script::StepFunction ReceiveTalkStream(std::shared_ptr<TalkCapture> capture, int framesPerSync = 10,
                                       int frameBytes = 33, int timeoutMs = 10000);

}  // namespace nwtest
