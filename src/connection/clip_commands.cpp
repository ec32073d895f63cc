/*
 * Sends the DVR commands for saved clips and recordings: listing, opening and deleting clips,
 * passing on a time interval and deleting a recording. A method builds its payload in a
 * ByteWriter, then sends an action and that payload under the display's command lock. A null
 * display returns false with no error report, while a failed send calls sendError and returns
 * false.
 */
#include <algorithm>

#include "connection/action_packet.h"
#include "connection/camera_display.h"
#include "connection/display_commands.h"
#include "connection/timed_mutex.h"
#include "platform/byte_io.h"

namespace nw {

namespace {

constexpr size_t kMaxRemoteClipName = 99;

void PutName(ByteWriter &w, const std::string &name) {
    // Without a zero byte in the name, find gives npos, the largest size_t, and drops out of the
    // minimum. A 120-character name is cut to 99 bytes, plus the terminator.
    const size_t n = std::min({name.size(), kMaxRemoteClipName, name.find('\0')});
    w.bytes(name.data(), n);
    w.u8(0);
}

// One command and its payload under the command lock.
bool Exchange(CameraDisplay &d, char code, double argument, const ByteWriter &payload) {
    // Held across both sends, so that no other sender using this lock can slip a command between
    // an action and its payload.
    TimedLock lock(d.commandMutex.get());
    bool ok = sendAction(d, code, argument);
    if (ok && payload.size() > 0) ok = sendPayload(d, payload.data().data(), payload.size());
    return ok;
}

}  // namespace

bool DisplayCommands::requestClipList(CameraDisplay *d) const {
    if (!d) return false;
    if (Exchange(*d, 'C', subcommand::kSavedClipList, ByteWriter{})) return true;
    sendError();
    return false;
}

bool DisplayCommands::openClip(CameraDisplay *d, const std::string &name) const {
    if (!d) return false;
    ByteWriter w;
    PutName(w, name);
    if (Exchange(*d, 'C', subcommand::kOpenSavedClip, w)) return true;
    sendError();
    return false;
}

bool DisplayCommands::deleteClip(CameraDisplay *d, const std::string &name) const {
    if (!d) return false;
    ByteWriter w;
    PutName(w, name);
    if (Exchange(*d, 'C', subcommand::kDeleteSavedClip, w)) return true;
    sendError();
    return false;
}

bool DisplayCommands::sendInterval(CameraDisplay *d, const std::string &name, const Timeval &start,
                                   const Timeval &end, bool toClient) const {
    if (!d) return false;
    const int32_t shift = serverTimeOffset(*d);
    ByteWriter w;
    PutName(w, name);
    w.i32(shiftTime(start.seconds, shift));
    w.i32(start.microseconds);
    w.i32(shiftTime(end.seconds, shift));
    w.i32(end.microseconds);
    if (Exchange(*d, 'C', toClient ? subcommand::kSendInterval : subcommand::kKeepInterval, w)) return true;
    sendError();
    return false;
}

bool DisplayCommands::deleteServerRecording(CameraDisplay *d, const Timeval &start, bool onScreen) const {
    if (!d) return false;
    TimedLock lock(d->commandMutex.get());
    bool ok = true;
    if (onScreen) {
        d->seekState = 2;
        ByteWriter live;
        live.i32(0);
        live.i32(0);
        // A failure here also skips the delete below, because ok guards it.
        ok = sendAction(*d, 'r', 0.0) && sendPayload(*d, live.data().data(), live.size());
    }
    ByteWriter w;
    w.i32(shiftTime(start.seconds, serverTimeOffset(*d)));
    w.i32(start.microseconds);
    ok =
        ok && sendAction(*d, 'C', subcommand::kDeleteRecording) && sendPayload(*d, w.data().data(), w.size());
    // Let go first, so sendError runs without the command lock.
    lock.release();
    if (!ok) sendError();
    return ok;
}

}  // namespace nw
