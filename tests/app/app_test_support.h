// Small pieces the main-window and pane tests share.
#pragma once

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "app/pane_layout.h"
#include "app/pane_table.h"
#include "app/video_panel.h"

namespace nwtest {

// The build's run folder, where the build draws the default skin: beside the
// tests' folder of the build.
inline std::filesystem::path RunFolder() {
    const char *binary = std::getenv("NW_BINARY_DIR");
    const std::filesystem::path build =
        binary != nullptr ? std::filesystem::path(binary)
                          : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    return build / "run";
}

// A main window standing in for panes that only need their layouts.
class QuietPaneHost : public nw::PaneHost {
public:
    QuietPaneHost() { layouts = nw::BuildPanelLayouts(nw::VideoArea{0, 0, 643, 483}); }
    const nw::PaneLayouts &paneLayouts() const override { return layouts; }
    const QImage &idlePicture(bool) const override { return idle; }
    bool refreshingControls() const override { return false; }
    void paneClicked(int) override {}
    nw::PaneLayouts layouts;
    QImage idle;
};

}  // namespace nwtest
