// The POS connection of the POS search window: opened and logged in once,
// kept open while the window is in use, carrying search, report and rules
// requests. Requests are sent from the caller's thread; each answer is read
// by a worker thread of its own, which hands every batch over as a copy
// through the observer (the window side posts them to its own thread). One
// request runs at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "pos/pos_exception_spec.h"
#include "pos/pos_login.h"
#include "pos/pos_requests.h"
#include "pos/pos_streams.h"

namespace nw {

enum class PosRequestKind { Search, Report, Rules };
// How an answer ended: read whole, failed (the connection is then closed),
// or cut off because the connection was closed by Close().
enum class PosRequestEnd { Complete, Failed, Closed };

// Called on the worker's thread. request is the number Send*/LoadRules gave.
class PosConnectionObserver {
public:
    virtual ~PosConnectionObserver() = default;
    virtual void SetMonthMarks(int request, uint32_t word) = 0;
    virtual void ShowSearchResults(int request, std::vector<PosResult> batch) = 0;
    virtual void ShowReportResults(int request, std::vector<PosResult> batch) = 0;
    virtual void RulesLoaded(int request, PosRulesAnswer answer, PosExceptionSpec spec) = 0;
    // Last call of every request, after busy() turned false.
    virtual void RequestEnded(int request, PosRequestKind kind, PosRequestEnd end) = 0;
};

struct PosConnectionTimings {
    int answerTimeoutMs = 60000;  // a server silent this long in an answer fails it
    int closePauseMs = 500;       // between the close request and the close
    PosStreamLimits streams;
    PosRulesLimits rules;
};

class PosConnection {
public:
    explicit PosConnection(PosConnectionObserver &observer, PosConnectionTimings timings = {});
    ~PosConnection();
    PosConnection(const PosConnection &) = delete;
    PosConnection &operator=(const PosConnection &) = delete;

    // Closes a connection still held, then opens a new one (OpenPosSocket).
    int Open(PosConnectParams params, PosLoginInfo *info = nullptr);
    // A socket is held and nothing has broken it.
    bool IsOpen() const;
    bool Busy() const { return busy_.load(); }

    enum class Send { Sent, NotConnected, Busy, MonthMarkFailed, Failed };
    // Sends the request and starts the worker for its answer; request gets
    // the request's number. A failed send closes the connection.
    Send SendSearch(int32_t dayStart, int32_t monthMarkRequest, const PosSearchCriteria &criteria,
                    int *request = nullptr);
    Send SendReport(int32_t dayStart, int *request = nullptr);

    enum class RulesRequest { Sent, NotConnected, Busy, HeadFailed, CodeFailed };
    // Asks for the rules; the worker reads the answer and calls RulesLoaded.
    RulesRequest LoadRules(int *request = nullptr);
    // Sends the rules; no answer comes. False when not connected or a send failed.
    bool SaveRules(const PosExceptionSpec &spec);

    // Sends the close request, waits the pause, ends a running worker and
    // closes the socket. Nothing when not connected.
    void Close();

private:
    bool SendPiece(const std::vector<uint8_t> &bytes);
    void StartWorker(PosRequestKind kind, bool monthMarks, int request);
    void WorkerBody(SocketHandle s, PosRequestKind kind, bool monthMarks, int request);
    void Break();
    void JoinWorker();

    PosConnectionObserver &observer_;
    PosConnectionTimings timings_;
    mutable std::mutex lock_;  // the socket value and the worker object
    std::atomic<SocketHandle> socket_{kNoSocket};
    std::atomic<bool> broken_{false};
    std::atomic<bool> busy_{false};
    std::atomic<bool> closing_{false};
    std::atomic<int> requests_{0};
    std::thread worker_;
};

}  // namespace nw
