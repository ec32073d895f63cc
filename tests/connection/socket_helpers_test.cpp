/*
 * Runs the socket helpers over real loopback connections: lookup, connecting with a time limit,
 * moving whole blocks, reading numbers and strings, and closing. The helper usually works on the
 * client end of a ConnectedPair while the test feeds or closes the server end. Failures come back
 * as a return value plus a last error code kept per thread, so several tests set that code to 0
 * first to keep an old one from passing as the expected one.
 */
#include "connection/socket_helpers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "connection/socket_error_table.h"
#include "loopback_listener.h"

namespace nw {
namespace {

using test::ConnectedPair;
using test::LoopbackListener;
using Clock = std::chrono::steady_clock;

TEST(ResolveHost, TakesDottedTextAsItIsAndLooksUpNames) {
    EXPECT_EQ(ResolveHost("127.0.0.1"), htonl(0x7F000001u));
    EXPECT_EQ(ResolveHost("10.20.30.40"), htonl(0x0A141E28u));
    EXPECT_EQ(ResolveHost("localhost"), htonl(0x7F000001u));
    SetLastSocketError(0);
    EXPECT_EQ(ResolveHost(""), kResolveFailed);
    EXPECT_EQ(LastSocketError(), 11001);
}

TEST(ConnectWithTimeout, ConnectsAndHandsBackABlockingSocket) {
    ConnectedPair pair;
    ASSERT_NE(pair.client, kNoSocket);
    // A time limit on connect calls for a non-blocking socket. If the flag stayed set, a later
    // receive would fail whenever its data had not arrived yet.
    EXPECT_EQ(fcntl(pair.client, F_GETFL) & O_NONBLOCK, 0);
    pair.SendFromServer("hi", 2);
    char got[2];
    EXPECT_EQ(ReceiveExactly(pair.client, got, 2), 2);
    EXPECT_EQ(std::memcmp(got, "hi", 2), 0);
}

TEST(ConnectWithTimeout, RefusedPortFailsAtOnceWithItsText) {
    LoopbackListener notListening(0, false);
    SetLastSocketError(0);
    const auto start = Clock::now();
    EXPECT_EQ(ConnectWithTimeout(LoopbackListener::Address(), notListening.port(), 5000), kNoSocket);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));  // not the whole wait
    EXPECT_EQ(LastSocketError(), 10061);
    EXPECT_EQ(SocketErrorText("connect"), "connect: Connection refused (10061)");
}

TEST(ConnectWithTimeout, GivesUpWhenTheHandshakeNeverCompletes) {
    // A listener whose accept queue is full drops further handshakes, so this
    // connect stays pending until the wait runs out.
    LoopbackListener full(0);
    // This connection completes but is never accepted, which fills the queue. Without it the
    // second connect would succeed at once.
    const SocketHandle filler = ConnectWithTimeout(LoopbackListener::Address(), full.port(), 5000);
    ASSERT_NE(filler, kNoSocket);
    SetLastSocketError(0);
    const auto start = Clock::now();
    const SocketHandle s = ConnectWithTimeout(LoopbackListener::Address(), full.port(), 300);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(s, kNoSocket);
    EXPECT_EQ(LastSocketError(), 10060);
    // The lower bound shows that the connect really stayed pending and did not fail early for
    // another reason.
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    if (s != kNoSocket) close(s);
    close(filler);
}

TEST(SendAll, SendsEverythingAndFailsWithoutASignalOnceThePeerIsGone) {
    ConnectedPair pair;
    std::vector<char> big(1 << 20, 'x');
    // The reader needs its own thread: 1 MiB can exceed what the socket buffers hold, and a send
    // with nobody reading would then stop until its timeout.
    std::thread reader([&] {
        std::vector<char> in(big.size());
        EXPECT_EQ(ReceiveExactly(pair.server, in.data(), static_cast<int>(in.size())),
                  static_cast<int>(in.size()));
    });
    EXPECT_EQ(SendAll(pair.client, big.data(), static_cast<int>(big.size())), static_cast<int>(big.size()));
    reader.join();

    pair.CloseServer();
    // The first sends may still be taken by the kernel; the peer's reset then
    // makes every later one fail. Without MSG_NOSIGNAL this would end the test
    // program with SIGPIPE.
    int result = 0;
    for (int i = 0; i < 100 && result != -1; ++i) result = SendAll(pair.client, "abcd", 4);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(SendAll(pair.client, "abcd", 4), -1);
    const int code = LastSocketError();
    // Both codes are right: a reset connection gives ECONNRESET (10054) the first time and EPIPE
    // (10058) afterwards, and which send meets the reset first depends on timing.
    EXPECT_TRUE(code == 10054 || code == 10058) << code;
}

TEST(SendAll, GivesUpOnAPeerThatTakesNothing) {
    ConnectedPair pair;
    ASSERT_NE(pair.client, kNoSocket);
    timeval limit{};
    socklen_t size = sizeof limit;
    ASSERT_EQ(getsockopt(pair.client, SOL_SOCKET, SO_SNDTIMEO, &limit, &size), 0);
    // A connected socket already carries the send timeout before any call here sets one. The
    // kernel returns it as seconds and microseconds, joined here into milliseconds.
    EXPECT_EQ(limit.tv_sec * 1000 + limit.tv_usec / 1000, kSendTimeoutMs);

    // The peer never reads: once the buffers are full the send waits only
    // for the socket's timeout.
    ASSERT_TRUE(SetSendTimeout(pair.client, 200));
    // 64 MiB is far more than the buffers of both ends take, so the send is sure to stall.
    std::vector<char> big(64 << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SendAll(pair.client, big.data(), static_cast<int>(big.size())), -1);
    // The kernel reports an expired send timeout as EWOULDBLOCK, which by itself maps to 10035.
    // Callers see 10060, the timeout code, instead.
    EXPECT_EQ(LastSocketError(), 10060);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(ReceiveExactly, ReturnsWhatArrivedWhenThePeerClosesEarly) {
    ConnectedPair pair;
    pair.SendFromServer("abc", 3);
    pair.CloseServer();
    char buffer[8] = {};
    // An early close is no error: the result is the number of bytes that came, and 0 once nothing
    // is left. A caller has to compare it with the length it asked for.
    EXPECT_EQ(ReceiveExactly(pair.client, buffer, 8), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(ReceiveExactly(pair.client, buffer, 8), 0);
}

TEST(ReceiveExactlyInto, FillsBothBuffersFromPiecesAndCountsWhatArrived) {
    ConnectedPair pair;
    // The sends split across the buffer boundary differently from the buffers.
    pair.SendFromServer("ab", 2);
    pair.SendFromServer("cdefg", 5);
    pair.SendFromServer("hij", 3);
    char head[3] = {};
    char body[7] = {};
    // Starts as true so that the check below proves the call writes the flag on success too.
    bool failed = true;
    // The first buffer takes "ab" and the "c" of the second send; the other takes "defg" and
    // "hij", 3 + 7 = 10 bytes.
    EXPECT_EQ(ReceiveExactlyInto(pair.client, head, 3, body, 7, &failed), 10);
    EXPECT_FALSE(failed);
    EXPECT_EQ(std::string(head, 3), "abc");
    EXPECT_EQ(std::string(body, 7), "defghij");

    // Closed inside the first buffer, then inside the second.
    pair.SendFromServer("kl", 2);
    pair.CloseServer();
    char more[4] = {};
    // The close comes after 2 of the 3 bytes of the first buffer. The short count is the sign of
    // it, while the flag stays false because nothing went wrong on the socket.
    EXPECT_EQ(ReceiveExactlyInto(pair.client, head, 3, more, 4, &failed), 2);
    EXPECT_FALSE(failed);
    EXPECT_EQ(std::string(head, 2), "kl");

    // A count of 0 could also mean that the peer closed before sending anything; the flag tells
    // the two apart.
    EXPECT_EQ(ReceiveExactlyInto(kNoSocket, head, 3, more, 4, &failed), 0);
    EXPECT_TRUE(failed);
    EXPECT_EQ(LastSocketError(), 10009);
}

TEST(ReceiveExactlyInto, StopsInsideTheSecondBufferWhenThePeerCloses) {
    ConnectedPair pair;
    pair.SendFromServer("12345", 5);
    pair.CloseServer();
    char head[2] = {};
    char body[8] = {};
    bool failed = true;
    // 2 bytes go to the first buffer and the remaining 3 to the second, whose last 5 places get no
    // data.
    EXPECT_EQ(ReceiveExactlyInto(pair.client, head, 2, body, 8, &failed), 5);
    EXPECT_FALSE(failed);
    EXPECT_EQ(std::string(head, 2), "12");
    EXPECT_EQ(std::string(body, 3), "345");
}

TEST(ReceiveExactly, FailsOnABadSocket) {
    char buffer[4];
    EXPECT_EQ(ReceiveExactly(kNoSocket, buffer, 4), -1);
    EXPECT_EQ(LastSocketError(), 10009);
}

TEST(RecvNumber, DecodesSignAndMagnitude) {
    ConnectedPair pair;
    // A number is two bytes, the first saying how to read the second: {1, 200} is -200, {0, 255}
    // is 255, and {2, 7} gives 1 although its second byte is 7. The last 9 has no partner.
    const unsigned char bytes[] = {1, 200, 0, 0, 2, 7, 0, 255, 1, 1, 9};
    pair.SendFromServer(bytes, sizeof bytes);
    pair.CloseServer();
    testing::internal::CaptureStderr();
    EXPECT_EQ(recvNumber(pair.client), -200);
    EXPECT_EQ(recvNumber(pair.client), 0);
    EXPECT_EQ(recvNumber(pair.client), 1);
    EXPECT_EQ(recvNumber(pair.client), 255);
    EXPECT_EQ(recvNumber(pair.client), -1);
    // The failure value lies outside -255 to 255, so it cannot be mistaken for a number that was
    // sent.
    EXPECT_EQ(recvNumber(pair.client), -99999);  // one byte, then the end
    const std::string err = testing::internal::GetCapturedStderr();
    // Each call traces both raw bytes to stderr. For the cut-off number the missing byte is shown
    // as 0.
    EXPECT_EQ(err,
              "recvNumber 1 200\nrecvNumber 0 0\nrecvNumber 2 7\nrecvNumber 0 255\nrecvNumber 1 1\n"
              "recvNumber 9 0\n");
}

TEST(ReceiveString, KeepsTheStreamInStepAfterAnOverlongString) {
    ConnectedPair pair;
    std::string wire;
    wire += std::string(25, 'N') + '\0';  // longer than the field
    wire += std::string("next") + '\0';   // the field after it
    wire += std::string(19, 'a') + '\0';  // fills the field exactly
    wire += std::string(18, 'b') + '\0';  // fits
    wire += '\0';                         // empty
    wire += "7";                          // a following raw byte
    pair.SendFromServer(wire.data(), static_cast<int>(wire.size()));

    char field[20];
    // The 25 characters are cut to 19 plus the terminator, and the result 0 says the text did not
    // end within the field. The surplus is still read up to its NUL; otherwise the next call would
    // return the leftover N's instead of "next".
    EXPECT_EQ(ReceiveString(pair.client, field, 20), 0);
    EXPECT_EQ(std::string(field), std::string(19, 'N'));
    EXPECT_EQ(ReceiveString(pair.client, field, 20), 1);
    EXPECT_STREQ(field, "next");
    // 19 characters fill the field and arrive whole, yet the result is 0 as for a cut text. So 0
    // does not prove that text was lost, and 1 means at most 18 characters here.
    EXPECT_EQ(ReceiveString(pair.client, field, 20), 0);
    EXPECT_EQ(std::string(field), std::string(19, 'a'));
    EXPECT_EQ(ReceiveString(pair.client, field, 20), 1);
    EXPECT_EQ(std::string(field), std::string(18, 'b'));
    EXPECT_EQ(ReceiveString(pair.client, field, 20), 1);
    EXPECT_STREQ(field, "");
    char seven = 0;
    // Reading the raw byte proves that the empty string used up its NUL and nothing more.
    EXPECT_EQ(ReceiveExactly(pair.client, &seven, 1), 1);
    EXPECT_EQ(seven, '7');
}

TEST(ReceiveString, StopsAtItsBoundAndEmptiesTheFieldOnFailure) {
    ConnectedPair pair;
    const std::string endless(5000, 'z');  // no NUL within the bound
    std::thread writer([&] { pair.SendFromServer(endless.data(), static_cast<int>(endless.size())); });
    char field[20];
    // Without a bound on the search for the NUL, a peer that never sends one could hold this call
    // for as long as it keeps sending.
    EXPECT_EQ(ReceiveString(pair.client, field, 20), 0);
    EXPECT_EQ(std::string(field), std::string(19, 'z'));
    writer.join();

    pair.CloseServer();  // the rest of the text, then the end: a failed receive
    // Old text in the field makes it visible that a failed receive clears it.
    std::strcpy(field, "old");
    EXPECT_EQ(ReceiveString(pair.client, field, 20), 0);
    EXPECT_STREQ(field, "");
}

TEST(SocketErrorText, FormatsTheLastErrorOfThisThread) {
    const struct {
        int code;
        const char *text;
    } rows[] = {
        {0, "x: No error (0)"},
        {10004, "x: Interrupted system call (10004)"},
        {10060, "x: Connection timed out (10060)"},
        {10061, "x: Connection refused (10061)"},
        {11004, "x: Valid name, no data record of requested type (11004)"},
        {10107, "x: System call failure (10107)"},
        {8, "x: Insufficient memory available (8)"},
        {87, "x: One or more parameters are invalid (87)"},
        {6, "x: Event object handle not valid (6)"},
        {12345, "x: unknown error (12345)"},
        {-1, "x: unknown error (-1)"},
    };
    for (const auto &row : rows) {
        SetLastSocketError(row.code);
        EXPECT_EQ(SocketErrorText("x"), row.text);
    }
    // A long prefix is not cut. The code is still -1 from the last row, so the text added is ":
    // unknown error (-1)".
    EXPECT_EQ(SocketErrorText(std::string(300, 'p')).size(), 300u + std::strlen(": unknown error (-1)"));

    SetLastSocketError(10054);
    std::thread other([] {
        // A new thread starts with code 0, and the 10061 it sets must not replace the 10054 of the
        // thread that started it.
        EXPECT_EQ(LastSocketError(), 0);
        SetLastSocketError(10061);
    });
    other.join();
    EXPECT_EQ(SocketErrorText("recv"), "recv: Connection reset by peer (10054)");
}

TEST(SocketErrorText, MapsSystemErrorsOntoTheTableCodes) {
    const struct {
        int err;
        int code;
    } rows[] = {{ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},   {ECONNRESET, 10054}, {EPIPE, 10058},
                {EWOULDBLOCK, 10035},  {EINPROGRESS, 10036}, {ENOTSOCK, 10038},   {EHOSTUNREACH, 10065},
                {EADDRINUSE, 10048},   {ENOMEM, 8},          {ENOSPC, 10107}};
    // ENOSPC is not a connection error and ends up as the general 10107. The second check keeps
    // the mapping and the text table in step: a code produced here must have a text.
    for (const auto &row : rows) {
        EXPECT_EQ(SocketErrorCodeFromErrno(row.err), row.code) << row.err;
        EXPECT_STRNE(SocketErrorTableText(row.code), "unknown error");
    }
}

TEST(CloseSocketGracefully, ClosesAfterThePeerFinishes) {
    ConnectedPair pair;
    pair.SendFromServer("bye", 3);
    pair.CloseServer();
    // The helper closes the descriptor itself, so it is taken out of the pair first. The unread
    // "bye" has to be read past before the peer's end can be seen.
    EXPECT_TRUE(CloseSocketGracefully(pair.TakeClient()));
}

TEST(CloseSocketGracefully, GivesUpWaitingOnAPeerThatNeverCloses) {
    ConnectedPair pair;  // the server end stays open and silent
    const auto start = Clock::now();
    // False means that the peer did not finish in time, not that the socket is still open: the
    // last check sees the end of the stream on the server side.
    EXPECT_FALSE(CloseSocketGracefully(pair.TakeClient()));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(10));
    char c;
    EXPECT_EQ(recv(pair.server, &c, 1, 0), 0);  // the client did shut down and close
}

}  // namespace
}  // namespace nw
