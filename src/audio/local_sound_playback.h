// Playing the sound files of a local or CD recording in step with the video
// a pane plays from the same recording set.
#pragma once

#include <atomic>
#include <functional>

#include "audio/sound_file_reader.h"
#include "audio/sound_mixer.h"
#include "recordings/playback_clock.h"

namespace nw {

// The pane's playback anchor: at wall-clock time `wall` its video showed movie
// time `movie`. Read afresh for every frame, since the pane moves it when the
// operator jumps or pauses.
struct PlaybackAnchor {
    Timeval wall;
    Timeval movie;
    bool paused = false;
};
using PlaybackAnchorSource = std::function<PlaybackAnchor()>;

// The pane's session state value that ends the playing.
constexpr int kSoundStateStop = 1;

// Plays the channel's sound files into the mixer until state is kSoundStateStop:
// the video clock is anchor.movie + (now - anchor.wall); the sound is moved to
// the video clock when the two differ by a second or by more than 50 mixer
// slots, and while no file covers the video clock the player looks again once
// a second. Nothing is mixed while the anchor says paused.
void PlayLocalSound(SoundMixer &mixer, int channel, const SoundFileSet &files,
                    const PlaybackAnchorSource &anchor, const std::atomic<int> &state, PlaybackClock &clock);

}  // namespace nw
