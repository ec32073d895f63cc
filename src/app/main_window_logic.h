// Small rules of the main window, kept apart from its widgets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nw {

// "Nightwarden %d.%d.%d" of the client version.
std::string MainWindowTitle(uint32_t version);

// The frame jog knob: reported turns are summed; past +9 one fast-forward,
// past -9 one rewind, the sum moving back by 10.
class FrameJog {
public:
    enum class Step { None, FastForward, Rewind };
    Step turn(int amount);
    int total() const { return total_; }

private:
    int total_ = 0;
};

// The lines of the server list: an empty first line, then every server name
// in list order; the selection is the line whose text was selected before,
// otherwise the last line.
struct ServerComboLines {
    std::vector<std::string> lines;
    int selected = -1;
};
ServerComboLines FillServerComboLines(const std::vector<std::string> &serverNames,
                                      const std::string &previouslySelected);

// The pane that plays the k-th channel with recordings in the folder mode's
// autoplay (0, 4, 8, 12, 1, 5, ...).
constexpr int AutoplayPane(int k) { return 4 * (k % 4) + k / 4; }

// Border drawn round a pane at the given scale, in pixels (none at 2.0).
int PaneBorderThickness(float scale);

}  // namespace nw
