// The state of one running session, shared by the handshake, the frame
// messages and the key-event and schedule fetches.
#pragma once

#include <cstdint>
#include <string>

#include "connection/client_session.h"
#include "connection/socket_helpers.h"
#include "connection/wire_fields.h"

namespace nw {

struct CameraDisplay;

class SessionRunner {
public:
    SessionRunner(CameraDisplay &d, const SessionEnvironment &env);

    int run(const std::string &host, int port, int camera, uint8_t displayMode);

    // One frame message: picture bytes received, -1 stop requested, -2 error.
    // 0 is a connection closed before any picture byte, unless
    // lastFrameWasEmpty() says the message announced no picture at all.
    int RecvFrame();
    bool lastFrameWasEmpty() const { return emptyFrame_; }
    bool getKeyEvents(int camera);
    bool getRecordSchedule(int camera);
    bool KeepReadingBuffer();
    void SyncSound();

    // For tests of pieces that need a connected runner.
    void attach(SocketHandle s);

private:
    // Handshake.
    int handshake(uint8_t displayMode);
    int login(uint8_t &stateByte);
    void followerStep();
    bool ReceiveChannelInfo();
    int ReceiveAlarmInfo();
    void afterHandshake();
    int frameLoop();

    // Frame message pieces.
    int receivePosBlock(BlockFieldReader &header, int32_t count, uint8_t tail[8]);
    int receiveOptionPayloads(uint32_t options, uint32_t optionFiles, uint32_t optionSched, int slotIndex);
    void handleSaveState(uint32_t options);
    void updateTransferRate(int bytes);
    void pacedDisplayStep();
    void showBufferedFrame();

    // A received field: Ok goes on, Closed goes on with what arrived, Error
    // ends the session with result 3 after the text goes to debugNote.
    bool receive(void *buffer, int n, const char *failureText);
    bool receiveI32(int32_t &v, const char *failureText);
    // A send under the command lock; false after "Network send error".
    bool send(const void *bytes, int n);
    bool sendAction(char code, double argument);
    void log(const char *format, ...) __attribute__((format(printf, 2, 3)));
    bool isCurrent() const;
    void setCameraCount(int32_t announced);
    void closeSocket();
    // The whole stop of the display, through the environment's stopper; without
    // one the session marks the stop and sends 'x' itself.
    void stopDisplay();

    CameraDisplay &d_;
    const SessionEnvironment &env_;
    SessionWindow &window_;
    FrameSink &frames_;
    SoundSync &sound_;
    SessionClock &clock_;
    uint32_t S_ = 0;  // server version
    uint32_t C_ = 0;  // client version
    int32_t zoneShift_ = 0;
    int32_t announcedCams_ = 1;  // camera count as the server gave it
    int failResult_ = 0;         // set by receive() on an error
    int64_t startMicros_ = 0;
    Timeval lastServerTime_;                    // server time of the last frame, before the zone shift
    bool emptyFrame_ = false;                   // the last frame message was whole and had no picture
    FieldStatus tailStatus_ = FieldStatus::Ok;  // the change bits after a POS block
};

// The seconds of a Timeval difference a - b in 64 bits.
inline int64_t SecondsApart(int32_t a, int32_t b) { return static_cast<int64_t>(a) - b; }

}  // namespace nw
