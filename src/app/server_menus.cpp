/*
 * Keeps the items of both menus and turns a chosen command id back into a server name or an
 * action. Server items draw their ids from a pool, so every removal has to give its id back.
 * Options items have ids counted up from a fixed start, and their meaning follows from their
 * position, so the order of the list matters.
 */
#include "app/server_menus.h"

#include <algorithm>

#include "connection/server_list.h"

namespace nw {
namespace {

// The POS sources a menu lists; ids from 2503 on must stay within the range.
constexpr int kMaxPosItems = kLastOptionsMenuId - kFirstOptionsMenuId - 3;

}  // namespace

MenuCommandKind RouteMenuCommand(int id) {
    if (id >= kFirstServerMenuId && id <= kLastServerMenuId) return MenuCommandKind::Server;
    if (id >= kFirstOptionsMenuId && id <= kLastOptionsMenuId) return MenuCommandKind::Options;
    return MenuCommandKind::None;
}

ServerMenus::ServerMenus() {
    options_ = {{"Disconnect", kFirstOptionsMenuId, {}},
                {"Reset Window", kFirstOptionsMenuId + 1, {}},
                {"Pos Search", kFirstOptionsMenuId + 2, {}}};
}

bool ServerMenus::AddServer(const std::string &name) {
    // The pool covers 2001 to 2499, so with 499 servers listed the next one gets no id and no
    // item.
    const int id = serverIds_.Take();
    if (id < 0) return false;
    servers_.push_back({ServerMenuName(name), id, name});
    return true;
}

bool ServerMenus::RenameServer(const std::string &oldName, const std::string &newName) {
    const auto it = std::find_if(servers_.begin(), servers_.end(),
                                 [&](const ServerMenuItem &item) { return item.server == oldName; });
    if (it == servers_.end()) return false;
    // The id is read before erase makes the iterator invalid. Giving it back first also means that
    // AddServer finds a free id even when the pool was used up.
    serverIds_.Give(it->id);
    servers_.erase(it);
    AddServer(newName);
    return true;
}

void ServerMenus::RemoveServer(const std::string &name) {
    const auto it = std::find_if(servers_.begin(), servers_.end(),
                                 [&](const ServerMenuItem &item) { return item.server == name; });
    if (it == servers_.end()) return;
    serverIds_.Give(it->id);
    servers_.erase(it);
}

void ServerMenus::RemoveAllServers() {
    for (const ServerMenuItem &item : servers_) serverIds_.Give(item.id);
    servers_.clear();
}

std::optional<std::string> ServerMenus::ServerForCommand(int id) const {
    for (const ServerMenuItem &item : servers_)
        if (item.id == id) return item.server;
    return std::nullopt;
}

void ServerMenus::SetPosItems(int posSources) {
    // Drops the POS items of the last showing and keeps the three fixed ones.
    options_.resize(3);
    // One item less than the maximum leaves room for the stop item: 96 sources take 2503 to 2598,
    // and the stop item takes 2599.
    const int n = std::clamp(posSources, 0, kMaxPosItems - 1);
    if (n == 0) return;
    int id = kFirstOptionsMenuId + 3;
    for (int k = 1; k <= n; ++k) options_.push_back({"Display Pos " + std::to_string(k), id++, {}});
    options_.push_back({"Stop Pos Display", id, {}});
}

OptionsCommand ServerMenus::DecodeOptionsCommand(int id, int posSources) const {
    OptionsCommand command;
    const int p = FindItemById(options_, id);
    // An unknown id gives -1 here, and the command stays None.
    if (p < 1) return command;
    if (p == 1) {
        command.kind = OptionsCommand::Kind::Disconnect;
    } else if (p == 2) {
        command.kind = OptionsCommand::Kind::ResetWindow;
    } else if (p == 3) {
        command.kind = OptionsCommand::Kind::PosSearch;
    } else {
        // Positions from 4 on are POS items. With two sources, position 5 gives k = 2 and shows
        // source 2, while position 6 gives k = 3 and is the stop item. The count passed in must
        // therefore be the one the menu was built with.
        const int k = p - 3;
        if (k <= posSources) {
            command.kind = OptionsCommand::Kind::ShowPos;
            command.posSource = k;
        } else {
            command.kind = OptionsCommand::Kind::StopPos;
        }
    }
    return command;
}

int ServerMenus::FindItemByText(const std::vector<ServerMenuItem> &items, const std::string &text) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].text == text) return static_cast<int>(i) + 1;
    return -1;
}

int ServerMenus::FindItemById(const std::vector<ServerMenuItem> &items, int id) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].id == id) return static_cast<int>(i) + 1;
    return -1;
}

}  // namespace nw
