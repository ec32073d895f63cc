#include "connection/action_packet.h"

#include <cstdio>

#include "connection/camera_display.h"
#include "connection/pano_settings.h"
#include "connection/protocol_versions.h"
#include "connection/wire_fields.h"
#include "platform/byte_io.h"

namespace nw {

std::vector<uint8_t> EncodeActionPacket(char code, double argument) {
    ByteWriter w;
    w.u8(static_cast<uint8_t>(code));
    w.f64(argument);
    return w.take();
}

bool sendAction(CameraDisplay &d, char code, double argument) {
    if (SendBytes(d.socket.load(), EncodeActionPacket(code, argument))) return true;
    std::fprintf(stderr, "send packet (%c) failed\n", code);
    return false;
}

int viewOfChannel(const CameraDisplay &d) {
    const int camera = d.cameraByte;
    const PanoSettings *p = d.panoSettings;
    if (p == nullptr) return camera;
    const int views = d.numCams < kPanoViews ? d.numCams : kPanoViews;
    for (int i = 0; i < views; ++i) {
        if (i <= camera && camera <= i + p->extraViews[i]) return i;
    }
    return camera;
}

int sendKeyEventHoldings(CameraDisplay &d, uint32_t clientVersion, uint8_t flag) {
    if (!BothAtLeast(d.serverVersion, clientVersion, 4005011)) return 1;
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
