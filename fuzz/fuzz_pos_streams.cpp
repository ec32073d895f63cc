// The answers a DVR sends on the POS connection, read as the POS worker reads
// them and shown as the POS search window lists them. The first input byte
// picks the answer: a search (with or without month marks), a report, or the
// exception rules.
#include "fuzz_support.h"
#include "pos/pos_exception_rules.h"
#include "pos/pos_result_lists.h"
#include "pos/pos_search_state.h"
#include "pos/pos_streams.h"

namespace {

struct ListSink : nw::PosAnswerSink {
    void monthMarks(uint32_t word) override { marked += nw::PosMonthMarkCells(2026, 2, word)[6] ? 1 : 0; }
    void searchBatch(std::vector<nw::PosResult> records) override { lists.ShowSearchResults(records); }
    void reportBatch(std::vector<nw::PosResult> records) override { lists.ShowReportResults(records); }
    nw::PosResultLists lists;
    int marked = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    nwfuzz::Input in(data, size);
    const uint8_t which = in.u8() % 4;
    const nwfuzz::Bytes rest = in.rest();
    nw::PosBufferSource source(rest.data(), rest.size());
    nw::PosStreamLimits limits;
    limits.maxRecords = 5000;
    ListSink sink;
    if (which == 3) {
        nw::PosExceptionSpec spec;
        if (nw::ReadPosRulesAnswer(source, spec) == nw::PosRulesAnswer::Rules) {
            const nw::PosExceptionRules rules = nw::RulesFromSpec(spec);
            (void)nw::EncodePosRulesSave(nw::SpecFromRules(rules));
        }
        return 0;
    }
    const bool ok = which == 2 ? nw::ReadReportAnswer(source, sink, limits)
                               : nw::ReadSearchAnswer(source, which == 1, sink, limits);
    (void)ok;
    const int lines = static_cast<int>(sink.lists.briefLines().size());
    for (int i = 0; i < lines; ++i) sink.lists.SelectBrief(i, which == 2);
    sink.lists.EmptyLines();
    sink.lists.Relist();
    return 0;
}
