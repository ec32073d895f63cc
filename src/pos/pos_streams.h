// Reading the two answer streams of the POS connection: the batches of a
// search and the marked records of a report. Every count and length the
// server sends is bounded before it is used; a stream that ends early, or
// that goes on past the limits, fails as a whole (a stream out of step cannot
// be read on).
#pragma once

#include <cstdint>
#include <vector>

#include "pos/pos_byte_source.h"
#include "pos/pos_result.h"

namespace nw {

// What the readers hand over, batch by batch (each batch a copy of its own).
class PosAnswerSink {
public:
    virtual ~PosAnswerSink() = default;
    virtual void monthMarks(uint32_t word) = 0;
    virtual void searchBatch(std::vector<PosResult> records) = 0;
    virtual void reportBatch(std::vector<PosResult> records) = 0;
};

struct PosStreamLimits {
    int maxBatches = 10000;           // batches of one search answer
    int64_t maxRecords = 1000000;     // records of one answer
    int32_t maxTextLength = 1 << 16;  // a string match's announced length
};

// The search answer: per batch the month-mark word (handed over only when
// applyMonthMarks), the record count, the records, the last-batch flag. A
// batch of more than 500 records is handed over 500 at a time. False when a
// field did not arrive, a count is negative, or the answer passes a limit.
bool ReadSearchAnswer(PosByteSource &in, bool applyMonthMarks, PosAnswerSink &sink,
                      const PosStreamLimits &limits = {});

// The report answer: 16-byte markers with their records, handed over every
// 500 records and at the end marker (an empty batch only when the whole
// report held no record). False as above, or for a negative text length.
bool ReadReportAnswer(PosByteSource &in, PosAnswerSink &sink, const PosStreamLimits &limits = {});

}  // namespace nw
