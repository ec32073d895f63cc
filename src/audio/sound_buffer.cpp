#include "audio/sound_buffer.h"

#include <cstdio>
#include <new>

namespace nw {

std::string FormatSoundDeviceError(bool input, const SoundBackendError &error, const char *step) {
    char text[512];
    std::snprintf(text, sizeof text, "%s:%x:%s %s", input ? "WAVEIN" : "WAVEOUT",
                  static_cast<unsigned>(error.code), error.text.c_str(), step);
    return text;
}

CSoundBuffer::CSoundBuffer(int32_t size, SoundErrorSink *errors)
    : data_(size > 0 ? new (std::nothrow) uint8_t[size]() : nullptr), size_(0), owns_(true) {
    if (size > 0 && !data_) {
        if (errors) errors->ShowErrorBox("Out of memory!");
        return;
    }
    size_ = size > 0 ? size : 0;
}

CSoundBuffer::CSoundBuffer(uint8_t *data, int32_t size) : data_(data), size_(data ? size : 0), owns_(false) {}

CSoundBuffer::~CSoundBuffer() {
    if (owns_) delete[] data_;
}

}  // namespace nw
