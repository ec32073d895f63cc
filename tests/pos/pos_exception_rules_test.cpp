// Editing the POS exception rules: the range lines, the adds and their
// limits, and what a save sends.
#include "pos/pos_exception_rules.h"

#include <gtest/gtest.h>

#include "fake_dvr/pos_server.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Cat;
using nwtest::LE32;

// Blanks before the number and text after it are ignored. A number too large for a float, such as
// 1e39, is refused like nan and inf, so a price is always finite.
TEST(PosPriceText, BeginsWithANumberOrIsRefused) {
    struct Case {
        const char *text;
        std::optional<float> value;
    };
    const Case cases[] = {{"5", 5.0f}, {"7.5", 7.5f}, {"  12abc", 12.0f}, {"-3.25", -3.25f},
                          {"abc", {}}, {"", {}},      {"$5", {}},         {"nan", {}},
                          {"inf", {}}, {"1e39", {}},  {".5x", 0.5f}};
    for (const Case &c : cases) EXPECT_EQ(ParsePriceText(c.text), c.value) << c.text;
}

// The lines in the list are the stored values, and SpecFromRules reads the numbers back from them.
// Rounding for display therefore changes what is sent: 9.999 is shown as 10.00 and goes out as 10.
// A low price above the high one is accepted as typed.
TEST(PosPriceRanges, AreListedWithTwoDecimalsAndSentAsShown) {
    PosExceptionRules rules;
    EXPECT_EQ(AddPriceRange(rules, "5", "7.5"), std::nullopt);
    EXPECT_EQ(AddPriceRange(rules, "9.999", "1"), std::nullopt);
    EXPECT_EQ(rules.priceLines, (std::vector<std::string>{"5.00   <<   7.50", "10.00   <<   1.00"}));
    const PosExceptionSpec spec = SpecFromRules(rules);
    ASSERT_EQ(spec.ranges.size(), 2u);
    EXPECT_EQ(spec.ranges[0].low, 5.0f);
    EXPECT_EQ(spec.ranges[0].high, 7.5f);
    EXPECT_EQ(spec.ranges[1].low, 10.0f);
    EXPECT_EQ(spec.ranges[1].high, 1.0f);
    // The same line again is dropped without a word.
    EXPECT_EQ(AddPriceRange(rules, "5.001", " 7.5"), std::nullopt);
    // 5.001 also prints as 5.00, and it is the finished line that is compared, not the number
    // typed.
    EXPECT_EQ(rules.priceLines.size(), 2u);
    EXPECT_EQ(AddPriceRange(rules, "x", "1"), std::string("Incorrect Price Entry"));
    EXPECT_EQ(AddPriceRange(rules, "1", ""), std::string("Incorrect Price Entry"));
}

// The limit is checked before the fields are parsed, so with ten lines present even unreadable
// prices give the message about the limit.
TEST(PosPriceRanges, TheTenthIsTheLastEvenWithBadFields) {
    PosExceptionRules rules;
    for (int i = 0; i < 10; ++i) ASSERT_EQ(AddPriceRange(rules, std::to_string(i), "100"), std::nullopt);
    EXPECT_EQ(AddPriceRange(rules, "abc", "def"), std::string("Only 10 price ranges are allowed"));
    EXPECT_EQ(rules.priceLines.size(), 10u);
}

TEST(PosExceptionStrings, IgnoreLetterCaseAndStopAtTen) {
    PosExceptionRules rules;
    EXPECT_EQ(AddExceptionString(rules, "Void Sale"), std::nullopt);
    // The first spelling is kept. A dropped repeat returns nullopt just like an added string, so
    // the caller cannot tell the two apart.
    EXPECT_EQ(AddExceptionString(rules, "VOID SALE"), std::nullopt);
    EXPECT_EQ(AddExceptionString(rules, " void sale "), std::nullopt);  // taken whole: not equal
    EXPECT_EQ(rules.stringLines, (std::vector<std::string>{"Void Sale", " void sale "}));
    // Two strings are listed already, so eight more reach the limit of ten.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(AddExceptionString(rules, "s" + std::to_string(i)), std::nullopt);
    EXPECT_EQ(AddExceptionString(rules, "eleventh"), std::string("Only 10 strings are allowed"));
    EXPECT_EQ(rules.stringLines.size(), 10u);
    // An index outside the list, here -1 and 10 with ten lines, removes nothing.
    RemoveLine(rules.stringLines, -1);
    RemoveLine(rules.stringLines, 10);
    EXPECT_EQ(rules.stringLines.size(), 10u);
    RemoveLine(rules.stringLines, 0);
    EXPECT_EQ(rules.stringLines.front(), " void sale ");
}

TEST(PosExceptionRulesSave, SendsTheTogglesRangesAndStrings) {
    // Empty rules still send every count: 8 bytes of header, then zero for the flags, the ranges
    // and the strings.
    EXPECT_EQ(EncodePosRulesSave(SpecFromRules({})),
              (Bytes{0xff, 0xff, 0xff, 0x7f, 0x0f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    PosExceptionRules rules;
    rules.toggles[0] = true;  // Void
    // Toggle i stands for bit i + 2: toggle 0 gives 0x4 and toggle 8 gives 0x400, together 0x404.
    rules.toggles[8] = true;  // Zero Sale
    rules.priceLines = {"5.00   <<   7.50"};
    rules.stringLines = {"ab"};
    EXPECT_EQ(EncodePosRulesSave(SpecFromRules(rules)), Cat({{0xff, 0xff, 0xff, 0x7f, 0x0f, 0, 0, 0},
                                                             LE32(0x404),
                                                             LE32(1),
                                                             {0, 0, 0xa0, 0x40},
                                                             {0, 0, 0xf0, 0x40},
                                                             LE32(1),
                                                             LE32(2),
                                                             {'a', 'b'}}));
}

TEST(PosExceptionRulesLoad, TheLoadedRulesBecomeTogglesAndLines) {
    PosExceptionSpec spec;
    spec.flags = 0x4 | 0x20 | 0x400 | 0x2;  // bit 1 (price) has no toggle
    spec.ranges = {{1.5f, 2.25f}};
    spec.strings = {"NO SALE"};
    // Going the other way, 0x20 is bit 5 and sets toggle 3. The price bit leaves no trace in the
    // rules.
    const PosExceptionRules rules = RulesFromSpec(spec);
    EXPECT_EQ(rules.toggles,
              (std::array<bool, 9>{true, false, false, true, false, false, false, false, true}));
    // A loaded range gets the same text as one typed in, so the check for repeated lines works on
    // both.
    EXPECT_EQ(rules.priceLines, std::vector<std::string>{"1.50   <<   2.25"});
    EXPECT_EQ(rules.stringLines, std::vector<std::string>{"NO SALE"});
    const PosExceptionRules none = RulesFromSpec({});
    EXPECT_EQ(none.toggles, (std::array<bool, 9>{}));
    EXPECT_TRUE(none.priceLines.empty());
    EXPECT_TRUE(none.stringLines.empty());
}

}  // namespace
}  // namespace nw
