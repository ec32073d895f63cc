#include "connection/pano_exchange.h"

#include <cstdio>
#include <cstring>

#include "connection/camera_display.h"
#include "connection/pano_settings.h"
#include "connection/wire_fields.h"
#include "platform/byte_io.h"

namespace nw {

void BoundPanoTables(PanoSettings &p) {
    for (auto *table : {&p.pictureWidth, &p.pictureHeight})
        for (int32_t &v : *table)
            if (v < 0 || v > kMaxPanoPictureSide) v = 0;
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
            if (r.remaining() < 8) return;
            v = r.f64();
        }
}

PanoExchangeResult exchangePanoSettings(CameraDisplay &d, uint32_t clientVersion, const std::string &filePath) {
    if (d.serverVersion < kPanoVersion || clientVersion < kPanoVersion) return PanoExchangeResult::Skipped;
    if (d.panoSettings == nullptr) {
        d.panoSettings = new PanoSettings();
        d.panoSettings->display = &d;
        d.panoSettings->outputWidth = d.pictureWidth;
        d.panoSettings->outputHeight = d.pictureHeight;
    }
    PanoSettings &p = *d.panoSettings;
    const SocketHandle s = d.socket.load();

    uint8_t ints[kPanoIntTablesSize];
    if (ReceiveField(s, ints, sizeof ints) != FieldStatus::Ok) return PanoExchangeResult::Failed;
    ByteReader ri(ints, sizeof ints);
    for (auto *table : {&p.pictureWidth, &p.pictureHeight, &p.extraViews, &p.viewMode})
        for (int32_t &v : *table) v = ri.i32();
    BoundPanoTables(p);

    uint8_t doubles[kPanoDoubleTablesSize];
    if (ReceiveField(s, doubles, sizeof doubles) != FieldStatus::Ok) return PanoExchangeResult::Failed;
    DecodePanoDoubles(p, doubles, sizeof doubles);

    if (!filePath.empty()) {
        if (std::FILE *f = std::fopen(filePath.c_str(), "rb")) {
            uint8_t fromFile[kPanoDoubleTablesSize];
            size_t n = std::fread(fromFile, 1, sizeof fromFile, f);
            std::fclose(f);
            DecodePanoDoubles(p, fromFile, n);
        }
    }

    TimedLock lock(d.commandMutex.get());
    return SendBytes(s, EncodePanoDoubles(p)) ? PanoExchangeResult::Done : PanoExchangeResult::Failed;
}

}  // namespace nw
