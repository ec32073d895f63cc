// Enable trees: the boolean expressions over the main window's state flags
// that skin.ena gives each control ("(1)", "((1)&(!(4)))", ...).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace nw {

enum class EnableOp : uint8_t { None = 1, Not = 2, Or = 3, And = 4 };

struct EnableTreeNode {
    static constexpr int kMaxChildren = 15;

    std::array<std::unique_ptr<EnableTreeNode>, kMaxChildren> children;
    int32_t childCount = 0;
    // State flag number counted from 0; -1 for a group that is not a leaf.
    int32_t flagIndex = -1;
    // How this node combines with its left neighbours in its parent.
    EnableOp op = EnableOp::None;
};

// Parses one group starting at position (advanced past it). Null on a syntax
// error: no "(" at the position, an unknown character (white space included),
// a missing ")", a sixteenth group inside one group or groups nested deeper
// than kMaxEnableTreeDepth (a skin.ena line of 255 characters nests at most
// 127 deep).
inline constexpr int kMaxEnableTreeDepth = 128;
std::unique_ptr<EnableTreeNode> ParseEnableTree(std::string_view text, EnableOp op, size_t &position);
std::unique_ptr<EnableTreeNode> ParseEnableTree(std::string_view text);

// A missing tree is true; a leaf is its flag (non-zero is true, an index
// outside the flags is false); a group combines its children left to right.
bool EvaluateEnableTree(const EnableTreeNode *node, std::span<const uint8_t> flags);

// Frees a tree with all its nodes.
void FreeEnableTree(std::unique_ptr<EnableTreeNode> &node);

}  // namespace nw
