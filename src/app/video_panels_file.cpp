/*
 * Packs the pane records into a flat byte image, unpacks them again, and reads or replaces the
 * file that holds them. Writing goes through SerializeVideoPanels and reading through
 * ParseVideoPanels, so both must keep the same field order. A record carries no index of its own,
 * and its position in the file is what ties it to a pane.
 */
#include "app/video_panels_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>

#include "app/pane_layout.h"
#include "platform/byte_io.h"

namespace nw {

std::vector<uint8_t> SerializeVideoPanels(const std::vector<VideoPanelRecord> &records) {
    ByteWriter w;
    for (const VideoPanelRecord &record : records) {
        w.fixedText(record.serverName, kVideoPanelNameSize);
        w.f32(record.scale);
        w.i32(record.camera);
    }
    return w.take();
}

std::vector<VideoPanelRecord> ParseVideoPanels(const std::vector<uint8_t> &bytes) {
    std::vector<VideoPanelRecord> records;
    ByteReader r(bytes);
    // Bytes after the last whole record are ignored: 120 bytes give two records, and the 4 left
    // over are dropped.
    while (r.remaining() >= static_cast<size_t>(kVideoPanelRecordSize) && records.size() < kPaneCount) {
        VideoPanelRecord record;
        // The name is cut at byte 49 even when the field carries no NUL.
        std::string name = r.fixedText(kVideoPanelNameSize);
        if (name.size() > kVideoPanelNameSize - 1) name.resize(kVideoPanelNameSize - 1);
        record.serverName = name;
        record.scale = r.f32();
        record.camera = r.i32();
        records.push_back(record);
    }
    return records;
}

std::vector<VideoPanelRecord> ReadVideoPanelsFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseVideoPanels(bytes);
}

bool WriteVideoPanelsFile(const std::vector<VideoPanelRecord> &records, const std::string &path) {
    // Panes are saved from the GUI and from session threads.
    static std::mutex writeLock;
    // The lock also covers the temporary file, whose name is the same for each writer of one path.
    std::lock_guard<std::mutex> hold(writeLock);
    const std::vector<uint8_t> bytes = SerializeVideoPanels(records);
    const std::string temporary = path + ".tmp";
    std::FILE *f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close is checked too, because buffered bytes may be written out only now.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace nw
