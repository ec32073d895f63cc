/*
 * Loads the overlay pictures through the caller's loader, converts them to surfaces in a display's
 * pixel format and hands out one shared set per format. The table of sets holds weak pointers, so
 * the shared pointers given to the displays decide how long a set lives. A new set is filled by
 * creating a surface of each picture's size and writing the picture's pixels into it.
 */
#include "display/overlay_bitmaps.h"

#include <mutex>
#include <utility>
#include <vector>

namespace nw {
namespace {

constexpr const char *kFiles[kOverlayBitmapCount] = {
    "com/images/record_new.bmp",   "com/images/live_remote2.bmp", "com/images/disk_remote2.bmp",
    "com/images/disk_local2.bmp",  "com/images/playSymbol.bmp",   "com/images/pause.bmp",
    "com/images/rewindSymbol.bmp", "com/images/fastSymbol.bmp",   "com/images/stop.bmp",
    "com/images/pos_font.bmp",
};

struct SharedSet {
    PixelFormat format;
    std::weak_ptr<const OverlayBitmaps> set;
};

// Guards g_shared. It stays held while a set loads, so a second display starting meanwhile waits
// and then gets the same set.
std::mutex g_sharedLock;
std::vector<SharedSet> g_shared;  // one per pixel format in use

// Stores the low bpp bytes of v, lowest byte first.
void storePixel(uint8_t *p, int bpp, uint32_t v) {
    for (int i = 0; i < bpp; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

const char *overlayBitmapFile(OverlayBitmap which) { return kFiles[static_cast<int>(which)]; }

SurfaceResult bitmapToSurface(Surface &surface, const LoadedPicture &picture, int x, int y, int width,
                              int height) {
    if (width == 0) width = picture.width;
    if (height == 0) height = picture.height;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > picture.width ||
        y + height > picture.height ||
        picture.rgb.size() < static_cast<size_t>(picture.width) * picture.height * 3)
        return SurfaceResult::InvalidParams;
    const int bpp = surface.format().bytesPerPixel();
    surface.lock();
    for (int dy = 0; dy < surface.height(); ++dy) {
        // Picks the nearest source row, rounding down, so sy stays below y + height: 4 rows
        // stretched over 8 are read as 0, 0, 1, 1, 2, 2, 3, 3. The product is taken in 64 bits so
        // that it cannot overflow an int.
        int sy = y + static_cast<int>(static_cast<int64_t>(dy) * height / surface.height());
        uint8_t *row = surface.row(dy);
        for (int dx = 0; dx < surface.width(); ++dx) {
            int sx = x + static_cast<int>(static_cast<int64_t>(dx) * width / surface.width());
            const uint8_t *s = &picture.rgb[(static_cast<size_t>(sy) * picture.width + sx) * 3];
            storePixel(row + static_cast<size_t>(dx) * bpp, bpp, surface.colourValue(s[0], s[1], s[2]));
        }
    }
    surface.unlock();
    return SurfaceResult::Ok;
}

std::unique_ptr<Surface> loadPictureSurface(PictureLoader &loader, const std::string &fileName,
                                            const PixelFormat &format) {
    LoadedPicture picture;
    if (!loader.load(fileName, picture)) return nullptr;
    std::unique_ptr<Surface> s = Surface::create(picture.width, picture.height, format);
    if (!s || bitmapToSurface(*s, picture, 0, 0, 0, 0) != SurfaceResult::Ok) return nullptr;
    return s;
}

std::shared_ptr<const OverlayBitmaps> acquireOverlayBitmaps(PictureLoader &loader,
                                                            const PixelFormat &format) {
    std::lock_guard<std::mutex> guard(g_sharedLock);
    for (SharedSet &entry : g_shared) {
        if (!(entry.format == format)) continue;
        // An expired entry falls through to a fresh load, and its slot is refilled below, so a
        // format has at most one entry.
        if (auto held = entry.set.lock()) return held;
    }
    auto set = std::make_shared<OverlayBitmaps>();
    // A picture that fails to load leaves a null surface without stopping the others; the set is
    // shared with that gap until its last holder lets go.
    for (int i = 0; i < kOverlayBitmapCount; ++i)
        set->surfaces[i] = loadPictureSurface(loader, kFiles[i], format);
    std::shared_ptr<const OverlayBitmaps> shared = std::move(set);
    for (SharedSet &entry : g_shared) {
        if (entry.format == format) {
            entry.set = shared;
            return shared;
        }
    }
    g_shared.push_back({format, shared});
    return shared;
}

}  // namespace nw
