/*
 * Records what a DVR sends during a session, builds frame messages to go with it, and replays such
 * bytes into a client session. RecordServer puts a relay between a real client and the fake DVR
 * and keeps the server's half of the traffic; RecordHandshake uses it with the handshake script of
 * a profile. SeedFrames encodes frames for the same profile, so both results describe one server.
 * RunSession goes the other way and serves given bytes to a session through a LoopbackFeed.
 */
#include "session_streams.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "connection/client_session.h"
#include "connection/diagnostics.h"
#include "connection/session_harness.h"

namespace nwfuzz {

using nwtest::Cat;
using nwtest::DvrProfile;
using nwtest::FakeFrame;
using nwtest::LE32;

const std::vector<DvrProfile> &SessionProfiles() {
    // Built once, on the first call. The second profile is a copy of the first with another state
    // byte and login letter, and the third keeps the defaults of DvrProfile.
    static const std::vector<DvrProfile> profiles = [] {
        std::vector<DvrProfile> out;
        DvrProfile modern;
        modern.serverVersion = 4006005;
        modern.loginLetter = 'g';
        out.push_back(modern);
        DvrProfile positions = modern;
        positions.stateByte = 0x06;
        positions.loginLetter = 'p';
        out.push_back(positions);
        DvrProfile current;
        out.push_back(current);
        DvrProfile old;
        old.serverVersion = 2006000;
        old.clientVersion = 4000005;
        old.loginLetter = 'g';
        out.push_back(old);
        return out;
    }();
    return profiles;
}

namespace {

// The port stays 0 for the bind, so the system picks a free one, and getsockname reads it back for
// the caller. The socket is already listening on return, so a client may connect before anyone
// calls accept.
int Listen(int &port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, 1);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    return fd;
}

// Passes bytes between the client and the fake DVR until both have closed,
// keeping what the DVR sent.
void Relay(int client, int server, Bytes &fromServer) {
    bool clientOpen = true, serverOpen = true;
    uint8_t buf[4096];
    while (clientOpen || serverOpen) {
        // A side that has ended asks for no events. With POLLIN still set, poll would return at
        // once for its end of stream, over and over, until the other side ended too.
        pollfd p[2] = {{client, static_cast<short>(clientOpen ? POLLIN : 0), 0},
                       {server, static_cast<short>(serverOpen ? POLLIN : 0), 0}};
        // Ten seconds without traffic, or a poll error, ends the relay; what was recorded up to
        // then is kept.
        if (::poll(p, 2, 10000) <= 0) break;
        if (p[0].revents != 0) {
            const ssize_t k = ::recv(client, buf, sizeof buf, 0);
            if (k <= 0) {
                // The end of one direction is passed on as a half close only. The other direction
                // keeps running, so bytes the DVR sends after the client has finished writing are
                // still recorded.
                clientOpen = false;
                ::shutdown(server, SHUT_WR);
            } else {
                ::send(server, buf, static_cast<size_t>(k), MSG_NOSIGNAL);
            }
        }
        if (p[1].revents != 0) {
            const ssize_t k = ::recv(server, buf, sizeof buf, 0);
            if (k <= 0) {
                serverOpen = false;
                ::shutdown(client, SHUT_WR);
            } else {
                // Recorded before it is forwarded, so the bytes count even when the client no
                // longer accepts them.
                fromServer.insert(fromServer.end(), buf, buf + k);
                ::send(client, buf, static_cast<size_t>(k), MSG_NOSIGNAL);
            }
        }
    }
}

}  // namespace

// The script is a copy, so the added close does not reach the caller's; that close gives the relay
// its end of stream from the DVR. The client must connect to the port it is given, because the
// accept in the relay thread has no time limit.
Bytes RecordServer(nwtest::Script script, const std::function<void(int port)> &client) {
    script.closeConnection();
    nwtest::FakeDvr dvr(script);
    int proxyPort = 0;
    const int listener = Listen(proxyPort);
    Bytes fromServer;
    std::thread relay([&] {
        const int near = ::accept(listener, nullptr, nullptr);
        const int far = Connect(dvr.port());
        Relay(near, far, fromServer);
        ::close(near);
        ::close(far);
    });
    // Diagnostics are discarded while the client runs, and the previous sink is put back
    // afterwards.
    auto old = nw::SetDiagnosticSink([](const std::string &) {});
    client(proxyPort);
    nw::SetDiagnosticSink(old);
    // The relay thread writes fromServer and uses the listener by reference, so it has to end
    // before the listener is closed and the bytes are returned.
    relay.join();
    ::close(listener);
    dvr.waitFinished(0, 5000);
    return fromServer;
}

Bytes RecordHandshake(const DvrProfile &profile) {
    return RecordServer(nwtest::HandshakeScript(profile), [&](int port) {
        nwtest::SessionHarness h;
        nwtest::DisplayPtr d = nwtest::MakeDisplay();
        nw::SessionEnvironment env = h.environment();
        // The session must announce the client version of the profile, since the script was made
        // from that same profile.
        env.clientVersion = profile.clientVersion;
        nw::ClientSession(*d, env, "127.0.0.1", port, 0, 0, "");
    });
}

Bytes SeedFrames(const DvrProfile &profile) {
    const nwtest::FrameContext ctx = nwtest::ContextOf(profile);
    std::vector<FakeFrame> frames;
    FakeFrame plain;
    frames.push_back(plain);
    FakeFrame all;
    all.picture = Bytes(300, 0x5A);
    if (profile.serverVersion >= 4000000) {
        // Bit n announces payloads[n] where one is filled in below; bits 12, 27, 28 and 30 are set
        // without an entry in payloads. A bit and its payload have to be changed together.
        all.options = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6) | (1u << 7) |
                      (1u << 9) | (1u << 10) | (1u << 12) | (1u << 21) | (1u << 27) | (1u << 28) |
                      (1u << 29) | (1u << 30);
        all.optionFiles = 1u << 0;
        all.optionSched = 1u << 1;
        all.payloads[0] =
            Cat({nwtest::ScheduleBlock({{5000, 0, 6000, 0, 3.0f, 0x11}}), nwtest::ScheduleBlock({})});
        // The leading 2 matches the two key-event blocks that follow, one with an event and one
        // without.
        all.payloads[1] = Cat(
            {LE32(2), nwtest::KeyEventRangeBlock(0, 0, 1, 0, {{"", 100, 0, 200, 0, 11, 0, 1}}, false, 1.0f),
             nwtest::KeyEventRangeBlock(0, -1, 0, 1, {}, false, 1.0f)});
        all.payloads[2] = Cat({Bytes{5}, Bytes{'h', 'e', 'l', 'l', 'o'}});
        all.payloads[3] = LE32(7);
        all.payloads[5] = Cat({LE32(352), LE32(288)});
        all.payloads[6] = nwtest::ChannelInfoBlock(9, 1, 8);
        all.payloads[7] =
            Cat({LE32(1), LE32(0), LE32(1), LE32(50), Bytes{1, 200}, LE32(1), LE32(2), LE32(3), LE32(4)});
        all.payloads[9] = nwtest::TextZ("Disk almost full");
        all.payloads[10] = nwtest::BlobBlock({{100, 1, 2, 3, 4, 5, 6}, {200, 1, 2, 3, 4, 5, 6}});
        all.payloads[21] = nwtest::LoginListBlock({{"guard", 1, 0, 2}, {"op", 3, 0, 4}});
        all.payloads[29] = Cat({LE32(1000), LE32(5000), LE32(20)});
        all.fileBlocks = {nwtest::KeyEventChangeBlock(0, 2.0f, {{8, 11, 250, 0}})};
        all.schedBlocks = {nwtest::ScheduleBlock({{7000, 0, 8000, 0, 1.0f, 0x04}})};
    } else {
        // Profiles below version 4000000, such as the one with 2006000, get only options 13 and
        // 17, each with its own payload.
        all.options = (1u << 13) | (1u << 17);
        all.payloads[13] = nwtest::KeyEventListBlock(0, {{"rec", 10, 0, 20, 0, 4, 0, 1}}, true, 0.0f);
        all.payloads[17] = nwtest::ScheduleBlock({{30, 0, 40, 0, 1.0f, 1}});
    }
    frames.push_back(all);
    if (ctx.positionReports) {
        FakeFrame pos;
        pos.posCount = 2;
        frames.push_back(pos);
    }
    // A frame with an explicit byte count of 0 and no picture bytes.
    FakeFrame empty;
    empty.nbytesGiven = true;
    empty.nbytes = 0;
    empty.picture.clear();
    frames.push_back(empty);
    Bytes out;
    for (const FakeFrame &f : frames) {
        const Bytes b = nwtest::EncodeFrame(f, ctx);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

void RunSession(LoopbackFeed &feed, uint32_t clientVersion, const Bytes &serverBytes) {
    nwtest::SessionHarness h;
    nwtest::DisplayPtr d = nwtest::MakeDisplay();
    nw::SessionEnvironment env = h.environment();
    env.clientVersion = clientVersion;
    // The bytes must be on offer before the session connects, and finish may only follow once the
    // session is done with the connection.
    feed.serve(serverBytes);
    nw::ClientSession(*d, env, "127.0.0.1", feed.port(), 0, 0, "");
    feed.finish();
}

}  // namespace nwfuzz
