/*
 * Runs CDialupManager and DialupLink against a scripted FakeDialer, in a time that advances when
 * the manager sleeps, so dials lasting many seconds end in moments. A test that dials first fills
 * dialer.scripts, then builds a manager with make() and calls Connect, on a second thread where it
 * must act during the dial. What the manager tells the user lands in RecordedMessages and
 * RecordedView, which tests compare together with the fake's counts of dials, hang-ups and written
 * entries. Both recorders lock, because the manager may call them from a dialling thread.
 */
#include "connection/dialup_manager.h"

#include "connection/dialup_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_dialer.h"

namespace nw {
namespace {

using nwtest::FakeDialer;
constexpr int C = kDialStateConnected;
constexpr int D = kDialStateDisconnected;

// Time passes only when the manager sleeps (with a short real pause, so
// that other threads get to run).
class VirtualClock {
public:
    void sleep(int ms) {
        now_ += ms;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    int64_t now() const { return now_.load(); }

private:
    // Atomic, because a dialling thread adds to it while another thread may sleep or read the
    // time.
    std::atomic<int64_t> now_{0};
};

class RecordedMessages : public DialupMessages {
public:
    void message(const std::string &text) override {
        std::lock_guard<std::mutex> g(lock);
        texts.push_back(text);
    }
    // Returns a copy taken under the lock, so a test can compare the whole list in order; one
    // message too many fails as surely as one missing.
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> g(lock);
        return texts;
    }
    std::mutex lock;
    std::vector<std::string> texts;
};

// Keeps the latest text for statusText() and also the history with virtual times, from which the
// ringback test measures how long each stage lasted.
class RecordedView : public DialStatusView {
public:
    explicit RecordedView(VirtualClock &clock) : clock_(clock) {}
    std::string statusText() override {
        std::lock_guard<std::mutex> g(lock);
        return text;
    }
    void showStatusText(const std::string &t) override {
        std::lock_guard<std::mutex> g(lock);
        text = t;
        shown.emplace_back(clock_.now(), t);
    }
    std::mutex lock;
    std::string text;
    std::vector<std::pair<int64_t, std::string>> shown;

private:
    VirtualClock &clock_;
};

struct DialFixture : ::testing::Test {
    // Builds a new manager on each call, so a test can change the dialer first and then check what
    // construction alone does, such as looking for a modem or hanging up an open line.
    std::unique_ptr<CDialupManager> make() {
        return std::make_unique<CDialupManager>(dialer, &dataMutex, messages, DialupTiming{},
                                                [this](int ms) { clock.sleep(ms); });
    }
    FakeDialer dialer;
    CTimedMutex dataMutex;
    RecordedMessages messages;
    VirtualClock clock;
    // Must stay below clock: members are constructed in order of declaration, and the view keeps a
    // reference to the clock.
    RecordedView view{clock};
};

TEST_F(DialFixture, TwoPanesOfOneNumberShareOneDialAndTheLastHangsUp) {
    // The outer list holds one script per dial, and each script holds the states the fake reports
    // during that dial.
    dialer.scripts = {{{0, 2, 3, 4, 5, 14, C}}};
    auto m = make();
    EXPECT_EQ(m->modemName(), "Fake Modem");
    EXPECT_EQ(m->Connect("555-0100", "pppclient", "pw", &view), 1);
    EXPECT_EQ(dialer.optionsSet, kDialEntryOptions);
    EXPECT_EQ(dialer.written.phoneNumber, "555-0100");
    EXPECT_EQ(dialer.written.deviceName, "Fake Modem");
    ASSERT_EQ(dialer.dialled.size(), 1u);
    EXPECT_EQ(dialer.dialled[0].entryName, "Morvane Network");
    EXPECT_EQ(dialer.dialled[0].userName, "pppclient");
    EXPECT_EQ(dialer.dialled[0].password, "pw");
    EXPECT_EQ(view.statusText(), "Connect to remote server successfully!\nPlease wait...");
    // The same number on a line already up only adds a reference; the view may be null.
    EXPECT_EQ(m->Connect("555-0100", "pppclient", "pw", nullptr), 1);
    EXPECT_EQ(m->referenceCount(), 2);
    EXPECT_EQ(dialer.dialCount(), 1u);

    // Two references are held: the first Disconnect goes from 2 to 1 and leaves the line up, the
    // second goes to 0, hangs up and forgets the number.
    m->Disconnect();
    EXPECT_TRUE(m->connected());
    EXPECT_EQ(dialer.hangUpCount(), 0);
    m->Disconnect();
    EXPECT_FALSE(m->connected());
    EXPECT_EQ(dialer.hangUpCount(), 1);
    EXPECT_EQ(m->phoneNumber(), "");
    m->Disconnect();  // nothing more to let go
    EXPECT_EQ(dialer.hangUpCount(), 1);
    EXPECT_EQ(m->referenceCount(), 0);
    EXPECT_TRUE(messages.all().empty());
}

TEST_F(DialFixture, ASecondPaneWaitsForTheDialInProgress) {
    std::vector<int> slow(200, 2);  // twenty seconds of "Connecting to the device..."
    slow.push_back(C);
    dialer.scripts = {{slow}};
    auto m = make();
    int first = -1, second = -1;
    std::thread a([&] { first = m->Connect("555-0100", "u", "p", &view); });
    while (!m->dialling()) std::this_thread::yield();
    // Started only once dialling() is true, so this Connect meets a dial in progress and does not
    // race the first one to start it.
    std::thread b([&] { second = m->Connect("555-0100", "u", "p", nullptr); });
    // Both results are plain ints written by the threads, so they may be read only after the
    // joins.
    a.join();
    b.join();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(dialer.dialCount(), 1u);
    EXPECT_EQ(m->referenceCount(), 2);
}

TEST_F(DialFixture, AnotherNumberIsRefusedWhileTheLineIsUpOrBeingDialled) {
    std::vector<int> slow(100, 2);
    slow.push_back(C);
    dialer.scripts = {{slow}};
    auto m = make();
    int first = -1;
    std::thread a([&] { first = m->Connect("555-0100", "u", "p", &view); });
    while (!m->dialling()) std::this_thread::yield();
    // Refused during the dial with kOtherDialMessage; the same call after the join is refused with
    // kOtherLineMessage. A refusal takes no reference, so the count stays at 1.
    EXPECT_EQ(m->Connect("555-0199", "u", "p", nullptr), 0);
    a.join();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(m->Connect("555-0199", "u", "p", nullptr), 0);
    EXPECT_EQ(dialer.dialCount(), 1u);
    EXPECT_EQ(m->referenceCount(), 1);
    EXPECT_EQ(messages.all(), (std::vector<std::string>{kOtherDialMessage, kOtherLineMessage}));
}

TEST_F(DialFixture, RingbackRingsHangsUpCountsDownAndDialsOnceMore) {
    // The first dial never reaches the connected state, so it is the end of the ringing time, not
    // the script, that hangs it up.
    std::vector<int> ringing = {0, 1};
    ringing.insert(ringing.end(), 500, 2);
    dialer.scripts = {{ringing}, {{0, 1, 2, 3, 14, C}}};
    auto m = make();
    m->SetRingback(true, 3);
    EXPECT_EQ(m->Connect("555-0100", "u", "p", &view), 1);
    EXPECT_EQ(dialer.dialCount(), 2u);
    EXPECT_EQ(dialer.hangUpCount(), 1);
    EXPECT_TRUE(messages.all().empty());

    // Gives the time of the first showing of a text, or -1 if it was never shown. "Connecting to
    // the device..." appears in both dials, so ring belongs to the first.
    auto at = [&](const std::string &text) -> int64_t {
        for (const auto &[t, s] : view.shown)
            if (s == text) return t;
        return -1;
    };
    const int64_t ring = at("Connecting to the device...");
    const int64_t three = at("Ringback in 3 seconds...");
    ASSERT_GE(ring, 0);
    ASSERT_GE(three, 0);
    // The phone rings for seven seconds; the 500 ms above that leave room for the manager's
    // polling steps.
    EXPECT_GE(three - ring, 7000);
    EXPECT_LT(three - ring, 7500);
    EXPECT_EQ(at("Ringback in 2 seconds..."), three + 1000);
    EXPECT_EQ(at("Ringback in 1 seconds..."), three + 2000);
    // The second dial starts after the last second and rings no more.
    int connecting = 0;
    for (const auto &[t, s] : view.shown)
        if (s == "Connecting to the device..." && ++connecting == 2) {
            // With the countdown starting at 8000, the texts for 3, 2 and 1 come at 8000, 9000 and
            // 10000, so the second dial may not show before 11000.
            EXPECT_GE(t, three + 3000);
        }
    EXPECT_EQ(connecting, 2);
    EXPECT_EQ(view.statusText(), "Connect to remote server successfully!\nPlease wait...");
}

TEST_F(DialFixture, WithoutAModemNothingIsDialledAndNoEntryMade) {
    // A device list without a modem differs from the two failures below: no list at all gives
    // kModemCountFailedText, and a modem with an empty name gives kModemNameFailedText.
    dialer.devices = std::vector<DialDevice>{{"isdn", "card"}};
    auto m = make();
    EXPECT_EQ(m->statusText(), kNoModemText);
    EXPECT_EQ(m->Connect("555-0100", "u", "p", &view), 0);
    EXPECT_EQ(messages.all(), (std::vector<std::string>{"Cannot dialup server. No modem detected."}));
    EXPECT_EQ(dialer.entriesWritten, 0);
    EXPECT_EQ(dialer.dialCount(), 0u);

    dialer.devices.reset();
    EXPECT_EQ(make()->statusText(), kModemCountFailedText);
    dialer.devices = std::vector<DialDevice>{{"Modem", ""}};
    EXPECT_EQ(make()->statusText(), kModemNameFailedText);
}

TEST_F(DialFixture, AnEntryThatCannotBeMadeIsAFailureAndFreesTheLine) {
    // The failure comes before any dial, so the script is still unused and serves the second
    // Connect. The reference taken for the attempt must be given back, or the other number would
    // be refused.
    dialer.optionsSucceed = false;
    dialer.scripts = {{{0, 2, C}}};
    auto m = make();
    EXPECT_EQ(m->Connect("555-0100", "u", "p", &view), 0);
    EXPECT_EQ(m->statusText(), kEntryFailedText);
    EXPECT_FALSE(m->connected());
    EXPECT_FALSE(m->dialling());
    EXPECT_EQ(m->referenceCount(), 0);
    EXPECT_EQ(dialer.dialCount(), 0u);
    EXPECT_EQ(messages.all(), (std::vector<std::string>{kDialFailedMessage}));
    // The line is free for the next try, even of another number.
    dialer.optionsSucceed = true;
    EXPECT_EQ(m->Connect("555-0199", "u", "p", &view), 1);
    EXPECT_EQ(dialer.dialCount(), 1u);
}

TEST_F(DialFixture, ADialErrorIsShownAndHungUp) {
    // After four states the fake reports error 678 with extended code 0. The user gets the
    // specific message first and the general one after it, while the view shows the error text
    // without its "Error: " prefix.
    dialer.scripts = {{{0, 2, 2, 2}, DialError{678, 0}, 2}};
    auto m = make();
    EXPECT_EQ(m->Connect("555-0100", "u", "p", &view), 0);
    EXPECT_EQ(messages.all(), (std::vector<std::string>{"Error: fake error 678", kDialFailedMessage}));
    EXPECT_EQ(view.statusText(), "fake error 678");
    EXPECT_EQ(dialer.hangUpCount(), 1);
    EXPECT_FALSE(m->connected());

    // Error 0 gives a fixed text whatever the extended code is; for other errors the extended code
    // is added only when it is not 0.
    EXPECT_EQ(m->GetErrorText(0, 5), "Unknown Dialup Error");
    EXPECT_EQ(m->GetErrorText(7, 3), "fake error 7 Extended Error Code: 3");
    EXPECT_EQ(m->GetErrorText(7, 0), "fake error 7");
}

TEST_F(DialFixture, AConnectionLeftOpenIsHungUpAtStartAndAnOpenOneIsUsed) {
    // The line is open before the manager exists, so its constructor does the hang-up. An existing
    // entry whose line is open at Connect is taken over instead, without writing or dialling.
    dialer.open = true;
    auto m = make();
    EXPECT_EQ(dialer.hangUpCount(), 1);
    dialer.entryExists = true;
    dialer.open = true;  // opened meanwhile
    EXPECT_EQ(m->Connect("555-0100", "u", "p", &view), 1);
    EXPECT_EQ(dialer.dialCount(), 0u);
    EXPECT_EQ(dialer.entriesWritten, 0);
}

TEST_F(DialFixture, ADialGivenUpIsHungUp) {
    dialer.scripts = {{std::vector<int>(100000, 2)}};
    auto m = make();
    int result = -1;
    // Cancel waits until the fake has really been dialled, so the one hang-up expected below
    // belongs to a dial under way.
    std::thread a([&] { result = m->Connect("555-0100", "u", "p", &view); });
    while (dialer.dialCount() == 0) std::this_thread::yield();
    m->Cancel();
    a.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(dialer.hangUpCount(), 1);
    EXPECT_FALSE(m->connected());
    EXPECT_FALSE(m->dialling());
}

TEST_F(DialFixture, ADialThatNeverEndsIsHungUpAtTheLimit) {
    // The script ends without the connected state, so the dial runs on to dialLimitMs in virtual
    // time.
    dialer.scripts = {{{0, 2}}};
    auto m = make();
    EXPECT_EQ(m->Connect("555-0100", "u", "p", &view), 0);
    EXPECT_EQ(dialer.hangUpCount(), 1);
    EXPECT_GE(clock.now(), DialupTiming{}.dialLimitMs);
    EXPECT_FALSE(m->connected());
}

class StatusPane : public SessionPane {
public:
    void showStatusText(const std::string &text) override {
        std::lock_guard<std::mutex> g(lock);
        texts.push_back(text);
    }
    std::mutex lock;
    std::vector<std::string> texts;
};

TEST_F(DialFixture, EachPaneLetsGoOfTheLineOnceThroughTheLink) {
    dialer.scripts = {{{0, 2, C}}};
    int made = 0;
    // The link calls this factory at the first dial, not when it is built: manager() is null until
    // then, and the second dial reuses the manager. Ringback may be set earlier.
    DialupLink link([&] {
        ++made;
        return make();
    });
    EXPECT_EQ(link.manager(), nullptr);
    StatusPane a, b, stranger;
    DialUpSettings account;
    account.user = "night";
    account.password = "pw";
    link.setRingback(false, 0);
    EXPECT_TRUE(link.dial("555-0100", account, a));
    EXPECT_TRUE(link.dial("555-0100", account, b));
    EXPECT_EQ(made, 1);
    ASSERT_NE(link.manager(), nullptr);
    EXPECT_EQ(link.manager()->referenceCount(), 2);
    EXPECT_EQ(dialer.dialled[0].userName, "night");
    EXPECT_EQ(a.texts.back(), "Connect to remote server successfully!\nPlease wait...");

    // The link remembers which panes hold the line. The stranger's release and the second one of
    // the same pane change nothing, so the count goes from 2 to 1 and b keeps the line.
    link.release(stranger);  // never held it
    link.release(a);
    link.release(a);  // a second end of the same session
    EXPECT_EQ(link.manager()->referenceCount(), 1);
    EXPECT_EQ(dialer.hangUpCount(), 0);
    link.hangUp(b);
    EXPECT_EQ(dialer.hangUpCount(), 1);
    EXPECT_FALSE(link.manager()->connected());
    // Hangs up even though no pane holds the line any more, which takes the count from 1 to 2.
    link.HangUpAtClose();
    EXPECT_EQ(dialer.hangUpCount(), 2);
}

TEST(DialStates, TextsAndUnknownStates) {
    EXPECT_STREQ(DialStateText(0), "Opening the port...");
    EXPECT_STREQ(DialStateText(13), "Reauthentication (after callback) is starting. ");
    EXPECT_STREQ(DialStateText(23), "Subentry has been disconnected");
    EXPECT_STREQ(DialStateText(4099), "Change password state supported by RASPHONE.EXE.");
    EXPECT_STREQ(DialStateText(8193), "Disconnected");
    // These lie just outside the known groups of states, for example 24 after 23 and 4100 after
    // 4099. The answer is a null pointer, which a caller must test before using it as text.
    for (int unknown : {-1, 24, 4095, 4100, 8191, 8194})
        EXPECT_EQ(DialStateText(unknown), nullptr) << unknown;
}

}  // namespace
}  // namespace nw
