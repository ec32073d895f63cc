// The server list's and the panes' operations as the main window's commands
// call them: connecting and closing panes, local playback, a pane's scale
// and server, and the view values kept in a server entry. The defaults do
// nothing, so the window runs without them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/control_refresh.h"

namespace nw {

// The view values a server entry keeps for its panes.
enum class ServerView { Zoom, Pan, Tilt, Rotation, BoxSize };

class PaneConnections {
public:
    virtual ~PaneConnections() = default;
    // Connects the current pane to the server selected in LIST_SERVER; the
    // empty line opens the server editor for a new entry.
    virtual void ConnectSelectedServer() {}
    virtual void ConnectDisplayByName(const std::string & /*server*/, int /*pane*/, float /*scale*/) {}
    // Closing asks first when an instant recording would end; disconnecting does not.
    virtual void CloseDisplay(int /*pane*/) {}
    virtual void DisconnectDisplay(int /*pane*/) {}
    // Local playback of this client's recordings in a pane from a time on.
    virtual void PlayLocalRecording(int /*pane*/, float /*scale*/, int32_t /*seconds*/, int32_t /*microseconds*/) {}
    virtual void SetPaneScale(int /*pane*/, float /*scale*/) {}
    // The pane's server entry by name ("" none).
    virtual void SetPaneServer(int /*pane*/, const std::string & /*server*/) {}
    virtual std::optional<RefreshServerEntry> ServerEntry(const std::string & /*server*/) { return std::nullopt; }
    virtual void StoreServerView(const std::string & /*server*/, ServerView /*which*/, double /*value*/) {}
    // The server editor for a LIST_SERVER line (-1 a new entry).
    virtual void EditServer(int /*line*/) {}
};

}  // namespace nw
