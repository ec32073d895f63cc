// The panorama tables of the login handshake (servers and clients 4.4.9 and
// later): the server sends the four integer tables (4 x 64 bytes) and the
// eight double tables (8 x 128 bytes); a local file "pano/<server entry>"
// replaces the double tables; the client sends the double tables back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "connection/socket_helpers.h"

namespace nw {

struct CameraDisplay;
struct PanoSettings;

constexpr uint32_t kPanoVersion = 4004009;
constexpr int kPanoIntTablesSize = 4 * 64;
constexpr int kPanoDoubleTablesSize = 8 * 128;

// The double tables as the file and the wire hold them (1024 bytes).
std::vector<uint8_t> EncodePanoDoubles(const PanoSettings &p);
// Reads as many whole doubles as the bytes hold, in table order.
void DecodePanoDoubles(PanoSettings &p, const uint8_t *bytes, size_t size);

enum class PanoExchangeResult { Skipped, Done, Failed };

// Runs the exchange on the display's socket when both versions are at least
// 4.4.9, creating the display's settings when it has none. filePath is the
// local override file ("" = none). Failed when the tables did not arrive
// whole or the echo could not be sent.
PanoExchangeResult exchangePanoSettings(CameraDisplay &d, uint32_t clientVersion, const std::string &filePath);

}  // namespace nw
