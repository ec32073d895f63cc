/*
 * Sends playback, picture and camera commands to a display's DVR, mostly as an action packet
 * followed by a small payload. CommandExchange holds the display's command lock across both parts,
 * so another thread's packet does not fall between them. The lock is released before an error box
 * or an audio resync, so other senders need not wait for those. Local playback is handled through
 * the display's fields and the host instead of the network.
 */
#include "connection/display_commands.h"

#include <array>

#include "connection/action_packet.h"
#include "connection/camera_display.h"
#include "connection/diagnostics.h"
#include "connection/version_number.h"
#include "platform/byte_io.h"
#include "platform/time_zone.h"

namespace nw {
namespace {

constexpr uint32_t kDialupQualityAbove = MakeVersion(4, 3, 2);

enum LocalRecordRequest { kRecordStartRequested = 2, kRecordStopRequested = 3 };

// The command lock of a display for one exchange; a wait that runs out is
// passed over.
class CommandExchange {
public:
    // The lock is held from here until release() or the end of the scope, whichever comes first.
    explicit CommandExchange(CameraDisplay &d) : lock_(d.commandMutex.get()) {}
    void release() { lock_.release(); }

private:
    TimedLock lock_;
};

bool sendTimePayload(CameraDisplay &d, int32_t seconds, int32_t microseconds) {
    ByteWriter w;
    w.i32(seconds);
    w.i32(microseconds);
    return sendPayload(d, w.data().data(), w.size());
}

bool sendBytePayload(CameraDisplay &d, uint8_t value) { return sendPayload(d, &value, 1); }

}  // namespace

// Without a host, calls go to one shared plain DisplayHost, so the commands need no null check.
DisplayHost &DisplayContext::ui() const {
    static DisplayHost none;
    return host ? *host : none;
}

VideoLayer &DisplayContext::videoLayer() const {
    static VideoLayer none;
    return video ? *video : none;
}

DisplayTable &DisplayContext::displays() const { return table ? *table : Displays(); }

bool usesDialupQuality(const CameraDisplay &d, uint32_t clientVersion) {
    // The comparison is strict: a client or server at exactly 4.3.2 still gets the divisors and
    // quality together.
    return d.phoneNumber[0] != '\0' && clientVersion > kDialupQualityAbove &&
           d.serverVersion > kDialupQualityAbove;
}

void waitCommandLock(CameraDisplay &d) { TimedLock lock(d.commandMutex.get()); }

int32_t DisplayCommands::serverTimeOffset(const CameraDisplay &d) const {
    return ZoneDifferenceSeconds(d.serverMinutesWest, context_.clientMinutesWest);
}

void DisplayCommands::resyncAudio(CameraDisplay &d) const {
    if (d.listenSession) context_.ui().resyncAudio(d);
}

void DisplayCommands::sendError() const { context_.ui().messageBox(kNetworkSendError, kErrorCaption); }

void DisplayCommands::seekToTime(CameraDisplay *d, int32_t seconds, int32_t microseconds) const {
    if (!d) return;
    // Local recordings keep client time; only the network path shifts the seconds to the server's
    // zone.
    if (d->localRecordings.load()) {
        d->localStart = Timeval{seconds, microseconds};
        context_.ui().requestLocalSeek(*d);
        return;
    }
    CommandExchange exchange(*d);
    bool ok = sendAction(*d, 's', 0.0);
    // The call stands before && ok so that the payload is sent even when the action failed; either
    // failure leaves ok false. The other commands with a payload do the same.
    ok = sendTimePayload(*d, shiftTime(seconds, serverTimeOffset(*d)), microseconds) && ok;
    exchange.release();
    if (!ok) {
        sendError();
        return;
    }
    resyncAudio(*d);
}

void DisplayCommands::RequestPlaybackTime(CameraDisplay *d, int32_t seconds, int32_t microseconds) const {
    if (!d) return;
    d->seekState = 2;
    CommandExchange exchange(*d);
    bool ok = sendAction(*d, 'r', 0.0);
    ok = sendTimePayload(*d, shiftTime(seconds, serverTimeOffset(*d)), microseconds) && ok;
    exchange.release();
    if (!ok) {
        // Unlike seekToTime, a failed request is only noted in the debug output and raises no box.
        debugNote("%s", kNetworkSendError);
        return;
    }
    resyncAudio(*d);
}

void DisplayCommands::setPlaySpeed(CameraDisplay *d, double speed) const {
    if (!d) return;
    d->seekState = 2;
    if (d->localFile) {
        // While playMode is not 0 the speed gives only the direction: 4.0 sets mode 2, -4.0 sets
        // mode 3, and both play at speed 1. In mode 0 the speed itself is stored, with localSpeed
        // cut to a whole number, so 2.5 becomes 2.
        if (d->playMode.load() != 0) {
            d->playMode = speed > 0.0 ? 2 : 3;
            d->playSpeed = 1.0;
            d->localSpeed = 1;
        } else {
            d->playSpeed = speed;
            d->localSpeed = static_cast<int>(speed);
        }
        return;
    }
    d->playSpeed = speed;
    CommandExchange exchange(*d);
    const bool ok = sendAction(*d, 'S', speed);
    exchange.release();
    if (ok) resyncAudio(*d);
}

void DisplayCommands::setPlayMode(CameraDisplay *d, int mode) const {
    if (!d) return;
    if (!d->localFile) {
        CommandExchange exchange(*d);
        const bool ok = sendAction(*d, 'P', static_cast<double>(mode));
        exchange.release();
        if (ok) resyncAudio(*d);
    }
    // The mode is stored for local files and network displays alike, whatever the send returned.
    d->playMode = mode;
    if (context_.ui().isCurrentDisplay(*d)) context_.ui().refreshControls();
}

void DisplayCommands::setQuality(CameraDisplay *d, int horizontalDivisor, int verticalDivisor,
                                 int jpegQuality) const {
    if (!d) return;
    // This comes before the lock is taken, because setJpegQual opens an exchange of its own.
    if (usesDialupQuality(*d, context_.clientVersion)) {
        setJpegQual(d, jpegQuality);
        return;
    }
    // The vertical divisor fills the upper four bits and the horizontal the lower four: horizontal
    // 4 and vertical 2 give 2 * 16 + 4 = 36. A horizontal divisor of 16 would spill into the
    // vertical part.
    const std::array<uint8_t, 2> payload{static_cast<uint8_t>(verticalDivisor * 16 + horizontalDivisor),
                                         static_cast<uint8_t>(jpegQuality)};
    CommandExchange exchange(*d);
    bool ok = sendAction(*d, 'C', subcommand::kPictureFormat);
    ok = sendPayload(*d, payload.data(), payload.size()) && ok;
    // The counters restart only when both parts went out, and while the lock is still held.
    if (ok) {
        d->rateCount = 0;
        d->rateIndex = 0;
    }
    exchange.release();
    if (!ok) sendError();
}

void DisplayCommands::setJpegQual(CameraDisplay *d, int quality) const {
    if (!d) return;
    // Stored before the send, so the value stays on the display even if the send fails.
    d->dialJpegQuality = static_cast<uint8_t>(quality);
    CommandExchange exchange(*d);
    bool ok = sendAction(*d, 'C', subcommand::kJpegQuality);
    ok = sendBytePayload(*d, static_cast<uint8_t>(quality)) && ok;
    if (ok) {
        d->rateCount = 0;
        d->rateIndex = 0;
    }
    exchange.release();
    if (!ok) sendError();
}

void DisplayCommands::selectChannel(CameraDisplay *d, int camera) const {
    if (!d) return;
    CommandExchange exchange(*d);
    bool ok = sendAction(*d, 'C', subcommand::kSelectCamera);
    d->cameraByte = static_cast<uint8_t>(camera);
    ok = sendBytePayload(*d, static_cast<uint8_t>(camera)) && ok;
    // channel changes only after both sends worked, while cameraByte already holds the new camera.
    if (ok) d->channel = viewOfChannel(*d);
    exchange.release();
    if (!ok) sendError();
}

void DisplayCommands::sendSwitchTimes(CameraDisplay *d) const {
    if (!d) return;
    CommandExchange exchange(*d);
    bool ok = sendAction(*d, 'C', subcommand::kSwitchTimes);
    ok = sendPayload(*d, d->switchTimes.data(), d->switchTimes.size()) && ok;
    exchange.release();
    if (!ok) sendError();
}

void DisplayCommands::toggleRemoteRecord(CameraDisplay *d) const {
    if (!d) return;
    CommandExchange exchange(*d);
    // The result is not checked, and the lock is held until the function returns.
    sendAction(*d, 'C', subcommand::kToggleRemoteRecord);
}

int DisplayCommands::sendKeyEventHoldings(CameraDisplay *d, uint8_t flag) const {
    if (!d) return 1;
    // The nw:: is needed: inside the class the plain name finds this member, which hides the free
    // function.
    return nw::sendKeyEventHoldings(*d, context_.clientVersion, flag);
}

void DisplayCommands::setLocalRecording(CameraDisplay *d, bool on) const {
    if (!d) return;
    // Nothing is sent to the DVR; the display's state only records the request.
    d->localRecordState = on ? kRecordStartRequested : kRecordStopRequested;
}

}  // namespace nw
