// The watermark check of a movie made by a DVR: the keyed digests stored in
// the movie's watermark block are computed again from the .seek file and the
// .jmv content and compared.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/settings_file.h"
#include "recordings/md5.h"

namespace nw {

// The settings file (kSettingsFileName) holds the watermark key as the line
// "watermarkKey=<32 hex digits>". There is no built-in key.
constexpr char kWatermarkKeySetting[] = "watermarkKey";

struct WatermarkKey {
    std::array<uint8_t, 16> bytes{};
    ~WatermarkKey();  // wipes the key
};

// Reads the key from the settings file; nothing when the file or the setting
// is missing or is not 32 hex digits. The key is never printed.
std::optional<WatermarkKey> LoadWatermarkKey(const std::string &settingsPath = kSettingsFileName);

// MD5 over the key followed by the first `length` bytes of the file from its
// start; nothing on a read error.
std::optional<Md5Digest> KeyedFileDigest(const WatermarkKey &key, std::FILE *file, int64_t length);

// Result bits of a check.
constexpr int kWatermarkNoSignature = 1;
constexpr int kWatermarkContentChanged = 2;
constexpr int kWatermarkIndexChanged = 4;

enum class WatermarkOutcome {
    NoKey,        // no watermark key is set: the movie cannot be checked
    CannotOpen,   // the .jmv file cannot be opened
    NoSignature,  // bit 1: no watermark block
    Failed,       // bit 2 or 4: content or index changed
    Passed,
};

struct WatermarkResult {
    WatermarkOutcome outcome = WatermarkOutcome::NoKey;
    int bits = 0;
};

constexpr char kWatermarkNoKeyText[] = "The watermark cannot be checked: no watermark key is set.";

// Checks the movie at moviePath (without extension). Without a key the check
// says it cannot check and reads nothing.
WatermarkResult CheckMovieWatermark(const std::string &moviePath, const std::optional<WatermarkKey> &key);

}  // namespace nw
