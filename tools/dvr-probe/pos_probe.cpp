// dvr-probe --pos --host H --port P --user U --password W --search TEXT
//           [--from TIME --to TIME] [--price-min X --price-max Y]
//           [--camera N] [--device D] [--client-version X.Y.Z] [--report]
//
// Opens the POS connection as the POS search window does and searches each
// day from --from to --to (default: today; at most 366 days): a text search
// for a non-empty TEXT, else a price search above the highest price
// threshold at or below --price-min. TIME is YYYY-MM-DD (a whole day),
// YYYY-MM-DDTHH:MM:SS or seconds since 1970, in the program's calendar zone. Prints each result
// line as the window lists it ("brief" and "details" lines), leaving out
// results outside the times and prices asked for, then the totals. With
// --report it fetches each day's exception report instead and prints its
// lines ("report") and the number of records. Exits 0
// when every search completed, 1 when one failed, 3 when the connection
// could not be made.
#include "pos_probe.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "connection/time_values.h"
#include "connection/version_number.h"
#include "pos/pos_connection.h"
#include "pos/pos_result_lists.h"
#include "pos/pos_search_state.h"

namespace nwprobe {

namespace {

using namespace nw;

// The optional fields keep "not given" apart from a real zero, so a minimum price of 0 still
// counts as a limit. The port starts at -1, which fails the range check and so makes the option
// required.
struct Options {
    std::string host, user, password, search;
    int port = -1, camera = 0, device = 0;
    std::optional<int64_t> from, to;
    std::optional<float> priceMin, priceMax;
    uint32_t clientVersion = kDefaultClientVersion;
    bool report = false;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: dvr-probe --pos --host H --port P --user U --password W --search TEXT "
                 "[--from TIME --to TIME] [--price-min X --price-max Y] [--camera N] [--device D] "
                 "[--client-version X.Y.Z] [--report]\n"
                 "       TIME: YYYY-MM-DD, YYYY-MM-DDTHH:MM:SS or seconds since 1970\n");
    return 2;
}

// A day alone stands for its first second, or with endOfDay its last.
std::optional<int64_t> ParseTime(const std::string &text, bool endOfDay) {
    // Three forms are tried in turn: date with time, date alone, plain seconds. The count from %n
    // must equal the text length, so trailing characters rule a form out. For example,
    // "2024-03-05T10" is too short for the first form, too long for the second, and stops the
    // number parser at the first dash, so it is refused.
    CalendarTime ct;
    char sep = 0;
    int n = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%d%c%d:%d:%d%n", &ct.year, &ct.month, &ct.day, &sep, &ct.hour,
                    &ct.minute, &ct.second, &n) == 7 &&
        static_cast<size_t>(n) == text.size() && (sep == 'T' || sep == ' ')) {
    } else if (std::sscanf(text.c_str(), "%d-%d-%d%n", &ct.year, &ct.month, &ct.day, &n) == 3 &&
               static_cast<size_t>(n) == text.size()) {
        // "2024-03-05" becomes 00:00:00 for a start and 23:59:59 for an end, so the same day given
        // twice covers all of it.
        ct.hour = endOfDay ? 23 : 0;
        ct.minute = ct.second = endOfDay ? 59 : 0;
    } else {
        char *end = nullptr;
        const long long v = std::strtoll(text.c_str(), &end, 10);
        // Seconds are kept to 32 bits because the calendar helpers take them in that width; DayOf
        // narrows without a check of its own.
        if (text.empty() || *end != 0 || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return v;
    }
    // The month is tested first, so DaysInMonth is only asked about months 1 to 12. Second 60 is
    // refused.
    if (ct.month < 1 || ct.month > 12 || ct.day < 1 || ct.day > DaysInMonth(ct.year, ct.month) ||
        ct.hour > 23 || ct.minute > 59 || ct.second > 59 || ct.hour < 0 || ct.minute < 0 || ct.second < 0)
        return std::nullopt;
    // A zero from the conversion is taken as a date it cannot express.
    if (CalendarToFileTime(ct) == 0) return std::nullopt;
    return SystemTimeToTimeval(ct).seconds;
}

std::optional<float> ParsePrice(const std::string &text) {
    char *end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    // NaN is the one value that differs from itself; it is refused because every comparison with
    // it would be false and the price filter would drop all priced results.
    if (text.empty() || *end != 0 || !(v == v)) return std::nullopt;
    return v;
}

// Fills the options from left to right, so a repeated option keeps its last value. False covers
// unknown options, missing values, unreadable values and numbers out of range alike, and the
// caller answers each with the usage text.
bool Parse(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--pos") continue;
        if (a == "--report") {
            o.report = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        if (a == "--host") {
            o.host = v;
        } else if (a == "--port") {
            o.port = std::atoi(v.c_str());
        } else if (a == "--user") {
            o.user = v;
        } else if (a == "--password") {
            o.password = v;
        } else if (a == "--search") {
            o.search = v;
        } else if (a == "--camera") {
            o.camera = std::atoi(v.c_str());
        } else if (a == "--device") {
            o.device = std::atoi(v.c_str());
        } else if (a == "--from" || a == "--to") {
            // The option name itself chooses which end of the day a bare date stands for.
            const std::optional<int64_t> t = ParseTime(v, a == "--to");
            if (!t) return false;
            (a == "--from" ? o.from : o.to) = t;
        } else if (a == "--price-min" || a == "--price-max") {
            const std::optional<float> p = ParsePrice(v);
            if (!p) return false;
            (a == "--price-min" ? o.priceMin : o.priceMax) = p;
        } else if (a == "--client-version") {
            if (!ParseVersion(v, o.clientVersion)) return false;
        } else {
            return false;
        }
    }
    // The camera must fit the single byte it is later cast to, and the device must be a valid
    // index into the device lines. User, password and search text may stay empty.
    return !o.host.empty() && o.port > 0 && o.port <= 65535 && o.camera >= 0 && o.camera <= 255 &&
           o.device >= 0 && o.device < kPosDeviceLines;
}

// Collects what the worker hands over until the request ends.
class ProbeObserver : public PosConnectionObserver {
public:
    void SetMonthMarks(int, uint32_t word) override {
        std::lock_guard<std::mutex> g(m_);
        marks_ = word;
    }
    void ShowSearchResults(int, std::vector<PosResult> batch) override {
        // The callbacks and wait() share the batches and the end mark, so each of them holds the
        // mutex while touching either.
        std::lock_guard<std::mutex> g(m_);
        batches_.push_back(std::move(batch));
    }
    void ShowReportResults(int request, std::vector<PosResult> batch) override {
        // Reports share the search path. The lock is taken inside that call and must not be taken
        // here as well, since this mutex cannot be locked twice by one thread.
        ShowSearchResults(request, std::move(batch));
    }
    void RulesLoaded(int, PosRulesAnswer, PosExceptionSpec) override {}
    void RequestEnded(int, PosRequestKind, PosRequestEnd end) override {
        std::lock_guard<std::mutex> g(m_);
        // The end is stored under the lock before the wake-up, so a request that ends before
        // wait() is called is still noticed.
        end_ = end;
        cv_.notify_all();
    }
    // The batches of the request, once it ended; nullopt when it did not end in time.
    std::optional<PosRequestEnd> wait(std::vector<std::vector<PosResult>> &batches) {
        std::unique_lock<std::mutex> g(m_);
        // The predicate covers both an early end and a false wake-up. After five minutes without
        // an end the batches stay in the observer, and the caller treats the missing value as a
        // failure and sends nothing more.
        if (!cv_.wait_for(g, std::chrono::minutes(5), [&] { return end_.has_value(); })) return std::nullopt;
        // Swapping hands the batches over without copying; clearing then drops whatever the
        // caller's vector held.
        batches.swap(batches_);
        batches_.clear();
        const std::optional<PosRequestEnd> end = end_;
        // Without this reset the next day's wait would return at once with the previous day's end.
        end_.reset();
        return end;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::vector<PosResult>> batches_;
    std::optional<PosRequestEnd> end_;
    uint32_t marks_ = 0;
};

CalendarTime DayOf(int64_t seconds) {
    CalendarTime ct;
    TimevalToSystemTime(Timeval{static_cast<int32_t>(seconds), 0}, ct);
    return ct;
}

}  // namespace

bool WantsPos(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--pos") == 0) return true;
    return false;
}

int RunPosProbe(int argc, char **argv) {
    Options o;
    if (!Parse(argc, argv, o)) return Usage();
    Timeval now;
    getTimeOfDay(now);
    // Without --from the range starts at the beginning of the current day in the calendar zone.
    const int64_t from = o.from.value_or(
        PosDayStart(DayOf(now.seconds).year, DayOf(now.seconds).month, DayOf(now.seconds).day));
    // Both ends are included, so 86399 seconds later is the last second of a 24-hour span: a start
    // of 1000 gives an end of 87399.
    const int64_t to = o.to.value_or(from + 86399);
    if (to < from) return Usage();

    PosSearchCriteria criteria;
    criteria.deviceLine = o.device;
    criteria.text = o.search;
    criteria.kindLine = o.search.empty() ? 0 : kPosTextKindLine;
    // Walks down from the top line and stops at the first threshold not above the minimum. If
    // thresholds were 5, 10 and 20, a minimum of 12 would pick the 10, and the filter below would
    // remove prices from 10 up to 12. With no minimum, or none low enough, the criteria keep their
    // default line.
    for (int line = kPosPriceLines - 1; line >= 0 && o.priceMin; --line)
        if (PosPriceThreshold(line) <= *o.priceMin) {
            criteria.priceLine = line;
            break;
        }

    // Declared before the connection, which holds on to it, so it is destroyed after the
    // connection.
    ProbeObserver observer;
    PosConnection conn(observer);
    PosConnectParams params;
    params.host = o.host;
    params.port = o.port;
    params.cameraByte = static_cast<uint8_t>(o.camera);
    params.displayServerVersion = kMinPosServerVersion;  // the POS handshake checks the version itself
    params.clientVersion = o.clientVersion;
    params.userName = o.user;
    params.password = o.password;
    PosLoginInfo info;
    const int opened = conn.Open(params, &info);
    // No request is sent unless the open succeeded; the printed number is the connection's own
    // result code.
    if (opened != kPosOpened) {
        std::printf("pos connection failed %d\n", opened);
        return 3;
    }
    std::printf("pos server version %s (%d)\n",
                VersionText(static_cast<uint32_t>(info.serverVersion)).c_str(), info.serverVersion);
    std::printf("pos login '%c'\n", info.letter);

    int results = 0, textLines = 0, days = 0, failed = 0;
    PosSearchState state;
    // The day count grows only when a pass runs to its end or continues, so the day on which a
    // failure breaks out is not in the totals.
    for (int64_t day = from; day <= to && days < 366; day += 86400, ++days) {
        const CalendarTime d = DayOf(day);
        // The start may lie in the middle of a day, while requests are made for whole days, so the
        // time is brought back to the day's beginning.
        const int32_t dayStart = PosDayStart(d.year, d.month, d.day);
        std::printf("day %04d-%02d-%02d\n", d.year, d.month, d.day);
        // Has to run before the send, because a search passes the returned marks on. The state
        // lives outside the loop and carries over from day to day.
        const int32_t marks = BeginPosSearch(state, criteria, d.year, d.month, d.day);
        const PosConnection::Send sent =
            o.report ? conn.SendReport(dayStart) : conn.SendSearch(dayStart, marks, criteria);
        // A request that was not sent is not waited for; the loop ends and the connection is still
        // closed below.
        if (sent != PosConnection::Send::Sent) {
            std::printf("message \"Failed\" \"%s\"\n", sent == PosConnection::Send::MonthMarkFailed
                                                           ? "Could not send month matrix request"
                                                           : "Could not send search request");
            ++failed;
            break;
        }
        std::vector<std::vector<PosResult>> batches;
        const std::optional<PosRequestEnd> end = observer.wait(batches);
        // A fresh set of lists for each day keeps earlier lines from being printed and counted
        // again.
        PosResultLists lists;
        for (const auto &batch : batches) {
            std::vector<PosResult> kept;
            for (const PosResult &r : batch) {
                // Cuts the whole-day answer down to the exact times asked for, both ends included.
                const bool inTime = r.seconds >= from && r.seconds <= to;
                // Only price records are tested against the limits. With 5 to 10 asked for, a
                // price of 12 is dropped, while records of other kinds pass whatever their price
                // field holds.
                const bool inPrice = r.kind != kPosKindPrice || ((!o.priceMin || r.price >= *o.priceMin) &&
                                                                 (!o.priceMax || r.price <= *o.priceMax));
                if (inTime && inPrice) kept.push_back(r);
            }
            // A batch emptied by the filter is skipped, but one that arrived empty is still handed
            // to the lists.
            if (!batch.empty() && kept.empty()) continue;
            if (o.report)
                lists.ShowReportResults(kept);
            else
                lists.ShowSearchResults(kept);
        }
        if (o.report) {
            for (const PosListLine &l : lists.briefLines()) std::printf("report %s\n", l.text.c_str());
            // Nodes whose time is zero are listed but not counted as records.
            for (const PosNode &n : lists.briefNodes()) results += n.record.seconds != 0 ? 1 : 0;
            // A timeout compares unequal to Complete as well, so it fails like any other bad end.
            // Lines that did arrive have been printed by then.
            if (end != PosRequestEnd::Complete) {
                std::printf("message \"Failed\" \"Could not complete report\"\n");
                ++failed;
                break;
            }
            continue;
        }
        for (const PosListLine &l : lists.briefLines()) std::printf("brief %s\n", l.text.c_str());
        for (const PosListLine &l : lists.detailsLines()) std::printf("details %s\n", l.text.c_str());
        // The brief list can hold nodes that are not matches, so only matches are counted; text
        // lines are counted from the details list.
        for (const PosNode &n : lists.briefNodes()) results += n.record.isMatch() ? 1 : 0;
        textLines += static_cast<int>(lists.detailsNodes().size());
        if (end != PosRequestEnd::Complete) {
            std::printf("message \"Failed\" \"Could not complete search\"\n");
            ++failed;
            break;
        }
    }
    // Reached after a failed day too, since failures leave the loop instead of returning.
    conn.Close();
    if (o.report)
        std::printf("total %d report records, %d days\n", results, days);
    else
        std::printf("total %d results, %d text lines, %d days\n", results, textLines, days);
    return failed == 0 ? 0 : 1;
}

}  // namespace nwprobe
