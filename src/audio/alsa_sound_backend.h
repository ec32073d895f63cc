// PCM streams over ALSA (libasound). A device that cannot be opened is
// replaced by the "null" device, so a machine without a sound card still
// runs; the null device moves samples at once, so its streams are paced to
// the sample clock.
#pragma once

#include "audio/sound_backend.h"

namespace nw {

class AlsaSoundBackend : public SoundBackend {
public:
    std::unique_ptr<PcmStream> Open(PcmDirection direction, const std::string &device, const PcmFormat &format,
                                    int bufferedChunks, SoundBackendError &error) override;
};

}  // namespace nw
