/*
 * Carries a session from the host name to the frame loop: it connects, sends the camera number,
 * goes through the handshake and then hands over to frameLoop. The handshake is a fixed sequence
 * of unlabelled fields, and the server version S_ and the client version C_ decide which of them
 * are on the wire, so a step left out, added or moved shifts everything read after it. What
 * arrives is stored in the CameraDisplay, where later steps look up the rights, login state and
 * counts. The receive and send helpers leave their error in failResult_ for the step to return,
 * and run closes the socket when the handshake fails. Sends and data shared with followers go
 * under the display's command lock.
 */
#include <arpa/inet.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "connection/action_packet.h"
#include "connection/camera_display.h"
#include "connection/diagnostics.h"
#include "connection/login_list.h"
#include "connection/pano_exchange.h"
#include "connection/password_words.h"
#include "connection/protocol_versions.h"
#include "connection/session_runner.h"
#include "connection/user_records.h"
#include "platform/byte_io.h"
#include "platform/time_zone.h"

namespace nw {

namespace {

// Used when the environment names no window. The static is built at the first call and shared by
// all sessions without a window of their own; the sound and clock below work the same way.
SessionWindow &DefaultWindow() {
    static SessionWindow window;
    return window;
}

SoundSync &DefaultSound() {
    static SoundSync sound;
    return sound;
}

SystemClock &DefaultClock() {
    static SystemClock clock;
    return clock;
}

// The letters that end the search in login: 'g' and 'r' let the client in, 'x' reports an error
// and 'p' asks for a password.
bool IsLoginLetter(uint8_t c) { return c == 'g' || c == 'r' || c == 'x' || c == 'p'; }

}  // namespace

// Runs one session to its end and returns its result. The writer is taken with an atomic exchange,
// so if another thread also takes it that way, just one of them gets it and ends the save.
int ClientSession(CameraDisplay &d, const SessionEnvironment &env, const std::string &host, int port,
                  int camera, uint8_t displayMode, const std::string & /*playbackName*/) {
    SessionRunner runner(d, env);
    const int result = runner.run(host, port, camera, displayMode);
    // A save still running when the session ends ends with it.
    if (AviWriter *writer = d.aviWriter.exchange(nullptr))
        (env.window != nullptr ? *env.window : DefaultWindow()).SaveEnded(d, writer);
    return result;
}

// Window, sound and clock fall back to the shared defaults, but env.frames is dereferenced
// untested and must be set. The display and the environment are kept by reference or pointer as
// given, so the display has to outlive the runner.
SessionRunner::SessionRunner(CameraDisplay &d, const SessionEnvironment &env)
    : d_(d),
      env_(env),
      window_(env.window != nullptr ? *env.window : DefaultWindow()),
      frames_(*env.frames),
      sound_(env.sound != nullptr ? *env.sound : DefaultSound()),
      clock_(env.clock != nullptr ? *env.clock : DefaultClock()),
      C_(env.clientVersion) {}

// Takes up a socket whose handshake is already done: version, zone and camera count come from the
// display record instead of the wire.
void SessionRunner::attach(SocketHandle s) {
    d_.socket = s;
    S_ = d_.serverVersion;
    zoneShift_ = ZoneDifferenceSeconds(env_.clientMinutesWest, d_.serverMinutesWest);
    announcedCams_ = d_.numCams;
    startMicros_ = clock_.monotonicMicros();
}

// Text beyond 1023 characters is cut. The finished text is passed on through "%s", so a percent
// sign in it, from a host name for example, is not read as a format again.
void SessionRunner::log(const char *format, ...) {
    if (env_.logs == nullptr || !env_.logs->isOpen(d_.displayId)) return;
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    env_.logs->write(d_.displayId, "%s", text);
}

bool SessionRunner::isCurrent() const { return window_.currentDisplay() == &d_; }

// Only an error counts as failure; it sets failResult_, which the handshake steps return when they
// get false.
bool SessionRunner::receive(void *buffer, int n, const char *failureText) {
    FieldStatus st = ReceiveField(d_.socket.load(), buffer, n);
    if (st == FieldStatus::Error) {
        debugNote("%s", failureText);
        failResult_ = kSessionFailed;
        return false;
    }
    return true;  // a field cut short by a close keeps what arrived
}

// On failure v keeps its old value, because the bytes go into a local buffer first.
bool SessionRunner::receiveI32(int32_t &v, const char *failureText) {
    uint8_t b[4];
    if (!receive(b, 4, failureText)) return false;
    v = LoadI32(b);
    return true;
}

// The lock covers the full message, so bytes sent by another thread under the same lock cannot
// land in the middle of it. It is released before the failure is noted.
bool SessionRunner::send(const void *bytes, int n) {
    TimedLock lock(d_.commandMutex.get());
    if (SendAll(d_.socket.load(), bytes, n) == n) return true;
    lock.release();
    debugNote("Network send error");
    failResult_ = kSessionFailed;
    return false;
}

bool SessionRunner::sendAction(char code, double argument) {
    TimedLock lock(d_.commandMutex.get());
    // The qualified name is needed: inside the class, a plain sendAction would find this member
    // and not the free function.
    return nw::sendAction(d_, code, argument);
}

void SessionRunner::stopDisplay() {
    if (env_.stopper != nullptr) {
        env_.stopper->stopDisplay(&d_);
        return;
    }
    // State 2 is the stop mark that run and afterHandshake look for. It is set before the 'x' goes
    // out, so the stop holds even if the send fails.
    d_.captureState = 2;
    sendAction('x', 0.0);
}

void SessionRunner::closeSocket() {
    const SocketHandle s = TakeSessionSocket(d_);
    if (s != kNoSocket) CloseSocketGracefully(s);
}

// Keeps two counts: the announced one tells how many records the server sends, the limited one how
// many cameras the display holds. With room for 20, an announced 24 gives announcedCams_ 24 and
// numCams 20; a -1 gives numCams 0.
void SessionRunner::setCameraCount(int32_t announced) {
    announcedCams_ = announced;
    d_.numCams = announced < 0 ? 0 : (announced > kMaxCameras ? kMaxCameras : announced);
}

int SessionRunner::run(const std::string &host, int port, int camera, uint8_t displayMode) {
    if (env_.logs != nullptr && env_.logs->begin(d_.displayId))
        log("Connect to %s:%d, camera %d\n", host.c_str(), port, camera);

    // A stop asked for before the socket is in the record finds nothing to
    // shut down: the session looks for it after each step that may wait.
    auto stopAsked = [&] { return d_.captureState.load() == 2; };
    uint32_t address = ResolveHost(host);
    // The stop is tested before the lookup result, so a user who has already stopped the display
    // gets no error box.
    if (stopAsked()) return kSessionNormalEnd;
    if (address == kResolveFailed) {
        window_.MessageBox("Unable to locate server", "ERROR", MessageIcon::Warning);
        return kSessionFailed;
    }
    SocketHandle s = ConnectWithTimeout(address, htons(static_cast<uint16_t>(port)), 5000);
    if (s == kNoSocket) {
        window_.MessageBox(
            "Connection refused by server. \n\nThe network settings you specified maybe incorrect, or the "
            "server may not be running.",
            "ERROR", MessageIcon::Warning);
        return kSessionFailed;
    }
    d_.socket = s;  // before the stop is looked at again: a later stop finds the socket
    if (stopAsked()) {
        closeSocket();
        return kSessionNormalEnd;
    }
    SetReceiveTimeout(s, env_.handshakeReceiveLimitMs);
    d_.loginState = 0;
    // The display record may still hold the state of an earlier session. Buffered frames are
    // dropped and the indices and count set to 0 together, so the buffer starts out empty.
    DropBufferedFrames(d_);
    d_.readIndex = d_.writeIndex = d_.frameCount = 0;
    d_.pacingMark = 0;
    d_.lastFrameMicros = 0;
    d_.motionEditPending = 0;
    d_.connected = 1;
    startMicros_ = clock_.monotonicMicros();

    // The camera number is the first thing sent, as a single byte, so just its low eight bits
    // reach the server.
    const uint8_t cameraByte = static_cast<uint8_t>(camera);
    if (SendAll(s, &cameraByte, 1) != 1) {
        window_.MessageBox(
            "Error initiating network connection.  This problem will possibly be fixed by rebooting your "
            "Windows machine.",
            "ERROR", MessageIcon::Warning);
        closeSocket();
        return kSessionFailed;
    }

    int result = handshake(displayMode);
    if (result != kSessionNormalEnd) {
        closeSocket();
        return result;
    }
    // The limit was meant for the handshake and is set to 0 before the frame loop starts.
    SetReceiveTimeout(s, 0);
    afterHandshake();
    return frameLoop();
}

int SessionRunner::handshake(uint8_t displayMode) {
    // 1-3: versions.
    uint8_t b4[4];
    if (!receive(b4, 4, "Network receive error 2")) return failResult_;
    S_ = LoadU32(b4);
    d_.serverVersion = S_;
    if (S_ >= 2005000) {
        int32_t type = 0;
        if (!receiveI32(type, "Network error getting server type")) return failResult_;
        d_.serverType = type;
        // A 4.4.8 server is told 4004007 instead of the real client version. C_ itself stays as it
        // is, so the version tests below still use the real one.
        const uint32_t sentVersion = S_ == 4004008 ? 4004007 : C_;
        ByteWriter w;
        w.u32(sentVersion);
        if (SendAll(d_.socket.load(), w.data().data(), 4) != 4) {
            debugNote("Network error getting server type");
            return kSessionFailed;
        }
    } else {
        // Servers before 2.5.0 send no type and are sent no client version; this value marks the
        // type as not received.
        d_.serverType = 0xFFFFFF;
    }
    log("server version %d, type %d\n", static_cast<int>(S_), d_.serverType);

    // 4-5: audio sources and the connection kind.
    if (BothAtLeast(S_, C_, 4004000)) {
        int32_t n = 0;
        if (!receiveI32(n, "Network error getting numAudioSources")) return failResult_;
        d_.numAudioSources = n;
        const uint8_t kind = 0;
        if (SendAll(d_.socket.load(), &kind, 1) != 1) return kSessionKindNotSent;
    }

    // 6-7: server time and zone.
    uint8_t t8[8];
    if (!receive(t8, 8, "Network receive error 2")) return failResult_;
    d_.serverTime = {LoadI32(t8), LoadI32(t8 + 4)};
    if (BothAtLeast(S_, C_, 4005012)) {
        int32_t zone = 480;
        if (!receiveI32(zone, "Network receive error timezone")) return failResult_;
        // A value no zone can have leaves the default in place.
        d_.serverMinutesWest = ZoneMinutesOr(zone, d_.serverMinutesWest);
    }
    // Worked out after the zone field, which may have replaced the stored server zone. The server
    // time here and the schedules, key events and logins read later all use this shift.
    zoneShift_ = ZoneDifferenceSeconds(env_.clientMinutesWest, d_.serverMinutesWest);
    d_.serverTime.seconds = ShiftSeconds(d_.serverTime.seconds, zoneShift_);
    d_.captureTime = d_.serverTime;
    log("numAudio %d, time %d %d\n", d_.numAudioSources, d_.serverTime.seconds, d_.serverTime.microseconds);

    // 8-11: state byte, request value, dial-up and primary flags.
    uint8_t state = 0;
    if (!receive(&state, 1, "Network receive error 1")) return failResult_;
    // Bits 1 and 2 of the state byte are two flags: a value of 4 gives colourOrderFlag 0 and
    // positionReports 1. The same byte goes to login later, since it may already be the login
    // letter.
    d_.colourOrderFlag = (state >> 1) & 1;
    d_.positionReports = (state >> 2) & 1;
    const uint8_t zero[4] = {0, 0, 0, 0};
    if (!send(zero, 4)) return failResult_;
    d_.keepDisplay = 0;
    d_.fisheyeFlag = 0;
    window_.layoutDisplay(d_);
    if (BothAtLeast(S_, C_, 4003003)) {
        const uint8_t dial = d_.phoneNumber[0] != 0 ? 1 : 0;
        if (!send(&dial, 1)) return failResult_;
    }
    if (BothAtLeast(S_, C_, 4005011)) {
        // A display without a master is primary. The flag is sent to the server, and it decides
        // below whether the logins list is stored.
        d_.primary = HasMaster(d_) ? 0 : 1;
        if (!send(&d_.primary, 1)) return failResult_;
    }
    followerStep();

    // 12-14: parameter block and POS set-up.
    if (BothAtLeast(S_, C_, 4004002)) {
        if (!receive(d_.paramBlock.data(), 16, "Network send error")) return failResult_;
    }
    log("params %d %d\n", d_.colourOrderFlag, d_.positionReports);
    // Cleared first, so that a server that sends no POS fields leaves no values from an earlier
    // session behind.
    d_.numPos = 0;
    d_.posSource = 0;
    d_.posCameras.fill(0);
    if (S_ >= 4005006 && C_ >= 4005005) {
        int32_t n = 0;
        if (!receiveI32(n, "Error receiving pos information")) return failResult_;
        d_.numPos = n;
        if (S_ >= 4006005) {
            if (!receive(d_.posCameras.data(), 64, "Error receiving pos cameras")) return failResult_;
        }
    }
    log("numPos %d\n", d_.numPos);

    // 15: login.
    int loginResult = login(state);
    if (loginResult != kSessionNormalEnd) return loginResult;

    // 16: rights.
    if (C_ >= 4005001 && IsRightsServer(S_)) {
        // The three masks arrive in this order: cameras, sound, access flags.
        int32_t masks[3] = {-1, -1, -1};
        for (int32_t &m : masks)
            if (!receiveI32(m, "Network error getting access rights")) return failResult_;
        d_.cameraMask = masks[0];
        d_.soundMask = masks[1];
        d_.accessFlags = masks[2];
    } else {
        // Without masks on the wire, -1 sets every bit, so no camera or sound is masked out. The
        // access flags then follow from the login: with state 2, "admin" gets all rights and other
        // users the user rights, while state 1 gets guest rights.
        d_.cameraMask = -1;
        d_.soundMask = -1;
        if (d_.loginState == 2)
            d_.accessFlags = d_.userName == "admin" ? kAllRights : kUserRights;
        else if (d_.loginState == 1)
            d_.accessFlags = kGuestRights;
    }
    log("access: cameras %x, sound %x, flags %x\n", static_cast<unsigned>(d_.cameraMask),
        static_cast<unsigned>(d_.soundMask), static_cast<unsigned>(d_.accessFlags));

    // 17-18: cameras and their names.
    int32_t cams = 0;
    if (!receiveI32(cams, "Network error getting camera count")) return failResult_;
    setCameraCount(cams);
    log("numCams %d\n", announcedCams_);
    // Names are read for 1 to 19 announced cameras; with 20 or more, no name is read and the next
    // field follows directly.
    if (BothAtLeast(S_, C_, 4003000) && announcedCams_ >= 1 && announcedCams_ <= 19) {
        FieldReader r(d_.socket.load());
        for (int i = 0; i < announcedCams_; ++i) {
            r.text(d_.cameraNames[i].data(), kCameraNameSize, 4096);
            if (r.status() == FieldStatus::Error) {
                debugNote("Network error getting camera names");
                return kSessionFailed;
            }
        }
    }

    // 19: record schedules.
    const bool schedules =
        (C_ >= 4005003 && IsScheduleServer(S_)) ? (d_.accessFlags & 0x8) != 0 : d_.loginState == 2;
    if (schedules) {
        // Runs to the announced count, not numCams, because the schedules beyond the held cameras
        // must be read off the stream too.
        for (int i = 0; i < announcedCams_; ++i) {
            bool ok = getRecordSchedule(i);
            log("got schedule%d %d\n", i, ok ? 1 : 0);
            if (!ok) break;  // the display is stopping; the stream is out of step
        }
        window_.LoadSchedule(d_);
    }

    // 20: key events from old servers and clients.
    if (S_ < 2007001 || C_ < 2007001) {
        for (int i = 0; i < announcedCams_; ++i) {
            if (!getKeyEvents(i)) break;  // the stream is out of step
            if (i == d_.channel) window_.BuildRecordingList(d_);
        }
    }

    // 21: the logins list.
    if (S_ > 2005000 && (d_.primary == 1 || (d_.accessFlags & 0x4) == 0)) {
        // A display that is not primary still reads the list when access bit 0x4 is clear, to stay
        // in step with the stream, and then drops it.
        std::vector<LoginRecord> list;
        if (!ReceiveLoginList(d_.socket.load(), zoneShift_, list)) {
            debugNote("Network error getting logins");
            return kSessionFailed;
        }
        log("got logins %d\n", static_cast<int>(list.size()));
        if (d_.primary == 1) {
            // The list is replaced under the command lock because followers copy from their master
            // under that same lock.
            TimedLock lock(d_.commandMutex.get());
            d_.loginCount = static_cast<int>(list.size());
            d_.loginList = std::make_shared<std::vector<LoginRecord>>(std::move(list));
        }
    }

    // 22: the user list.
    const bool users = UserRightsOnWire(C_, S_) ? (d_.accessFlags & 0x200) != 0 : d_.userName == "admin";
    if (users) {
        int count = 0;
        d_.users = ReceiveUserRecords(d_.socket.load(), count, C_, S_);
        d_.userCount = static_cast<int>(d_.users.size());
        log("got users %d\n", d_.userCount);
    }

    // 23-25: the view values and the display mode.
    {
        // One message of 34 bytes: the letter, four doubles of 8 bytes and the display mode. Theta
        // goes out with its sign turned, as it does in afterHandshake.
        ByteWriter w;
        w.u8('C');
        w.f64(d_.phi);
        w.f64(-d_.theta);
        w.f64(d_.zoom);
        w.f64(d_.rot);
        w.u8(displayMode);
        if (!send(w.data().data(), static_cast<int>(w.size()))) return failResult_;
    }

    // 26: the picture format.
    uint8_t vqual = 0;
    if (!receive(&vqual, 1, "Network receive error 4")) return failResult_;
    d_.vqual = vqual;
    // The upper four bits divide the height and the lower four the width. A vqual of 0x21 gives
    // vDivisor 2 and hDivisor 1, so the view region below becomes 640 by 240. A zero in either
    // half is refused, because both are used as divisors.
    d_.vDivisor = vqual >> 4;
    d_.hDivisor = vqual & 15;
    if (d_.vDivisor == 0 || d_.hDivisor == 0) return kSessionBadPictureFormat;

    // 27-30.
    ReceiveChannelInfo();
    log("got channels, vqual %d\n", d_.vqual);
    frames_.resetViewRegion(d_, 640 / d_.hDivisor, 480 / d_.vDivisor);
    if (d_.accessFlags & 0x800) {
        int r = ReceiveAlarmInfo();
        if (r != kSessionNormalEnd) return r;
    }
    if (BothAtLeast(S_, C_, 4004000)) {
        int32_t id = 0;
        if (!receiveI32(id, "Network error getting client id")) return failResult_;
        d_.client_id = id;
        log("client_id %d\n", id);
    }
    if (exchangePanoSettings(d_, C_, env_.panoFile) == PanoExchangeResult::Failed) {
        debugNote("Network error exchanging panorama settings");
        return kSessionFailed;
    }
    return kSessionNormalEnd;
}

// Finds the login letter, confirms it with a 'g' and, for 'p', answers the password challenge. On
// success loginState is 1 or 2; the letter found is also written back to stateByte.
int SessionRunner::login(uint8_t &stateByte) {
    uint8_t letter = stateByte;
    for (int read = 1; !IsLoginLetter(letter); ++read) {
        uint8_t next = 0;
        if (!receive(&next, 1, "Network receive error 2")) return failResult_;
        // Up to 20 bytes after the state byte are searched for a letter; the 21st ends the login,
        // whatever it holds.
        if (read == 21) {
            debugNote("Network error");
            return kSessionNoLoginLetter;
        }
        letter = next;
    }
    stateByte = letter;

    const uint8_t g = 'g';
    bool sent = false;
    for (int attempt = 0; attempt < 21 && !sent; ++attempt) {
        TimedLock lock(d_.commandMutex.get());
        sent = SendAll(d_.socket.load(), &g, 1) == 1;
        // The lock is released before the pause, so other senders are not held up while this one
        // waits. If all 21 attempts fail, the pauses add up to 5.25 seconds.
        lock.release();
        if (!sent) clock_.sleepMs(250);
    }
    if (!sent) return kSessionNoLoginLetter;
    log("send pass %c\n", letter);

    switch (letter) {
    case 'g': d_.loginState = 1; break;
    case 'r': d_.loginState = 2; break;
    case 'x': debugNote("Network server error"); return kSessionFailed;
    default: {  // 'p': the challenge
        int32_t key = 0;
        if (!receiveI32(key, "Network receive error 3")) return failResult_;
        // The password is not sent as typed: the server's key goes into the scrambling, and the
        // resulting words are sent.
        const std::vector<int32_t> words = ScramblePassword(d_.password, key);
        ByteWriter w;
        // The length is one more than the number of characters, so "admin" is announced as 6.
        w.i32(static_cast<int32_t>(d_.userName.size() + 1));
        w.cText(d_.userName);
        w.i32(static_cast<int32_t>(words.size()));
        for (int32_t word : words) w.i32(word);
        if (!send(w.data().data(), static_cast<int>(w.size()))) return failResult_;
        uint8_t answer = 0;
        if (!receive(&answer, 1, "Network receive error 3")) return failResult_;
        if (answer == 'g') {
            d_.loginState = 1;
        } else if (answer == 'r') {
            d_.loginState = 2;
        } else if (answer == 'x') {
            // A refused login has its own result, so the caller can tell it from a network
            // failure.
            d_.loginState = 0;
            window_.MessageBox("Invalid username/password", "ERROR", MessageIcon::Warning);
            return kSessionRefused;
        } else {
            debugNote("Network user error");
            return kSessionFailed;
        }
        break;
    }
    }
    log("password accepted %d\n", d_.loginState);
    return kSessionNormalEnd;
}

void SessionRunner::followerStep() {
    if (!BothAtLeast(S_, C_, 4005011)) {
        // Servers older than 4.5.11 have no followers: the display stands alone.
        DetachFromMaster(d_);
        return;
    }
    // The master is looked at only under the links lock, inside the command
    // lock under which it writes what is copied: a master released meanwhile
    // has promoted this display and is not reached.
    std::shared_ptr<CTimedMutex> shared = d_.commandMutex;
    // The local shared_ptr is declared before the lock and so outlives it: the mutex stays alive
    // until it is released, even if d_.commandMutex is changed to another one meanwhile.
    TimedLock lock(shared.get());
    // Without the lock nothing is copied and the handshake goes on; the message is printed only if
    // there is a master whose lists are missed.
    if (!lock.held()) {
        if (HasMaster(d_))
            std::fprintf(stderr, "ERROR: command lock timeout; the master's lists are not copied\n");
        return;
    }
    CopyFromMaster(d_);
}

// Reads 19 bytes: three single ones and 16 switch times. They go into locals first, so a failed
// read leaves the display's old values untouched.
bool SessionRunner::ReceiveChannelInfo() {
    FieldReader r(d_.socket.load());
    const uint8_t a = r.u8();
    const uint8_t camera = r.u8();
    const uint8_t b = r.u8();
    std::array<uint8_t, 16> switchTimes{};
    r.bytes(switchTimes.data(), 16);
    if (!r.ok()) {
        debugNote("Network error receiving channel information");
        return false;
    }
    d_.channelInfoA = a;
    d_.cameraByte = camera;
    d_.channelInfoB = b;
    d_.switchTimes = switchTimes;
    // The server's camera wins: if the pane shows another number it is corrected, and the controls
    // are redrawn only for the current display.
    if (window_.paneCamera(d_) != d_.cameraByte) {
        window_.setPaneCamera(d_, d_.cameraByte);
        if (isCurrent()) window_.UpdateControls(d_);
    }
    // Must follow the assignments above, so that the view is worked out from the new channel
    // values.
    d_.channel = viewOfChannel(d_);
    return true;
}

// Older versions send no alarm block; the count is then 0 and nothing is read, which still counts
// as success.
int SessionRunner::ReceiveAlarmInfo() {
    if (!(S_ > 4005007 && C_ > 4005007)) {
        d_.alarmCount = 0;
        return kSessionNormalEnd;
    }
    int32_t count = 0;
    if (!receiveI32(count, "Error Receiving Alarm Info")) return failResult_;
    // Checked before the read, because the count is the number of bytes written into alarmStates.
    if (count < 0 || count > 32) {
        debugNote("Error Receiving Alarm Info");
        return kSessionFailed;
    }
    if (!receive(d_.alarmStates.data(), count, "Error Receiving Alarm Info")) return failResult_;
    // All announced states are read to stay in step, but at most 8 are counted: for 12, twelve
    // bytes are read and alarmCount becomes 8.
    d_.alarmCount = count > 8 ? 8 : count;
    return kSessionNormalEnd;
}

void SessionRunner::afterHandshake() {
    window_.ShowConnecting(d_, false);
    window_.updateMagnBox(d_);
    // Only a display with login state 2 sends its starting angles, with a pause before each of the
    // two commands.
    if (d_.loginState == 2) {
        clock_.sleepMs(250);
        sendAction('p', d_.phi);
        clock_.sleepMs(250);
        sendAction('t', -d_.theta);
    }
    int state = d_.captureState.load();
    // Sets the state to 1 unless a stop has been asked for. A failed exchange reloads state, so a
    // 2 stored after the first load ends the loop; a plain store of 1 could wipe out that stop.
    while (state != 2 && !d_.captureState.compare_exchange_weak(state, 1)) {
    }
}

}  // namespace nw
