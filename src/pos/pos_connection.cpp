/*
 * Sends a request in pieces under lock_, then hands the socket to a worker thread that parses the
 * answer and reports through the observer. busy_ holds from the start of the worker until it has
 * finished reading, broken_ marks a socket that can no longer be used, and closing_ tells the
 * worker that Close() cut it off. Request calls and Close() take lock_ and may join the worker, so
 * an observer callback must not make them on the worker's own thread.
 */
#include "pos/pos_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "connection/wire_fields.h"

namespace nw {

namespace {

// Hands the parsers' batches to the observer with the request's number.
class ObserverSink : public PosAnswerSink {
public:
    ObserverSink(PosConnectionObserver &observer, int request) : observer_(observer), request_(request) {}
    void monthMarks(uint32_t word) override { observer_.SetMonthMarks(request_, word); }
    void searchBatch(std::vector<PosResult> records) override {
        observer_.ShowSearchResults(request_, std::move(records));
    }
    void reportBatch(std::vector<PosResult> records) override {
        observer_.ShowReportResults(request_, std::move(records));
    }

private:
    PosConnectionObserver &observer_;
    int request_;
};

}  // namespace

PosConnection::PosConnection(PosConnectionObserver &observer, PosConnectionTimings timings)
    : observer_(observer), timings_(timings) {}

PosConnection::~PosConnection() { Close(); }

// Close() runs first, so a failed open leaves no socket held. The login runs without lock_, and
// the receive timeout is set and the flags cleared before the socket is stored in socket_.
int PosConnection::Open(PosConnectParams params, PosLoginInfo *info) {
    Close();
    PosLoginInfo local;
    SocketHandle s = kNoSocket;
    const int result = OpenPosSocket(params, s, info != nullptr ? *info : local);
    if (result != kPosOpened) return result;
    SetReceiveTimeout(s, timings_.answerTimeoutMs);
    std::lock_guard<std::mutex> guard(lock_);
    broken_ = false;
    closing_ = false;
    socket_ = s;
    return kPosOpened;
}

bool PosConnection::IsOpen() const { return socket_.load() != kNoSocket && !broken_.load(); }

// Shuts the socket down but keeps the descriptor, which a worker may still be reading; Close()
// releases it after the join. The shutdown also wakes a blocked receive.
void PosConnection::Break() {
    broken_ = true;
    const SocketHandle s = socket_.load();
    if (s != kNoSocket) ::shutdown(s, SHUT_RDWR);
}

bool PosConnection::SendPiece(const std::vector<uint8_t> &bytes) {
    if (SendBytes(socket_.load(), bytes)) return true;
    Break();
    return false;
}

void PosConnection::JoinWorker() {
    if (worker_.joinable()) worker_.join();
}

// The three pieces go out in this order, and a number is taken only when all were sent, so a
// failed request uses none. It is stored in *request before the worker starts, because callbacks
// can arrive before this method returns.
PosConnection::Send PosConnection::SendSearch(int32_t dayStart, int32_t monthMarkRequest,
                                              const PosSearchCriteria &criteria, int *request) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!IsOpen()) return Send::NotConnected;
    if (busy_.load()) return Send::Busy;
    if (!SendPiece(EncodePosInt(dayStart))) return Send::Failed;
    if (!SendPiece(EncodePosInt(monthMarkRequest))) return Send::MonthMarkFailed;
    if (!SendPiece(EncodePosSearchTail(criteria))) return Send::Failed;
    const int number = ++requests_;
    if (request != nullptr) *request = number;
    StartWorker(PosRequestKind::Search, monthMarkRequest == 1, number);
    return Send::Sent;
}

PosConnection::Send PosConnection::SendReport(int32_t dayStart, int *request) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!IsOpen()) return Send::NotConnected;
    if (busy_.load()) return Send::Busy;
    if (!SendPiece(EncodePosReport(dayStart))) return Send::Failed;
    const int number = ++requests_;
    if (request != nullptr) *request = number;
    StartWorker(PosRequestKind::Report, false, number);
    return Send::Sent;
}

PosConnection::RulesRequest PosConnection::LoadRules(int *request) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!IsOpen()) return RulesRequest::NotConnected;
    if (busy_.load()) return RulesRequest::Busy;
    if (!SendPiece(EncodePosInt(kPosRulesHead))) return RulesRequest::HeadFailed;
    if (!SendPiece(EncodePosInt(kPosRulesLoad))) return RulesRequest::CodeFailed;
    const int number = ++requests_;
    if (request != nullptr) *request = number;
    StartWorker(PosRequestKind::Rules, false, number);
    return RulesRequest::Sent;
}

// Does not test busy_: no answer has to be read, so this needs no worker and can run while one is
// reading.
bool PosConnection::SaveRules(const PosExceptionSpec &spec) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!IsOpen()) return false;
    return SendPiece(EncodePosRulesSave(spec));
}

// Call with lock_ held and busy_ false. The join may still wait for the previous RequestEnded to
// return, and it must come first because assigning to a joinable std::thread terminates the
// program.
void PosConnection::StartWorker(PosRequestKind kind, bool monthMarks, int request) {
    JoinWorker();  // the previous worker has ended: it cleared busy_
    // Set before the thread exists; set afterwards, it could overwrite the false of a worker that
    // had already finished and leave the connection busy for good.
    busy_ = true;
    worker_ = std::thread(&PosConnection::WorkerBody, this, socket_.load(), kind, monthMarks, request);
}

void PosConnection::WorkerBody(SocketHandle s, PosRequestKind kind, bool monthMarks, int request) {
    PosSocketSource in(s);
    ObserverSink sink(observer_, request);
    bool ok = false;
    switch (kind) {
    case PosRequestKind::Search: ok = ReadSearchAnswer(in, monthMarks, sink, timings_.streams); break;
    case PosRequestKind::Report: ok = ReadReportAnswer(in, sink, timings_.streams); break;
    case PosRequestKind::Rules: {
        PosExceptionSpec spec;
        const PosRulesAnswer answer = ReadPosRulesAnswer(in, spec, timings_.rules);
        ok = answer != PosRulesAnswer::Failed;
        // NoRules counts as a good answer. A failed one is reported too, unless Close() caused it.
        if (ok || !closing_.load()) observer_.RulesLoaded(request, answer, std::move(spec));
        break;
    }
    }
    PosRequestEnd end = PosRequestEnd::Complete;
    if (!ok) {
        // The stream is out of step: nothing more can be read on this connection.
        end = closing_.load() ? PosRequestEnd::Closed : PosRequestEnd::Failed;
        // Comes before busy_ is cleared, so a caller that finds the connection idle also finds it
        // not open.
        Break();
    }
    busy_ = false;
    observer_.RequestEnded(request, kind, end);
}

void PosConnection::Close() {
    std::lock_guard<std::mutex> guard(lock_);
    const SocketHandle s = socket_.load();
    if (s == kNoSocket) {
        JoinWorker();
        return;
    }
    // A broken socket gets neither the close request nor the pause.
    if (!broken_.load()) {
        SendBytes(s, EncodePosInt(kPosCloseRequest));
        std::this_thread::sleep_for(std::chrono::milliseconds(timings_.closePauseMs));
    }
    // Set after the pause but before the shutdown, so that a receive ended by the shutdown is
    // reported as Closed and not as Failed.
    closing_ = true;
    ::shutdown(s, SHUT_RDWR);  // ends a worker's receive
    // The join must precede the close, or the descriptor's number could be reused while the worker
    // still reads from it.
    JoinWorker();
    ::close(s);
    socket_ = kNoSocket;
    broken_ = false;
    closing_ = false;
}

}  // namespace nw
