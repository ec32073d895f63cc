/*
 * Connects to the POS server, exchanges a fixed series of handshake fields and answers the login
 * letter the server picks. OpenPosSocket makes the checks that need no connection, connects, and
 * passes the socket to PosLogin. The order of sends and receives in PosLogin is the protocol
 * itself, so moving a step would make the two sides read the wrong fields. PosLogin leaves the
 * socket open on failure; OpenPosSocket closes it.
 */
#include "pos/pos_login.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "connection/password_words.h"
#include "connection/wire_fields.h"
#include "platform/byte_io.h"
#include "platform/settings_file.h"

namespace nw {

namespace {

bool IsLoginLetter(uint8_t c) { return c == 'g' || c == 'p' || c == 'r' || c == 'x'; }

bool ReceiveI32(SocketHandle s, int32_t &v) {
    uint8_t b[4];
    if (ReceiveExactly(s, b, 4) != 4) return false;
    v = LoadI32(b);
    return true;
}

bool SendI32(SocketHandle s, int32_t v) {
    ByteWriter w;
    w.i32(v);
    return SendBytes(s, w.data());
}

// The volatile pointer keeps the compiler from dropping these writes, which nothing reads before
// the buffer is freed.
void Wipe(std::vector<uint8_t> &bytes) {
    volatile uint8_t *p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

}  // namespace

// info is filled as the fields arrive, so after a failure it still holds what came before it;
// kPosVersionTooOld, for instance, leaves the version that was refused.
int PosLogin(SocketHandle s, PosConnectParams &params, PosLoginInfo &info) {
    if (SendAll(s, &params.cameraByte, 1) != 1) return kPosOpeningFailed;
    if (!ReceiveI32(s, info.serverVersion)) return kPosOpeningFailed;
    // Compared as the signed value it is on the wire: a negative version is old.
    if (info.serverVersion < static_cast<int32_t>(kMinPosServerVersion)) return kPosVersionTooOld;
    if (!ReceiveI32(s, info.serverType)) return kPosOpeningFailed;
    if (!SendI32(s, static_cast<int32_t>(params.clientVersion))) return kPosOpeningFailed;
    int32_t audioSources = 0;  // the video session's figure; not used here
    if (!ReceiveI32(s, audioSources)) return kPosOpeningFailed;
    if (SendAll(s, &kPosConnectionKind, 1) != 1) return kPosOpeningFailed;

    uint8_t letter = 0;
    bool found = false;
    // Reading one byte at a time leaves everything after the login letter in the socket. Bytes 0,
    // 0, 'p' end the loop after the third read.
    for (int read = 0; read < 20 && !found; ++read) {
        if (ReceiveExactly(s, &letter, 1) != 1) return kPosOpeningFailed;
        found = IsLoginLetter(letter);
    }
    if (!found) return kPosNoLoginLetter;
    info.letter = static_cast<char>(letter);
    const uint8_t g = 'g';
    bool sent = false;
    // The same 'g' answers every login letter, even 'x', before the letter is acted on. The first
    // try is immediate and each of the 20 others waits first, so the default pause of 250 ms adds
    // up to 5 seconds.
    for (int attempt = 0; attempt < 21 && !sent; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(params.sendRetryPauseMs));
        sent = SendAll(s, &g, 1) == 1;
    }
    if (!sent) return kPosLetterNotSent;

    switch (letter) {
    case 'g':
        // Accepted without a password. The video session keeps its own login
        // state; nothing reads it for servers this new, so the display is
        // left as it is.
        info.loginState = 1;
        return kPosOpened;
    case 'r': return kPosOpened;
    case 'x': return kPosLoginRefused;
    default: break;
    }
    // 'p': the user name and the password scrambled under the server's key.
    int32_t key = 0;
    if (!ReceiveI32(s, key)) return kPosOpeningFailed;
    ByteWriter name;
    // The announced length is one more than the name's own: a name of three characters is
    // announced as 4.
    name.i32(static_cast<int32_t>(params.userName.size() + 1));
    name.cText(params.userName);
    if (!SendBytes(s, name.data())) return kPosOpeningFailed;
    std::vector<int32_t> words = ScramblePassword(params.password, key);
    // The scrambled words are all that is needed from here on, so the plain password goes before
    // any further network wait. The caller's params are changed by this.
    WipeSetting(params.password);
    ByteWriter scrambled;
    scrambled.i32(static_cast<int32_t>(words.size()));
    // Each word is cleared as soon as it is copied, leaving the byte buffer to be wiped after the
    // send.
    for (int32_t &word : words) {
        scrambled.i32(word);
        word = 0;
    }
    std::vector<uint8_t> bytes = scrambled.take();
    // The outcome is kept in a variable so that the wipe also runs when the send failed.
    const bool wordsSent = SendBytes(s, bytes);
    Wipe(bytes);
    if (!wordsSent) return kPosOpeningFailed;
    uint8_t answer = 0;
    if (ReceiveExactly(s, &answer, 1) != 1) return kPosOpeningFailed;
    if (answer == 'g' || answer == 'r') return kPosOpened;
    return kPosPasswordRefused;
}

int OpenPosSocket(PosConnectParams &params, SocketHandle &out, PosLoginInfo &info) {
    // The destructor runs on every return below, including those before a connection exists. A
    // caller that tries again must set the password again.
    struct PasswordWiper {
        std::string &password;
        ~PasswordWiper() { WipeSetting(password); }
    } wiper{params.password};
    // Set before the first check, so every failure leaves the caller with kNoSocket.
    out = kNoSocket;
    if (params.displayServerVersion < kMinPosServerVersion) return kPosServerTooOld;
    const uint32_t address = ResolveHost(params.host);
    if (address == kResolveFailed) return kPosResolveFailed;
    if (params.port <= 0 || params.port > 65535) return kPosConnectFailed;
    const SocketHandle s =
        ConnectWithTimeout(address, htons(static_cast<uint16_t>(params.port)), params.connectTimeoutMs);
    if (s == kNoSocket) return kPosConnectFailed;
    // Set before the login, so that the handshake's own receives are bounded too.
    SetReceiveTimeout(s, params.receiveTimeoutMs);
    const int result = PosLogin(s, params, info);
    if (result != kPosOpened) {
        ::close(s);
        return result;
    }
    out = s;
    return kPosOpened;
}

}  // namespace nw
