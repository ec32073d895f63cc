// The answer readers over a buffer: the bounds on what the server announces.
#include "pos/pos_streams.h"

#include <gtest/gtest.h>

#include "fake_dvr/pos_server.h"
#include "pos/pos_exception_spec.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Cat;
using nwtest::LE32;

// Keeps each delivered batch as its own element instead of joining them, so the tests can check
// where the reader cuts batches as well as what they hold.
struct Collect : PosAnswerSink {
    void monthMarks(uint32_t w) override { marks.push_back(w); }
    void searchBatch(std::vector<PosResult> r) override { search.push_back(std::move(r)); }
    void reportBatch(std::vector<PosResult> r) override { report.push_back(std::move(r)); }
    std::vector<uint32_t> marks;
    std::vector<std::vector<PosResult>> search, report;
};

// The 1203 records are cut as 500 + 500 + 203. The last record carries 1202 as its seconds, which
// shows that order survives the cuts, and the 9 handed to PosBatch comes back as a single month
// mark, not one for each piece.
TEST(PosSearchAnswer, ABatchOfMoreThanFiveHundredArrivesInPiecesOfFiveHundred) {
    std::vector<Bytes> records;
    for (int i = 0; i < 1203; ++i) records.push_back(nwtest::PosRecord(2, i, 0, 0, 0.0f));
    const Bytes b = nwtest::PosBatch(9, records, true);
    PosBufferSource in(b.data(), b.size());
    Collect sink;
    ASSERT_TRUE(ReadSearchAnswer(in, true, sink));
    ASSERT_EQ(sink.search.size(), 3u);
    EXPECT_EQ(sink.search[0].size(), 500u);
    EXPECT_EQ(sink.search[1].size(), 500u);
    EXPECT_EQ(sink.search[2].size(), 203u);
    EXPECT_EQ(sink.search[2].back().seconds, 1202);
    EXPECT_EQ(sink.marks, std::vector<uint32_t>{9});
    // Nothing may be left over, because unread bytes would be taken for the start of the next
    // answer on the same stream.
    EXPECT_EQ(in.remaining(), 0u);
}

TEST(PosSearchAnswer, ARecordsTextIsAlwaysTerminated) {
    // The text fills 512 characters with no terminator among them. The reader gives up the last
    // one for the NUL, so 511 come back.
    Bytes rec = nwtest::PosRecord(0x8000, 1, 2, 3, 4.0f, std::string(512, 'A'));
    const Bytes b = nwtest::PosBatch(0, {rec}, true);
    PosBufferSource in(b.data(), b.size());
    Collect sink;
    ASSERT_TRUE(ReadSearchAnswer(in, false, sink));
    ASSERT_EQ(sink.search.size(), 1u);
    EXPECT_EQ(sink.search[0][0].textString(), std::string(511, 'A'));
    EXPECT_EQ(sink.search[0][0].device, 3);
    EXPECT_EQ(sink.search[0][0].price, 4.0f);
}

// The twenty batches hold one record each and none is flagged as the last, so only a limit or the
// end of the buffer can stop the reader.
TEST(PosSearchAnswer, StopsAtTheLimitsOfBatchesAndRecords) {
    Bytes endless;
    for (int i = 0; i < 20; ++i) {
        const Bytes b = nwtest::PosBatch(0, {nwtest::PosRecord(1, i, 0, 0, 1.0f)}, false);
        endless.insert(endless.end(), b.begin(), b.end());
    }
    PosStreamLimits few;
    few.maxBatches = 5;
    {
        PosBufferSource in(endless.data(), endless.size());
        Collect sink;
        // A false return does not mean an empty sink: the five batches within the limit were
        // already delivered when the reader gave up.
        EXPECT_FALSE(ReadSearchAnswer(in, false, sink, few));
        EXPECT_EQ(sink.search.size(), 5u);
    }
    PosStreamLimits records;
    // With one record in each batch, a limit of three records lets three batches through before
    // the failure.
    records.maxRecords = 3;
    {
        PosBufferSource in(endless.data(), endless.size());
        Collect sink;
        EXPECT_FALSE(ReadSearchAnswer(in, false, sink, records));
        EXPECT_EQ(sink.search.size(), 3u);
    }
}

TEST(PosReportAnswer, KeepsAtMost511CharactersAndStaysInStep) {
    const std::string longText(700, 'x');
    // Of the 700 characters 511 are kept, but the other 189 must still be consumed. If they were
    // not, the price record behind them would be read from the middle of the text.
    const Bytes b = Cat({nwtest::PosReportString(1, 0, 0, longText), nwtest::PosReportPrice(2, 0, 0, 3.0f),
                         nwtest::PosReportEnd()});
    PosBufferSource in(b.data(), b.size());
    Collect sink;
    ASSERT_TRUE(ReadReportAnswer(in, sink));
    ASSERT_EQ(sink.report.size(), 1u);
    ASSERT_EQ(sink.report[0].size(), 2u);
    EXPECT_EQ(sink.report[0][0].textString(), std::string(511, 'x'));
    EXPECT_EQ(sink.report[0][1].kind, 1);
    EXPECT_EQ(sink.report[0][1].price, 3.0f);
}

TEST(PosReportAnswer, RefusesNegativeOrHugeTextLengthsAndAnEndlessReport) {
    // The text length is the fourth number after the marker. Only 64 bytes of text follow it, so
    // neither -1 nor 0x7FFFFFFF can be met, and no partial report may reach the sink.
    const Bytes marker = {'0', '3', '0', '3', '0', '3', '0', '3', '0', '3', '0', '3', '0', '3', '0', '3'};
    for (int32_t length : {-1, 0x7FFFFFFF}) {
        const Bytes b = Cat({marker, LE32(1), LE32(0), LE32(0), LE32(length), Bytes(64, 'a')});
        PosBufferSource in(b.data(), b.size());
        Collect sink;
        EXPECT_FALSE(ReadReportAnswer(in, sink)) << length;
        EXPECT_TRUE(sink.report.empty());
    }
    Bytes endless;
    for (int i = 0; i < 10; ++i) {
        const Bytes e = nwtest::PosReportPredefined(i, 0, 0, 2);
        endless.insert(endless.end(), e.begin(), e.end());
    }
    PosStreamLimits limits;
    // Ten records without an end record run into the limit of four.
    limits.maxRecords = 4;
    PosBufferSource in(endless.data(), endless.size());
    Collect sink;
    EXPECT_FALSE(ReadReportAnswer(in, sink, limits));
}

TEST(PosRulesAnswerRead, KeepsTheFirstTenAndRefusesBadCounts) {
    std::vector<nwtest::PosRangeBytes> ranges;
    for (int i = 0; i < 12; ++i) ranges.push_back({static_cast<float>(i), static_cast<float>(i + 1)});
    std::vector<std::string> strings;
    for (int i = 0; i < 11; ++i) strings.push_back("s" + std::to_string(i));
    // Twelve ranges and eleven strings exceed the ten of each that are kept. The 12345 behind them
    // is reached only if the two surplus ranges and the surplus string are read and dropped.
    const Bytes b = Cat({nwtest::PosRulesAnswerBytes(0x7FC, ranges, strings), LE32(12345)});
    PosBufferSource in(b.data(), b.size());
    PosExceptionSpec spec;
    ASSERT_EQ(ReadPosRulesAnswer(in, spec), PosRulesAnswer::Rules);
    EXPECT_EQ(spec.flags, 0x7FC);
    ASSERT_EQ(spec.ranges.size(), 10u);
    EXPECT_EQ(spec.ranges[9].low, 9.0f);
    ASSERT_EQ(spec.strings.size(), 10u);
    EXPECT_EQ(spec.strings[9], "s9");
    // The surplus was read: what follows is the next field.
    int32_t next = 0;
    ASSERT_TRUE(in.i32(next));
    EXPECT_EQ(next, 12345);

    // The order is answer word, flags, range count, ranges, string count, then a length and bytes
    // for each string. The cases are a negative and a huge range count, a negative string count, a
    // negative and a huge string length, and two announced ranges with only four bytes behind
    // them.
    const Bytes bad[] = {
        Cat({LE32(1), LE32(0), LE32(-1)}),
        Cat({LE32(1), LE32(0), LE32(0x7FFFFFFF)}),
        Cat({LE32(1), LE32(0), LE32(0), LE32(-3)}),
        Cat({LE32(1), LE32(0), LE32(0), LE32(1), LE32(-1)}),
        Cat({LE32(1), LE32(0), LE32(0), LE32(1), LE32(0x7FFFFFF0), Bytes(100, 'a')}),
        Cat({LE32(1), LE32(0), LE32(2), LE32(0)}),
    };
    for (const Bytes &answer : bad) {
        PosBufferSource bin(answer.data(), answer.size());
        // On the first pass spec still holds the ten ranges and ten strings of the good answer, so
        // the two checks below show that a failed read empties it.
        EXPECT_EQ(ReadPosRulesAnswer(bin, spec), PosRulesAnswer::Failed);
        EXPECT_TRUE(spec.ranges.empty());
        EXPECT_TRUE(spec.strings.empty());
    }
}

}  // namespace
}  // namespace nw
