/*
 * Turns a dial state number into the text a pane shows, from two tables indexed by state and two
 * single states. The texts are static, so callers may keep the pointer.
 */
#include "connection/dialer.h"

namespace nw {

const char *DialStateText(int state) {
    // The position is the state number, so a text must not be moved or left out: state 5 gives
    // "Verifying the user name and password...".
    static const char *const kFirst[] = {
        "Opening the port...",
        "Port has been opened successfully",
        "Connecting to the device...",
        "The device has connected successfully.",
        "All devices in the device chain have successfully connected.",
        "Verifying the user name and password...",
        "An authentication event has occurred.",
        "Requested another validation attempt with a new user.",
        "Server has requested a callback number.",
        "The client has requested to change the password",
        "Registering your computer on the network...",
        "The link-speed calculation phase is starting...",
        "An authentication request is being acknowledged.",
        "Reauthentication (after callback) is starting. ",
        "The client has successfully completed authentication.",
        "The line is about to disconnect for callback.",
        "Delaying to give the modem time to reset for callback.",
        "Waiting for an incoming call from server.",
        "Projection result information is available.",
        "User authentication is being initiated or retried.",
        "Client has been called back and is about to resume authentication.",
        "Logging on to the network...",
        "Subentry has been connected",
        "Subentry has been disconnected",
    };
    static const char *const kPaused[] = {
        "Terminal state supported by RASPHONE.EXE.",
        "Retry authentication state supported by RASPHONE.EXE.",
        "Callback state supported by RASPHONE.EXE.",
        "Change password state supported by RASPHONE.EXE.",
    };
    // The 24 texts cover states 0 to 23; the size is taken from the array, so the bound follows
    // its length.
    if (state >= 0 && state < static_cast<int>(sizeof kFirst / sizeof kFirst[0])) return kFirst[state];
    // State 4098 gives kPaused[2], the callback text.
    if (state >= 4096 && state <= 4099) return kPaused[state - 4096];
    if (state == kDialStateConnected) return "Connect to remote server successfully!\nPlease wait...";
    if (state == kDialStateDisconnected) return "Disconnected";
    // DialAndWait skips the status update on null, so the pane keeps its last text.
    return nullptr;
}

}  // namespace nw
