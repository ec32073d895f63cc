/*
 * Drives AudioConnect and SoundRequestLoop directly, without a session manager, over local
 * connections to a scripted DVR. The login tests start from a fresh connection and compare result
 * codes, login state and the bytes sent. The stream tests use StreamFixture, which skips the
 * login, runs the loop once and keeps the played sound and the stderr text for checking. The
 * client's socket is closed before waitFinished, so that the script can come to its end. The last
 * two tests check sending and the end marker without a DVR.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "audio/audio_connect.h"
#include "audio/sound_stream.h"
#include "audio_test_support.h"

namespace nw {
namespace {

using nwtest::AudioDvrProfile;
using nwtest::Bytes;
using nwtest::Cat;
using nwtest::FakeDvr;
using nwtest::LE32;
using nwtest::Script;

// The mode goes out as the source byte, so it must match the source in the DVR's profile.
AudioConnectParams ParamsFor(const FakeDvr &dvr, int mode) {
    AudioConnectParams p;
    p.host = FakeDvr::host();
    p.port = dvr.port();
    p.clientId = 77;
    p.userName = "admin";
    p.password = "secret";
    p.mode = mode;
    p.clientVersion = 4005012;
    return p;
}

TEST(AudioLogin, OpeningAndLoginLettersGiveTheirResults) {
    struct Case {
        const char *what;
        int32_t version;
        size_t junk;
        char letter, answer;
        int result;
        int loginState;
    };
    // 4003999 is the last version refused and 4004000 the first accepted; zero and negative
    // versions count as too old. Up to 19 stray bytes may come before the login letter, and the
    // 20th ends the search. Only a direct g sets loginState to 1. The answer column matters only
    // after p, where g and r are accepted, x is a refusal and other letters are a bad answer.
    const Case cases[] = {
        {"too old", 4003999, 0, 'g', 'g', kAudioServerTooOld, 0},
        {"version -1", -1, 0, 'g', 'g', kAudioServerTooOld, 0},
        {"version INT32_MIN", INT32_MIN, 0, 'g', 'g', kAudioServerTooOld, 0},
        {"version 0", 0, 0, 'g', 'g', kAudioServerTooOld, 0},
        {"g", 4004000, 0, 'g', 'g', 1, 1},
        {"r", 4005012, 0, 'r', 'g', 1, 0},
        {"x", 4005012, 0, 'x', 'g', kAudioLoginRefused, 0},
        {"p then g", 4005012, 0, 'p', 'g', 1, 0},
        {"p then r", 4005012, 0, 'p', 'r', 1, 0},
        {"p then x", 4005012, 0, 'p', 'x', kAudioPasswordRefused, 0},
        {"p then ?", 4005012, 0, 'p', '?', kAudioBadAnswer, 0},
        {"19 junk bytes", 4005012, 19, 'g', 'g', 1, 1},
        {"20 junk bytes", 4005012, 20, 'g', 'g', kAudioLetterMissing, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AudioDvrProfile p;
        p.serverVersion = c.version;
        p.beforeLetter = Bytes(c.junk, '?');
        p.loginLetter = c.letter;
        p.loginAnswer = c.answer;
        p.source = 3;
        // The script stops at the login here, because the test closes the connection right after
        // it.
        p.expectStart = false;
        FakeDvr dvr(nwtest::AudioOpeningScript(p));
        AudioConnectParams params = ParamsFor(dvr, 3);
        std::unique_ptr<AudioSocket> socket;
        AudioServerInfo info;
        // The capture is opened and closed around the one call under test, so err holds only what
        // the login printed.
        testing::internal::CaptureStderr();
        const int result = AudioConnect(params, nullptr, socket, info);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.result);
        // A socket is handed over on success only; after a failure the caller has nothing to
        // close.
        EXPECT_EQ(socket != nullptr, result == 1);
        EXPECT_EQ(info.loginState, c.loginState);
        EXPECT_TRUE(params.password.empty());  // wiped after use
        socket.reset();
        ASSERT_TRUE(dvr.waitFinished(0));
        const auto log = dvr.log(0);
        EXPECT_TRUE(log.failures.empty()) << log.failures.front();
        // An old server is dropped as soon as its version is read, so neither user name nor
        // password has been sent.
        if (c.version < 4004000) {
            EXPECT_EQ(log.all, Bytes{3});  // nothing after the source byte
        }
        if (c.letter == 'p') {
            // 112 is the character code of p: the message prints the letter as a number.
            EXPECT_NE(err.find("sent 112 admin"), std::string::npos) << err;
        }
    }
}

TEST(AudioLogin, ALoggedInConnectionWatchesItsPeerWithKeepAlive) {
    AudioDvrProfile p;
    p.source = 3;
    p.expectStart = false;
    FakeDvr dvr(nwtest::AudioOpeningScript(p));
    AudioConnectParams params = ParamsFor(dvr, 3);
    // An unusual value, so reading 7 back shows that it came from the limits and not from a system
    // default.
    params.limits.keepAliveIdleS = 7;
    std::unique_ptr<AudioSocket> socket;
    AudioServerInfo info;
    ASSERT_EQ(AudioConnect(params, nullptr, socket, info), 1);
    int on = 0, idle = 0;
    socklen_t n = sizeof on;
    ASSERT_EQ(getsockopt(socket->handle(), SOL_SOCKET, SO_KEEPALIVE, &on, &n), 0);
    // getsockopt overwrites n with the size it returned, so it is set again before the second
    // call.
    n = sizeof idle;
    ASSERT_EQ(getsockopt(socket->handle(), IPPROTO_TCP, TCP_KEEPIDLE, &idle, &n), 0);
    EXPECT_EQ(on, 1);
    EXPECT_EQ(idle, 7);
    socket.reset();
    ASSERT_TRUE(dvr.waitFinished(0));
}

// A connection that has logged in, for the stream tests.
struct StreamFixture {
    explicit StreamFixture(Script script) : dvr(std::move(script)) {
        SocketHandle s = ConnectWithTimeout(inet_addr("127.0.0.1"), htons(dvr.port()), 2000);
        socket = std::make_unique<AudioSocket>(s, &state, limits());
        socket->EndOpening();  // logged in: the stream has no idle limit
    }
    static AudioSocketLimits limits() {
        AudioSocketLimits l;
        // Shorter than the 1 s of silence in one of the malformed-stream cases, so that case would
        // fail if the limit still applied after EndOpening.
        l.openingIdleMs = 300;
        return l;
    }
    // Good for one run per fixture, since it closes the socket at the end. The close also lets the
    // DVR's script see the connection go.
    int Loop() {
        RecordingListenOutput out(sound);
        testing::internal::CaptureStderr();
        int r = SoundRequestLoop(*socket, out, state);
        err = testing::internal::GetCapturedStderr();
        socket->Close();
        return r;
    }
    FakeDvr dvr;
    // The socket keeps a pointer to this, so it is declared first and destroyed after the socket.
    std::atomic<int> state{0};
    std::unique_ptr<AudioSocket> socket;
    std::shared_ptr<PlayedSound> sound = std::make_shared<PlayedSound>();
    std::string err;
};

TEST(SoundStream, FramesAreDatedFromTheirSyncMarksAndCreditsFollowTheRule) {
    // 25 frames run past the marks at frames 0, 10 and 20, so most dates have to be worked out
    // from the last mark. A frame lasts 20 ms: frame 12 is due at 240000 microseconds after the
    // start.
    auto stream = nwtest::TestSoundStream(25);
    auto grants = std::make_shared<std::vector<int>>();
    Script script;
    script.call(nwtest::SendListenStream(Cat({Bytes{'l'}, LE32(1)}), stream, grants)).send(Bytes{'x'});
    StreamFixture f(script);
    EXPECT_EQ(f.Loop(), 1);
    ASSERT_TRUE(f.dvr.waitFinished(0));
    const auto log = f.dvr.log(0);
    EXPECT_TRUE(log.scriptDone);
    EXPECT_TRUE(log.failures.empty());
    // The receiver grants 50 before frames 0 and 1 (the credit is below 50
    // both times), and the sender never waited for more.
    EXPECT_EQ(log.all, Cat({Bytes{'q'}, LE32(50), Bytes{'q'}, LE32(50)}));
    ASSERT_FALSE(grants->empty());
    EXPECT_EQ(grants->front(), 0);
    ASSERT_EQ(f.sound->played(), 25);
    for (int k = 0; k < 25; ++k)
        EXPECT_EQ(ToMicroseconds(f.sound->times[k]), 1700000000LL * 1000000 + k * 20000) << k;
    EXPECT_EQ(f.sound->streams, 1);
    // The samples are what the program's own decoder makes of the frames.
    auto ring = CreateSoundFrameRing(0);
    std::vector<int16_t> expected;
    // A fresh ring gets the frames in stream order, one decode per push, so the result can be
    // compared sample for sample with what was played.
    for (const Bytes &frame : stream.frames) {
        PushSoundFrame(*ring, frame.data());
        int16_t samples[kMaxDecodedSamples];
        int n = DecodeSoundFrameLinear(*ring, samples);
        expected.insert(expected.end(), samples, samples + n);
    }
    EXPECT_EQ(f.sound->samples, expected);
    EXPECT_NE(f.err.find("done receiving file"), std::string::npos);
}

TEST(SoundStream, CreditsKeepComingOverALongStream) {
    auto stream = nwtest::TestSoundStream(120);
    Script script;
    script.call(nwtest::SendListenStream(Cat({Bytes{'l'}, LE32(0)}), stream)).send(Bytes{'x'});
    StreamFixture f(script);
    EXPECT_EQ(f.Loop(), 1);
    ASSERT_TRUE(f.dvr.waitFinished(0));
    // 121 reads (the end marker is read like a frame): grants before reads
    // 0, 1, 51 and 101, and nothing else from the receiver.
    Bytes grants;
    // The credit is topped up by 50 when it is below 50 before a read. Before read 50 it is 100 -
    // 50 = 50, so nothing is sent; before read 51 it is 49 and a grant follows. With 150 granted,
    // the same happens at read 101, and the next would be at 151, past the 121 reads.
    for (int i = 0; i < 4; ++i) grants = Cat({grants, Bytes{'q'}, LE32(50)});
    EXPECT_EQ(f.dvr.log(0).all, grants);
    EXPECT_EQ(f.sound->played(), 120);
}

TEST(SoundStream, MalformedStreamsAndRequestsEndTheLoop) {
    struct Case {
        const char *what;
        std::function<void(Script &)> build;
        int result;
        const char *text;
    };
    // Builds a live answer whose header has one field changed and no frames after it, so a failure
    // can only come from that field.
    auto header = [](auto change) {
        auto s = nwtest::TestSoundStream(0);
        change(s);
        return Cat({Bytes{'l'}, LE32(0), nwtest::EncodeSoundHeader(s)});
    };
    const Case cases[] = {
        {"missing sync mark",
         [](Script &s) {
             auto st = nwtest::TestSoundStream(15);
             // Frames 0 to 9 are complete and get played; the loop fails where the mark before
             // frame 10 should be. That is the 10 in the played count at the end of this test.
             st.dropSyncAtFrame = 10;
             s.call(nwtest::SendListenStream(Cat({Bytes{'f'}, LE32(0), LE32(1), LE32(2), LE32(0), LE32(0)}),
                                             st));
         },
         kSoundNoSyncMark, "ERROR: receiving sound file"},
        {"bad marker", [&](Script &s) { s.send(header([](auto &st) { st.marker = 2; })); }, kSoundBadMarker,
         "SoundNetworkReceiveHeader failed"},
        {"rate below 160", [&](Script &s) { s.send(header([](auto &st) { st.rate = 159; })); },
         kSoundBadHeader, "ERROR:"},
        {"no frames per sync", [&](Script &s) { s.send(header([](auto &st) { st.framesPerSync = 0; })); },
         kSoundBadHeader, "ERROR:"},
        {"unknown codec", [&](Script &s) { s.send(header([](auto &st) { st.codec = 6; })); }, kSoundBadHeader,
         "ERROR:"},
        {"frame size of another codec",
         [&](Script &s) { s.send(header([](auto &st) { st.frameBytes = 34; })); }, kSoundBadHeader, "ERROR:"},
        {"unknown letter", [](Script &s) { s.send(Bytes{'y'}); }, kSoundUnknownRequest,
         "unknown sound request y"},
        {"index too long",
         [](Script &s) {
             // No index bytes follow, so the length has to be refused by itself, before anything
             // is read or stored for it.
             s.send(Cat({Bytes{'k'}, LE32(0), LE32(10000001)}));
         },
         kSoundBadIndexLength, "ERROR:"},
        {"negative index",
         [](Script &s) {
             s.send(Cat({Bytes{'k'}, LE32(0), LE32(-1)}));
         },
         kSoundBadIndexLength, "ERROR:"},
        {"index then x",
         [](Script &s) {
             // One record is 1 + 5 x 4 = 21 bytes. The announced length has 3 bytes more, too few
             // for a second record, and they must still be read, or the loop would take a 9 for
             // the next request letter instead of x. The printed line shows 7 padded to eight
             // digits, then 100 and 200, but not the 5 and 6.
             Bytes rec = Cat({Bytes{1}, LE32(7), LE32(100), LE32(5), LE32(200), LE32(6)});
             s.send(Cat({Bytes{'k'}, LE32(0), LE32(21 + 3), rec, Bytes{9, 9, 9}, Bytes{'x'}}));
         },
         1, "sound files: \n00000007: 100 200\n"},
        {"closed between requests", [](Script &s) { s.closeConnection(); }, 0, ""},
        // A quiet DVR is no reason to stop listening: the loop ends when the
        // connection does, here after a second of silence.
        {"silent server, then closed", [](Script &s) { s.drain("rest", 1000); }, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Script script;
        c.build(script);
        StreamFixture f(script);
        EXPECT_EQ(f.Loop(), c.result);
        EXPECT_NE(f.err.find(c.text), std::string::npos) << f.err;
        EXPECT_EQ(f.sound->played(), c.result == kSoundNoSyncMark ? 10 : 0);
    }
}

TEST(SoundStream, SendBufferSendsEverythingOrFails) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(SendBuffer(fds[0], bytes, 5), 5);
    uint8_t got[5] = {};
    EXPECT_EQ(recv(fds[1], got, 5, MSG_WAITALL), 5);
    EXPECT_EQ(std::memcmp(got, bytes, 5), 0);
    close(fds[1]);
    // With the other end closed, the failure must come back as -1. Such a send raises SIGPIPE by
    // default, which would end the whole test program.
    EXPECT_EQ(SendBuffer(fds[0], bytes, 5), -1);
    close(fds[0]);
}

TEST(SoundStream, EndMarkerOfAThirtyThreeByteFrameIsTheBytesZeroToThirtyTwo) {
    const std::vector<uint8_t> m = SoundEndMarker(33);
    ASSERT_EQ(m.size(), 33u);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(m[i], i);
    EXPECT_TRUE(IsSoundEndMarker(m.data(), 33));
    std::vector<uint8_t> other = m;
    // Only the last byte differs, so the check has to compare the frame to its very end; a real
    // frame that merely starts like the marker must not end the stream.
    other[32] = 0;
    EXPECT_FALSE(IsSoundEndMarker(other.data(), 33));
}

}  // namespace
}  // namespace nw
