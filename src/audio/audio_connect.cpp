/*
 * Opens an audio connection and takes it through its handshake on the calling thread, reading and
 * writing strictly in turn. AudioConnect connects, exchanges the mode byte, the versions and the
 * connection kind, and lets AudioLogin finish; the caller receives the socket only if all of this
 * succeeds. A short read or write ends the attempt with a negative code for that step.
 */
#include "audio/audio_connect.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "connection/password_words.h"
#include "platform/byte_io.h"
#include "platform/settings_file.h"

namespace nw {

namespace {

bool IsLoginLetter(uint8_t c) { return c == 'g' || c == 'p' || c == 'r' || c == 'x'; }

// Leaves v untouched unless all four bytes have arrived.
bool ReceiveI32(AudioSocket &s, int32_t &v) {
    uint8_t b[4];
    if (s.Receive(b, 4) != 4) return false;
    ByteReader r(b, 4);
    v = r.i32();
    return true;
}

bool SendWriter(AudioSocket &s, const ByteWriter &w) {
    const int n = static_cast<int>(w.size());
    return s.Send(w.data().data(), n) == n;
}

bool SendI32(AudioSocket &s, int32_t v) {
    ByteWriter w;
    w.i32(v);
    return SendWriter(s, w);
}

// Writes through a volatile pointer so that the stores are not optimised away as dead, since
// nothing reads the words again.
void WipeWords(std::vector<int32_t> &words) {
    volatile int32_t *p = words.data();
    for (size_t i = 0; i < words.size(); ++i) p[i] = 0;
}

}  // namespace

// The first login letter decides the path, but 'g' is sent back before it is acted on, even when
// it is 'x'. Only 'p' leads on to the name and password.
int AudioLogin(AudioSocket &s, AudioConnectParams &params, const std::atomic<int> *stopState,
               AudioServerInfo &info) {
    auto stopped = [&] { return stopState != nullptr && stopState->load() == AudioSocket::kStopValue; };
    uint8_t letter = 0;
    // The letter may be preceded by up to 19 other bytes (read 0 to 18). The count is tested
    // before the letter, so the 21st byte gives up even if it is one.
    for (int read = 0;; ++read) {
        if (s.Receive(&letter, 1) != 1) return kAudioNoLetter;
        if (read == 20) return kAudioLetterMissing;  // the 21st byte
        if (IsLoginLetter(letter)) break;
    }
    const uint8_t g = 'g';
    bool sent = false;
    // One try at once, then up to 20 more at 250 ms intervals, about 5 s of pauses in all. A stop
    // seen before a try leaves sent false and ends as kAudioLetterMissing.
    for (int attempt = 0; attempt <= 20 && !sent && !stopped(); ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        sent = s.Send(&g, 1) == 1;
    }
    if (!sent) return kAudioLetterMissing;

    switch (letter) {
    // Only a 'g' received here sets loginState; 'r', or a 'g' that answers the password below,
    // also succeeds but leaves it unchanged.
    case 'g': info.loginState = 1; return 1;
    case 'r': return 1;
    case 'x': return kAudioLoginRefused;
    default: break;
    }
    // 'p': the name and the scrambled password under the server's challenge.
    int32_t challenge = 0;
    if (!ReceiveI32(s, challenge)) return kAudioNoChallenge;
    // The announced length is the name's plus one: 6 for a name of five letters.
    if (!SendI32(s, static_cast<int32_t>(params.userName.size() + 1))) return kAudioNameLengthNotSent;
    ByteWriter name;
    name.cText(params.userName);
    if (!SendWriter(s, name)) return kAudioNameNotSent;
    std::fprintf(stderr, "sent %d %s\n", letter, params.userName.c_str());
    std::vector<int32_t> words = ScramblePassword(params.password, challenge);
    // The plain password is no longer needed once the words exist, so it goes before the next send
    // can wait or fail.
    WipeSetting(params.password);
    if (!SendI32(s, static_cast<int32_t>(words.size()))) return kAudioWordCountNotSent;
    ByteWriter scrambled;
    for (int32_t word : words) scrambled.i32(word);
    WipeWords(words);
    // The outcome is held back until the bytes taken from the writer are zeroed, so a failed send
    // clears them too.
    const bool wordsSent = SendWriter(s, scrambled);
    std::vector<uint8_t> left = scrambled.take();
    volatile uint8_t *p = left.data();
    for (size_t i = 0; i < left.size(); ++i) p[i] = 0;
    if (!wordsSent) return kAudioWordsNotSent;
    uint8_t answer = 0;
    if (s.Receive(&answer, 1) != 1) return kAudioNoAnswer;
    if (answer == 'g' || answer == 'r') return 1;
    if (answer == 'x') return kAudioPasswordRefused;
    return kAudioBadAnswer;
}

int AudioConnect(AudioConnectParams &params, const std::atomic<int> *stopState,
                 std::unique_ptr<AudioSocket> &out, AudioServerInfo &info) {
    // Its destructor runs on each return below, which covers the exits before AudioLogin reaches
    // its own wipe, such as a failed resolve or a server that is too old.
    struct PasswordWiper {
        std::string &password;
        ~PasswordWiper() { WipeSetting(password); }
    } wiper{params.password};
    out.reset();
    const uint32_t address = ResolveHost(params.host);
    if (address == kResolveFailed) return kAudioResolveFailed;
    const SocketHandle fd =
        ConnectWithTimeout(address, htons(static_cast<uint16_t>(params.port)), params.connectTimeoutMs);
    if (fd == kNoSocket) return kAudioConnectFailed;
    // From here the object owns fd, so an early return closes the connection by destroying s.
    auto s = std::make_unique<AudioSocket>(fd, stopState, params.limits);

    // Keeps the low byte only: talk mode -1 goes out as 255, source 3 as 3.
    const uint8_t source = static_cast<uint8_t>(params.mode & 0xFF);
    if (s->Send(&source, 1) != 1) return kAudioOpeningFailed;
    int32_t version = 0;
    if (!ReceiveI32(*s, version)) return kAudioOpeningFailed;
    info.serverVersion = static_cast<uint32_t>(version);
    // Compared as the signed value it is on the wire: a negative version is old.
    if (version < static_cast<int32_t>(kMinAudioServerVersion)) return kAudioServerTooOld;
    if (!ReceiveI32(*s, info.serverType)) return kAudioOpeningFailed;
    if (!SendI32(*s, static_cast<int32_t>(params.clientVersion))) return kAudioOpeningFailed;
    if (!ReceiveI32(*s, info.audioSources)) return kAudioOpeningFailed;
    ByteWriter kind;
    kind.u8(kAudioConnectionKind);
    kind.i32(params.clientId);
    if (!SendWriter(*s, kind)) return kAudioKindNotSent;
    const int login = AudioLogin(*s, params, stopState, info);
    if (login < 0) return login;
    s->EndOpening();
    out = std::move(s);
    return 1;
}

}  // namespace nw
