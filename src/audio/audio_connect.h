// Opening an audio connection to a DVR: the source byte, the versions, the
// connection kind with the client id, and the login.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/audio_socket.h"

namespace nw {

constexpr int kTalkMode = -1;
constexpr uint32_t kMinAudioServerVersion = 4004000;
constexpr uint8_t kAudioConnectionKind = 1;

// What the connection needs of the pane, copied when the session starts.
struct AudioConnectParams {
    std::string host;
    int port = 0;
    int32_t clientId = 0;
    std::string userName;
    std::string password;  // wiped once the login is done
    int mode = kTalkMode;  // -1 talk, else the audio source listened to
    uint32_t clientVersion = 0;
    int connectTimeoutMs = 5000;
    AudioSocketLimits limits;
};

// What the DVR told the session.
struct AudioServerInfo {
    uint32_t serverVersion = 0;
    int32_t serverType = 0;
    int32_t audioSources = 0;
    int loginState = 0;  // 1 after 'g', else 0
};

// Connection results below 0.
enum AudioConnectError {
    kAudioResolveFailed = -2,
    kAudioConnectFailed = -3,
    kAudioOpeningFailed = -4,  // the source byte, or an exchange of the versions
    kAudioServerTooOld = -5,
    kAudioKindNotSent = -6,
    kAudioNoLetter = -7,       // the login letter could not be received
    kAudioLetterMissing = -8,  // no login letter in 20 bytes, or 'g' could not be sent
    kAudioNoChallenge = -9,
    kAudioNameLengthNotSent = -10,
    kAudioNameNotSent = -11,
    kAudioWordCountNotSent = -12,
    kAudioWordsNotSent = -13,
    kAudioNoAnswer = -14,
    kAudioPasswordRefused = -15,
    kAudioBadAnswer = -16,
    kAudioLoginRefused = -17,
};

// Connects and logs in; on success the socket is open and the result is 1.
// Every failure after the connect closes the socket again. stopState (may be
// null) ends the waits of the login once it is 1.
int AudioConnect(AudioConnectParams &params, const std::atomic<int> *stopState,
                 std::unique_ptr<AudioSocket> &out, AudioServerInfo &info);

// The login on an opened connection (the exchange after the connection kind).
int AudioLogin(AudioSocket &s, AudioConnectParams &params, const std::atomic<int> *stopState,
               AudioServerInfo &info);

}  // namespace nw
