/*
 * Checks the path from the text of a skin options file to the skin that gets used.
 * ParseSkinOptions turns the text into entries or a message with a caption, CollectDisplayModes
 * builds a mode list from a driver, and ChooseSkin weighs the entries against that kind of list
 * and the current screen. ChooseSkin also writes its findings, such as modeIndex, back into the
 * options it is given. Skins are named by their index in the entries, with -1 for none.
 */
#include <gtest/gtest.h>

#include "app/skin_options.h"

namespace nw {
namespace {

// The comment line ends the reading without an error, so the well-formed third skin after it is
// not taken. modeIndex is still -1 because parsing knows nothing of display modes.
TEST(SkinOptionsTest, ReadsHeaderAndEntriesUntilANonEntryLine) {
    const auto read = ParseSkinOptions(
        "DEFAULT TO CURRENT SCREEN RESOLUTION: Yes\n"
        "SKIN=skin/a/skin.ini FULLSCREEN=no WIDTH=1024 HEIGHT=768\n"
        "SKIN=skin/b/skin.ini FULLSCREEN=Yes WIDTH=1920 HEIGHT=1080\n"
        "# the rest is ignored\n"
        "SKIN=skin/c/skin.ini FULLSCREEN=no WIDTH=800 HEIGHT=600\n");
    ASSERT_TRUE(read.ok);
    EXPECT_TRUE(read.options.defaultToCurrent);
    ASSERT_EQ(read.options.entries.size(), 2u);
    EXPECT_EQ(read.options.entries[0].skinPath, "skin/a/skin.ini");
    EXPECT_FALSE(read.options.entries[0].wantsFullScreen);
    EXPECT_EQ(read.options.entries[1].width, 1920);
    EXPECT_EQ(read.options.entries[1].height, 1080);
    EXPECT_TRUE(read.options.entries[1].wantsFullScreen);
    EXPECT_EQ(read.options.entries[1].modeIndex, -1);
}

// A missing header gives the syntax error with an empty caption. A SKIN line lacking a field gives
// its path in the message and the caption "ERROR", and a good entry before it does not save the
// file. This differs from a line that is no entry at all, which merely ends the list.
TEST(SkinOptionsTest, RefusesBadFiles) {
    struct Case {
        const char *text;
        const char *message;
        const char *caption;
    } cases[] = {
        {"", "syntax error in skinOptions.txt", ""},
        {"SKIN=a FULLSCREEN=no WIDTH=1 HEIGHT=1\n", "syntax error in skinOptions.txt", ""},
        {"DEFAULT TO CURRENT SCREEN RESOLUTION: no\nSKIN=a FULLSCREEN=no\n",
         "bad line in skinOptions.txt a\n", "ERROR"},
        {"DEFAULT TO CURRENT SCREEN RESOLUTION: no\n"
         "SKIN=skin/x/skin.ini FULLSCREEN=no WIDTH=640 HEIGHT=480\n"
         "SKIN=b FULLSCREEN=yes WIDTH=640\n",
         "bad line in skinOptions.txt b\n", "ERROR"},
    };
    for (const Case &c : cases) {
        const auto read = ParseSkinOptions(c.text);
        EXPECT_FALSE(read.ok) << c.text;
        EXPECT_EQ(read.message, c.message) << c.text;
        EXPECT_EQ(read.caption, c.caption) << c.text;
    }
}

TEST(SkinOptionsTest, KeepsWithinTheTable) {
    std::string text = "DEFAULT TO CURRENT SCREEN RESOLUTION: no\n";
    for (int i = 0; i < 25; ++i) text += "SKIN=s" + std::to_string(i) + " FULLSCREEN=no WIDTH=1 HEIGHT=1\n";
    const auto many = ParseSkinOptions(text);
    ASSERT_TRUE(many.ok);
    // Surplus entries are dropped quietly: 25 are written, 20 are kept and the result is still ok.
    EXPECT_EQ(many.options.entries.size(), 20u);

    // An overlong path, unlike too many entries, makes the whole file fail instead of being
    // shortened.
    const std::string longPath(150, 'p');
    const auto tooLong = ParseSkinOptions("DEFAULT TO CURRENT SCREEN RESOLUTION: no\nSKIN=" + longPath +
                                          " FULLSCREEN=no WIDTH=1 HEIGHT=1\n");
    EXPECT_FALSE(tooLong.ok);
    EXPECT_EQ(tooLong.caption, "ERROR");
}

// Builds an entry as the parser would leave it before any choice, with modeIndex at its default.
// The path is made from the size, for example "1024x768".
SkinOption Entry(int w, int h, bool full) {
    SkinOption e;
    e.width = w;
    e.height = h;
    e.wantsFullScreen = full;
    e.skinPath = std::to_string(w) + "x" + std::to_string(h);
    return e;
}

// Each row gives a screen and entries with the two indices expected. In "mode match" 1024x768
// qualifies through record 4 with 32 bits, since record 3 has only 16. The lone 1600x1200 entry
// shows the effect of depth: it is kept as a fallback on a 32-bit screen but refused on a 16-bit
// one.
TEST(ChooseSkinTest, Table) {
    // Order matters here: 640x480 appears only in record 0, which the last row relies on.
    const std::vector<DisplayMode> modes = {
        {640, 480, 32, 60},  {800, 600, 16, 60},  {800, 600, 32, 60},   {1024, 768, 16, 60},
        {1024, 768, 32, 60}, {1024, 768, 32, 75}, {1280, 1024, 32, 60},
    };
    struct Case {
        const char *name;
        ScreenInfo screen;
        bool defaultToCurrent;
        std::vector<SkinOption> entries;
        int chosen;
        int fullScreen;
    } cases[] = {
        // The first entry with a 24-bit mode of its size wins and is the full-screen skin.
        {"mode match", {1280, 1024, 32}, false, {Entry(1024, 768, false), Entry(1280, 1024, false)}, 0, 0},
        // The header word picks the entry of the screen's size over an earlier one.
        {"default to current",
         {1280, 1024, 32},
         true,
         {Entry(1024, 768, false), Entry(1280, 1024, false)},
         1,
         -1},
        // A windowed entry that fits qualifies even without a mode.
        {"windowed fits", {1280, 800, 32}, false, {Entry(1600, 1200, false), Entry(1100, 768, false)}, 1, -1},
        // A windowed entry larger than the screen is kept only as the last windowed entry.
        {"too large kept", {1280, 800, 32}, false, {Entry(1600, 1200, false)}, 0, -1},
        // Same size twice, only the second full screen: the first has the mode.
        {"same size", {1280, 1024, 32}, false, {Entry(1024, 768, false), Entry(1024, 768, true)}, 0, 0},
        // A full-screen choice is its own full-screen skin.
        {"full-screen only", {1920, 1080, 32}, false, {Entry(800, 600, true)}, 0, 0},
        // 16-bit screen: the 24-bit mode of the entry's size still qualifies.
        {"16 bit with mode", {1024, 768, 16}, false, {Entry(1600, 1200, false), Entry(800, 600, true)}, 1, 1},
        // 16-bit screen and nothing qualifies: no skin.
        {"16 bit nothing", {1024, 768, 16}, false, {Entry(1600, 1200, false)}, -1, -1},
        // Mode record 0 is never considered.
        {"record 0 skipped", {1920, 1080, 32}, false, {Entry(640, 480, true)}, -1, -1},
    };
    for (Case &c : cases) {
        // Built anew for each row, because ChooseSkin changes the entries and one row's marks must
        // not reach the next.
        SkinOptions options;
        options.defaultToCurrent = c.defaultToCurrent;
        options.entries = c.entries;
        const SkinChoice choice = ChooseSkin(c.screen, modes, options);
        EXPECT_EQ(choice.chosenSkin, c.chosen) << c.name;
        EXPECT_EQ(choice.fullScreenSkin, c.fullScreen) << c.name;
    }
}

// The same options go through three calls, so modeIndex must be worked out afresh each time. With
// 32 bits only record 2 fits. With 16 bits no record has the screen's depth, so the first deep
// enough one, 1, is taken. With 24 bits both 1 and 3 fit and the later one wins.
TEST(ChooseSkinTest, ModeIndexPrefersTheScreenDepth) {
    const std::vector<DisplayMode> modes = {
        {640, 480, 32, 60},
        {1024, 768, 24, 60},
        {1024, 768, 32, 60},
        {1024, 768, 24, 75},
    };
    SkinOptions options;
    options.entries = {Entry(1024, 768, false), Entry(640, 480, false)};
    ChooseSkin({1280, 1024, 32}, modes, options);
    EXPECT_EQ(options.entries[0].modeIndex, 2);  // the screen's depth
    // The only 640x480 mode is record 0, which does not count, so the entry stays without a mode.
    EXPECT_EQ(options.entries[1].modeIndex, -1);
    ChooseSkin({1280, 1024, 16}, modes, options);
    EXPECT_EQ(options.entries[0].modeIndex, 1);  // the first of at least 24 bits
    ChooseSkin({1024, 768, 24}, modes, options);
    EXPECT_EQ(options.entries[0].modeIndex, 3);  // the last with the screen's depth
    EXPECT_TRUE(options.entries[0].matchesScreen);
}

// Serves modes from a fixed list and notes every number asked for, so that a test can see where
// the enumeration begins. The remaining overrides give fixed answers.
class ListDriver : public DisplayModeDriver {
public:
    explicit ListDriver(std::vector<DisplayMode> modes) : modes_(std::move(modes)) {}
    bool enumerate(int number, DisplayMode &out) override {
        asked.push_back(number);
        // Returning false past the end is what tells the caller that there are no more modes.
        if (number >= static_cast<int>(modes_.size())) return false;
        out = modes_[number];
        return true;
    }
    DisplayMode current() override { return {}; }
    bool test(const DisplayMode &) override { return false; }
    bool set(const DisplayMode &) override { return false; }
    std::vector<int> asked;

private:
    std::vector<DisplayMode> modes_;
};

// The result is not one record per size: 800x600 keeps 60 and 75 and loses 85, while 640x480 keeps
// 72, which was listed first, and loses 60. Sorting then puts 640x480 in front although the driver
// gave it later.
TEST(DisplayModesTest, CollectsFromOneDropsRefreshRepeatsAndSorts) {
    ListDriver driver({{1, 1, 1, 1},  // mode 0 is never asked for
                       {800, 600, 32, 60},
                       {800, 600, 32, 75},
                       {800, 600, 32, 85},
                       {640, 480, 32, 72},
                       {640, 480, 32, 60},
                       {1024, 768, 16, 60}});
    const auto modes = CollectDisplayModes(driver);
    EXPECT_EQ(driver.asked.front(), 1);
    const std::vector<DisplayMode> expected = {
        {640, 480, 32, 72}, {800, 600, 32, 60}, {800, 600, 32, 75}, {1024, 768, 16, 60}};
    EXPECT_EQ(modes, expected);

    std::vector<DisplayMode> lots;
    // All sizes differ, so none can be dropped as a repeat. Of the 499 records from number 1 on,
    // 399 remain, which shows a fixed limit.
    for (int i = 0; i < 500; ++i) lots.push_back({i, i, 32, 60});
    ListDriver big(lots);
    EXPECT_EQ(CollectDisplayModes(big).size(), 399u);
}

}  // namespace
}  // namespace nw
