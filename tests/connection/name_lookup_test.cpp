#include "connection/name_lookup.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "fake_lookup_server.h"
#include "loopback_listener.h"
#include "support/scratch_dir.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

using Clock = std::chrono::steady_clock;

using nwtest::FakeLookupServer;

// The silent-server test measures the 400 ms reply limit, so its time bounds have to move with
// this value.
constexpr HttpTimeouts kShort{2000, 400};

TEST(NameLookup, NamesAreStrippedOfBlanksAndPercentEncoded) {
    // Line breaks count as blanks, so a name cannot end the request line early: "x y\r\nHost:
    // evil" loses its spaces, CR and LF, and its colon becomes %3A. Encoding goes byte by byte, so
    // the two UTF-8 bytes of an accented e become %C3%A9.
    const struct {
        std::string name, encoded;
    } cases[] = {
        {"shop", "shop"},
        {" shop front\t", "shopfront"},
        {"a&b#c?d%e/f", "a%26b%23c%3Fd%25e%2Ff"},
        {"x y\r\nHost: evil", "xyHost%3Aevil"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"A-Z.0_9~", "A-Z.0_9~"},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(EncodeLookupName(c.name), c.encoded) << c.name;
    EXPECT_EQ(LookupRequest("my dvr"), "GET /lookup.php?dnsName=mydvr HTTP/1.0\n\n");
}

TEST(NameLookup, EachKindOfAnswerAgainstALookupServer) {
    // The first line is passed over as the status line even when it looks like an address. After
    // it, an address line wins over an earlier error line. An address number keeps its low eight
    // bits, so 266 becomes 266 - 256 = 10, while a port above 65535, such as 70000, spoils the
    // whole line.
    const struct {
        const char *what;
        std::string answer;
        int result;
        std::string address;
        int firstPort, secondPort;
        std::string errorText;
    } cases[] = {
        {"address", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n10.20.30.40 5005 5006\r\n", 1,
         "10.20.30.40", 5005, 5006, ""},
        {"low bytes", "HTTP/1.0 200 OK\n266.1.2.3 80 81\n", 1, "10.1.2.3", 80, 81, ""},
        {"address after an error", "HTTP/1.0 200 OK\nError: stale\n1.2.3.4 1 2\n", 1, "1.2.3.4", 1, 2, ""},
        {"error", "HTTP/1.0 200 OK\r\n\r\nError: no such name\r\n", 0, "0.0.0.0", 0, 0, "no such name"},
        {"nothing", "", -1, "0.0.0.0", 0, 0, ""},
        {"garbage", "xyzzy\n\x01\x02 plugh 5 6\n1.2.3 4 5\n", 0, "0.0.0.0", 0, 0,
         "Unexpected response from 127.0.0.1"},
        {"status line only", "1.2.3.4 5 6\n", 0, "0.0.0.0", 0, 0, "Unexpected response from 127.0.0.1"},
        {"port out of range", "HTTP/1.0 200 OK\n1.2.3.4 70000 5\n", 0, "0.0.0.0", 0, 0,
         "Unexpected response from 127.0.0.1"},
    };
    for (const auto &c : cases) {
        FakeLookupServer server(c.answer);
        const LookupAnswer a = LookupDnsName("127.0.0.1", " my dvr&1", server.port(), kShort);
        EXPECT_EQ(server.request(), "GET /lookup.php?dnsName=mydvr%261 HTTP/1.0\n\n") << c.what;
        EXPECT_EQ(a.result, c.result) << c.what;
        const std::string address = std::to_string(a.address[0]) + "." + std::to_string(a.address[1]) + "." +
                                    std::to_string(a.address[2]) + "." + std::to_string(a.address[3]);
        EXPECT_EQ(address, c.address) << c.what;
        EXPECT_EQ(a.firstPort, c.firstPort) << c.what;
        EXPECT_EQ(a.secondPort, c.secondPort) << c.what;
        EXPECT_EQ(a.errorText, c.errorText) << c.what;
    }
}

TEST(NameLookup, ASilentServerEndsAtTheReplyDeadline) {
    FakeLookupServer server("", FakeLookupServer::Mode::Silent);
    const auto start = Clock::now();
    const LookupAnswer a = LookupDnsName("127.0.0.1", "shop", server.port(), kShort);
    const auto took = Clock::now() - start;
    EXPECT_EQ(a.result, -1);
    // A return before 350 ms would mean the lookup gave up ahead of its 400 ms limit, one after 3
    // s that the limit did not hold.
    EXPECT_GE(took, std::chrono::milliseconds(350));
    EXPECT_LT(took, std::chrono::seconds(3));
    EXPECT_EQ(server.request(), "GET /lookup.php?dnsName=shop HTTP/1.0\n\n");
}

TEST(NameLookup, AnUnreachableServerOrABadAddressIsNotAsked) {
    test::LoopbackListener closed(1, false);  // bound, not listening: refused
    // port() is in network byte order while the lookup takes host order, hence ntohs.
    EXPECT_EQ(LookupDnsName("127.0.0.1", "shop", ntohs(closed.port()), kShort).result, -1);
    EXPECT_EQ(LookupDnsName("not an address", "shop", 80, kShort).result, -1);
}

TEST(NameLookup, AnEndlessReplyIsCutAtTheLimit) {
    std::string answer = "HTTP/1.0 200 OK\n9.8.7.6 100 200\n";
    answer.append(kLookupReplyLimit + 200000, 'x');
    FakeLookupServer server(answer);
    std::string reply;
    const int n = HttpGet("127.0.0.1", server.port(), LookupRequest("shop"), reply, {2000, 5000});
    EXPECT_GE(n, static_cast<int>(kLookupReplyLimit));
    // The count may pass the limit, but by less than one piece. The address stands ahead of the
    // cut, so the shortened reply still parses.
    EXPECT_LT(n, static_cast<int>(kLookupReplyLimit + kLookupPieceSize));
    EXPECT_EQ(ParseLookupReply(reply, "s").result, 1);
}

TEST(NameLookup, WorkersFillTheirSlotsAndTheRingCountsEveryLookup) {
    nwtest::ScratchDir dir;
    // Has to exist before the NameLookup is built, which is expected to report both lines as its
    // servers straight away.
    nwtest::WriteFileBytes("NameServer.dat", "127.0.0.1\n0.0.0.0\n");
    test::LoopbackListener closed(1, false);
    NameLookup::Options o;
    o.port = ntohs(closed.port());
    o.timeouts = kShort;
    NameLookup lookup(o);
    EXPECT_TRUE(lookup.firstConfigured());
    EXPECT_EQ(lookup.firstServer(), "127.0.0.1");
    EXPECT_EQ(lookup.secondServer(), "0.0.0.0");

    constexpr int kThreads = 4, kEach = 40;  // more lookups than the ring has slots
    std::vector<std::shared_ptr<LookupSlot>> slots;
    for (int i = 0; i < kThreads * kEach; ++i) slots.push_back(std::make_shared<LookupSlot>());
    std::vector<std::thread> starters;
    // t is captured by copy because the loop goes on changing it. Each starter has its own stretch
    // of slots, thread 2 using 80 to 119, so the vector needs no lock.
    for (int t = 0; t < kThreads; ++t)
        starters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                lookup.StartLookupThread(slots[t * kEach + i], "127.0.0.1", "shop");
        });
    for (auto &t : starters) t.join();
    EXPECT_EQ(lookup.lookupsStarted(), static_cast<unsigned>(kThreads * kEach));
    // The counter covers lookups started, not finished, so the slots still have to be polled. One
    // deadline serves all 160 of them, which caps the whole wait at about 10 seconds rather than
    // 10 per slot.
    const auto until = Clock::now() + std::chrono::seconds(10);
    for (auto &s : slots) {
        while (s->result.load() == LookupSlot::kPending && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(s->result.load(), -1);
    }
}

TEST(NameLookup, AWorkerFindsTheAddressOfTheFakeService) {
    nwtest::ScratchDir dir;
    FakeLookupServer server("HTTP/1.0 200 OK\n127.0.0.1 5005 5006\n");
    nwtest::WriteFileBytes("NameServer.dat", "127.0.0.1\n");
    NameLookup::Options o;
    o.port = server.port();
    o.timeouts = kShort;
    NameLookup lookup(o);
    auto slot = std::make_shared<LookupSlot>();
    lookup.StartLookupThread(slot, lookup.firstServer(), "front door");
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (slot->result.load() == LookupSlot::kPending && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(slot->result.load(), 1);
    EXPECT_EQ(slot->address[0], 127);
    EXPECT_EQ(slot->address[3], 1);
    EXPECT_EQ(slot->firstPort, 5005);
    EXPECT_EQ(slot->secondPort, 5006);
    EXPECT_EQ(server.request(), "GET /lookup.php?dnsName=frontdoor HTTP/1.0\n\n");
}

TEST(NameLookup, TheProbeResolvesANameThroughTheLookupServers) {
    const std::string probe = nwtest::DvrProbePath();
    if (probe.empty()) GTEST_SKIP() << "dvr-probe is not built";
    nwtest::ScratchDir dir;
    nwtest::WriteFileBytes("NameServer.dat", "127.0.0.1\n");
    {
        FakeLookupServer server("HTTP/1.0 200 OK\n10.1.2.3 5005 5006\n");
        std::string out;
        // The probe gets the server's address from NameServer.dat and the port from its arguments.
        // The shell quotes keep the two words one argument; the lookup then drops the blank.
        EXPECT_EQ(nwtest::RunCommand(
                      probe + " --lookup 'front door' --lookup-port " + std::to_string(server.port()), out),
                  0);
        EXPECT_EQ(out, "address 10.1.2.3\nports 5005 5006\n");
        EXPECT_EQ(server.request(), "GET /lookup.php?dnsName=frontdoor HTTP/1.0\n\n");
    }
    {
        FakeLookupServer server("HTTP/1.0 200 OK\nError: unknown name\n");
        std::string out;
        // An error reply gives status 1, and the server's own text ends up between the angle
        // brackets.
        EXPECT_EQ(
            nwtest::RunCommand(probe + " --lookup shop --lookup-port " + std::to_string(server.port()), out),
            1);
        EXPECT_EQ(out, "error Remote Access Server \"shop\" lookup failed <unknown name>\n");
    }
}

TEST(NameServerFile, WritingReplacesTheFileAndReadsItBack) {
    nwtest::ScratchDir dir;
    NameServers servers;
    ASSERT_TRUE(WriteNameServerFile(servers, "10.0.0.1", "10.0.0.2"));
    EXPECT_EQ(nwtest::ReadFileBytes("NameServer.dat"), "10.0.0.1\n10.0.0.2\n");
    EXPECT_TRUE(servers.firstValid);
    EXPECT_TRUE(servers.secondValid);

    ASSERT_TRUE(WriteNameServerFile(servers, "0.0.0.0", ""));
    EXPECT_EQ(nwtest::ReadFileBytes("NameServer.dat"), "0.0.0.0\n");
    EXPECT_FALSE(servers.firstValid);
    EXPECT_EQ(servers.second, "0.0.0.0");
    EXPECT_TRUE(servers.secondValid);  // one line: the second's flag stays as it was

    ASSERT_TRUE(WriteNameServerFile(servers, "1.2.3.4\n5.6.7.8", ""));  // a line break cannot add a line
    EXPECT_EQ(nwtest::ReadFileBytes("NameServer.dat"), "1.2.3.45.6.7.8\n");

    EXPECT_FALSE(WriteNameServerFile(servers, "1.1.1.1", "", "0.0.0.0", "no/such/folder/NameServer.dat"));
    // The failed write left the fields alone, so first still holds the two addresses that were
    // joined when the line break was dropped.
    EXPECT_EQ(servers.first, "1.2.3.45.6.7.8");
}

}  // namespace
}  // namespace nw
