/*
 * Parses a bracketed flag expression into a tree and evaluates it against an array of flag bytes.
 * Each node stores the operator written before its own bracket, and the parent applies it when it
 * folds its children from left to right. A parse error anywhere discards the whole tree and yields
 * null, which evaluates as true.
 */
#include "skinning/enable_tree.h"

#include <climits>

namespace nw {

namespace {
std::unique_ptr<EnableTreeNode> ParseGroup(std::string_view text, EnableOp op, size_t &position, int depth) {
    // Bounds the recursion, so deeply nested text cannot exhaust the call stack.
    if (depth > kMaxEnableTreeDepth) return nullptr;
    if (position >= text.size() || text[position] != '(') return nullptr;
    ++position;
    if (position >= text.size()) return nullptr;
    auto node = std::make_unique<EnableTreeNode>();
    node->op = op;
    // The operator waits here for the next group, and a second one replaces the first. In
    // ((1)&(!(4))) the inner bracket therefore carries the And, and its only child carries the
    // Not.
    EnableOp pending = EnableOp::None;
    while (position < text.size()) {
        char c = text[position];
        if (c == '(') {
            auto child = ParseGroup(text, pending, position, depth + 1);
            if (!child || node->childCount >= EnableTreeNode::kMaxChildren) return nullptr;
            node->children[static_cast<size_t>(node->childCount++)] = std::move(child);
            pending = EnableOp::None;
        } else if (c == '!' || c == '|' || c == '&') {
            ++position;
            pending = c == '!' ? EnableOp::Not : c == '|' ? EnableOp::Or : EnableOp::And;
        } else if (c >= '0' && c <= '9') {
            long long n = 0;
            while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
                n = n * 10 + (text[position] - '0');
                if (n > INT_MAX) n = INT_MAX;  // such a flag is out of range: false
                ++position;
            }
            // Flags are numbered from 1 in the text, so (4) reads flags[3].
            node->flagIndex = static_cast<int32_t>(n - 1);
        } else if (c == ')') {
            ++position;
            return node;
        } else {
            return nullptr;
        }
    }
    return nullptr;
}
}  // namespace

std::unique_ptr<EnableTreeNode> ParseEnableTree(std::string_view text, EnableOp op, size_t &position) {
    return ParseGroup(text, op, position, 1);
}

std::unique_ptr<EnableTreeNode> ParseEnableTree(std::string_view text) {
    size_t position = 0;
    return ParseEnableTree(text, EnableOp::None, position);
}

bool EvaluateEnableTree(const EnableTreeNode *node, std::span<const uint8_t> flags) {
    if (node == nullptr) return true;
    if (node->flagIndex != -1) {
        return node->flagIndex >= 0 && static_cast<size_t>(node->flagIndex) < flags.size() &&
               flags[static_cast<size_t>(node->flagIndex)] != 0;
    }
    // A group without children stays true.
    bool value = true;
    for (int i = 0; i < node->childCount; ++i) {
        const EnableTreeNode *child = node->children[static_cast<size_t>(i)].get();
        bool v = EvaluateEnableTree(child, flags);
        switch (child->op) {
        case EnableOp::None: value = v; break;
        case EnableOp::Not: value = !v; break;
        case EnableOp::And:
            // There is no precedence: in ((1)&(2)|(3)) a false first flag ends the group as false
            // before the third is looked at.
            if (!value || !v) return false;
            value = true;
            break;
        case EnableOp::Or:
            if (value || v) return true;
            value = false;
            break;
        }
    }
    return value;
}

void FreeEnableTree(std::unique_ptr<EnableTreeNode> &node) { node.reset(); }

}  // namespace nw
