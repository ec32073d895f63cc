// The POS connection against the fake POS server on 127.0.0.1: the
// handshake and login variants, the requests' bytes, the answer streams and
// how they end, and the close.
#include "pos/pos_connection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "connection/password_words.h"
#include "fake_dvr/pos_server.h"
#include "pos_test_support.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Cat;
using nwtest::FakeDvr;
using nwtest::LE32;
using nwtest::PosServerLogin;
using nwtest::Script;
using test::RecordingObserver;

// Parameters with which the handshake runs to its end: both versions are 4006005, newer than the
// 4005005 that is refused further down. A test that needs another version or limit changes its own
// copy before Open.
PosConnectParams Params(const FakeDvr &dvr, const std::string &user = "admin",
                        const std::string &password = "pw") {
    PosConnectParams p;
    p.host = FakeDvr::host();
    p.port = dvr.port();
    p.cameraByte = 7;
    p.displayServerVersion = 4006005;
    p.clientVersion = 4006005;
    p.userName = user;
    p.password = password;
    p.connectTimeoutMs = 2000;
    p.receiveTimeoutMs = 2000;
    p.sendRetryPauseMs = 10;
    return p;
}

// Closing pauses for only 10 ms here, while an answer still has two seconds, so a slow machine
// does not turn a good answer into a timeout.
PosConnectionTimings FastTimings() {
    PosConnectionTimings t;
    t.answerTimeoutMs = 2000;
    t.closePauseMs = 10;
    return t;
}

Bytes Letters(const std::string &s) { return Bytes(s.begin(), s.end()); }

// One login: letters is what the server sends first, answer is the byte it sends after a 'p', and
// result and loginState are what Open must return and fill in.
struct LoginCase {
    const char *name;
    std::string letters;
    Bytes answer;
    int result;
    int loginState;
};

// A plain 'g' or 'r' opens at once, and only the plain 'g' gives login state 1. A 'p' leaves the
// decision to the next byte, where 'g' and 'r' open with state 0 and other bytes count as a
// refused password. An 'x' refuses the login directly, with a result of its own.
TEST(PosLogin, EachLetterOfTheServerGivesItsResult) {
    // Unknown letters are skipped, but only 20 letters are read in all: after 19 junk letters the
    // 'g' is the twentieth and still counts, while 20 junk letters end in kPosNoLoginLetter.
    const LoginCase cases[] = {
        {"g", "g", {}, kPosOpened, 1},
        {"r", "r", {}, kPosOpened, 0},
        {"p then g", "p", {'g'}, kPosOpened, 0},
        {"p then r", "p", {'r'}, kPosOpened, 0},
        {"p then x", "p", {'x'}, kPosPasswordRefused, 0},
        {"p then junk", "p", {'q'}, kPosPasswordRefused, 0},
        {"x", "x", {}, kPosLoginRefused, 0},
        {"20 junk letters", std::string(20, 'a'), {}, kPosNoLoginLetter, 0},
        {"19 junk letters then g", std::string(19, 'a') + "g", {}, kPosOpened, 1},
    };
    for (const LoginCase &c : cases) {
        SCOPED_TRACE(c.name);
        PosServerLogin login;
        login.letters = Letters(c.letters);
        login.answer = c.answer;
        FakeDvr dvr(nwtest::PosHandshakeScript(login));
        RecordingObserver observer;
        PosConnection conn(observer, FastTimings());
        PosLoginInfo info;
        EXPECT_EQ(conn.Open(Params(dvr), &info), c.result);
        EXPECT_EQ(conn.IsOpen(), c.result == kPosOpened);
        EXPECT_EQ(info.loginState, c.loginState);
        // Close is also called after a refused login and must cope with that. It comes before the
        // wait, so that the server has seen the client leave when clientClosed is checked.
        conn.Close();
        ASSERT_TRUE(dvr.waitFinished(0, 5000));
        const auto log = dvr.log(0);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(log.failures.empty()) << log.failures.front();
        EXPECT_EQ(log.segment("camera"), Bytes{7});
        EXPECT_EQ(log.segment("client version"), LE32(4006005));
        EXPECT_EQ(log.segment("connection kind"), Bytes{2});
        // The ack follows every login letter, also 'x'.
        EXPECT_EQ(log.hasSegment("login ack"), c.result != kPosNoLoginLetter);
        EXPECT_TRUE(log.clientClosed);
    }
}

// Both counts include a closing element: "admin" is announced as 6 bytes and "secret" as 7 words.
// An empty name is therefore sent as length 1 and a single zero byte, and an empty password still
// has one word.
TEST(PosLogin, SendsTheNameWithItsNulAndThePasswordWords) {
    struct Case {
        std::string user, password;
    };
    for (const Case &c : {Case{"admin", "secret"}, Case{"", ""}}) {
        SCOPED_TRACE("user '" + c.user + "'");
        PosServerLogin login;
        // Params does not contain this key, so the client can only have it from the handshake.
        login.key = 98765;
        FakeDvr dvr(nwtest::PosHandshakeScript(login));
        RecordingObserver observer;
        PosConnection conn(observer, FastTimings());
        ASSERT_EQ(conn.Open(Params(dvr, c.user, c.password)), kPosOpened);
        conn.Close();
        ASSERT_TRUE(dvr.waitFinished(0, 5000));
        const auto log = dvr.log(0);
        EXPECT_EQ(log.segment("user name length"), LE32(static_cast<int32_t>(c.user.size() + 1)));
        Bytes name(c.user.begin(), c.user.end());
        name.push_back(0);
        EXPECT_EQ(log.segment("user name"), name);
        EXPECT_EQ(log.segment("word count"), LE32(static_cast<int32_t>(c.password.size() + 1)));
        Bytes words;
        // The expected words come from ScramblePassword itself. What is checked here is therefore
        // the key, the order of the words and their little-endian bytes, not the scrambling.
        for (int32_t w : ScramblePassword(c.password, 98765)) {
            const Bytes b = LE32(w);
            words.insert(words.end(), b.begin(), b.end());
        }
        EXPECT_EQ(log.segment("password words"), words);
    }
}

// Two versions are checked at two moments: the display server's, known from the parameters, before
// any connection is made, and the POS server's own once it arrives in the handshake. Each has its
// own result code.
TEST(PosLogin, AnOldDisplayServerIsNotConnectedAndAnOldPosAnswerFails) {
    FakeDvr dvr(nwtest::PosHandshakeScript({}));
    RecordingObserver observer;
    PosConnection conn(observer, FastTimings());
    PosConnectParams p = Params(dvr);
    p.displayServerVersion = 4005005;
    EXPECT_EQ(conn.Open(p), kPosServerTooOld);
    EXPECT_FALSE(conn.IsOpen());
    // A connection made by mistake could reach the server's count a little later, so it gets 50 ms
    // to show up before the count is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(dvr.connectionCount(), 0);
    EXPECT_EQ(conn.SendReport(0), PosConnection::Send::NotConnected);

    PosServerLogin old;
    old.version = 4005005;
    FakeDvr oldDvr(nwtest::PosHandshakeScript(old));
    // The object that was just refused is opened again, so a failed Open must leave nothing behind
    // that blocks the next one.
    EXPECT_EQ(conn.Open(Params(oldDvr)), kPosVersionTooOld);
    EXPECT_FALSE(conn.IsOpen());
}

TEST(PosLogin, ASilentServerFailsTheOpeningWithinTheReceiveLimit) {
    // The server takes the camera byte and then sends nothing, which leaves the receive limit as
    // the one thing that can end Open.
    Script s;
    s.expect("camera", 1).drain("silence", 10000);
    FakeDvr dvr(s);
    RecordingObserver observer;
    PosConnection conn(observer, FastTimings());
    PosConnectParams p = Params(dvr);
    p.receiveTimeoutMs = 200;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(conn.Open(p), kPosOpeningFailed);
    // Six seconds is far above the 200 ms limit, which leaves room for a slow machine and still
    // tells a limited wait from an endless one.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(6000));
}

// Puts the script of a request behind a complete 'g' login, so a test writes down only what
// follows the handshake.
Script Logged(Script answer) {
    PosServerLogin login;
    login.letters = {'g'};
    Script s = nwtest::PosHandshakeScript(login);
    s.append(answer);
    return s;
}

// Makes n price records one second apart, with the index as microseconds, so a record's place in
// the answer can be told from its time.
std::vector<Bytes> Records(int n, int32_t firstSecond) {
    std::vector<Bytes> out;
    for (int i = 0; i < n; ++i) out.push_back(nwtest::PosRecord(1, firstSecond + i, i, 0, 1.5f, ""));
    return out;
}

TEST(PosSearch, SendsTheRequestAndHandsOverEveryBatchUntilTheLastFlag) {
    Script answer;
    // The arguments of a batch are its mark, its record count, the records and the last flag. The
    // flag of 7 in the third batch shows that a value other than 1 ends the answer too.
    answer.expect("search", 148)
        .send(nwtest::PosBatch(0x11, 500, Records(500, 1700000000), 0))
        .send(nwtest::PosBatch(0x22, 500, Records(500, 1700001000), 0))
        .send(nwtest::PosBatch(0x33, 12, Records(12, 1700002000), 7))
        .expect("next", 4);
    FakeDvr dvr(Logged(answer));
    RecordingObserver observer;
    PosConnection conn(observer, FastTimings());
    ASSERT_EQ(conn.Open(Params(dvr)), kPosOpened);
    PosSearchCriteria c;
    c.kindLine = 10;
    c.deviceLine = 3;
    c.priceLine = 2;
    c.text = "VOID";
    int request = 0;
    ASSERT_EQ(conn.SendSearch(1700000000, 1, c, &request), PosConnection::Send::Sent);
    ASSERT_TRUE(observer.waitEnded(1));
    // Busy has to be cleared before the end is reported. Otherwise this check, made as soon as
    // waitEnded returns, could still see the old request.
    EXPECT_FALSE(conn.Busy());
    // The number filled in by SendSearch comes back with the end, which lets an observer match an
    // end to its request.
    EXPECT_EQ(observer.ended[0].request, request);
    EXPECT_EQ(observer.ended[0].end, PosRequestEnd::Complete);
    ASSERT_EQ(observer.searchBatches.size(), 3u);
    EXPECT_EQ(observer.searchBatches[0].size(), 500u);
    EXPECT_EQ(observer.searchBatches[1].size(), 500u);
    EXPECT_EQ(observer.searchBatches[2].size(), 12u);
    // The twelfth record of the third batch has the time 1700002000 + 11, so nothing was lost or
    // moved across the batch borders.
    EXPECT_EQ(observer.searchBatches[2][11].seconds, 1700002011);
    EXPECT_EQ(observer.marks, (std::vector<uint32_t>{0x11, 0x22, 0x33}));
    EXPECT_TRUE(conn.IsOpen());
    // The connection stays usable: the next request follows.
    ASSERT_EQ(conn.SendReport(5), PosConnection::Send::Sent);
    conn.Close();
    ASSERT_TRUE(dvr.waitFinished(0));

    Bytes text(128, 0);
    text[0] = 'V', text[1] = 'O', text[2] = 'I', text[3] = 'D';
    const Bytes expected =
        Cat({LE32(1700000000), LE32(1), text, {0x00, 0x00, 0x20, 0x41}, LE32(3), {0, 0, 0, 2}});
    EXPECT_EQ(dvr.log(0).segment("search"), expected);
}

// The second argument of SendSearch is 0 here and 1 in the test above. The mark 0x7 must still be
// read, as it is part of the batch header, but it is not passed on. The empty last batch is handed
// over all the same, so the observer gets one batch without records.
TEST(PosSearch, WithoutAMonthMarkRequestTheWordsAreNotHandedOver) {
    Script answer;
    answer.expect("search", 148).send(nwtest::PosBatch(0x7, {}, true));
    FakeDvr dvr(Logged(answer));
    RecordingObserver observer;
    PosConnection conn(observer, FastTimings());
    ASSERT_EQ(conn.Open(Params(dvr)), kPosOpened);
    ASSERT_EQ(conn.SendSearch(0, 0, {}), PosConnection::Send::Sent);
    ASSERT_TRUE(observer.waitEnded(1));
    EXPECT_TRUE(observer.marks.empty());
    ASSERT_EQ(observer.searchBatches.size(), 1u);
    EXPECT_TRUE(observer.searchBatches[0].empty());
}

// Whatever goes wrong with an answer, the same rules hold: the request ends as Failed, only
// batches that arrived whole are handed over, and the connection is closed, since the place of the
// next batch in the stream is no longer known.
TEST(PosSearch, AnAnswerCutShortOrSilentFailsAndClosesTheConnection) {
    struct Case {
        const char *name;
        Script answer;
        size_t batches;
    };
    Script cut;
    // Three records are announced and one arrives. That one is not handed over, because its batch
    // never became complete.
    cut.expect("search", 148)
        .send(Cat({LE32(0), LE32(3), nwtest::PosRecord(1, 5, 0, 0, 1.0f)}))
        .closeConnection();
    // A server that ends the stream between batches used to leave the last
    // counts in place and the loop running for ever.
    Script runaway;
    runaway.expect("search", 148);
    // Each of these batches is whole, though empty, so all five are handed over before the close
    // is noticed.
    for (int i = 0; i < 5; ++i) runaway.send(nwtest::PosBatch(0, {}, false));
    runaway.closeConnection();
    Script silent;
    silent.expect("search", 148).drain("silence", 10000);
    Script negative;
    // A count of -1, like the 2147483647 below, must end the request as failed without a batch
    // being handed over.
    negative.expect("search", 148).send(Cat({LE32(0), LE32(-1)}));
    Script huge;
    huge.expect("search", 148).send(Cat({LE32(0), LE32(0x7FFFFFFF)}));
    for (const Case &c :
         {Case{"cut inside a batch", cut, 0}, Case{"closed between empty batches", runaway, 5},
          Case{"silent", silent, 0}, Case{"negative count", negative, 0}, Case{"huge count", huge, 0}}) {
        SCOPED_TRACE(c.name);
        FakeDvr dvr(Logged(c.answer));
        RecordingObserver observer;
        PosConnectionTimings t = FastTimings();
        // This limit ends the silent case; with the usual 2000 ms the test would only take longer.
        t.answerTimeoutMs = 300;
        PosConnection conn(observer, t);
        ASSERT_EQ(conn.Open(Params(dvr)), kPosOpened);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(conn.SendSearch(0, 0, {}), PosConnection::Send::Sent);
        ASSERT_TRUE(observer.waitEnded(1, 8000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(6000));
        EXPECT_EQ(observer.ended[0].end, PosRequestEnd::Failed);
        EXPECT_EQ(observer.searchBatches.size(), c.batches);
        EXPECT_FALSE(conn.IsOpen());
        // A failure is final for the connection: later sends are refused until the caller opens it
        // again.
        EXPECT_EQ(conn.SendSearch(0, 0, {}), PosConnection::Send::NotConnected);
    }
}

// Close comes while the worker is blocked in its wait for an answer. It must wake the worker, and
// the end must read Closed and not Failed, so an observer can tell the caller's own close from a
// broken answer.
TEST(PosSearch, ClosingWhileTheWorkerWaitsEndsItAsClosed) {
    Script answer;
    answer.expect("search", 148).drain("silence", 10000);
    FakeDvr dvr(Logged(answer));
    RecordingObserver observer;
    PosConnection conn(observer, FastTimings());
    ASSERT_EQ(conn.Open(Params(dvr)), kPosOpened);
    ASSERT_EQ(conn.SendSearch(0, 0, {}), PosConnection::Send::Sent);
    // One request runs at a time. A second one is turned down, not queued, so the caller has to
    // send it again later.
    EXPECT_EQ(conn.SendReport(0), PosConnection::Send::Busy);
    conn.Close();
    // There is no waitEnded here: the worker must have reported its end by the time Close returns,
    // so the list can be read directly.
    ASSERT_EQ(observer.ended.size(), 1u);
    EXPECT_EQ(observer.ended[0].end, PosRequestEnd::Closed);
}

// A report is one stream without counts, so the client cuts the batches itself: 501 records become
// 500 and 1.
TEST(PosReport, HandsOverEveryFiveHundredRecordsAndTheRestAtTheEnd) {
    struct Case {
        const char *name;
        int records;
        std::vector<size_t> batches;
    };
    // Exactly 500 records give one batch with no empty one behind it, but a report without records
    // still gives one empty batch, so the observer hears of it.
    for (const Case &c :
         {Case{"none", 0, {0}}, Case{"500", 500, {500}}, Case{"501", 501, {500, 1}}, Case{"3", 3, {3}}}) {
        SCOPED_TRACE(c.name);
        Bytes stream;
        for (int i = 0; i < c.records; ++i) {
            // The kind runs through 2 to 10, since i % 9 is 0 to 8.
            const Bytes e = nwtest::PosReportPredefined(1700000000 + i, 0, 1, 2 + i % 9);
            stream.insert(stream.end(), e.begin(), e.end());
        }
        const Bytes end = nwtest::PosReportEnd();
        stream.insert(stream.end(), end.begin(), end.end());
        Script answer;
        answer.expect("report", 8).send(stream);
        FakeDvr dvr(Logged(answer));
        RecordingObserver observer;
        PosConnection conn(observer, FastTimings());
        ASSERT_EQ(conn.Open(Params(dvr)), kPosOpened);
        ASSERT_EQ(conn.SendReport(1700000000), PosConnection::Send::Sent);
        ASSERT_TRUE(observer.waitEnded(1));
        EXPECT_EQ(observer.ended[0].end, PosRequestEnd::Complete);
        std::vector<size_t> sizes;
        for (const auto &b : observer.reportBatches) sizes.push_back(b.size());
        EXPECT_EQ(sizes, c.batches);
        conn.Close();
        ASSERT_TRUE(dvr.waitFinished(0));
        EXPECT_EQ(dvr.log(0).segment("report"), Cat({LE32(1700000000), LE32(5)}));
    }
}

TEST(PosReport, ReadsEachMarkerAndTakesAnUnknownOneAsAnEmptyRecord) {
    // The sixteen letters stand where a marker is expected and match none. They become a record of
    // kind 0, and the string record behind them is still read correctly, so an unknown piece takes
    // up exactly 16 bytes.
    Bytes stream = Cat({nwtest::PosReportPrice(100, 1, 2, 20.0f), Letters("ABCDEFGHIJKLMNOP"),
                        nwtest::PosReportString(300, 3, 4, "VOID SALE"),
                        nwtest::PosReportPredefined(400, 4, 5, 7), nwtest::PosReportEnd()});
    Script answer;
    answer.expect("report", 8).send(stream);
    FakeDvr dvr(Logged(answer));
    RecordingObserver observer;
    PosConnection conn(observer, FastTimings());
    ASSERT_EQ(conn.Open(Params(dvr)), kPosOpened);
    ASSERT_EQ(conn.SendReport(0), PosConnection::Send::Sent);
    ASSERT_TRUE(observer.waitEnded(1));
    ASSERT_EQ(observer.reportBatches.size(), 1u);
    const auto &r = observer.reportBatches[0];
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].kind, 1);
    EXPECT_EQ(r[0].seconds, 100);
    EXPECT_EQ(r[0].microseconds, 1);
    EXPECT_EQ(r[0].device, 2);
    EXPECT_EQ(r[0].price, 20.0f);
    EXPECT_EQ(r[1].kind, 0);
    EXPECT_EQ(r[1].seconds, 0);
    EXPECT_EQ(r[2].kind, 0x8000);
    EXPECT_EQ(r[2].textString(), "VOID SALE");
    // A predefined record brings its kind along, while price and string records get theirs, 1 and
    // 0x8000, from the marker.
    EXPECT_EQ(r[3].kind, 7);
    EXPECT_EQ(r[3].device, 5);
}

// A first word of 0 in the answer means that there are no rules; otherwise flags, ranges and
// strings follow. Both outcomes are reported through the observer, after which the connection
// takes the next request.
TEST(PosRules, LoadsTheRulesOrNoneAndSendsASaveAsBytes) {
    // An empty save is 8 + 3 * 4 = 20 bytes. The second save has 8 bytes of header, 4 of flags, 4
    // for the range count, 8 for one range, 4 for the string count, 4 for a length and 3 letters,
    // 35 in all.
    Script answer;
    answer.expect("load", 8)
        .send(LE32(0))
        .expect("load", 8)
        .send(nwtest::PosRulesAnswerBytes(0x24, {{5.0f, 7.5f}}, {"VOID", "Refund"}))
        .expect("save", 20)
        .expect("save", 8 + 4 + 4 + 8 + 4 + 4 + 3);
    FakeDvr dvr(Logged(answer));
    RecordingObserver observer;
    PosConnection conn(observer, FastTimings());
    ASSERT_EQ(conn.Open(Params(dvr)), kPosOpened);
    ASSERT_EQ(conn.LoadRules(), PosConnection::RulesRequest::Sent);
    ASSERT_TRUE(observer.waitEnded(1));
    ASSERT_EQ(conn.LoadRules(), PosConnection::RulesRequest::Sent);
    ASSERT_TRUE(observer.waitEnded(2));
    ASSERT_EQ(observer.rulesAnswers.size(), 2u);
    EXPECT_EQ(observer.rulesAnswers[0], PosRulesAnswer::NoRules);
    EXPECT_EQ(observer.rulesAnswers[1], PosRulesAnswer::Rules);
    const PosExceptionSpec &spec = observer.rules[1];
    EXPECT_EQ(spec.flags, 0x24);
    ASSERT_EQ(spec.ranges.size(), 1u);
    EXPECT_EQ(spec.ranges[0].low, 5.0f);
    EXPECT_EQ(spec.ranges[0].high, 7.5f);
    EXPECT_EQ(spec.strings, (std::vector<std::string>{"VOID", "Refund"}));

    // A save has no answer to wait for, so its result is returned at once and the next save can
    // follow directly.
    EXPECT_TRUE(conn.SaveRules({}));
    PosExceptionSpec save;
    save.flags = 0x404;
    save.ranges = {{5.0f, 7.5f}};
    save.strings = {"abc"};
    EXPECT_TRUE(conn.SaveRules(save));
    conn.Close();
    ASSERT_TRUE(dvr.waitFinished(0));
    const auto log = dvr.log(0);
    const auto loads = log.segmentsNamed("load");
    ASSERT_EQ(loads.size(), 2u);
    // Rules requests have 0x7FFFFFFF where a search or report has its start time. The second word
    // tells them apart: 10 for a load, 15 for a save.
    EXPECT_EQ(loads[0], (Bytes{0xff, 0xff, 0xff, 0x7f, 0x0a, 0, 0, 0}));
    const auto saves = log.segmentsNamed("save");
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0], Cat({{0xff, 0xff, 0xff, 0x7f, 0x0f, 0, 0, 0}, Bytes(12, 0)}));
    // The ranges are 5.0f and 7.5f, lowest byte first. The string is sent with its length and
    // without a NUL.
    EXPECT_EQ(saves[1], Cat({{0xff, 0xff, 0xff, 0x7f, 0x0f, 0, 0, 0},
                             LE32(0x404),
                             LE32(1),
                             {0, 0, 0xa0, 0x40},
                             {0, 0, 0xf0, 0x40},
                             LE32(1),
                             LE32(3),
                             Letters("abc")}));
}

// On POSIX systems a write to a socket whose peer is gone raises SIGPIPE, which by default ends
// the process. Reaching the last checks shows that the failure came back as a result instead.
TEST(PosClose, SendsMinusOneAndClosesAndASendToAGonePeerRaisesNoSignal) {
    Script answer;
    answer.expect("close", 4);
    FakeDvr dvr(Logged(answer));
    RecordingObserver observer;
    PosConnection conn(observer, FastTimings());
    ASSERT_EQ(conn.Open(Params(dvr)), kPosOpened);
    conn.Close();
    EXPECT_FALSE(conn.IsOpen());
    ASSERT_TRUE(dvr.waitFinished(0));
    EXPECT_EQ(dvr.log(0).segment("close"), (Bytes{0xff, 0xff, 0xff, 0xff}));
    EXPECT_TRUE(dvr.log(0).clientClosed);

    Script reset;
    reset.resetConnection();
    FakeDvr gone(Logged(reset));
    ASSERT_EQ(conn.Open(Params(gone)), kPosOpened);
    ASSERT_TRUE(gone.waitFinished(0));
    // Sending into the reset connection fails (and the process lives on).
    bool failed = false;
    // A send after a reset may still be accepted by the system, with the error showing only on a
    // later one, so the save is repeated up to 50 times with 10 ms between.
    for (int i = 0; i < 50 && !failed; ++i) {
        failed = !conn.SaveRules({});
        if (!failed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(failed);
    // A failed save closes the connection, just as a failed search does.
    EXPECT_FALSE(conn.IsOpen());
}

}  // namespace
}  // namespace nw
