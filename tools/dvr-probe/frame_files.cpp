/*
 * Adds a PPM file to each present that MemoryPresenter carries out, taking the picture from that
 * class's pixel buffer after the base call.
 */
#include "frame_files.h"

#include <cstdio>

namespace nwprobe {

bool WritePpm(const std::string &fileName, const uint8_t *rgb, int width, int height) {
    std::FILE *f = std::fopen(fileName.c_str(), "wb");
    if (!f) return false;
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    bool ok = std::fprintf(f, "P6\n%d %d\n255\n", width, height) > 0;
    ok = ok && std::fwrite(rgb, 1, bytes, f) == bytes;
    // fclose stands first so that it runs even after a failed write; its own failure counts too,
    // because buffered data may be written only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::remove(fileName.c_str());
    return ok;
}

std::string FrameFilePresenter::fileName(const std::string &folder, int frameNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.ppm", frameNumber);
    return folder + "/" + name;
}

nw::PresentResult FrameFilePresenter::present(const nw::Surface &back, const nw::Rect &source,
                                              const nw::Rect &dest) {
    const nw::PresentResult r = MemoryPresenter::present(back, source, dest);
    if (r != nw::PresentResult::Ok) return r;
    // The number advances even when writing fails, so file names keep step with the presents.
    if (WritePpm(fileName(folder_, next_++), rgb().data(), width(), height()))
        ++written_;
    else
        ++failures_;
    return r;
}

}  // namespace nwprobe
