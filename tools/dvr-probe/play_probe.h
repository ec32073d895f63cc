// The probe's playback of a recording set (--play FOLDER [--speed S] [--step]
// [--camera N] [--frames K] [--frames-out DIR]): no DVR; the recordings of
// FOLDER are read in place, as the client reads a recording set given on its
// command line, through the local playback loop and the display pipeline into
// a pane of 640 x 480 without a window. One line per frame shown: its number,
// time and size. Plays from the first recording (backwards from the end of the
// last one for a negative speed) until the recordings end or K frames were
// shown. With --step every frame after the first is shown by a single step
// forward (backward for a negative speed), as a user stepping through would.
// Exits 0 when it showed any frame.
#pragma once

namespace nwprobe {

// Whether the command line asks for playback.
bool WantsPlay(int argc, char **argv);
int RunPlayProbe(int argc, char **argv);

}  // namespace nwprobe
