// dvr-probe's POS mode against the fake POS server.
#include <gtest/gtest.h>

#include <string>

#include "fake_dvr/pos_server.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Cat;
using nwtest::LE32;

using nwtest::HasLine;
using nwtest::ProbeRun;
using nwtest::RunProbe;

// The server sends login letter 'p' and then answers 'r', which opens the connection with login
// state 0.
nwtest::Script Logged() {
    nwtest::PosServerLogin login;
    login.letters = {'p'};
    login.answer = {'r'};
    return nwtest::PosHandshakeScript(login);
}

TEST(DvrProbePos, SearchesTheDayAndPrintsTheLinesAndTotals) {
    nwtest::Script s = Logged();
    // The first batch has its last flag false, so the program has to read on to the second. Kind
    // 0x8000 is a string match and is printed as a brief line; 0x2000000 is a text line and is
    // printed under details.
    s.expect("search", 148)
        .send(
            nwtest::PosBatch(0x2000, {nwtest::PosRecord(0x8000, 1700000000, 0, 0, 0.0f, "VOID ITEM")}, false))
        .send(nwtest::PosBatch(
            0x2000, {nwtest::PosRecord(0x2000000, 1700000000, 0, 0, 0.0f, "VOID  ITEM   2.00")}, true))
        .expect("close", 4);
    nwtest::FakeDvr dvr(s);
    const ProbeRun r =
        RunProbe("--pos --host 127.0.0.1 --port " + std::to_string(dvr.port()) +
                 " --user clerk --password pw --search VOID --from 2023-11-14 --to 2023-11-14");
    // Exit code -1 without any output is taken to mean that the program is not there, which skips
    // the test instead of failing it.
    if (r.exitCode == -1 && r.output.empty()) GTEST_SKIP() << "dvr-probe is not built";
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(HasLine(r, "pos server version 4.6.5 (4006005)")) << r.output;
    EXPECT_TRUE(HasLine(r, "pos login 'p'")) << r.output;
    EXPECT_TRUE(HasLine(r, "brief                 - 11/14/2023 -")) << r.output;
    EXPECT_TRUE(HasLine(r, "brief 22:13:20 VOID ITEM")) << r.output;
    EXPECT_TRUE(HasLine(r, "details VOID ITEM 2.00")) << r.output;
    EXPECT_TRUE(HasLine(r, "total 1 results, 1 text lines, 1 days")) << r.output;
    ASSERT_TRUE(dvr.waitFinished(0));
    const auto log = dvr.log(0);
    Bytes text(128, 0);
    text[0] = 'V', text[1] = 'O', text[2] = 'I', text[3] = 'D';
    // The request is 148 bytes: midnight of the day (1700000000 - 80000 = 1699920000), a 1 that
    // asks for the month marks, 128 bytes of text padded with zeros, then price, device and kind
    // with 4 bytes each.
    EXPECT_EQ(log.segment("search"), Cat({LE32(1699920000), LE32(1), text, LE32(0), LE32(0), {0, 0, 0, 2}}));
    EXPECT_EQ(log.segment("user name"), (Bytes{'c', 'l', 'e', 'r', 'k', 0}));
    EXPECT_EQ(log.segment("close"), (Bytes{0xff, 0xff, 0xff, 0xff}));
}

TEST(DvrProbePos, ASearchCutShortFailsWithItsMessage) {
    nwtest::Script s = Logged();
    // The batch header announces 2 records and the connection closes before the first, so this
    // must not pass for an empty answer.
    s.expect("search", 148).send(Cat({LE32(0), LE32(2)})).closeConnection();
    nwtest::FakeDvr dvr(s);
    const ProbeRun r = RunProbe("--pos --host 127.0.0.1 --port " + std::to_string(dvr.port()) +
                                " --user u --password p --search \"\" --price-min 12 --from 1700000000");
    if (r.exitCode == -1 && r.output.empty()) GTEST_SKIP() << "dvr-probe is not built";
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(HasLine(r, "message \"Failed\" \"Could not complete search\"")) << r.output;
    ASSERT_TRUE(dvr.waitFinished(0));
    // A price search above $10.00, the highest threshold at or below 12.
    const Bytes search = dvr.log(0).segment("search");
    ASSERT_EQ(search.size(), 148u);
    // The price starts at 4 + 4 + 128 = 136, and its bytes are 10.0f, lowest byte first. The kind
    // is 2 for a price search, where the text search above has 0x2000000.
    EXPECT_EQ(Bytes(search.begin() + 136, search.end()), Cat({{0, 0, 0x20, 0x41}, LE32(0), LE32(2)}));
}

TEST(DvrProbePos, PrintsADaysReportAndItsRecordCount) {
    nwtest::Script s = Logged();
    // A report has no batch header: records follow one another until the end marker, which is not
    // counted in the total of 2.
    s.expect("report", 8)
        .send(Cat({nwtest::PosReportPrice(1700000000, 0, 0, 25.0f),
                   nwtest::PosReportPredefined(1700000001, 0, 0, 8), nwtest::PosReportEnd()}))
        .expect("close", 4);
    nwtest::FakeDvr dvr(s);
    const ProbeRun r = RunProbe("--pos --report --host 127.0.0.1 --port " + std::to_string(dvr.port()) +
                                " --user u --password p --search \"\" --from 2023-11-14 --to 2023-11-14");
    if (r.exitCode == -1 && r.output.empty()) GTEST_SKIP() << "dvr-probe is not built";
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(HasLine(r, "report        -- Report For Device 0 -- ")) << r.output;
    EXPECT_TRUE(HasLine(r, "report 22:13:20   Price $25.00")) << r.output;
    EXPECT_TRUE(HasLine(r, "report 22:13:21 Cash")) << r.output;
    EXPECT_TRUE(HasLine(r, "total 2 report records, 1 days")) << r.output;
    ASSERT_TRUE(dvr.waitFinished(0));
    // The report request is the day's midnight followed by the number 5.
    EXPECT_EQ(dvr.log(0).segment("report"), Cat({LE32(1699920000), LE32(5)}));
}

}  // namespace
}  // namespace nw
