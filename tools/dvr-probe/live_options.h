// The probe's live-picture options:
//   --snapshot FILE       after the frames, save the picture as the user's
//                         snapshot would, into FILE;
//   --frames-out DIR      write each presented back surface as a PPM picture
//                         named by frame number;
//   --command "LETTER ARG..."  (repeatable) send a command during the session
//                         through the operations the GUI calls.
// Commands: "S speed", "P mode", "s seconds", "r seconds" (0 = live),
// "a output", "b output" (alarm output on, off), "Z code first second" (PTZ),
// "C 9 h v quality", "C 32 quality", "C 10 camera", "C 19", "C 20", "C 35",
// and 'C' with any sub-command that carries no payload (14, 21, 27, 28, 34,
// 100 and above).
#pragma once

#include <string>
#include <vector>

#include "connection/display_commands.h"
#include "connection/display_host.h"

namespace nw {
struct CameraDisplay;
}

namespace nwprobe {

struct LiveOptions {
    std::string snapshotFile;
    std::string framesOutDir;
    std::vector<std::string> commands;
};

// Takes argv[i] (and its value) when it is one of the options above and
// advances i past them; false when argv[i] is not one of them. A missing
// value or a command that does not parse sets the error text.
bool TakeLiveOption(int argc, char **argv, int &i, LiveOptions &options, std::string &error);
std::string LiveOptionsUsage();

struct ProbeCommand {
    char letter = 0;
    std::vector<double> args;
};

bool ParseProbeCommand(const std::string &text, ProbeCommand &command, std::string &error);

// Sends the command on the display; false when it is not one the probe knows
// or its send failed.
bool RunProbeCommand(const ProbeCommand &command, nw::CameraDisplay &display,
                     const nw::DisplayCommands &commands);

// The user's snapshot of the display's current picture, into the file.
bool SaveProbeSnapshot(nw::CameraDisplay &display, nw::VideoLayer &video, const std::string &file);

}  // namespace nwprobe
