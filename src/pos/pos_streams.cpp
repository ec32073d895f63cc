/*
 * Parses search and report answers from a byte source and passes the records to a sink in batches
 * of at most 500. Records go out while the stream is still being read, so a sink may already hold
 * batches when the reader returns false. Counts and lengths are checked against the limits before
 * they size a read, and totals run over the whole answer.
 */
#include "pos/pos_streams.h"

#include <cstring>

namespace nw {

namespace {

constexpr int kMarkerSize = 16;
constexpr char kPredefinedMarker[] = "0101010101010101";
constexpr char kPriceMarker[] = "0202020202020202";
constexpr char kStringMarker[] = "0303030303030303";

}  // namespace

bool ReadSearchAnswer(PosByteSource &in, bool applyMonthMarks, PosAnswerSink &sink,
                      const PosStreamLimits &limits) {
    int64_t records = 0;
    std::vector<uint8_t> bytes;
    for (int batch = 0; batch < limits.maxBatches; ++batch) {
        int32_t word = 0, count = 0, last = 0;
        if (!in.i32(word)) return false;
        if (applyMonthMarks) sink.monthMarks(static_cast<uint32_t>(word));
        if (!in.i32(count) || count < 0) return false;
        // Compared with what remains of the limit rather than added first, so a huge count is
        // turned down before any buffer grows.
        if (count > limits.maxRecords - records) return false;
        records += count;
        // The records arrive 500 at a time; the buffer grows by what arrives.
        int32_t left = count;
        // The body runs at least once, so a count of 0 still hands over an empty batch, which is
        // how the sink learns that nothing was found. A count of 1200 goes out as 500, 500 and
        // 200.
        do {
            const int32_t n = left < kPosBatchRecords ? left : kPosBatchRecords;
            bytes.resize(static_cast<size_t>(n) * kPosResultSize);
            if (n > 0 && !in.read(bytes.data(), n * kPosResultSize)) return false;
            std::vector<PosResult> out;
            out.reserve(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) out.push_back(ReadPosResult(bytes.data() + i * kPosResultSize));
            sink.searchBatch(std::move(out));
            left -= n;
        } while (left > 0);
        if (!in.i32(last)) return false;
        if (last != 0) return true;
    }
    // The batch limit was reached without a last-batch flag.
    return false;
}

bool ReadReportAnswer(PosByteSource &in, PosAnswerSink &sink, const PosStreamLimits &limits) {
    std::vector<PosResult> batch;
    int64_t total = 0;
    for (;;) {
        char marker[kMarkerSize];
        if (!in.read(marker, kMarkerSize)) return false;
        // Three zero bytes are enough to end the report; the other 13 bytes of the marker are not
        // looked at.
        if (marker[0] == 0 && marker[1] == 0 && marker[2] == 0) break;
        // Unknown markers count too, so a stream of them cannot run on without end.
        if (++total > limits.maxRecords) return false;
        PosResult r;
        int32_t fields[3] = {};
        // The three known markers share the same first fields: seconds, microseconds and device.
        // What follows depends on the marker.
        const bool known = std::memcmp(marker, kPredefinedMarker, kMarkerSize) == 0 ||
                           std::memcmp(marker, kPriceMarker, kMarkerSize) == 0 ||
                           std::memcmp(marker, kStringMarker, kMarkerSize) == 0;
        if (known) {
            for (int32_t &f : fields)
                if (!in.i32(f)) return false;
            r.seconds = fields[0];
            r.microseconds = fields[1];
            r.device = fields[2];
        }
        if (std::memcmp(marker, kPredefinedMarker, kMarkerSize) == 0) {
            if (!in.i32(r.kind)) return false;
        } else if (std::memcmp(marker, kPriceMarker, kMarkerSize) == 0) {
            r.kind = kPosKindPrice;
            if (!in.f32(r.price)) return false;
        } else if (std::memcmp(marker, kStringMarker, kMarkerSize) == 0) {
            r.kind = kPosKindString;
            int32_t length = 0;
            if (!in.i32(length) || length < 0 || length > limits.maxTextLength) return false;
            // A length of 600 keeps 511 bytes and skips 89. Without the skip, the rest of the text
            // would be read as the next marker.
            const int32_t kept = length < kPosTextSize - 1 ? length : kPosTextSize - 1;
            if (!in.read(r.text.data(), kept)) return false;
            r.text[static_cast<size_t>(kept)] = 0;
            if (!in.skip(length - kept)) return false;
        }
        // Any other marker: an empty record, and the next marker follows.
        batch.push_back(r);
        if (batch.size() == static_cast<size_t>(kPosBatchRecords)) {
            sink.reportBatch(std::move(batch));
            // The vector has been moved from; clear makes it certainly empty for the next records.
            batch.clear();
        }
    }
    // Exactly 500 records leave nothing to hand over here, while a report without records gives
    // one empty batch.
    if (!batch.empty() || total == 0) sink.reportBatch(std::move(batch));
    return true;
}

}  // namespace nw
