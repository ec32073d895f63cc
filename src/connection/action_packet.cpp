/*
 * Builds the binary commands for a display's session socket and sends them, together with small
 * helpers for times and view numbers. The encoders only produce bytes, and the senders pass them
 * to the socket. sendAction and sendPayload take no lock themselves, so a caller sending a code
 * followed by data must hold the command lock across both calls, whereas sendKeyEventHoldings
 * locks for itself.
 */
#include "connection/action_packet.h"

#include <algorithm>
#include <cstdio>

#include "connection/camera_display.h"
#include "connection/pano_settings.h"
#include "connection/protocol_versions.h"
#include "connection/socket_helpers.h"
#include "connection/wire_fields.h"
#include "platform/byte_io.h"

namespace nw {

std::array<uint8_t, ActionPacket::kSize> ActionPacket::bytes() const {
    const std::vector<uint8_t> v = EncodeActionPacket(code, argument);
    std::array<uint8_t, kSize> out{};
    std::copy(v.begin(), v.end(), out.begin());
    return out;
}

std::vector<uint8_t> EncodeActionPacket(char code, double argument) {
    ByteWriter w;
    w.u8(static_cast<uint8_t>(code));
    w.f64(argument);
    return w.take();
}

std::array<uint8_t, PtzPacket::kSize> PtzPacket::bytes() const {
    ByteWriter w;
    w.u8('Z');
    w.i32(command);
    w.i32(first);
    w.i32(second);
    std::array<uint8_t, kSize> out{};
    std::copy(w.data().begin(), w.data().end(), out.begin());
    return out;
}

bool sendAction(CameraDisplay &d, char code, double argument) {
    // Code and argument go out in one write: a stream socket that fails to
    // take the code byte is broken and would not take the argument either.
    if (SendBytes(d.socket.load(), EncodeActionPacket(code, argument))) return true;
    std::fputs("send packet (action) failed\n", stderr);
    return false;
}

bool sendPayload(CameraDisplay &d, const void *bytes, size_t length) {
    if (length == 0) return true;
    return SendAll(d.socket.load(), bytes, static_cast<int>(length)) == static_cast<int>(length);
}

// Zero stays zero whatever the offset. Other values are added as unsigned numbers, so an overflow
// wraps instead of being undefined.
int32_t shiftTime(int32_t seconds, int32_t offset) {
    if (seconds == 0) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(seconds) + static_cast<uint32_t>(offset));
}

int viewOfChannel(const CameraDisplay &d) {
    const int camera = d.cameraByte;
    const PanoSettings *p = d.panoSettings;
    if (p == nullptr) return camera;
    const int views = d.numCams < kPanoViews ? d.numCams : kPanoViews;
    for (int i = 0; i < views; ++i) {
        // With extraViews[0] = 3, cameras 0 to 3 all give view 0, as the first match wins. The
        // 64-bit sum keeps a large extraViews value from overflowing.
        if (i <= camera && camera <= int64_t{i} + p->extraViews[i]) return i;
    }
    return camera;
}

int sendKeyEventHoldings(CameraDisplay &d, uint32_t clientVersion, uint8_t flag) {
    if (!BothAtLeast(d.serverVersion, clientVersion, 4005011)) return 1;
    // The 9-byte packet, the flag and sixteen 32-bit counts are joined into one 74-byte block, so
    // a single send carries the command with its data.
    std::vector<uint8_t> bytes = EncodeActionPacket('C', 35.0);
    ByteWriter w;
    w.u8(flag);
    for (int camera = 0; camera < 16; ++camera)
        w.i32(d.keyEventsComplete[camera] ? -1 : d.keyEventCounts[camera]);
    bytes.insert(bytes.end(), w.data().begin(), w.data().end());
    TimedLock lock(d.commandMutex.get());
    return SendBytes(d.socket.load(), bytes) ? 1 : -1;
}

}  // namespace nw
