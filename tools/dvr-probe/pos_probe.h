// The POS mode of dvr-probe: one POS search over the POS connection,
// without any window.
#pragma once

namespace nwprobe {

// True when the arguments ask for the POS mode (they hold "--pos").
bool WantsPos(int argc, char **argv);
// Runs it; the process exit status.
int RunPosProbe(int argc, char **argv);

}  // namespace nwprobe
