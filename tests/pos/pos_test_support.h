// An observer of the POS connection that records every call, and a zone
// scope for tests that read times as local times.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "connection/time_values.h"
#include "pos/pos_connection.h"

namespace nw::test {

// The callbacks lock m_, so they may run on another thread than the test. The lists are public and
// read without the lock, so a test should first wait until the requests that fill them have ended.
class RecordingObserver : public PosConnectionObserver {
public:
    struct Ended {
        int request;
        PosRequestKind kind;
        PosRequestEnd end;
    };

    void SetMonthMarks(int, uint32_t word) override {
        std::lock_guard<std::mutex> g(m_);
        marks.push_back(word);
    }
    void ShowSearchResults(int, std::vector<PosResult> batch) override {
        std::lock_guard<std::mutex> g(m_);
        searchBatches.push_back(std::move(batch));
    }
    void ShowReportResults(int, std::vector<PosResult> batch) override {
        std::lock_guard<std::mutex> g(m_);
        reportBatches.push_back(std::move(batch));
    }
    void RulesLoaded(int, PosRulesAnswer answer, PosExceptionSpec spec) override {
        std::lock_guard<std::mutex> g(m_);
        rulesAnswers.push_back(answer);
        rules.push_back(std::move(spec));
    }
    void RequestEnded(int request, PosRequestKind kind, PosRequestEnd end) override {
        std::lock_guard<std::mutex> g(m_);
        // The entry is added before the wake-up and under the same lock, so a woken waiter sees
        // the new count.
        ended.push_back({request, kind, end});
        cv_.notify_all();
    }
    // Waits until n requests have ended (at most timeoutMs).
    bool waitEnded(size_t n, int timeoutMs = 5000) {
        // n counts the requests ended since the observer was made, not since this call. Requests
        // that ended earlier satisfy the wait at once, and a timeout returns false.
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return ended.size() >= n; });
    }

    std::vector<uint32_t> marks;
    std::vector<std::vector<PosResult>> searchBatches, reportBatches;
    // Filled together by RulesLoaded, so rulesAnswers[i] belongs to rules[i].
    std::vector<PosRulesAnswer> rulesAnswers;
    std::vector<PosExceptionSpec> rules;
    std::vector<Ended> ended;

private:
    std::mutex m_;
    std::condition_variable cv_;
};

// Sets the process's calendar zone for one scope and puts the former one back. Scopes may nest,
// and copying is disabled because a copy would restore the zone a second time.
class CalendarZone {
public:
    explicit CalendarZone(int minutesWest) : old_(CalendarZoneMinutesWest()) {
        SetCalendarZoneMinutesWest(minutesWest);
    }
    ~CalendarZone() { SetCalendarZoneMinutesWest(old_); }
    CalendarZone(const CalendarZone &) = delete;
    CalendarZone &operator=(const CalendarZone &) = delete;

private:
    int old_;
};

}  // namespace nw::test
