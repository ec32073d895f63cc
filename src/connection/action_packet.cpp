#include "connection/action_packet.h"

#include <cstdio>

#include "connection/camera_display.h"
#include "connection/socket_helpers.h"
#include "platform/byte_io.h"

namespace nw {

std::array<uint8_t, ActionPacket::kSize> ActionPacket::bytes() const {
    ByteWriter w;
    w.u8(static_cast<uint8_t>(code));
    w.f64(argument);
    std::array<uint8_t, kSize> out{};
    std::copy(w.data().begin(), w.data().end(), out.begin());
    return out;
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

bool sendAction(CameraDisplay &display, char code, double argument) {
    // Code and argument go out in one write: a stream socket that fails to
    // take the code byte is broken and would not take the argument either.
    const auto packet = ActionPacket{code, argument}.bytes();
    if (SendAll(display.socket.load(), packet.data(), static_cast<int>(packet.size())) !=
        static_cast<int>(packet.size())) {
        std::fputs("send packet (action) failed\n", stderr);
        return false;
    }
    return true;
}

bool sendPayload(CameraDisplay &display, const void *bytes, size_t length) {
    if (length == 0) return true;
    return SendAll(display.socket.load(), bytes, static_cast<int>(length)) ==
           static_cast<int>(length);
}

int32_t shiftTime(int32_t seconds, int32_t offset) {
    if (seconds == 0) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(seconds) + static_cast<uint32_t>(offset));
}

}  // namespace nw
