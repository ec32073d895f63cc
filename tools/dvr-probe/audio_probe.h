// The audio mode of dvr-probe: one talk or listen session through the
// program's own session code, with files in place of the sound devices.
#pragma once

namespace nwprobe {

// True when the arguments ask for the audio mode (they hold "--audio").
bool WantsAudio(int argc, char **argv);
// Runs it; the process exit status.
int RunAudioProbe(int argc, char **argv);

}  // namespace nwprobe
