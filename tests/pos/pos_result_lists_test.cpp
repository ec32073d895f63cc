// The brief and details lists of the POS search window, fed with records.
#include "pos/pos_result_lists.h"

#include <gtest/gtest.h>

#include "pos/pos_lines.h"
#include "pos_test_support.h"

namespace nw {
namespace {

using Lines = std::vector<std::string>;

constexpr int32_t kA = 1700000000;  // Tue 14 Nov 2023 22:13:20 UTC
constexpr int32_t kB = kA + 86400;  // the next day
// The blanks in front belong to the line, and the comparisons below include them.
const std::string kDateA = "                - 11/14/2023 -";
const std::string kDateB = "                - 11/15/2023 -";

// Builds one record. Kinds 1 to 10 and 0x8000 are matches for the brief list, while 0x2000000 and
// 0x2000001 are treated as text lines.
PosResult Rec(int32_t kind, int32_t seconds, float price = 0.0f, int32_t device = 0,
              const std::string &text = "", int32_t micros = 0) {
    PosResult r;
    r.kind = kind;
    r.seconds = seconds;
    r.microseconds = micros;
    r.device = device;
    r.price = price;
    SetPosText(r, text);
    return r;
}

class PosListsTest : public ::testing::Test {
protected:
    // Declared before lists_, so the zone is set before the lists are built and outlives them.
    // With offset 0 the expected times are UTC.
    test::CalendarZone zone_{0};
    PosResultLists lists_;
};

// Kinds without a wording, such as 0 and 11, give an empty line. Runs of blanks and tabs in a
// string match shrink to one blank.
TEST_F(PosListsTest, ResultLinesByKind) {
    struct Case {
        PosResult r;
        std::string line;
    };
    const Case cases[] = {
        {Rec(1, kA, 12.5f), "22:13:20   Price $12.50"},
        {Rec(2, kA), "22:13:20 Void"},
        {Rec(3, kA + 61), "22:14:21 Cancel"},
        {Rec(4, kA), "22:13:20 Change"},
        {Rec(5, kA), "22:13:20 Total"},
        {Rec(6, kA), "22:13:20 Refund"},
        {Rec(7, kA), "22:13:20 Credit"},
        {Rec(8, kA), "22:13:20 Cash"},
        {Rec(9, kA), "22:13:20 Negative"},
        {Rec(10, kA), "22:13:20 Zero"},
        {Rec(0x8000, kA, 0, 0, "VOID   ITEM\t 2"), "22:13:20 VOID ITEM 2"},
        {Rec(11, kA), ""},
        {Rec(0, kA), ""},
    };
    for (const Case &c : cases) EXPECT_EQ(FormatPosResultLine(c.r), c.line) << c.r.kind;
    EXPECT_EQ(FormatPosDateLine(Rec(1, kA)), kDateA);
}

TEST_F(PosListsTest, ATextLineBeforeAnyMatchShowsFoundZeroWithAZeroNode) {
    // A text line that comes before any match puts "Found 0 results..." in the brief list, with a
    // node whose time is 0. The match that follows gets no date line, as the record before it was
    // a text line.
    lists_.ShowSearchResults(
        std::vector<PosResult>{Rec(0x2000000, kA, 0, 0, "ITEM  1   2.00"), Rec(1, kA + 1, 2.0f)});
    EXPECT_EQ(lists_.briefTexts(), (Lines{"Found 0 results...", "22:13:21   Price $2.00"}));
    EXPECT_EQ(lists_.detailsTexts(), (Lines{"ITEM 1 2.00"}));
    ASSERT_NE(lists_.briefNodeAt(0), nullptr);
    EXPECT_EQ(lists_.briefNodeAt(0)->record.seconds, 0);
    ASSERT_NE(lists_.briefNodeAt(1), nullptr);
    EXPECT_EQ(lists_.briefNodeAt(1)->record.seconds, kA + 1);
    EXPECT_EQ(lists_.detailsNodeAt(0)->record.seconds, kA);
}

TEST_F(PosListsTest, DateLinesSeparateDaysButNotAMatchAfterATextLine) {
    // Both matches follow no text line and fall on different days, so each gets a date line.
    lists_.ShowSearchResults(std::vector<PosResult>{Rec(2, kA), Rec(3, kB)});
    EXPECT_EQ(lists_.briefTexts(), (Lines{kDateA, "22:13:20 Void", kDateB, "22:13:20 Cancel"}));

    PosResultLists other;
    other.ShowSearchResults(std::vector<PosResult>{Rec(2, kA)});
    // The match is on the next day, but the text line before it in the same batch keeps the date
    // line away.
    other.ShowSearchResults(std::vector<PosResult>{Rec(0x2000001, kA + 10, 0, 0, "SALE"), Rec(3, kB)});
    EXPECT_EQ(other.briefTexts(), (Lines{kDateA, "22:13:20 Void", "22:13:20 Cancel"}));
    // A batch that begins with a match of another day gets its date line.
    other.ShowSearchResults(std::vector<PosResult>{Rec(4, kA + 2 * 86400)});
    EXPECT_EQ(other.briefTexts().at(3), "                - 11/16/2023 -");
}

TEST_F(PosListsTest, NoResultsIsSaidOnlyForAnAnswerWithoutRecords) {
    lists_.ShowSearchResults({});
    EXPECT_EQ(lists_.briefTexts(), (Lines{"No results found..."}));
    // The message has a line but no node, so there is no record behind it.
    EXPECT_EQ(lists_.briefNodeAt(0), nullptr);

    PosResultLists withResults;
    withResults.ShowSearchResults(std::vector<PosResult>{Rec(2, kA)});
    // An empty batch after earlier results adds nothing, since the message would contradict the
    // lines already shown.
    withResults.ShowSearchResults({});
    EXPECT_EQ(withResults.briefTexts(), (Lines{kDateA, "22:13:20 Void"}));
}

// The lines are the message, the date and the match, at 0, 1 and 2. Nodes are looked up by line
// number, so the message must keep its place there although it has no node.
TEST_F(PosListsTest, AMessageLineDoesNotShiftTheNodesOfLaterLines) {
    lists_.ShowSearchResults({});
    lists_.ShowSearchResults(std::vector<PosResult>{Rec(2, kA, 0, 0, "", 5)});
    ASSERT_EQ(lists_.briefTexts().size(), 3u);
    EXPECT_EQ(lists_.briefNodeAt(0), nullptr);
    EXPECT_EQ(lists_.briefNodeAt(2)->record.microseconds, 5);
}

TEST_F(PosListsTest, AReportOfTwoDevicesRepeatsTheKindHeadingForEach) {
    lists_.ShowReportResults(std::vector<PosResult>{Rec(1, kA, 20.0f, 0), Rec(1, kA + 1, 30.0f, 0)});
    // The headings go on from the batch before: the third price of device 0 joins the first two
    // without a new heading. Device 1 then gets its own device heading and its own price heading,
    // although the kind has not changed.
    lists_.ShowReportResults(std::vector<PosResult>{Rec(1, kA + 2, 40.0f, 0), Rec(1, kA + 3, 5.0f, 1),
                                                    Rec(2, kA + 4, 0, 1),
                                                    Rec(0x8000, kA + 5, 0, 1, "NO SALE")});
    EXPECT_EQ(
        lists_.briefTexts(),
        (Lines{"       -- Report For Device 0 -- ", "       -- Price Matches -- ", "22:13:20   Price $20.00",
               "22:13:21   Price $30.00", "22:13:22   Price $40.00", "       -- Report For Device 1 -- ",
               "       -- Price Matches -- ", "22:13:23   Price $5.00", "         -- Predefined Matches -- ",
               "22:13:24 Void", "         -- String Matches -- ", "22:13:25 NO SALE"}));

    PosResultLists empty;
    empty.ShowReportResults({});
    EXPECT_EQ(empty.briefTexts(), (Lines{"No report found..."}));
}

TEST_F(PosListsTest, SelectingInAReportDescribesTheMatchAndAHeadingNothing) {
    // The lines are the device heading at 0, then a kind heading and its match three times over,
    // so the matches are at 2, 4 and 6.
    lists_.ShowReportResults(
        std::vector<PosResult>{Rec(1, kA, 20.0f, 3), Rec(0x8000, kA + 1, 0, 3, "X"), Rec(4, kA + 2, 0, 3)});
    struct Case {
        int line;
        Lines details;
    };
    for (const Case &c : {Case{2, {"  Price Match on Device 3"}}, Case{0, {}}, Case{1, {}},
                          Case{4, {"  String Match on Device 3"}}, Case{6, {"  Flag Match on Device 3"}}}) {
        // Each selection replaces the details text, so choosing a heading empties what the match
        // before it left there.
        lists_.SelectBrief(c.line, true);
        EXPECT_EQ(lists_.detailsTexts(), c.details) << c.line;
    }
}

TEST_F(PosListsTest, SelectingASearchResultFindsItsFirstTextLine) {
    lists_.ShowSearchResults(
        std::vector<PosResult>{Rec(0x2000000, kA, 0, 0, "A", 1), Rec(0x2000000, kA + 1, 0, 0, "B", 2),
                               Rec(0x2000000, kA + 1, 0, 0, "C", 2), Rec(2, kA + 1, 0, 0, "", 2)});
    // "Found 0 results...", then the match (no date line: the batch began with a text line).
    ASSERT_EQ(lists_.briefTexts().size(), 2u);
    EXPECT_EQ(lists_.SelectBrief(1, false), 1);
    EXPECT_EQ(lists_.SelectBrief(0, false), -1);
    EXPECT_EQ(lists_.SelectBrief(7, false), -1);
}

TEST_F(PosListsTest, AnotherDayEmptiesTheViewsAndTheSearchedDayListsThemOnce) {
    lists_.ShowSearchResults(std::vector<PosResult>{Rec(2, kA), Rec(0x2000000, kA, 0, 0, "T")});
    const Lines brief = lists_.briefTexts();
    // Relist fills only views that were emptied, so calling it again must not list the same
    // records twice.
    lists_.Relist();
    lists_.Relist();
    EXPECT_EQ(lists_.briefTexts(), brief);
    EXPECT_EQ(lists_.detailsTexts(), (Lines{"T"}));
    // EmptyLines takes away the lines but keeps the records, which is why a later Relist can bring
    // them back.
    lists_.EmptyLines();
    EXPECT_TRUE(lists_.briefTexts().empty());
    EXPECT_TRUE(lists_.detailsTexts().empty());
    // Batches that come meanwhile are kept but not shown until the day comes back.
    lists_.ShowSearchResults(std::vector<PosResult>{Rec(3, kA + 5)});
    EXPECT_TRUE(lists_.briefTexts().empty());
    lists_.Relist();
    EXPECT_EQ(lists_.briefTexts().back(), "22:13:25 Cancel");
    // Clear also drops the nodes, so unlike EmptyLines it leaves nothing to list again.
    lists_.Clear();
    EXPECT_TRUE(lists_.briefNodes().empty());
    EXPECT_TRUE(lists_.briefTexts().empty());
}

}  // namespace
}  // namespace nw
