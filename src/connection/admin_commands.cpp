/*
 * Sends administration commands, each as an action packet with any data directly behind it. The
 * functions take the display's locks, check through LockedFor that the wait succeeded, and only
 * then write, holding the locks until they return.
 */
#include "connection/admin_commands.h"

#include <cstdio>

#include "connection/action_packet.h"
#include "connection/camera_display.h"
#include "connection/user_records.h"

namespace nw {

namespace {

// Whether the exchange may go ahead: the lock is held (or the display has none).
bool LockedFor(const CTimedMutex *mutex, const TimedLock &lock, const char *what) {
    // A display without a mutex passes, because TimedLock then has nothing to hold.
    if (mutex == nullptr || lock.held()) return true;
    std::fprintf(stderr, "ERROR: command lock not obtained, %s not sent\n", what);
    return false;
}

}  // namespace

bool SendUserList(CameraDisplay &d, uint32_t clientVersion) {
    TimedLock command(d.commandMutex.get());
    if (!LockedFor(d.commandMutex.get(), command, "user list")) return false;
    int count = d.userCount;
    // The count is kept between 0 and the size of the table, so the record sender is not told to
    // read past its end.
    if (count < 0) count = 0;
    if (static_cast<size_t>(count) > d.users.size()) count = static_cast<int>(d.users.size());
    if (!sendAction(d, 'C', subcommand::kUserList)) return false;
    return SendUserRecords(d.socket.load(), d.users.data(), count, clientVersion, d.serverVersion);
}

bool SendSystemCommand(CameraDisplay *d, const std::string &text) {
    if (d == nullptr) return false;
    // An embedded NUL would end the text early for a reader that stops at the first one.
    if (text.size() > static_cast<size_t>(kMaxSystemCommandLength) || text.find('\0') != std::string::npos)
        return false;
    TimedLock command(d->commandMutex.get());
    if (!LockedFor(d->commandMutex.get(), command, "system command")) return false;
    if (!sendAction(*d, 'C', subcommand::kAdminCommand)) return false;
    // The extra byte is the terminating NUL from c_str(), so "reboot;" goes out as 8 bytes.
    return sendPayload(*d, text.c_str(), text.size() + 1);
}

bool SendAlarmOutput(CameraDisplay &d, int output, bool on) {
    TimedLock param(d.paramMutex.get());
    if (d.paramMutex && !param.held()) {
        std::fputs("ERROR: param lock not obtained, alarm output not switched\n", stderr);
        return false;
    }
    TimedLock command(d.commandMutex.get());
    if (!LockedFor(d.commandMutex.get(), command, "alarm output")) return false;
    return sendAction(d, on ? 'a' : 'b', static_cast<double>(output));
}

}  // namespace nw
