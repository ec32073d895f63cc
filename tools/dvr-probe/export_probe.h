// The probe's AVI export of a recording set (--play FOLDER --export FILE.avi
// [--codec NAME] [--captions] [--camera N]): every recording of the camera is
// exported, from the first recording's start to the last one's end, through
// the local playback loop's export, the display pipeline and the AVI writer,
// as the window's export of a local pane does. With --captions each frame
// carries its time in the skin's medium font (skin/font/mediumFont of the
// current folder). Prints "exported N frames to FILE" and exits 0 when the
// file was finished with at least one frame.
//
// --check-watermark MOVIE (the movie's path, with or without ".jmv") prints
// the watermark check's message for the movie; the key is the watermarkKey
// line of settings.txt in the current folder.
#pragma once

namespace nwprobe {

bool WantsExport(int argc, char **argv);
int RunExportProbe(int argc, char **argv);

bool WantsWatermarkCheck(int argc, char **argv);
int RunWatermarkCheck(int argc, char **argv);

}  // namespace nwprobe
