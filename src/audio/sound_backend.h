// The sound driver layer: PCM capture and playback streams opened by name.
// Each stream is used by the one thread that opened it; every blocking call
// takes a deadline so that the thread can notice a stop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/settings_file.h"

namespace nw {

enum class PcmDirection { kCapture, kPlayback };

struct PcmFormat {
    int channels = 1;
    int rate = 8000;
    int bits = 16;
    int chunkFrames = 160;  // frames moved by one read or write
    int chunkBytes() const { return chunkFrames * channels * bits / 8; }
};

struct SoundBackendError {
    int code = 0;      // positive error number of the driver
    std::string text;  // the driver's text for it
};

class PcmStream {
public:
    virtual ~PcmStream() = default;
    // Reads one chunk of format().chunkBytes() bytes, waiting at most timeoutMs.
    // Returns the bytes read (a whole chunk), 0 when the deadline passed first,
    // or a negative error number.
    virtual int Read(uint8_t *data, int timeoutMs) = 0;
    // Writes one chunk, waiting at most timeoutMs for room; same results.
    virtual int Write(const uint8_t *data, int timeoutMs) = 0;
    // Drops whatever the device still holds.
    virtual void Drop() = 0;
    virtual const PcmFormat &format() const = 0;
    virtual SoundBackendError LastError() const = 0;
};

class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    // Opens the named device with the format and room for bufferedChunks
    // chunks; nullptr with the error filled in when it cannot.
    virtual std::unique_ptr<PcmStream> Open(PcmDirection direction, const std::string &device,
                                            const PcmFormat &format, int bufferedChunks,
                                            SoundBackendError &error) = 0;
};

// Names of the capture and playback devices ("default" unless set).
struct SoundDeviceNames {
    std::string capture = "default";
    std::string playback = "default";
};

constexpr char kCaptureDeviceSetting[] = "captureDevice";
constexpr char kPlaybackDeviceSetting[] = "playbackDevice";

// The "captureDevice" and "playbackDevice" settings of the settings file; a
// missing file, line or value keeps "default".
SoundDeviceNames LoadSoundDeviceNames(const std::string &path = kSettingsFileName);

}  // namespace nw
