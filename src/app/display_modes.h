// Screen display modes: the driver interface of the platform's mode list and
// mode switch, and the mode table the main window builds from it.
#pragma once

#include <memory>
#include <vector>

namespace nw {

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;  // Hz, 0 when unknown
    bool operator==(const DisplayMode &) const = default;
};

class DisplayModeDriver {
public:
    virtual ~DisplayModeDriver() = default;
    // Mode number n (from 0); false when there is no such mode.
    virtual bool enumerate(int number, DisplayMode &out) = 0;
    // The screen's present mode.
    virtual DisplayMode current() = 0;
    // True when the mode could be set (nothing changes). Bits per pixel 0
    // means the present depth; refresh 0 any rate.
    virtual bool test(const DisplayMode &mode) = 0;
    // Switches the screen to the mode until the program ends or the mode is
    // switched again; true on success.
    virtual bool set(const DisplayMode &mode) = 0;
};

constexpr int kMaxDisplayModes = 399;

// Ascending by width, then height, then bits per pixel, then refresh rate;
// negative, zero or positive.
int CompareDisplayModes(const DisplayMode &a, const DisplayMode &b);

// Enumerates from mode number 1 until the driver has no more or 399 records
// are held. The first two records are always kept; from the third on, a
// record equal to the last kept one in size and depth is dropped, so of modes
// that differ only in refresh rate the first enumerated stays. Sorted.
std::vector<DisplayMode> CollectDisplayModes(DisplayModeDriver &driver);

// A driver over the X display's RandR extension; a driver without modes when
// there is no X display or no RandR.
std::unique_ptr<DisplayModeDriver> CreateSystemDisplayModeDriver();

}  // namespace nw
