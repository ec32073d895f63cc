/*
 * Handles the command-line options that act on a live session: taking them, checking command texts
 * and carrying the commands out. TakeLiveOption keeps a command as text once ParseProbeCommand
 * accepts it, so the text has to be parsed again before RunProbeCommand gets it. The parser's
 * checks on letter and argument count are what let RunProbeCommand index the arguments without
 * tests of its own.
 */
#include "live_options.h"

#include <cmath>
#include <sstream>

#include "connection/action_packet.h"
#include "connection/camera_display.h"
#include "connection/snapshot.h"
#include "connection/timed_mutex.h"
#include "connection/view_parameters.h"

namespace nwprobe {
namespace {

// Moves i onto the value, so the caller's loop goes on with the argument after it; on failure i
// stays and error is set.
bool valueOf(int argc, char **argv, int &i, std::string &out, std::string &error) {
    if (i + 1 >= argc) {
        error = std::string(argv[i]) + " needs a value";
        return false;
    }
    out = argv[++i];
    return true;
}

bool isWhole(double v) { return std::isfinite(v) && v == std::floor(v); }

// 'C' sub-commands that carry no payload and have no operation of their own.
bool bareSubcommand(double v) {
    // From 100 up any whole number passes; 100.5 does not.
    return v == 14.0 || v == 21.0 || v == 27.0 || v == 28.0 || v == 34.0 || (v >= 100.0 && isWhole(v));
}

// Holds the command lock for the whole send, which keeps out other senders that take the same
// lock.
bool sendLocked(nw::CameraDisplay &d, char code, double argument) {
    nw::TimedLock lock(d.commandMutex.get());
    return nw::sendAction(d, code, argument);
}

}  // namespace

// True says that the option belongs here, not that it was good: the caller must also look at
// error.
bool TakeLiveOption(int argc, char **argv, int &i, LiveOptions &options, std::string &error) {
    const std::string arg = argv[i];
    if (arg == "--snapshot") {
        valueOf(argc, argv, i, options.snapshotFile, error);
        return true;
    }
    if (arg == "--frames-out") {
        valueOf(argc, argv, i, options.framesOutDir, error);
        return true;
    }
    if (arg == "--command") {
        std::string text;
        if (!valueOf(argc, argv, i, text, error)) return true;
        ProbeCommand c;
        if (ParseProbeCommand(text, c, error)) options.commands.push_back(text);
        return true;
    }
    return false;
}

std::string LiveOptionsUsage() {
    return "  --snapshot FILE          save the last picture as the snapshot operation does\n"
           "  --frames-out DIR         write each presented picture as DIR/frame-NNNNNN.ppm\n"
           "  --command \"LETTER ARG\"   send a command after the first frame (repeatable):\n"
           "                           S speed | P mode | s seconds | r seconds | a n | b n |\n"
           "                           Z code first second | C 9 h v quality | C 32 quality |\n"
           "                           C 10 camera | C 19 | C 20 | C 35 | C <payload-free code>\n";
}

// On failure c may hold part of the command and must not be run.
bool ParseProbeCommand(const std::string &text, ProbeCommand &c, std::string &error) {
    std::istringstream in(text);
    std::string letter;
    c = ProbeCommand{};
    if (!(in >> letter) || letter.size() != 1) {
        error = "command \"" + text + "\": expected a letter first";
        return false;
    }
    c.letter = letter[0];
    double v;
    while (in >> v) c.args.push_back(v);
    // The loop above ends at the end of the text or at the first thing that is no number. "S 2x"
    // reads 2, stops at the x before the end and fails here.
    if (!in.eof()) {
        error = "command \"" + text + "\": arguments must be numbers";
        return false;
    }
    size_t want = 1;
    switch (c.letter) {
    case 'S':
    case 'P':
    case 's':
    case 'r':
    case 'a':
    case 'b': want = 1; break;
    case 'Z': want = 3; break;
    case 'C':
        // Without a sub-command want stays 1, so the count check below refuses the empty list.
        if (c.args.empty()) break;
        if (c.args[0] == 9.0)
            want = 4;
        else if (c.args[0] == 32.0 || c.args[0] == 10.0)
            want = 2;
        else if (c.args[0] == 19.0 || c.args[0] == 20.0 || c.args[0] == 35.0 || bareSubcommand(c.args[0]))
            want = 1;
        else {
            error = "command \"" + text + "\": this sub-command is not sent by the probe";
            return false;
        }
        break;
    default: error = "command \"" + text + "\": unknown letter"; return false;
    }
    if (c.args.size() != want) {
        error = "command \"" + text + "\": expected " + std::to_string(want) + " number(s)";
        return false;
    }
    return true;
}

// c must have passed ParseProbeCommand. Fractions are cut where a whole number is wanted: "P 2.7"
// sets mode 2. For operations whose result is not looked at, true only means that the call was
// made; for the others it is their success.
bool RunProbeCommand(const ProbeCommand &c, nw::CameraDisplay &d, const nw::DisplayCommands &commands) {
    const auto &a = c.args;
    auto i = [&](size_t k) { return static_cast<int>(a[k]); };
    switch (c.letter) {
    case 'S': commands.setPlaySpeed(&d, a[0]); return true;
    case 'P': commands.setPlayMode(&d, i(0)); return true;
    case 's': commands.seekToTime(&d, i(0), 0); return true;
    case 'r': commands.RequestPlaybackTime(&d, i(0), 0); return true;
    case 'a':
    case 'b': {
        // Alarm outputs go out under the param lock, then the command lock.
        nw::TimedLock param(d.paramMutex.get());
        return sendLocked(d, c.letter, a[0]);
    }
    case 'Z': return nw::PtzAction(&d, i(0), i(1), i(2));
    case 'C':
        if (a[0] == 9.0)
            commands.setQuality(&d, i(1), i(2), i(3));
        else if (a[0] == 32.0)
            commands.setJpegQual(&d, i(1));
        else if (a[0] == 10.0)
            commands.selectChannel(&d, i(1));
        else if (a[0] == 19.0)
            commands.toggleRemoteRecord(&d);
        else if (a[0] == 20.0)
            commands.sendSwitchTimes(&d);
        else if (a[0] == 35.0)
            return commands.sendKeyEventHoldings(&d, 1) == 1;
        else
            return sendLocked(d, 'C', a[0]);
        return true;
    default: return false;
    }
}

bool SaveProbeSnapshot(nw::CameraDisplay &d, nw::VideoLayer &video, const std::string &file) {
    return nw::saveSnapshot(d, video, file) == nw::SnapshotResult::Saved;
}

}  // namespace nwprobe
