// A message a dialog's logic asks its window to show: the text and the
// caption of the box.
#pragma once

#include <string>

namespace nw {

struct DialogMessage {
    std::string text;
    std::string caption;
    bool operator==(const DialogMessage &) const = default;
};

}  // namespace nw
