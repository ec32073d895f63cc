// One enable-tree expression of any length, parsed and evaluated.
#include <array>
#include <string_view>

#include "skinning/enable_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    auto tree = nw::ParseEnableTree(text);
    const std::array<uint8_t, 32> flags = {1, 0, 1, 1, 0, 0, 1};
    nw::EvaluateEnableTree(tree.get(), flags);
    nw::FreeEnableTree(tree);
    return 0;
}
