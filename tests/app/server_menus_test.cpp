/*
 * Checks how menu command ids are routed, handed out and decoded, and how timed texts on a status
 * line are shown and cleared. The menu tests drive one ServerMenus object at a time: a change to
 * the server list gives or frees an id, and that id must lead back to the full server name. The
 * notice tests let StatusNotices write into a recording sink and compare the exact sequence of
 * texts, where an empty string marks a clearing. They depend on real time, so the durations are
 * chosen far apart.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/server_menus.h"
#include "app/status_notices.h"

namespace nw {
namespace {

using Kind = OptionsCommand::Kind;

// The rows sit on both sides of each range edge: 2001 to 2499 are servers, 2500 to 2600 options,
// and ids just outside give None.
TEST(ServerMenus, CommandIdsGoToTheirHandlers) {
    const struct {
        int id;
        MenuCommandKind kind;
    } cases[] = {{2000, MenuCommandKind::None},    {2001, MenuCommandKind::Server},
                 {2101, MenuCommandKind::Server},  {2499, MenuCommandKind::Server},
                 {2500, MenuCommandKind::Options}, {2600, MenuCommandKind::Options},
                 {2601, MenuCommandKind::None}};
    for (const auto &c : cases) EXPECT_EQ(RouteMenuCommand(c.id), c.kind) << c.id;
}

TEST(ServerMenus, ServerItemsKeepTheirWholeNameAndIds) {
    ServerMenus menus;
    ASSERT_TRUE(menus.AddServer("gate"));
    ASSERT_TRUE(menus.AddServer("a name of twenty-one!"));  // 21 characters
    ASSERT_TRUE(menus.AddServer("yard"));
    ASSERT_EQ(menus.serverItems().size(), 3u);
    EXPECT_EQ(menus.serverItems()[0].id, 2001);
    // The label is cut to 19 characters, so it can't serve as a key; the id still finds the full
    // 21-character name.
    EXPECT_EQ(menus.serverItems()[1].text, "a name of twenty-on");
    EXPECT_EQ(menus.ServerForCommand(2002), "a name of twenty-one!");

    // A rename moves the server to the end.
    ASSERT_TRUE(menus.RenameServer("gate", "front gate"));
    // The old name is gone after the first rename, so a second rename from it must fail.
    EXPECT_FALSE(menus.RenameServer("gate", "x"));
    ASSERT_EQ(menus.serverItems().size(), 3u);
    EXPECT_EQ(menus.serverItems()[2].text, "front gate");
    // The result is 3 for the item at index 2, so it can't be used directly as an index into
    // serverItems().
    EXPECT_EQ(ServerMenus::FindItemByText(menus.serverItems(), "front gate"), 3);
    EXPECT_EQ(menus.ServerForCommand(menus.serverItems()[2].id), "front gate");
    EXPECT_EQ(ServerMenus::FindItemById(menus.serverItems(), 9999), -1);
    EXPECT_EQ(ServerMenus::FindItemById({}, 2001), -1);
}

TEST(ServerMenus, IdsNeverRunOutThroughAdditionsAndRenames) {
    ServerMenus menus;
    menus.AddServer("s");
    // A thousand renames exceed the 499 server ids. If each took a fresh id, the last would be
    // 3001, far outside the server range, so freed ids must be reused.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(menus.RenameServer(i == 0 ? "s" : "s" + std::to_string(i - 1), "s" + std::to_string(i)));
    ASSERT_EQ(menus.serverItems().size(), 1u);
    const int id = menus.serverItems()[0].id;
    EXPECT_EQ(RouteMenuCommand(id), MenuCommandKind::Server);
    EXPECT_EQ(menus.ServerForCommand(id), "s999");

    // 499 servers at once fit; the 500th has no id left.
    ServerMenus full;
    for (int i = 0; i < 499; ++i) ASSERT_TRUE(full.AddServer("n" + std::to_string(i)));
    EXPECT_FALSE(full.AddServer("one too many"));
    full.RemoveServer("n7");
    EXPECT_TRUE(full.AddServer("again"));
    // "n7" was the eighth server and held 2001 + 7 = 2008. The newcomer takes that freed id but
    // stands at the end, so list order is not id order.
    EXPECT_EQ(full.serverItems().back().id, 2008);
    full.RemoveAllServers();
    EXPECT_TRUE(full.serverItems().empty());
    EXPECT_TRUE(full.AddServer("first"));
    EXPECT_EQ(full.serverItems()[0].id, 2001);
}

TEST(ServerMenus, OptionsItemsByPosition) {
    ServerMenus menus;
    menus.SetPosItems(2);
    std::vector<std::string> texts;
    for (const ServerMenuItem &item : menus.optionsItems()) texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Disconnect", "Reset Window", "Pos Search", "Display Pos 1",
                                               "Display Pos 2", "Stop Pos Display"}));
    const struct {
        int id;
        Kind kind;
        int source;
    } cases[] = {{2500, Kind::Disconnect, 0}, {2501, Kind::ResetWindow, 0}, {2502, Kind::PosSearch, 0},
                 {2503, Kind::ShowPos, 1},    {2504, Kind::ShowPos, 2},     {2505, Kind::StopPos, 0},
                 {2506, Kind::None, 0},       {2001, Kind::None, 0}};
    for (const auto &c : cases) {
        // The count must be the one the menu was built with, because it decides where the stop
        // item lies: with 2 sources they take 2503 and 2504, and 2505 stops. Sources count from 1.
        const OptionsCommand command = menus.DecodeOptionsCommand(c.id, 2);
        EXPECT_EQ(command.kind, c.kind) << c.id;
        EXPECT_EQ(command.posSource, c.source) << c.id;
    }
    // The items are replaced before each showing; a huge count stays in the range.
    menus.SetPosItems(0);
    // Without sources the stop item disappears too, leaving the three fixed items.
    EXPECT_EQ(menus.optionsItems().size(), 3u);
    menus.SetPosItems(1 << 30);
    EXPECT_LE(menus.optionsItems().back().id, kLastOptionsMenuId);
}

// Keeps every text in order of arrival. The lock lets a test poll while a notice writes, and
// texts() returns a copy so that comparisons run without holding it.
class RecordingLine : public StatusLineSink {
public:
    void setStatusText(const std::string &text) override {
        std::lock_guard<std::mutex> hold(lock_);
        texts_.push_back(text);
    }
    std::vector<std::string> texts() const {
        std::lock_guard<std::mutex> hold(lock_);
        return texts_;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> texts_;
};

// Polls for about five seconds at most (500 times 10 ms). The condition is evaluated once more at
// the end, so it must be harmless to repeat.
bool WaitFor(const std::function<bool()> &done) {
    for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
}

TEST(StatusNotices, ShowThenClearAndTheFirstWakeClearsALaterText) {
    RecordingLine line;
    std::atomic<bool> closing{false};
    // Declared after the line and the flag, so it is destroyed before the two objects it works
    // with.
    StatusNotices notices(line, closing);
    notices.Show("Image saved to a", 200);
    ASSERT_TRUE(WaitFor([&] { return line.texts().size() == 1; }));
    notices.Show("Image saved to b", 2000);
    // The first notice wakes and clears the line while the second still runs.
    ASSERT_TRUE(WaitFor([&] { return line.texts().size() == 3; }));
    EXPECT_EQ(line.texts(), (std::vector<std::string>{"Image saved to a", "Image saved to b", ""}));
    EXPECT_EQ(notices.running(), 1);
}

TEST(StatusNotices, ClosingLeavesTheLineAlone) {
    RecordingLine line;
    std::atomic<bool> closing{false};
    {
        StatusNotices notices(line, closing);
        notices.Show("shown", 50);
        ASSERT_TRUE(WaitFor([&] { return line.texts().size() == 1; }));
        closing = true;
        // Waits well past the 50 ms of the notice, so that a wrong clearing would already be
        // recorded.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(notices.running(), 0);
        // Show still writes its text while closing is set; only the later clearing is left out.
        notices.Show("long", 60000);
        // The window going away ends the sleeping notice at once, untouched.
    }
    EXPECT_EQ(line.texts(), (std::vector<std::string>{"shown", "long"}));
}

}  // namespace
}  // namespace nw
