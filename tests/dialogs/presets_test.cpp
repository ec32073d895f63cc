/*
 * Checks camera layout presets from their text form to their opening. Panes become one line of
 * star-separated groups, and such a line with a name and a description makes up a preset in the
 * file, which is parsed back into entries. The manager tests work on a plain state object and
 * table, without any window. The opening tests run against a host that records its calls and adds
 * up the requested waits instead of sleeping, so closing, waiting and connecting can be compared
 * as a list of events and a sum of milliseconds.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <mutex>

#include "dialogs/preset_file.h"
#include "dialogs/preset_manager_logic.h"
#include "dialogs/preset_opening.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

// Builds the entry a test expects. Panes not listed keep the defaults of an empty entry, and the
// order of the list does not matter because the pane number is the index. That number is not
// checked, so it must be within 0..15.
PresetEntry Layout(std::initializer_list<std::tuple<int, std::string, int, float>> panes,
                   std::string name = "", std::string description = "") {
    PresetEntry e;
    for (const auto &[pane, server, camera, scale] : panes) {
        e.servers[pane] = server;
        e.cameras[pane] = camera;
        e.scales[pane] = scale;
    }
    e.name = std::move(name);
    e.description = std::move(description);
    return e;
}

// A group is pane, server, camera and scale with six decimals, each followed by a star. Pane 5 is
// given first here but written after pane 0, so equal layouts give equal text.
TEST(PresetLayout, FormatsGroupsInPaneOrderAndReadsThemBack) {
    const PresetEntry e = Layout({{5, "Garage", 0, 1.0f}, {0, "Lobby", 2, 0.5f}});
    EXPECT_EQ(FormatPresetLayout(e), "0*Lobby*2*0.500000*5*Garage*0*1.000000*");
    const PresetEntry back = ParsePresetLayout("0*Lobby*2*0.500000*5*Garage*0*1.000000*");
    EXPECT_EQ(back, e);
    for (int p : {1, 2, 3, 4, 6, 15}) EXPECT_FALSE(back.servers[p].has_value()) << p;
    EXPECT_EQ(FormatPresetLayout(PresetEntry{}), "");
}

// Bad groups are skipped one at a time: 16 and -1 are dropped while 15 in the same line is kept,
// and "2*B*" is dropped for want of a camera and scale. Text where a number belongs is different,
// as it reads as 0 and the group stays: "x*A*y*z*" puts A on pane 0 with camera 0 and scale 0.
TEST(PresetLayout, ReadingCases) {
    const struct {
        const char *what;
        std::string line;
        PresetEntry expected;
    } cases[] = {
        {"runs of stars", "**3***Yard**1*2.000000****", Layout({{3, "Yard", 1, 2.0f}})},
        {"pane outside 0..15", "16*Far*1*1.0*-1*Neg*1*1.0*15*Last*19*0.5*", Layout({{15, "Last", 19, 0.5f}})},
        {"huge pane number", "99999999999*X*1*1.0*2*Y*0*1.0*", Layout({{2, "Y", 0, 1.0f}})},
        {"incomplete last group", "1*A*0*1.0*2*B*", Layout({{1, "A", 0, 1.0f}})},
        {"later group wins", "1*A*0*1.0*1*B*3*2.0*", Layout({{1, "B", 3, 2.0f}})},
        {"not numbers", "x*A*y*z*", Layout({{0, "A", 0, 0.0f}})},
        {"empty", "", PresetEntry{}},
    };
    for (const auto &c : cases) EXPECT_EQ(ParsePresetLayout(c.line), c.expected) << c.what;
}

TEST(PresetLayout, NumbersDoNotFollowTheLocale) {
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // A German locale writes 0.5 as "0,5", which would show up in the line. On a machine without
    // that locale setlocale returns null and C.UTF-8 is used, so the test then shows less but
    // still runs.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) std::setlocale(LC_NUMERIC, "C.UTF-8");
    const PresetEntry e = Layout({{0, "Lobby", 2, 0.5f}});
    EXPECT_EQ(FormatPresetLayout(e), "0*Lobby*2*0.500000*");
    EXPECT_EQ(ParsePresetLayout("0*Lobby*2*0.500000*"), e);
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECT and not ASSERT so that a failure still reaches this line.
    std::setlocale(LC_NUMERIC, before.c_str());
}

// A star would split the name into two fields and a line break would end the layout line early. An
// empty name is left out as well: runs of stars are read as one, so the camera would be taken for
// the server. Pane 3 is missing because it is not connected.
TEST(PresetLayout, ServerNamesThatWouldBreakTheLineAreLeftOut) {
    PresetPanes panes;
    panes[0] = {true, "Lobby", 2, 0.5f};
    panes[1] = {true, "Bad*Name", 0, 1.0f};
    panes[2] = {true, "Two\nLines", 0, 1.0f};
    panes[3] = {false, "Off", 0, 1.0f};
    panes[4] = {true, "", 0, 1.0f};
    panes[5] = {true, "Garage", 0, 1.0f};
    EXPECT_EQ(LayoutOfPanes(panes), "0*Lobby*2*0.500000*5*Garage*0*1.000000*");
    EXPECT_EQ(LayoutOfPanes(PresetPanes{}), "");
}

// A preset takes three lines, and blank ones count: "Empty" is followed by an empty description
// and an empty layout and is kept, while "Half" has a name alone and is dropped.
TEST(PresetFile, ReadsCrLfAndLfAlikeAndDropsAnIncompleteLastPreset) {
    const std::string crlf =
        "Front desk\r\nLobby and garage\r\n0*Lobby*2*0.500000*5*Garage*0*1.000000*\r\n"
        "Empty\r\n\r\n\r\nHalf\r\n";
    const std::string lf =
        "Front desk\nLobby and garage\n0*Lobby*2*0.500000*5*Garage*0*1.000000*\n"
        "Empty\n\n\nHalf\n";
    const std::vector<PresetEntry> expected = {
        Layout({{0, "Lobby", 2, 0.5f}, {5, "Garage", 0, 1.0f}}, "Front desk", "Lobby and garage"),
        Layout({}, "Empty", ""),
    };
    EXPECT_EQ(ParsePresetFile(crlf), expected);
    EXPECT_EQ(ParsePresetFile(lf), expected);
    // Writing uses CRLF. The 6 bytes cut off are "Half\r\n", the incomplete preset that parsing
    // left out.
    EXPECT_EQ(FormatPresetFile(expected), crlf.substr(0, crlf.size() - 6));
    EXPECT_TRUE(ParsePresetFile("").empty());
    EXPECT_TRUE(ParsePresetFile("Only a name\r\n").empty());
}

// Names and descriptions keep 399 characters. The rest of a long line has to be read and thrown
// away, or it would pass for the next line and every later preset would be out of step.
TEST(PresetFile, LongLinesAreCutWithoutShiftingTheNextPresets) {
    const std::string longName(600, 'n'), longDesc(700, 'd');
    const std::string bytes = longName + "\r\n" + longDesc + "\r\n1*S*0*1.0*\r\nSecond\r\nD\r\n\r\n";
    const std::vector<PresetEntry> p = ParsePresetFile(bytes);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].name, std::string(399, 'n'));
    EXPECT_EQ(p[0].description, std::string(399, 'd'));
    EXPECT_EQ(p[1].name, "Second");
}

TEST(PresetFile, SavesAndLoadsThroughTheFile) {
    nwtest::ScratchDir dir;
    EXPECT_TRUE(LoadPresetFile().empty());
    // The line break inside the description is removed when saving, giving "Backyard"; kept, it
    // would add a fourth line to the preset and shift those after it.
    const std::vector<PresetEntry> presets = {Layout({{3, "Yard", 1, 2.0f}}, "Night", "Back\nyard")};
    ASSERT_TRUE(SavePresetFile(presets));
    EXPECT_EQ(nwtest::ReadFileBytes("presets.dat"), "Night\r\nBackyard\r\n3*Yard*1*2.000000*\r\n");
    EXPECT_EQ(LoadPresetFile()[0].description, "Backyard");
    EXPECT_FALSE(SavePresetFile(presets, "no/such/folder/presets.dat"));
}

// Walks one state through showing, selecting and deleting. The flag passed along says whether a
// pane is connected, and it decides whether saving is possible.
TEST(PresetManager, SelectionFieldsAndButtons) {
    PresetManagerState s;
    ShowPresets(s, {Layout({}, "A", "a"), Layout({}, "B", "b"), Layout({}, "C", "c")}, false);
    EXPECT_EQ(s.lines, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(s.selected, 2);  // no selection: the last preset
    EXPECT_EQ(s.nameField, "C");
    EXPECT_TRUE(s.openEnabled && s.deleteEnabled);
    EXPECT_FALSE(s.saveEnabled);  // no connected pane

    s.selected = 0;
    RefreshPresetList(s, true);
    EXPECT_EQ(s.descriptionField, "a");
    EXPECT_TRUE(s.saveEnabled);

    s.selected = 2;
    DeleteSelectedPreset(s, true);  // the last line
    EXPECT_EQ(s.lines, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(s.selected, -1);
    EXPECT_EQ(s.nameField, "");
    EXPECT_EQ(s.descriptionField, "");
    EXPECT_FALSE(s.openEnabled || s.deleteEnabled);

    s.selected = 0;
    DeleteSelectedPreset(s, true);
    EXPECT_EQ(s.selected, 0);
    EXPECT_EQ(s.nameField, "B");

    s.selected = -1;
    DeleteSelectedPreset(s, true);  // nothing selected: nothing deleted
    EXPECT_EQ(s.table.size(), 1u);

    ShowPresets(s, {}, true);
    EXPECT_EQ(s.selected, -1);
    EXPECT_FALSE(s.openEnabled);
}

// Duplicate names can exist in the table, and the search gives the last of them, index 2 here. An
// index passed to StorePreset overwrites that entry, while -1 appends one.
TEST(PresetManager, SavingFindsTheLastOfExactlyThatName) {
    std::vector<PresetEntry> table = {Layout({}, "Night"), Layout({}, "Day"), Layout({}, "Night")};
    EXPECT_EQ(FindPresetByName(table, "Night"), 2);
    EXPECT_EQ(FindPresetByName(table, "night"), -1);  // letter case counts: a second preset
    EXPECT_EQ(OverwriteQuestion("Night"),
              "A preset with the name \"Night\" already exists.  Would you like to overwrite it?");

    ASSERT_TRUE(StorePreset(table, 1, "2*Cam*1*1.000000*", "Day", "new"));
    EXPECT_EQ(table[1], Layout({{2, "Cam", 1, 1.0f}}, "Day", "new"));
    ASSERT_TRUE(StorePreset(table, -1, "", "night", std::string(500, 'x')));
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(table[3].description.size(), 399u);

    // A full table refuses another preset and stays as it was.
    std::vector<PresetEntry> full(kMaxPresets);
    EXPECT_FALSE(StorePreset(full, -1, "", "more", ""));
    EXPECT_EQ(full.size(), static_cast<size_t>(kMaxPresets));
}

// Button numbers start at 1 and indexes at 0, so PRESET_BUTTON4999 gives 4998. Names with no
// digits, trailing characters, or a number out of range, even one too large for an int, give -1.
TEST(PresetManager, PresetButtonNames) {
    const struct {
        const char *name;
        int index;
    } cases[] = {{"PRESET_BUTTON1", 0},
                 {"PRESET_BUTTON4999", 4998},
                 {"PRESET_BUTTON0", -1},
                 {"PRESET_BUTTON5000", -1},
                 {"PRESET_BUTTON", -1},
                 {"PRESET_BUTTON1x", -1},
                 {"PRESET_BUTTON99999999999", -1},
                 {"BUTTON_OPEN", -1}};
    for (const auto &c : cases) EXPECT_EQ(PresetButtonIndex(c.name), c.index) << c.name;
}

// Panes that become idle after a number of looks.
class FakeOpenerHost : public PresetOpenerHost {
public:
    void hideManager() override { log("hide"); }
    bool paneConnected(int pane) override { return connected[pane]; }
    // Each look uses up one: a value of 2 reports busy twice and idle on the third look. A pane
    // left at 0 is idle at once.
    bool paneIdle(int pane) override { return busyLooks[pane]-- <= 0; }
    void closeDisplay(int pane) override { log("close " + std::to_string(pane)); }
    void connectByName(const std::string &server, int pane, int camera, float scale) override {
        log("connect " + server + " " + std::to_string(pane) + " " + std::to_string(camera) + " " +
            std::to_string(scale));
    }
    // Adds up the time without sleeping, so waits of many seconds cost nothing and can be checked
    // exactly. Returning false tells the opening to stop waiting.
    bool sleepMs(int ms) override {
        std::lock_guard<std::mutex> g(lock);
        slept += ms;
        return !stop;
    }
    void log(const std::string &e) {
        std::lock_guard<std::mutex> g(lock);
        events.push_back(e);
    }
    std::array<bool, 16> connected{};
    std::array<int, 16> busyLooks{};
    // Guards the events and the sleep total, because PresetOpening works on its host from another
    // thread.
    std::mutex lock;
    std::vector<std::string> events;
    int slept = 0;
    bool stop = false;
};

TEST(PresetOpening, ClosesWaitsAndConnectsThePresetPanes) {
    FakeOpenerHost host;
    host.connected[3] = host.connected[7] = true;
    host.busyLooks[3] = 2;
    // Camera 25 and scale 7.0 are not accepted when opening: the expected call for Garage has
    // camera 0 and scale 0.5 instead.
    const PresetEntry e = Layout({{0, "Lobby", 2, 0.5f}, {5, "Garage", 25, 7.0f}});
    const PresetOpenResult r = OpenPreset(e, host);
    EXPECT_EQ(host.events,
              (std::vector<std::string>{"hide", "close 3", "close 7", "connect Lobby 0 2 0.500000",
                                        "connect Garage 5 0 0.500000"}));
    // 4000 ms to settle after closing displays, then 1000 ms for each of the two looks that found
    // pane 3 busy.
    EXPECT_EQ(host.slept, 4000 + 2 * 1000);
    EXPECT_EQ(r.closed, 2);
    EXPECT_EQ(r.connected, 2);
    EXPECT_FALSE(r.gaveUpWaiting);

    FakeOpenerHost idle;
    OpenPreset(e, idle);
    EXPECT_EQ(idle.slept, 0);  // nothing closed: no settling time
}

// Two panes stay busy, yet the total is 45 seconds and not 90: giving up on the first ends the
// whole wait. The preset is connected all the same. No settling time is added because no display
// was closed.
TEST(PresetOpening, TheWaitGivesUpAfter45LooksAtOnePane) {
    FakeOpenerHost host;
    host.busyLooks[1] = 1000;
    host.busyLooks[2] = 1000;
    const PresetOpenResult r = OpenPreset(Layout({{4, "S", 0, 1.0f}}), host);
    EXPECT_TRUE(r.gaveUpWaiting);
    EXPECT_EQ(host.slept, 45 * 1000);
    EXPECT_EQ(host.events.back(), "connect S 4 0 1.000000");
}

TEST(PresetOpening, OneOpeningAtATimeWithItsOwnCopy) {
    FakeOpenerHost host;
    host.busyLooks[0] = 1 << 30;
    host.stop = false;
    PresetOpening opening;
    PresetEntry e = Layout({{1, "S", 0, 1.0f}});
    PresetOpenTiming slow{0, 1, 1 << 30};
    std::atomic<bool> release{false};
    // Keeps the first opening in its wait until released: sleepMs returns true at once, and pane 0
    // stays busy for far more looks than the test needs. Setting the flag makes sleepMs return
    // false, which lets Join finish.
    class Blocking : public FakeOpenerHost {
    public:
        explicit Blocking(std::atomic<bool> &r) : release_(r) {}
        bool sleepMs(int) override { return !release_.load(); }
        std::atomic<bool> &release_;
    } blocking(release);
    blocking.busyLooks[0] = 1 << 30;
    ASSERT_TRUE(opening.Start(e, blocking, slow));
    e.servers[1] = "Changed";
    EXPECT_FALSE(opening.Start(e, blocking, slow));  // while one runs: nothing
    release.store(true);
    opening.Join();
    EXPECT_FALSE(opening.running());
    // After Join a new opening may start, and it uses the entry as changed meanwhile. With all
    // timings zero it does not wait for pane 0, although that pane is still busy.
    ASSERT_TRUE(opening.Start(e, host, PresetOpenTiming{0, 0, 0}));
    opening.Join();
    EXPECT_EQ(host.events.back(), "connect Changed 1 0 1.000000");
}

}  // namespace
}  // namespace nw
