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

// The local file of a server entry, "pano/<name>"; "" when the name is empty
// or could reach outside the folder (a separator or "..").
std::string PanoFileName(const std::string &serverName);

// Writes the double tables to path (1024 bytes), creating its folder; the
// file is replaced whole or left as it was. False when it could not be written.
bool savePanoSettings(const PanoSettings &p, const std::string &path);

enum class PanoExchangeResult { Skipped, Done, Failed };

// Runs the exchange on the display's socket when both versions are at least
// 4.4.9, creating the display's settings when it has none. filePath is the
// local override file ("" = none). Failed when the tables did not arrive
// whole or the echo could not be sent.
PanoExchangeResult exchangePanoSettings(CameraDisplay &d, uint32_t clientVersion,
                                        const std::string &filePath);

// Sends view 0..15 to the server under the display's command lock: the
// 'C' 33.0 command, the view index (int32) and its eight doubles. True when
// skipped (a side older than 4.4.9) or sent whole.
bool sendPanoView(CameraDisplay &d, int view, uint32_t clientVersion);

// A display showing a pane of some server entry.
struct PanoPeer {
    CameraDisplay *display = nullptr;
    std::string serverName;
};

// Gives view 0..15 of d to every display of peers with panorama settings and
// the server name serverName (copying the eight values into the others),
// sends it on each, then writes d's file. False when a send or the file failed.
bool copyPanoView(CameraDisplay &d, int view, const std::string &serverName,
                  const std::vector<PanoPeer> &peers, uint32_t clientVersion);

}  // namespace nw
