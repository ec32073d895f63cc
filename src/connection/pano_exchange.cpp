/*
 * Carries the panorama tables between the server, a local file and the display. Login receives the
 * integer tables and then the doubles, lets the file overwrite the doubles and echoes the result;
 * later changes go out one view at a time and are saved. One encoder and one decoder serve both
 * wire and file, so the two layouts stay equal. The settings mutex and the command mutex are taken
 * one after the other, not nested, and that order should be kept.
 */
#include "connection/pano_exchange.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "connection/action_packet.h"
#include "connection/camera_display.h"
#include "connection/pano_settings.h"
#include "connection/wire_fields.h"
#include "platform/byte_io.h"

namespace nw {

void BoundPanoTables(PanoSettings &p) {
    for (auto *table : {&p.pictureWidth, &p.pictureHeight})
        for (int32_t &v : *table)
            if (v < 0 || v > kMaxPanoPictureSide) v = 0;
    // This table is clamped to the nearest bound where the others fall back to 0: 20 becomes 15
    // and -3 becomes 0, but a picture side of 20000 becomes 0.
    for (int32_t &v : p.extraViews) v = v < 0 ? 0 : v > kPanoViews - 1 ? kPanoViews - 1 : v;
    for (int32_t &v : p.viewMode)
        if (v < 0 || v > 255) v = 0;
}

std::vector<uint8_t> EncodePanoDoubles(const PanoSettings &p) {
    ByteWriter w;
    for (const auto &table : p.params)
        for (double v : table) w.f64(v);
    return w.take();
}

void DecodePanoDoubles(PanoSettings &p, const uint8_t *bytes, size_t size) {
    ByteReader r(bytes, size);
    for (auto &table : p.params)
        for (double &v : table) {
            // Values past the last whole double keep what they had: 20 bytes replace just the
            // first two entries of the first table.
            if (r.remaining() < 8) return;
            v = r.f64();
        }
}

PanoExchangeResult exchangePanoSettings(CameraDisplay &d, uint32_t clientVersion,
                                        const std::string &filePath) {
    if (d.serverVersion < kPanoVersion || clientVersion < kPanoVersion) return PanoExchangeResult::Skipped;
    if (d.panoSettings == nullptr) {
        // Settings that already exist are reused with their output size; only the tables are
        // overwritten below.
        d.panoSettings = new PanoSettings();
        d.panoSettings->display = &d;
        d.panoSettings->outputWidth = d.pictureWidth;
        d.panoSettings->outputHeight = d.pictureHeight;
    }
    PanoSettings &p = *d.panoSettings;
    const SocketHandle s = d.socket.load();

    uint8_t ints[kPanoIntTablesSize];
    // Received before the settings are locked, so a failure here leaves the tables untouched.
    if (ReceiveField(s, ints, sizeof ints) != FieldStatus::Ok) return PanoExchangeResult::Failed;
    TimedLock held(&p.mutex);
    ByteReader ri(ints, sizeof ints);
    for (auto *table : {&p.pictureWidth, &p.pictureHeight, &p.extraViews, &p.viewMode})
        for (int32_t &v : *table) v = ri.i32();
    BoundPanoTables(p);

    uint8_t doubles[kPanoDoubleTablesSize];
    // The integer tables are already replaced at this point, so a failure here leaves them beside
    // the old doubles.
    if (ReceiveField(s, doubles, sizeof doubles) != FieldStatus::Ok) return PanoExchangeResult::Failed;
    DecodePanoDoubles(p, doubles, sizeof doubles);

    if (!filePath.empty()) {
        if (std::FILE *f = std::fopen(filePath.c_str(), "rb")) {
            uint8_t fromFile[kPanoDoubleTablesSize];
            size_t n = std::fread(fromFile, 1, sizeof fromFile, f);
            std::fclose(f);
            // Applied after the server's values so that the local ones win; a short file leaves
            // the server's values in the remaining entries.
            DecodePanoDoubles(p, fromFile, n);
        }
    }

    const std::vector<uint8_t> echo = EncodePanoDoubles(p);
    // The echo is already a private copy, so the settings are free for other threads while this
    // one waits for the command mutex and sends.
    held.release();
    TimedLock lock(d.commandMutex.get());
    return SendBytes(s, echo) ? PanoExchangeResult::Done : PanoExchangeResult::Failed;
}

std::string PanoFileName(const std::string &serverName) {
    if (serverName.empty() || serverName.find_first_of("/\\") != std::string::npos ||
        serverName.find("..") != std::string::npos)
        return "";
    return "pano/" + serverName;
}

bool savePanoSettings(const PanoSettings &p, const std::string &path) {
    // PanoFileName gives an empty path for a name it refuses, so copyPanoView then returns false
    // even if each send succeeded.
    if (path.empty()) return false;
    std::vector<uint8_t> bytes;
    {
        TimedLock held(&p.mutex);
        bytes = EncodePanoDoubles(p);
    }
    const std::filesystem::path target(path);
    std::error_code ec;
    // An error here is not tested directly: without the folder, the fopen below fails and reports
    // it.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // The temporary file sits in the target's own folder, so the rename stays on one file system
    // and can replace the target in one step.
    const std::string temporary = path + ".new";
    std::FILE *f = std::fopen(temporary.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        return false;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) std::remove(temporary.c_str());
    return !ec;
}

bool sendPanoView(CameraDisplay &d, int view, uint32_t clientVersion) {
    if (d.serverVersion < kPanoVersion || clientVersion < kPanoVersion) return true;
    if (d.panoSettings == nullptr || view < 0 || view >= kPanoViews) return false;
    std::vector<uint8_t> bytes = EncodeActionPacket('C', 33.0);
    ByteWriter w;
    w.i32(view);
    {
        TimedLock held(&d.panoSettings->mutex);
        // One value comes from each table: view 3 sends params[0][3] to params[7][3], 64 bytes
        // after the 4-byte index.
        for (const auto &table : d.panoSettings->params) w.f64(table[view]);
    }
    bytes.insert(bytes.end(), w.data().begin(), w.data().end());
    TimedLock lock(d.commandMutex.get());
    return SendBytes(d.socket.load(), bytes);
}

bool copyPanoView(CameraDisplay &d, int view, const std::string &serverName,
                  const std::vector<PanoPeer> &peers, uint32_t clientVersion) {
    if (d.panoSettings == nullptr || view < 0 || view >= kPanoViews) return false;
    // The values are copied out first so that the mutexes of two displays are not held together;
    // two copies running in opposite directions could otherwise block each other.
    std::array<double, 8> values{};
    {
        TimedLock held(&d.panoSettings->mutex);
        for (int t = 0; t < 8; ++t) values[t] = d.panoSettings->params[t][view];
    }
    bool ok = true;
    for (const PanoPeer &peer : peers) {
        CameraDisplay *other = peer.display;
        if (other == nullptr || other->panoSettings == nullptr || peer.serverName != serverName) continue;
        if (other != &d) {
            TimedLock held(&other->panoSettings->mutex);
            for (int t = 0; t < 8; ++t) other->panoSettings->params[t][view] = values[t];
        }
        // The send stands left of && so that it still runs after an earlier peer has failed. The
        // display d is itself sent to only if it is listed in peers under this server name.
        ok = sendPanoView(*other, view, clientVersion) && ok;
    }
    const std::string file = PanoFileName(serverName);
    return savePanoSettings(*d.panoSettings, file) && ok;
}

}  // namespace nw
