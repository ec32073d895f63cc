// The display-mode driver over the X server's RandR extension: the screen's
// sizes and their refresh rates are the modes, at the screen's depth.
#include "app/display_modes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>

namespace nw {
namespace {

// Stands in when X or RandR cannot be used. enumerate fails even for number 0, so a caller reading
// the table finds it empty, and every test or set is refused.
class NoDisplayModes : public DisplayModeDriver {
public:
    bool enumerate(int, DisplayMode &) override { return false; }
    DisplayMode current() override { return {}; }
    bool test(const DisplayMode &) override { return false; }
    bool set(const DisplayMode &) override { return false; }
};

// Owns the X connection it is given and closes it in the destructor. The mode table is built once,
// in the constructor, and enumerate, test and set work from it; current asks for the screen's
// configuration each time.
class XrandrDisplayModes : public DisplayModeDriver {
public:
    explicit XrandrDisplayModes(Display *display) : display_(display) {
        root_ = DefaultRootWindow(display_);
        depth_ = DefaultDepth(display_, DefaultScreen(display_));
        XRRScreenConfiguration *config = XRRGetScreenInfo(display_, root_);
        if (config != nullptr) {
            Rotation rotation = 0;
            startSize_ = XRRConfigCurrentConfiguration(config, &rotation);
            startRotation_ = rotation;
            startRate_ = XRRConfigCurrentRate(config);
            XRRFreeScreenConfigInfo(config);
        }
        int sizeCount = 0;
        // The arrays from XRRSizes and XRRRates belong to the X library, so they are not freed
        // here.
        XRRScreenSize *sizes = XRRSizes(display_, DefaultScreen(display_), &sizeCount);
        for (int s = 0; s < sizeCount; ++s) {
            int rateCount = 0;
            short *rates = XRRRates(display_, DefaultScreen(display_), s, &rateCount);
            // A size without listed rates still gets one entry, with rate 0. A size with rates 60
            // and 75 gets two entries, one with none gets one, and set later uses the 0 to choose
            // its call.
            if (rateCount == 0)
                modes_.push_back({static_cast<SizeID>(s), {sizes[s].width, sizes[s].height, depth_, 0}});
            for (int r = 0; r < rateCount; ++r)
                modes_.push_back(
                    {static_cast<SizeID>(s), {sizes[s].width, sizes[s].height, depth_, rates[r]}});
        }
    }
    ~XrandrDisplayModes() override { XCloseDisplay(display_); }

    // Mode 0 is the present mode; the screen's sizes and rates follow from 1,
    // so a table read from number 1 holds every one of them.
    bool enumerate(int number, DisplayMode &out) override {
        if (number == 0) {
            out = current();
            return true;
        }
        // Numbers are one ahead of the table's indexes: with 5 modes, number 5 reads modes_[4] and
        // number 6 returns false, which ends a caller's loop.
        if (number < 1 || number > static_cast<int>(modes_.size())) return false;
        out = modes_[number - 1].mode;
        return true;
    }

    DisplayMode current() override {
        DisplayMode mode;
        mode.bitsPerPixel = depth_;
        XRRScreenConfiguration *config = XRRGetScreenInfo(display_, root_);
        // Without a configuration the result carries the depth only.
        if (config == nullptr) return mode;
        Rotation rotation = 0;
        const SizeID size = XRRConfigCurrentConfiguration(config, &rotation);
        int count = 0;
        XRRScreenSize *sizes = XRRConfigSizes(config, &count);
        // The index is checked against the list, so an unlisted size leaves width and height at
        // their defaults.
        if (size < count) {
            mode.width = sizes[size].width;
            mode.height = sizes[size].height;
        }
        mode.refreshRate = XRRConfigCurrentRate(config);
        XRRFreeScreenConfigInfo(config);
        return mode;
    }

    bool test(const DisplayMode &mode) override { return find(mode) != nullptr; }

    bool set(const DisplayMode &mode) override {
        const Entry *entry = find(mode);
        if (entry == nullptr) return false;
        // The configuration is fetched anew for each change, because the server rejects a request
        // whose configuration timestamp is out of date.
        XRRScreenConfiguration *config = XRRGetScreenInfo(display_, root_);
        if (config == nullptr) return false;
        // The rate comes from the table entry, not from the request. A request with rate 0
        // therefore gets the rate of the first entry of that size, and the call without a rate is
        // used only when the entry has none. The rotation found at start is kept.
        const Status status =
            entry->mode.refreshRate != 0
                ? XRRSetScreenConfigAndRate(display_, config, root_, entry->size, startRotation_,
                                            static_cast<short>(entry->mode.refreshRate), CurrentTime)
                : XRRSetScreenConfig(display_, config, root_, entry->size, startRotation_, CurrentTime);
        XRRFreeScreenConfigInfo(config);
        // Waits until the server has handled the requests, so the change has been processed when
        // set returns.
        XSync(display_, False);
        return status == RRSetConfigSuccess;
    }

private:
    struct Entry {
        SizeID size;
        DisplayMode mode;
    };

    // Depth cannot change on X: a mode asks for the screen's depth or none.
    const Entry *find(const DisplayMode &mode) const {
        if (mode.bitsPerPixel != 0 && mode.bitsPerPixel != depth_) return nullptr;
        for (const Entry &entry : modes_) {
            // A requested rate of 0 matches any rate; otherwise size and rate must both be equal,
            // with no search for the nearest mode.
            if (entry.mode.width == mode.width && entry.mode.height == mode.height &&
                (mode.refreshRate == 0 || entry.mode.refreshRate == mode.refreshRate))
                return &entry;
        }
        return nullptr;
    }

    Display *display_;
    Window root_ = 0;
    int depth_ = 24;
    SizeID startSize_ = 0;
    Rotation startRotation_ = RR_Rotate_0;
    short startRate_ = 0;
    std::vector<Entry> modes_;
};

}  // namespace

// Always returns a driver, so callers need no null check. No DISPLAY variable, a failed connection
// or a missing RandR extension each give the empty driver.
std::unique_ptr<DisplayModeDriver> CreateSystemDisplayModeDriver() {
    if (std::getenv("DISPLAY") == nullptr) return std::make_unique<NoDisplayModes>();
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::make_unique<NoDisplayModes>();
    int eventBase = 0, errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) {
        // No driver owns the connection yet, so it is closed here; on success XrandrDisplayModes
        // takes it over.
        XCloseDisplay(display);
        return std::make_unique<NoDisplayModes>();
    }
    return std::make_unique<XrandrDisplayModes>(display);
}

}  // namespace nw
