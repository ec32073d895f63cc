// A motion region set as the DVR sends it, from any bytes: read, taken into
// the editor's geometry, merged, hit and moved; the invariants must hold and
// what goes back to the DVR must read as it was written.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "connection/motion_wire.h"
#include "dialogs/motion_region_geometry.h"
#include "dialogs/motion_region_wire.h"
#include "fuzz_support.h"

namespace {

// True while the set is within both size limits, the selection is -1 or a valid index, and no two
// unlocked regions overlap. Each pair is compared once; a pair with a locked region in it may
// overlap.
bool Invariants(const nw::MotionRegionSet &set) {
    const int n = static_cast<int>(set.regions.size());
    if (n > nw::kMaxRegionsInSet || set.selected < -1 || set.selected >= n) return false;
    if (nw::RectCount(set) > nw::kMaxRectsInSet) return false;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (!set.regions[i].locked && !set.regions[j].locked &&
                nw::RegionsOverlap(set.regions[i], set.regions[j]))
                return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The whole input is written before the other end is read, so a write larger than the buffer
    // would block for good.
    if (size > 60000) return 0;  // what one socket buffer holds
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    if (size > 0 && write(fds[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    // Ends the stream, so that a message cut short gives the reader an end of file instead of a
    // wait for more.
    shutdown(fds[1], SHUT_WR);
    nw::WireMotionRegionSet wire;
    const bool read = nw::ReadRegionSet(fds[0], wire);
    close(fds[0]);
    close(fds[1]);
    if (!read) return 0;
    if (wire.regions.size() > static_cast<size_t>(nw::kMaxMotionRegions)) std::abort();

    nw::MotionRegionSet set = nw::RegionSetFromWire(wire);
    nw::MergeRegions(set);
    nw::ComputeAllOutlines(set);
    if (!Invariants(set)) std::abort();
    nw::CanvasPoint at;
    nw::RectRef hit;
    // The point comes from the last two bytes: an input ending in 100, 50 gives x = 150 and y =
    // 200. The largest values are 765 and 510.
    const int32_t x = size > 3 ? data[size - 1] * 3 : 0, y = size > 3 ? data[size - 2] * 2 : 0;
    nw::HitTestRegions(x, y, set, &at, &hit);
    if (hit) {
        // A copy, since resizing works on the set that holds this rectangle.
        nw::MotionRect start = set.regions[hit.region].rects[hit.rect];
        hit = nw::ResizeRect(set, hit, start, at, x - 40, y + 25);
    }
    if (set.selected >= 0) nw::MoveRegion(set, set.selected, 7, -5);
    nw::AddRegion(set, nw::NewRegion(x, y, 9, 9, 128, 8));
    if (!Invariants(set)) std::abort();

    const std::vector<uint8_t> bytes = nw::EncodeRegionSet(nw::RegionSetToWire(set));
    if (bytes.size() > 60000) return 0;
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    if (!bytes.empty() && write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    shutdown(fds[1], SHUT_WR);
    nw::WireMotionRegionSet back;
    const bool again = nw::ReadRegionSet(fds[0], back);
    close(fds[0]);
    close(fds[1]);
    // Compared with the edited set and not with the first message, because merging, resizing,
    // moving and adding may have changed the regions since.
    if (!again || back != nw::RegionSetToWire(set)) std::abort();
    return 0;
}
