// The two popup menus a right click on a pane shows: "Connect To Server"
// (the known servers by name) for an idle pane and "Server Options" for a
// connected one. This is their content and command-id bookkeeping; the
// window shows them as titled popups and hands the chosen id back here.
//
// A server item's id is given back when the item goes, and the lowest free
// id is taken by the next one, so ids never run out however often servers
// are added and renamed. Each item remembers its server's whole name: the
// menu shows long names cut short, and choosing the item still finds the
// server.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "skinning/title_menu.h"

namespace nw {

inline constexpr const char *kConnectMenuTitle = "Connect To Server";
inline constexpr const char *kOptionsMenuTitle = "Server Options";

constexpr int kFirstServerMenuId = 2001;
constexpr int kLastServerMenuId = 2499;  // 2001..2101 always among them
constexpr int kFirstOptionsMenuId = 2500;
constexpr int kLastOptionsMenuId = 2600;

struct ServerMenuItem {
    std::string text;
    int id = 0;
    std::string server;  // the whole name (empty for the options items)
};

// Which handler a menu command id belongs to.
enum class MenuCommandKind { None, Server, Options };
MenuCommandKind RouteMenuCommand(int id);

// What a "Server Options" item asks for.
struct OptionsCommand {
    enum class Kind { None, Disconnect, ResetWindow, PosSearch, ShowPos, StopPos } kind = Kind::None;
    int posSource = 0;  // for ShowPos: 1..
};

class ServerMenus {
public:
    ServerMenus();

    // "Connect To Server": the title is not an item here (position 0 of the
    // shown menu). False when every server id is taken.
    bool AddServer(const std::string &name);
    // The item of the old name goes and the new name is appended at the end.
    // False when no item has the old name.
    bool RenameServer(const std::string &oldName, const std::string &newName);
    void RemoveServer(const std::string &name);
    void RemoveAllServers();
    const std::vector<ServerMenuItem> &serverItems() const { return servers_; }
    // The server of a "Connect To Server" command; none for an unknown id.
    std::optional<std::string> ServerForCommand(int id) const;

    // "Server Options": "Disconnect", "Reset Window", "Pos Search", then for a
    // display with POS sources "Display Pos 1" .. n and "Stop Pos Display".
    // The POS items are replaced before every showing.
    void SetPosItems(int posSources);
    const std::vector<ServerMenuItem> &optionsItems() const { return options_; }
    // The item's position counts the title as 0, as the menu shows it.
    OptionsCommand DecodeOptionsCommand(int id, int posSources) const;

    // Position of an item (title counted as 0) or -1.
    static int FindItemByText(const std::vector<ServerMenuItem> &items, const std::string &text);
    static int FindItemById(const std::vector<ServerMenuItem> &items, int id);

private:
    std::vector<ServerMenuItem> servers_;
    MenuIdPool serverIds_{kFirstServerMenuId, kLastServerMenuId - kFirstServerMenuId + 1};
    std::vector<ServerMenuItem> options_;
};

}  // namespace nw
