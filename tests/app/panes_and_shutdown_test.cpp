/*
 * Pane rectangles, the saved pane list, the shutdown sequence and the full screen switch are
 * checked without touching real panes or display modes. The first two compare exact numbers and
 * bytes. The other two run the real code against fakes that log calls or hold a pretended state,
 * so a test prepares the fake, runs the code and then reads what the fake kept.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/full_screen.h"
#include "app/pane_layout.h"
#include "app/shutdown.h"
#include "app/video_panels_file.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

// The area is given as left, top, right, bottom: four cells of 160 with three gaps of 1 fill 10 to
// 653, and four of 120 with three gaps fill 20 to 503. Cells are numbered quarter by quarter, so
// cell 4 starts the top right quarter and cell 8 the bottom left. The second index picks the size:
// a sixteenth, the quarter the cell belongs to, or the whole area.
TEST(PaneLayoutTest, SixteenCellsQuartersAndWhole) {
    const PaneLayouts l = BuildPanelLayouts({10, 20, 653, 503});
    EXPECT_EQ(l[0][0], (PaneRect{10, 20, 160, 120}));
    EXPECT_EQ(l[1][0], (PaneRect{171, 20, 160, 120}));
    EXPECT_EQ(l[2][0], (PaneRect{10, 141, 160, 120}));
    EXPECT_EQ(l[4][0], (PaneRect{332, 20, 160, 120}));
    EXPECT_EQ(l[5][0], (PaneRect{493, 20, 160, 120}));
    EXPECT_EQ(l[8][0], (PaneRect{10, 262, 160, 120}));
    EXPECT_EQ(l[10][0], (PaneRect{10, 383, 160, 120}));
    EXPECT_EQ(l[15][0], (PaneRect{493, 383, 160, 120}));
    EXPECT_EQ(l[0][1], (PaneRect{10, 20, 320, 240}));
    EXPECT_EQ(l[5][1], (PaneRect{332, 20, 320, 240}));
    EXPECT_EQ(l[9][1], (PaneRect{10, 262, 320, 240}));
    EXPECT_EQ(l[14][1], (PaneRect{332, 262, 320, 240}));
    EXPECT_EQ(l[7][2], (PaneRect{11, 21, 640, 480}));
    // Cells never overlap and stay inside the area.
    for (int a = 0; a < kPaneCount; ++a) {
        const PaneRect &p = l[a][0];
        EXPECT_GE(p.x, 10);
        EXPECT_LE(p.x + p.width, 653);
        EXPECT_LE(p.y + p.height, 503);
        for (int b = a + 1; b < kPaneCount; ++b) {
            const PaneRect &q = l[b][0];
            // Edges that touch count as apart, since a cell ends just before x + width; one axis
            // without overlap is enough.
            const bool apart = p.x + p.width <= q.x || q.x + q.width <= p.x || p.y + p.height <= q.y ||
                               q.y + q.height <= p.y;
            EXPECT_TRUE(apart) << a << " " << b;
        }
    }
}

TEST(VideoPanelsFileTest, BytesRoundTripAndLimits) {
    std::vector<VideoPanelRecord> records(2);
    records[0] = {"dvr1", 1.0f, 2};
    records[1] = {std::string(60, 'n'), 2.0f, -1};
    const auto bytes = SerializeVideoPanels(records);
    // A record takes 58 bytes: 50 for the name with its NUL, then a 4-byte float and a 4-byte
    // integer.
    ASSERT_EQ(bytes.size(), 116u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "dvr1");
    EXPECT_EQ(bytes[4], 0);
    EXPECT_EQ(bytes[49], 0);
    // Both numbers are little-endian: 1.0f is 0x3F800000, stored as 00 00 80 3F, and camera 2
    // follows as 02 00 00 00.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 50, bytes.begin() + 58),
              (std::vector<uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x02, 0x00, 0x00, 0x00}));
    EXPECT_EQ(bytes[58 + 49], 0);  // a long name is cut to 49 characters

    auto back = ParseVideoPanels(bytes);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], records[0]);
    EXPECT_EQ(back[1].serverName, std::string(49, 'n'));
    EXPECT_EQ(back[1].camera, -1);

    // A torn last record is dropped; a name field without a NUL is cut at 49.
    std::vector<uint8_t> torn(58 + 30, 'x');
    // Of the 88 bytes only the first 58 make a whole record; the remaining 30 are ignored.
    back = ParseVideoPanels(torn);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].serverName, std::string(49, 'x'));

    nwtest::ScratchDir dir;
    // Reading before anything was written gives an empty list, not an error.
    EXPECT_TRUE(ReadVideoPanelsFile().empty());
    // Records without a server are written too, so a record's position survives the round trip: 16
    // * 58 = 928 bytes.
    std::vector<VideoPanelRecord> sixteen(16);
    sixteen[3] = {"yard", 0.5f, 7};
    ASSERT_TRUE(WriteVideoPanelsFile(sixteen));
    EXPECT_EQ(nwtest::ReadFileBytes("videoPanels.dat").size(), 928u);
    EXPECT_EQ(ReadVideoPanelsFile(), sixteen);
    EXPECT_EQ(ReadVideoPanelsFile()[0].serverName, "__NO_SERVER__");
}

// Records every shutdown call; panes named by the test stay active for a set
// number of polls (-1: never stop).
class FakeShutdown : public ShutdownTarget {
public:
    explicit FakeShutdown(std::vector<int> pollsLeft) : pollsLeft_(std::move(pollsLeft)) {}
    void setProgramClosing() override { log.push_back("closing"); }
    void hangUpDialUp() override { log.push_back("hangup"); }
    bool inFullScreen() override { return fullScreen; }
    void leaveFullScreen() override { log.push_back("leave"); }
    bool stopRecorders() override {
        log.push_back("recorders");
        return recording;
    }
    void reloadLocalFileList() override { log.push_back("reload"); }
    int paneCount() override { return static_cast<int>(pollsLeft_.size()); }
    // Any count but 0 means active, which covers both a countdown and the endless -1.
    bool paneSessionActive(int pane) override { return pollsLeft_[pane] != 0; }
    void stopPaneDisplay(int pane) override { log.push_back("stop" + std::to_string(pane)); }
    void closeAviWriters() override { log.push_back("avi"); }
    // Sleeping is the only thing that moves the fake's time: each call takes one from the positive
    // counts, so a pane given 3 is inactive after three sleeps, while -1 is never reduced.
    void sleepMs(int ms) override {
        sleptMs += ms;
        for (int &left : pollsLeft_)
            if (left > 0) --left;
    }
    bool fullScreen = false;
    bool recording = false;
    int sleptMs = 0;
    std::vector<std::string> log;

private:
    std::vector<int> pollsLeft_;
};

TEST(ShutdownTest, OrderAndWaits) {
    FakeShutdown idle(std::vector<int>(16, 0));
    RunShutdown(idle);
    // With no active pane there is nothing to stop and no sleep at all, not even the closing one.
    EXPECT_EQ(idle.log, (std::vector<std::string>{"closing", "hangup", "recorders", "avi"}));
    EXPECT_EQ(idle.sleptMs, 0);

    std::vector<int> panes(16, 0);
    panes[2] = 3;
    panes[7] = -1;  // never stops
    FakeShutdown stuck(panes);
    stuck.fullScreen = true;
    stuck.recording = true;
    RunShutdown(stuck);
    EXPECT_EQ(stuck.log, (std::vector<std::string>{"closing", "hangup", "leave", "recorders", "reload",
                                                   "stop2", "stop7", "avi"}));
    // Pane 7 never stops, so the wait is given up after nine sleeps of 200 ms; one more follows,
    // 2000 ms in all.
    EXPECT_EQ(stuck.sleptMs, 9 * 200 + 200);

    panes[7] = 0;
    FakeShutdown quick(panes);
    RunShutdown(quick);
    // The fake took its own copy of the counts, so pane 2 starts at 3 again. It is inactive after
    // 600 ms, which ends the wait early, and the last 200 ms are added.
    EXPECT_EQ(quick.sleptMs, 3 * 200 + 200);
}

// A display whose modes are accepted by colour depth alone. Testing a mode never changes the
// present one; only a successful set does.
class FakeModes : public DisplayModeDriver {
public:
    bool enumerate(int, DisplayMode &) override { return false; }
    DisplayMode current() override { return now; }
    bool test(const DisplayMode &m) override {
        tested.push_back(m);
        return possible.count(m.bitsPerPixel) != 0;
    }
    bool set(const DisplayMode &m) override {
        if (!setWorks) return false;
        now = m;
        return true;
    }
    DisplayMode now{1920, 1080, 24, 60};
    std::set<int> possible;
    bool setWorks = true;
    std::vector<DisplayMode> tested;
};

class FakeWindow : public FullScreenWindow {
public:
    explicit FakeWindow(FakeModes &modes) : modes_(modes) {}
    void place(int x, int y, int w, int h) override { last = {x, y, w, h}; }
    // The size comes from the fake driver's present mode, so a window placed after a mode change
    // covers the new screen. The driver must therefore outlive the window.
    void screenSize(int &w, int &h) override {
        w = modes_.now.width;
        h = modes_.now.height;
    }
    void setMinimizeEnabled(bool e) override { minimizeEnabled = e; }
    void setMaximizeChecked(bool c) override { maximizeChecked = c; }
    PaneRect last;
    bool minimizeEnabled = true;
    bool maximizeChecked = false;

private:
    FakeModes &modes_;
};

TEST(FullScreenTest, EnterFallsBackToPresentDepthAndLeaveRestores) {
    FakeModes modes;
    FakeWindow window(modes);
    FullScreenSwitch sw(modes, window);
    sw.saveStartMode(modes.now);

    // Neither depth can be set: the screen stays, the window still covers it.
    sw.set(true, 1024, 768, 32);
    EXPECT_FALSE(sw.active());
    // The requested 32 bits are tested first, then the same request with the present depth of 24.
    EXPECT_EQ(modes.tested.size(), 2u);
    EXPECT_EQ(modes.tested[1].bitsPerPixel, 24);
    EXPECT_EQ(window.last, (PaneRect{0, 0, 1920, 1080}));
    EXPECT_FALSE(window.maximizeChecked);

    FakeModes modes2;
    modes2.possible = {24};
    FakeWindow window2(modes2);
    FullScreenSwitch sw2(modes2, window2);
    sw2.saveStartMode(modes2.now);
    sw2.set(true, 1024, 768, 32);
    EXPECT_TRUE(sw2.active());
    EXPECT_EQ(modes2.now.width, 1024);
    EXPECT_EQ(window2.last, (PaneRect{0, 0, 1024, 768}));
    EXPECT_FALSE(window2.minimizeEnabled);
    EXPECT_TRUE(window2.maximizeChecked);

    modes2.setWorks = false;  // a failed restore keeps full screen
    // The state changes only once the mode is really set, so the same call can be repeated and
    // succeeds when the driver works again.
    sw2.set(false, 1024, 768, 32);
    EXPECT_TRUE(sw2.active());
    modes2.setWorks = true;
    sw2.set(false, 1024, 768, 32);
    EXPECT_FALSE(sw2.active());
    EXPECT_EQ(modes2.now, (DisplayMode{1920, 1080, 24, 60}));
    EXPECT_TRUE(window2.minimizeEnabled);
    EXPECT_FALSE(window2.maximizeChecked);
}

}  // namespace
}  // namespace nw
