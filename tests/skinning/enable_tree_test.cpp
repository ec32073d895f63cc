/*
 * Checks that parenthesised flag expressions parse into a tree and that the tree evaluates against
 * a list of flag bytes. Numbers in the text count from 1, while flagIndex in a node counts from 0.
 * Bad syntax or too deep nesting yields a null tree, which callers must tell apart themselves
 * because evaluating null gives true.
 */
#include <gtest/gtest.h>

#include <vector>

#include "skinning/enable_tree.h"

namespace nw {
namespace {

TEST(EnableTree, EvaluatesByTheSkinRules) {
    struct Case {
        const char *expression;
        std::vector<uint8_t> flags;
        bool value;
    };
    // Operands are taken left to right and the first decisive one settles the group: in
    // ((1)&(2)|(3)) with flags 0, 1, 1 the false flag 1 ends it at the and, so the true flag 3 is
    // never considered. Any nonzero byte counts as set, and a group naming no flag, () or (0), is
    // true.
    const Case cases[] = {
        {"(3)", {0, 0, 1}, true},
        {"(3)", {1, 1, 0}, false},
        {"(0)", {}, true},
        {"(!3)", {0, 0, 1}, true},  // the not applies to a following group only
        {"(!(3))", {0, 0, 1}, false},
        {"((1)|(2))", {0, 1}, true},
        {"((1)|(2))", {0, 0}, false},
        {"((1)&(2))", {1, 0}, false},
        {"((1)&(2))", {1, 1}, true},
        {"((1)!(2))", {0, 0}, true},          // only the negation of flag 1
        {"((1)&(2)|(3))", {0, 1, 1}, false},  // the and ends the group first
        {"((1)|(2)&(3))", {1, 0, 0}, true},
        {"(3(4))", {0, 0, 1, 0}, true},                // the number makes the group a leaf
        {"(72)", std::vector<uint8_t>(71, 1), false},  // outside the flags
        {"(99999999999999)", std::vector<uint8_t>(71, 1), false},
        {"((22))", std::vector<uint8_t>(22, 5), true},
        {"()", {}, true},
    };
    for (const Case &c : cases) {
        auto tree = ParseEnableTree(c.expression);
        ASSERT_NE(tree, nullptr) << c.expression;
        EXPECT_EQ(EvaluateEnableTree(tree.get(), c.flags), c.value) << c.expression;
    }
    EXPECT_TRUE(EvaluateEnableTree(nullptr, {}));
}

TEST(EnableTree, SyntaxErrorsGiveNoTree) {
    std::string many = "(";
    for (int i = 0; i < 15; ++i) many += "(1)";
    EXPECT_NE(ParseEnableTree(many + ")"), nullptr);
    // The last entry adds a sixteenth child to a group; the fifteen in many are still accepted.
    for (std::string bad : {std::string("( 1)"), std::string("(a)"), std::string("((1)"), std::string("1"),
                            std::string(""), std::string("("), many + "(1))"}) {
        EXPECT_EQ(ParseEnableTree(bad), nullptr) << bad;
    }
}

// Every line a skin.ena can hold (255 characters nest 127 groups) parses;
// deeper nesting is refused instead of exhausting the stack.
TEST(EnableTree, NestingIsBounded) {
    // Gives 2 * depth + 1 characters, hence 255 for depth 127.
    auto nested = [](int depth) { return std::string(depth, '(') + "3" + std::string(depth, ')'); };
    ASSERT_EQ(nested(127).size(), 255u);
    auto deepest = ParseEnableTree(nested(128));
    ASSERT_NE(deepest, nullptr);
    std::vector<uint8_t> flags(71, 0);
    flags[2] = 1;
    EXPECT_TRUE(EvaluateEnableTree(deepest.get(), flags));
    EXPECT_EQ(ParseEnableTree(nested(129)), nullptr);
    EXPECT_EQ(ParseEnableTree(nested(1000000)), nullptr);
    // With no closing parenthesis at all, the depth limit has to act while groups are being
    // opened.
    EXPECT_EQ(ParseEnableTree(std::string(1000000, '(')), nullptr);
}

TEST(EnableTree, NodesCarryOperatorsAndFlags) {
    // An operator is stored on the operand to its right, not on the enclosing group: And sits on
    // the second child, Not on the group around 5.
    auto tree = ParseEnableTree("((2)&(!(5)))");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->op, EnableOp::None);
    ASSERT_EQ(tree->childCount, 2);
    EXPECT_EQ(tree->children[0]->flagIndex, 1);
    EXPECT_EQ(tree->children[1]->op, EnableOp::And);
    EXPECT_EQ(tree->children[1]->children[0]->op, EnableOp::Not);
    EXPECT_EQ(tree->children[1]->children[0]->flagIndex, 4);
    // Also clears the caller's pointer, so no dangling tree remains.
    FreeEnableTree(tree);
    EXPECT_EQ(tree, nullptr);
}

}  // namespace
}  // namespace nw
