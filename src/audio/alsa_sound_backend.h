// PCM streams over ALSA (libasound). On a machine without any sound card the
// unnamed device ("default") is replaced by the "null" device, so the
// program still runs; any other device that cannot be opened is an error for
// the caller to report. The null device moves samples at once, so its
// streams are paced to the sample clock.
#pragma once

#include "audio/sound_backend.h"

namespace nw {

// True when a failed open of the device may fall back to "null": only the
// unnamed device, and only on a machine that has no sound card.
bool FallsBackToNullDevice(const std::string &device, bool machineHasSoundCard);

class AlsaSoundBackend : public SoundBackend {
public:
    std::unique_ptr<PcmStream> Open(PcmDirection direction, const std::string &device,
                                    const PcmFormat &format, int bufferedChunks,
                                    SoundBackendError &error) override;
};

}  // namespace nw
