/*
 * Checks the exact bytes DisplayCommands writes to a display's socket and the changes it makes to
 * the CameraDisplay. WiredDisplay supplies a display whose socket the test can read from the other
 * end, and FakeDisplayHost records boxes, refreshes, seeks and audio resyncs. The table of
 * CommandCase entries pairs one call with its packet, built by Packet, Int32s and Append. The
 * fixture tests then cover state, failed sends and the command lock that keeps packets from two
 * threads whole.
 */
#include "connection/display_commands.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <functional>
#include <thread>

#include "connection/action_packet.h"
#include "connection/pano_settings.h"
#include "connection/version_number.h"
#include "fake_display_host.h"
#include "platform/byte_io.h"

namespace nw {
namespace {

using test::FakeDisplayHost;
using test::WiredDisplay;
using Bytes = std::vector<uint8_t>;

// Builds what a command should look like: one code byte, an eight-byte double and the payload.
// Without payload that is 9 bytes; Packet('C', 10.0, {7}) is 10.
Bytes Packet(char code, double argument, std::initializer_list<uint8_t> payload = {}) {
    ByteWriter w;
    w.u8(static_cast<uint8_t>(code));
    w.f64(argument);
    for (uint8_t b : payload) w.u8(b);
    return w.take();
}

// Takes a by value, so calls can be nested and the caller's bytes stay as they were.
Bytes Append(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes Int32s(std::initializer_list<int32_t> values) {
    ByteWriter w;
    for (int32_t v : values) w.i32(v);
    return w.take();
}

TEST(ActionPacket, CodeThenLittleEndianDouble) {
    // 9.0 is 1.125 times 2 to the 3rd, so its exponent field is 1023 + 3 = 0x402 and its top two
    // bytes are 0x40 0x22. The low byte goes first, which puts them last and reversed.
    EXPECT_EQ(Bytes(Packet('C', 9.0)), (Bytes{0x43, 0, 0, 0, 0, 0, 0, 0x22, 0x40}));
    const auto b = ActionPacket{'x', 0.0}.bytes();
    EXPECT_EQ(Bytes(b.begin(), b.end()), (Bytes{'x', 0, 0, 0, 0, 0, 0, 0, 0}));
    const auto s = ActionPacket{'S', -2.0}.bytes();
    EXPECT_EQ(Bytes(s.begin(), s.end()), (Bytes{'S', 0, 0, 0, 0, 0, 0, 0, 0xC0}));
}

TEST(ActionPacket, ShiftTimeKeepsZero) {
    // Zero stands for live and must not be shifted: 0 + 3600 would ask for a real moment in 1970.
    EXPECT_EQ(shiftTime(0, 3600), 0);
    EXPECT_EQ(shiftTime(1000, -3600), -2600);
    EXPECT_EQ(shiftTime(1000, 3600), 4600);
}

// One row of the table. setup may be null when the display needs no preparation, and an empty
// expected means that the command must send nothing.
struct CommandCase {
    const char *name;
    std::function<void(CameraDisplay &)> setup;
    std::function<void(const DisplayCommands &, CameraDisplay *)> run;
    Bytes expected;
};

// Found by GoogleTest through its name and signature; without it a failing case would be printed
// as raw bytes.
void PrintTo(const CommandCase &c, std::ostream *os) { *os << c.name; }

class CommandBytes : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandBytes, ExactPacketOnTheSocket) {
    const CommandCase &c = GetParam();
    WiredDisplay wired;
    FakeDisplayHost host;
    DisplayContext context;
    context.host = &host;
    context.clientVersion = MakeVersion(4, 6, 0);
    context.clientMinutesWest = 420;  // the display's server is 60 minutes further west
    CameraDisplay &d = *wired.display;
    if (c.setup) c.setup(d);
    DisplayCommands commands(context);
    c.run(commands, &d);
    // Reading just the expected length and then finding nothing pending proves the packet exact: a
    // short one fails here, a long one on the next line.
    EXPECT_EQ(wired.receive(c.expected.size()), c.expected);
    EXPECT_FALSE(wired.anythingPending());
    EXPECT_TRUE(host.boxes.empty());
}

// Seconds are shifted by server minus client minutes west: (480 - 420) * 60 = 3600, so 1000 is
// sent as 4600, and microseconds pass unchanged. A zone of INT32_MIN is first held to -1440,
// giving 1000 - 1860 * 60 = -110600. Quality packs its first two arguments into one byte, the
// second in the high half, so 2 and 4 become 0x42. Clip and interval names end with a zero byte,
// and a longer name is cut to 99 characters before it.
const CommandCase kCommandCases[] = {
    {"Seek", nullptr, [](auto &c, auto *d) { c.seekToTime(d, 1000, 250); },
     Append(Packet('s', 0.0), Int32s({4600, 250}))},
    // A zone no server can have is held to a day west or east.
    {"SeekZoneBeyondADayEast", [](CameraDisplay &d) { d.serverMinutesWest = INT32_MIN; },
     [](auto &c, auto *d) { c.seekToTime(d, 1000, 250); },
     Append(Packet('s', 0.0), Int32s({1000 - (1440 + 420) * 60, 250}))},
    {"SeekZoneBeyondADayWest", [](CameraDisplay &d) { d.serverMinutesWest = INT32_MAX; },
     [](auto &c, auto *d) { c.seekToTime(d, 1000, 250); },
     Append(Packet('s', 0.0), Int32s({1000 + (1440 - 420) * 60, 250}))},
    {"PlaybackTimeLiveStaysZero", nullptr, [](auto &c, auto *d) { c.RequestPlaybackTime(d, 0, 0); },
     Append(Packet('r', 0.0), Int32s({0, 0}))},
    {"PlaybackTime", nullptr, [](auto &c, auto *d) { c.RequestPlaybackTime(d, 5000, 7); },
     Append(Packet('r', 0.0), Int32s({8600, 7}))},
    {"PlaySpeed", nullptr, [](auto &c, auto *d) { c.setPlaySpeed(d, -2.5); }, Packet('S', -2.5)},
    {"PlayMode", nullptr, [](auto &c, auto *d) { c.setPlayMode(d, 3); }, Packet('P', 3.0)},
    {"Quality", nullptr, [](auto &c, auto *d) { c.setQuality(d, 2, 4, 75); }, Packet('C', 9.0, {0x42, 75})},
    {"QualityOnDialUpIsJpegQualityAlone",
     [](CameraDisplay &d) {
         // A phone number that is not empty marks the display as dial-up. From server 4.3.3 on,
         // only the JPEG quality is sent, under argument 32; a 4.3.2 server still gets the full
         // packet under 9.
         d.phoneNumber[0] = '5';
         d.serverVersion = MakeVersion(4, 3, 3);
     },
     [](auto &c, auto *d) { c.setQuality(d, 2, 4, 75); }, Packet('C', 32.0, {75})},
    {"QualityOnDialUpToAnOldServer",
     [](CameraDisplay &d) {
         d.phoneNumber[0] = '5';
         d.serverVersion = MakeVersion(4, 3, 2);
     },
     [](auto &c, auto *d) { c.setQuality(d, 1, 1, 30); }, Packet('C', 9.0, {0x11, 30})},
    {"JpegQuality", nullptr, [](auto &c, auto *d) { c.setJpegQual(d, 60); }, Packet('C', 32.0, {60})},
    {"SelectCamera", nullptr, [](auto &c, auto *d) { c.selectChannel(d, 7); }, Packet('C', 10.0, {7})},
    {"SwitchTimes",
     [](CameraDisplay &d) {
         // Sixteen different values, so that a wrong order or a missing entry shows.
         for (int i = 0; i < 16; ++i) d.switchTimes[i] = static_cast<uint8_t>(i + 1);
     },
     [](auto &c, auto *d) { c.sendSwitchTimes(d); },
     Packet('C', 20.0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
    {"RemoteRecord", nullptr, [](auto &c, auto *d) { c.toggleRemoteRecord(d); }, Packet('C', 19.0)},
    {"KeyEventHoldings",
     [](CameraDisplay &d) {
         // The lowest version here that gets the report; for 4.5.10 nothing is sent, yet the
         // result is still 1.
         d.serverVersion = MakeVersion(4, 5, 11);
         d.keyEventCounts[0] = 12;
         // A camera marked complete is reported as -1, and its count of 99 is not sent.
         d.keyEventsComplete[1] = 1;
         d.keyEventCounts[1] = 99;
         d.keyEventCounts[15] = 3;
         d.keyEventCounts[16] = 50;  // only cameras 0..15 are reported
     },
     [](auto &c, auto *d) { EXPECT_EQ(c.sendKeyEventHoldings(d, 1), 1); },
     Append(Packet('C', 35.0, {1}), Int32s({12, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}))},
    {"KeyEventHoldingsNotForAnOlderServer", [](CameraDisplay &d) { d.serverVersion = MakeVersion(4, 5, 10); },
     [](auto &c, auto *d) { EXPECT_EQ(c.sendKeyEventHoldings(d, 1), 1); }, Bytes{}},
    {"ClipList", nullptr, [](auto &c, auto *d) { EXPECT_TRUE(c.requestClipList(d)); }, Packet('C', 14.0)},
    {"OpenClip", nullptr, [](auto &c, auto *d) { EXPECT_TRUE(c.openClip(d, "door")); },
     Packet('C', 15.0, {'d', 'o', 'o', 'r', 0})},
    {"DeleteClip", nullptr, [](auto &c, auto *d) { EXPECT_TRUE(c.deleteClip(d, "a_b")); },
     Packet('C', 17.0, {'a', '_', 'b', 0})},
    // The server is 60 minutes further west: its times are 3600 s later.
    {"KeepIntervalInServerTime", nullptr,
     [](auto &c, auto *d) { EXPECT_TRUE(c.sendInterval(d, "x", Timeval{1000, 5}, Timeval{2000, 6}, false)); },
     Append(Packet('C', 16.0, {'x', 0}), Int32s({4600, 5, 5600, 6}))},
    {"SendIntervalToTheClientKeepsAnOpenEndZero", nullptr,
     [](auto &c, auto *d) { EXPECT_TRUE(c.sendInterval(d, "y", Timeval{1000, 0}, Timeval{0, 0}, true)); },
     Append(Packet('C', 18.0, {'y', 0}), Int32s({4600, 0, 0, 0}))},
    {"IntervalNameCutTo99", nullptr,
     [](auto &c,
        auto *d) { EXPECT_TRUE(c.sendInterval(d, std::string(150, 'n'), Timeval{}, Timeval{}, false)); },
     Append(Append(Packet('C', 16.0), Append(Bytes(99, 'n'), Bytes{0})), Int32s({0, 0, 0, 0}))},
    {"DeleteServerRecordingOnScreenGoesLiveFirst", nullptr,
     [](auto &c, auto *d) { EXPECT_TRUE(c.deleteServerRecording(d, Timeval{1000, 9}, true)); },
     Append(Append(Packet('r', 0.0), Int32s({0, 0})), Append(Packet('C', 3.0), Int32s({4600, 9})))},
    {"DeleteServerRecording", nullptr,
     [](auto &c, auto *d) { EXPECT_TRUE(c.deleteServerRecording(d, Timeval{1000, 9}, false)); },
     Append(Packet('C', 3.0), Int32s({4600, 9}))},
    {"LocalPlaySpeedSendsNothing", [](CameraDisplay &d) { d.localFile = 1; },
     [](auto &c, auto *d) { c.setPlaySpeed(d, 4.0); }, Bytes{}},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them to be
// unique, so a new case must follow that.
INSTANTIATE_TEST_SUITE_P(Commands, CommandBytes, ::testing::ValuesIn(kCommandCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct CommandsFixture : ::testing::Test {
    CommandsFixture() {
        context.host = &host;
        context.clientVersion = MakeVersion(4, 6, 0);
        // Lets the host note, for each box, whether the command lock was held at that moment.
        host.watchedLock = wired.display->commandMutex.get();
    }
    WiredDisplay wired;
    FakeDisplayHost host;
    DisplayContext context;
    // Refers into wired, so it has to be declared after it.
    CameraDisplay &d = *wired.display;
};

TEST_F(CommandsFixture, StateChangesThatGoWithTheCommands) {
    DisplayCommands commands(context);
    // Set to other values first, so that the reset to 0 can be seen.
    d.rateCount = 7;
    d.rateIndex = 4;
    commands.setQuality(&d, 2, 4, 75);
    EXPECT_EQ(d.rateCount, 0);
    EXPECT_EQ(d.rateIndex, 0);

    commands.setJpegQual(&d, 55);
    EXPECT_EQ(d.dialJpegQuality, 55);

    d.seekState = 0;
    commands.setPlaySpeed(&d, 2.0);
    EXPECT_EQ(d.seekState, 2);
    EXPECT_EQ(d.playSpeed, 2.0);
    EXPECT_EQ(host.audioResyncs, 0);  // no listen session

    // With a listen session present, a change of play mode must also bring the audio back into
    // step; the speed change above ran without one and left the count at 0.
    d.listenSession = reinterpret_cast<AudioSession *>(&host);  // only compared with null
    commands.setPlayMode(&d, 1);
    EXPECT_EQ(d.playMode, 1);
    EXPECT_EQ(host.audioResyncs, 1);
    EXPECT_EQ(host.refreshes, 0);
    // The host is refreshed only when the changed display is its current one, which is why the
    // mode change before this left refreshes at 0.
    host.current = &d;
    commands.setPlayMode(&d, 0);
    EXPECT_EQ(host.refreshes, 1);

    // Both fields follow the selected camera and must stay equal.
    commands.selectChannel(&d, 5);
    EXPECT_EQ(d.cameraByte, 5);
    EXPECT_EQ(d.channel, 5);

    commands.setLocalRecording(&d, true);
    EXPECT_EQ(d.localRecordState, 2);
    commands.setLocalRecording(&d, false);
    EXPECT_EQ(d.localRecordState, 3);
    // The pointer is not a real session, so it is taken away before the fixture destroys the
    // display.
    d.listenSession = nullptr;
}

TEST_F(CommandsFixture, LocalDisplaysChangeOnlyTheirOwnState) {
    DisplayCommands commands(context);
    // A local display in mode 1 turns a speed into a direction: a negative one gives mode 3, a
    // positive one mode 2, and the speed itself goes back to 1.
    d.localFile = 1;
    d.playMode = 1;
    commands.setPlaySpeed(&d, -2.0);
    EXPECT_EQ(d.playMode, 3);
    EXPECT_EQ(d.playSpeed, 1.0);
    EXPECT_EQ(d.localSpeed, 1);
    commands.setPlaySpeed(&d, 3.0);
    EXPECT_EQ(d.playMode, 2);

    // In mode 0 the speed is kept as given, and localSpeed is its whole part cut toward zero: -2.7
    // becomes -2, not -3.
    d.playMode = 0;
    commands.setPlaySpeed(&d, -2.7);
    EXPECT_EQ(d.playSpeed, -2.7);
    EXPECT_EQ(d.localSpeed, -2);

    commands.setPlayMode(&d, 1);
    EXPECT_EQ(d.playMode, 1);

    // A seek in local recordings stores the time unshifted, since no server zone is involved, and
    // tells the host instead of the socket.
    d.localRecordings = 1;
    commands.seekToTime(&d, 1234, 56);
    EXPECT_EQ(d.localStart.seconds, 1234);
    EXPECT_EQ(d.localStart.microseconds, 56);
    EXPECT_EQ(host.localSeeks, 1);
    EXPECT_FALSE(wired.anythingPending());
}

TEST_F(CommandsFixture, AFailedSendShowsTheBoxAfterTheLockIsReleased) {
    // With the sending side shut, writes fail at once while the display still counts as connected.
    shutdown(wired.pair.client, SHUT_WR);
    DisplayCommands commands(context);
    d.rateCount = 7;
    commands.setQuality(&d, 2, 4, 75);
    commands.selectChannel(&d, 3);
    commands.sendSwitchTimes(&d);
    commands.seekToTime(&d, 10, 0);
    ASSERT_EQ(host.boxes.size(), 4u);
    for (const auto &box : host.boxes) {
        EXPECT_EQ(box.text, "Network send error");
        EXPECT_EQ(box.caption, "ERROR");
        // A box can stay open for long; shown under the lock, it would hold up other senders to
        // this display.
        EXPECT_FALSE(box.commandLockHeld);
    }
    // The rate counters are reset only after a successful send, so the 7 is still there.
    EXPECT_EQ(d.rateCount, 7);
    // Without a payload the failure is only a diagnostic; holdings report it.
    commands.setPlaySpeed(&d, 2.0);
    commands.toggleRemoteRecord(&d);
    commands.RequestPlaybackTime(&d, 0, 0);
    EXPECT_EQ(host.boxes.size(), 4u);
    // Needed so that a send is attempted at all; an older server would get nothing and the result
    // would be 1, not -1.
    d.serverVersion = MakeVersion(4, 5, 11);
    EXPECT_EQ(commands.sendKeyEventHoldings(&d, 1), -1);
}

TEST_F(CommandsFixture, NoDisplayIsNoCommand) {
    DisplayCommands commands(context);
    commands.seekToTime(nullptr, 1, 0);
    commands.setQuality(nullptr, 1, 1, 1);
    commands.selectChannel(nullptr, 1);
    // The same 1 as for a server too old for the report, so 1 does not prove that anything was
    // sent.
    EXPECT_EQ(commands.sendKeyEventHoldings(nullptr, 1), 1);
    EXPECT_FALSE(wired.anythingPending());
}

TEST_F(CommandsFixture, SendersOnTwoThreadsNeverInterleave) {
    DisplayCommands commands(context);
    constexpr int kRounds = 300;
    std::thread a([&] {
        for (int i = 0; i < kRounds; ++i) commands.setQuality(&d, 1, 1, 10);
    });
    std::thread b([&] {
        for (int i = 0; i < kRounds; ++i) commands.selectChannel(&d, 9);
    });
    // The two packets differ in length, 11 bytes against 10, and in the argument, so a mixture
    // cannot pass for either of them.
    const Bytes quality = Packet('C', 9.0, {0x11, 10});
    const Bytes select = Packet('C', 10.0, {9});
    int qualities = 0, selects = 0;
    for (int i = 0; i < 2 * kRounds; ++i) {
        // Ten bytes are a whole select packet or a quality packet without its last byte. Compare
        // first, then fetch the missing byte; after one torn packet the reader would be out of
        // step and the comparison would fail.
        Bytes head = wired.receive(10);
        ASSERT_EQ(head.size(), 10u);
        if (Bytes(head.begin(), head.begin() + 10) == Bytes(select.begin(), select.end())) {
            ++selects;
            continue;
        }
        Bytes rest = wired.receive(1);
        head.insert(head.end(), rest.begin(), rest.end());
        ASSERT_EQ(head, quality) << "packet " << i;
        ++qualities;
    }
    a.join();
    b.join();
    EXPECT_EQ(qualities, kRounds);
    EXPECT_EQ(selects, kRounds);
}

TEST_F(CommandsFixture, ASenderWhoseLockWaitRunsOutStillSends) {
    // Waits 50 ms for the lock. The holder keeps it until done is set, which happens after the
    // packet has arrived, so the command can only have been sent without the lock.
    d.commandMutex = std::make_shared<CTimedMutex>(std::chrono::milliseconds(50));
    std::atomic<bool> held{false}, done{false};
    std::thread holder([&] {
        d.commandMutex->Lock();
        held = true;
        while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        d.commandMutex->Unlock();
    });
    while (!held) std::this_thread::yield();
    DisplayCommands(context).toggleRemoteRecord(&d);
    EXPECT_EQ(wired.receive(9), Packet('C', 19.0));
    done = true;
    holder.join();
}

TEST(ViewOfChannel, BaseViewOfACamera) {
    auto d = std::make_unique<CameraDisplay>();
    d->numCams = 4;
    PanoSettings pano;
    // Camera 0 has two extra views and so covers views 0 to 2, and camera 1 starts at 3. View 2
    // therefore leads back to 0, while 3 is a base view itself.
    pano.extraViews[0] = 2;
    d->panoSettings = &pano;
    d->cameraByte = 2;
    EXPECT_EQ(viewOfChannel(*d), 0);
    d->cameraByte = 3;
    EXPECT_EQ(viewOfChannel(*d), 3);
    // Table values no server should send stay in range of the arithmetic.
    pano.extraViews[0] = INT32_MAX;
    d->cameraByte = 3;
    EXPECT_EQ(viewOfChannel(*d), 0);
    // A negative count adds no views, so camera 0 covers view 0 alone; camera 1 starts at 1 and
    // its huge count covers view 3.
    pano.extraViews[0] = INT32_MIN;
    pano.extraViews[1] = INT32_MAX;
    EXPECT_EQ(viewOfChannel(*d), 1);
    // Without settings there are no extra views, and the camera number is the view.
    d->panoSettings = nullptr;
    EXPECT_EQ(viewOfChannel(*d), 3);
}

TEST(UsesDialupQuality, NeedsANumberAndBothVersionsAbove432) {
    auto d = std::make_unique<CameraDisplay>();
    d->serverVersion = MakeVersion(4, 3, 3);
    EXPECT_FALSE(usesDialupQuality(*d, MakeVersion(4, 3, 3)));
    d->phoneNumber[0] = '1';
    EXPECT_TRUE(usesDialupQuality(*d, MakeVersion(4, 3, 3)));
    // The client's version counts as well: 4.3.2 is too old even though the server has 4.3.3 and a
    // number is set.
    EXPECT_FALSE(usesDialupQuality(*d, MakeVersion(4, 3, 2)));
}

}  // namespace
}  // namespace nw
