// Opening the POS connection: a second TCP connection to the display's DVR
// with its own short handshake (camera byte, versions, connection kind 2)
// and the login by letters.
#pragma once

#include <cstdint>
#include <string>

#include "connection/socket_helpers.h"

namespace nw {

constexpr uint32_t kMinPosServerVersion = 4005006;  // 4.5.6
constexpr uint8_t kPosConnectionKind = 2;

struct PosConnectParams {
    std::string host;
    int port = 0;
    uint8_t cameraByte = 0;
    uint32_t displayServerVersion = 0;  // what the display's session learnt
    uint32_t clientVersion = 0;
    std::string userName;
    std::string password;  // wiped once the login is done
    int connectTimeoutMs = 5000;
    int receiveTimeoutMs = 10000;  // a silent server fails the opening after this long
    int sendRetryPauseMs = 250;
};

// Results: 0 opened, 4 the display's server is too old (no connection is
// made), negative a failure (the socket is closed again).
enum PosOpenResult {
    kPosOpened = 0,
    kPosServerTooOld = 4,
    kPosResolveFailed = -2,
    kPosConnectFailed = -3,
    kPosOpeningFailed = -4,  // a field of the handshake did not go or come
    kPosVersionTooOld = -5,  // the POS connection's own version is below 4.5.6
    kPosNoLoginLetter = -6,  // 20 letters without a login letter
    kPosLetterNotSent = -7,
    kPosLoginRefused = -8,
    kPosPasswordRefused = -9,
};

struct PosLoginInfo {
    int32_t serverVersion = 0;
    int32_t serverType = 0;
    char letter = 0;     // the login letter the server chose
    int loginState = 0;  // 1 after 'g'
};

// Steps after the connect, on a connected socket; kPosOpened or a failure
// (the socket is left to the caller).
int PosLogin(SocketHandle s, PosConnectParams &params, PosLoginInfo &info);

// The whole opening: on kPosOpened out holds the logged-in socket, whose
// receives wait at most params.receiveTimeoutMs.
int OpenPosSocket(PosConnectParams &params, SocketHandle &out, PosLoginInfo &info);

}  // namespace nw
