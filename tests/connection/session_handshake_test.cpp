// The login handshake against the fake DVR, for a table of server and
// client versions: the bytes the client sends at each step and what it
// stores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "connection/camera_display.h"
#include "connection/client_session.h"
#include "connection/login_list.h"
#include "connection/pano_settings.h"
#include "connection/password_words.h"
#include "connection/version_number.h"
#include "session_harness.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Cat;
using nwtest::DvrProfile;
using nwtest::Int32Of;
using nwtest::LE32;
using nwtest::LE64;
using nwtest::Script;

// Versions are packed as major * 1000000 + minor * 1000 + patch, so plain integer comparison
// orders them: 4005012 is 4.5.12 and ranks above 4004009.
struct Versions {
    uint32_t server;
    uint32_t client;
};

class HandshakeProfiles : public ::testing::TestWithParam<Versions> {};

// True when both ends have reached the version, the condition for most optional steps. With server
// 4005012 and client 4000005, Both(v, 4003000) is false because of the client alone.
bool Both(Versions v, uint32_t at) { return v.server >= at && v.client >= at; }

// Fills a profile, plays its script against a real client session, then checks first the recorded
// segments and next the display's fields. Expectations are worked out from v, so one body serves
// every row.
TEST_P(HandshakeProfiles, SendsAndStoresEveryStepOfTheVersions) {
    const Versions v = GetParam();
    DvrProfile p;
    p.serverVersion = v.server;
    p.clientVersion = v.client;
    p.minutesWest = 300;
    p.numCams = 2;
    p.scheduleBlocks = {nwtest::ScheduleBlock({{1000, 0, 2000, 0, 2.0f, 0x11}}), nwtest::ScheduleBlock({})};
    p.loginsBlock = nwtest::LoginListBlock({{"op", 1, 1000, 2}});
    // rightsSent() is asked once the profile has its versions, and the checks below ask it again,
    // so the block sent and the values expected follow the same answer.
    p.usersBlock = nwtest::UserListBlock({{"admin", "a@b", 1, 0, 5, {7, 8}, 3, 4, 5}}, p.rightsSent());
    p.alarmCount = 12;
    p.alarmStates = Bytes(12, 1);
    p.channelInfo = nwtest::ChannelInfoBlock(5, 1, 6, 10);
    Script script = nwtest::HandshakeScript(p);
    nwtest::FakeFrame frame;
    // Appended after the handshake steps, so the client reaches this frame only when it has
    // consumed everything before it.
    nwtest::SendFrame(script, frame, nwtest::ContextOf(p));

    nwtest::SessionHarness h;
    h.window.storedCamera = 1;
    auto d = nwtest::MakeDisplay("admin", "secret");
    nwtest::SessionRun run = h.run(*d, script, v.client, 4);

    EXPECT_EQ(run.result, kSessionNormalEnd);
    // The streamed front() is evaluated only when the expectation fails, that is, when the list
    // has an entry; an empty list is never read.
    EXPECT_TRUE(run.log.failures.empty()) << run.log.failures.front();
    EXPECT_TRUE(run.log.scriptDone);
    const auto &log = run.log;

    // What the client sent.
    EXPECT_EQ(log.segment("camera"), Bytes{4});
    // Only the server's version decides whether this is sent. Server 4004008 is a special case: it
    // is told 4004007 whatever the client's own version is.
    if (v.server >= 2005000) {
        EXPECT_EQ(Int32Of(log.segment("client version")),
                  static_cast<int32_t>(v.server == 4004008 ? 4004007 : v.client));
    } else {
        EXPECT_FALSE(log.hasSegment("client version"));
    }
    EXPECT_EQ(log.hasSegment("connection kind"), Both(v, 4004000));
    if (Both(v, 4004000)) {
        EXPECT_EQ(log.segment("connection kind"), Bytes{0});
    }
    // Parentheses give a count and a value, so this is four zero bytes, whereas Bytes{4} above is
    // one byte of value 4.
    EXPECT_EQ(log.segment("request value"), Bytes(4, 0));
    EXPECT_EQ(log.hasSegment("dial-up flag"), Both(v, 4003003));
    if (Both(v, 4005011)) {
        EXPECT_EQ(log.segment("primary flag"), Bytes{1});
    }
    // Presence must match the condition in both directions: a flag sent to an older pair fails
    // here just as a missing one does.
    EXPECT_FALSE(Both(v, 4005011) != log.hasSegment("primary flag"));
    EXPECT_EQ(log.segment("login request"), Bytes{'g'});
    // Five letters of "admin" plus the terminating zero; the word count of 7 is likewise one more
    // than the six letters of "secret".
    EXPECT_EQ(Int32Of(log.segment("user name length")), 6);
    EXPECT_EQ(log.segment("user name"), nwtest::TextZ("admin"));
    EXPECT_EQ(Int32Of(log.segment("word count")), 7);
    Bytes words;
    // The expected words come from ScramblePassword itself, so this holds the key used, the word
    // order and the byte layout, not the scrambling arithmetic.
    for (int32_t w : ScramblePassword("secret", p.key)) words = Cat({words, LE32(w)});
    EXPECT_EQ(log.segment("password words"), words);
    EXPECT_EQ(log.segment("view values"), Cat({Bytes{'C'}, LE64(90.0), LE64(-12.5), LE64(114.0), LE64(0.0)}));
    EXPECT_EQ(log.segment("display mode"), Bytes{0});
    if (Both(v, 4004009)) {
        EXPECT_EQ(log.segment("pano echo"), p.panoDoubles);
    }
    const auto repeats = log.segmentsNamed("view repeat");
    ASSERT_EQ(repeats.size(), 2u);
    // The repeats carry the first two of the four view values again, 90.0 under 'p' and then -12.5
    // under 't'.
    EXPECT_EQ(repeats[0], Cat({Bytes{'p'}, LE64(90.0)}));
    EXPECT_EQ(repeats[1], Cat({Bytes{'t'}, LE64(-12.5)}));

    // What the client stored.
    const int32_t shift = Both(v, 4005012) ? (480 - 300) * 60 : 0;
    EXPECT_EQ(d->serverVersion, v.server);
    EXPECT_EQ(d->serverType, v.server >= 2005000 ? 3 : 0xFFFFFF);
    EXPECT_EQ(d->numAudioSources, Both(v, 4004000) ? 2 : 0);
    EXPECT_EQ(d->serverMinutesWest, Both(v, 4005012) ? 300 : 480);
    EXPECT_EQ(d->colourOrderFlag, 1);
    EXPECT_EQ(d->positionReports, 1);
    EXPECT_EQ(d->paramBlock[0], Both(v, 4004002) ? 1 : 0);
    // The two ends have different thresholds here, so Both() does not fit. The camera numbers need
    // a still newer server, 4006005.
    const bool pos = v.server >= 4005006 && v.client >= 4005005;
    EXPECT_EQ(d->numPos, pos ? 2 : 0);
    EXPECT_EQ(d->posCameras[0], pos && v.server >= 4006005 ? 3 : 0);
    EXPECT_EQ(d->loginState, 2);
    if (p.rightsSent()) {
        EXPECT_EQ(d->cameraMask, 0x0F);
        EXPECT_EQ(d->accessFlags, 0x8 | 0x200 | 0x800);
    } else {
        // Without rights from the server both masks are -1, every bit set.
        EXPECT_EQ(d->cameraMask, -1);
        EXPECT_EQ(d->accessFlags, -1);
    }
    EXPECT_EQ(d->numCams, 2);
    EXPECT_STREQ(d->cameraNames[1].data(), Both(v, 4003000) ? "Back" : "");
    EXPECT_EQ(d->scheduleCounts[0], 1);
    // With both ends at 4005012 the shift is (480 - 300) * 60 = 10800, so 1000 becomes 11800; for
    // older pairs it is 0.
    EXPECT_EQ(d->schedules[0][0].start.seconds, 1000 + shift);
    if (v.server > 2005000) {
        ASSERT_NE(d->loginList, nullptr);
        ASSERT_EQ(d->loginCount, 1);
        EXPECT_EQ((*d->loginList)[0].loginTime, 1000 + shift);
    }
    ASSERT_EQ(d->userCount, 1);
    EXPECT_STREQ(d->users[0].name, "admin");
    EXPECT_EQ(d->users[0].privileges, p.rightsSent() ? 5 : -1);
    EXPECT_EQ(d->vqual, 0x22);
    EXPECT_EQ(d->hDivisor, 2);
    EXPECT_EQ(d->vDivisor, 2);
    EXPECT_EQ(d->channelInfoA, 5);
    EXPECT_EQ(d->channelInfoB, 6);
    EXPECT_EQ(d->switchTimes[15], 25);
    // Strictly above 4005007 on both sides, unlike the inclusive Both(). Twelve alarms are sent
    // and a count of 8 is expected.
    const bool alarms = v.server > 4005007 && v.client > 4005007;
    EXPECT_EQ(d->alarmCount, alarms ? 8 : 0);
    EXPECT_EQ(d->client_id, Both(v, 4004000) ? 77 : 0);
    EXPECT_EQ(d->panoSettings != nullptr, Both(v, 4004009));
    if (d->panoSettings != nullptr) {
        EXPECT_EQ(d->panoSettings->params[7][15], 127.5);
    }
    ASSERT_FALSE(h.frames.regionResets.empty());
    EXPECT_EQ(h.frames.regionResets[0], std::make_pair(320, 240));
    EXPECT_GE(h.window.count("ShowConnecting 0"), 1);
    EXPECT_GE(h.window.count("LoadSchedule"), 1);

    // The frame after the handshake, and its time shifted into local time.
    ASSERT_EQ(h.frames.shown.size(), 1u);
    EXPECT_EQ(h.frames.shown[0].data, frame.picture);
    EXPECT_EQ(h.frames.shown[0].capture.seconds, frame.captureSeconds + shift);
    // The display keeps the server's unshifted time; only the capture time handed over with the
    // picture is moved.
    EXPECT_EQ(d->frameTime.seconds, frame.captureSeconds);
    nwtest::ReleaseSessionParts(*d);
}

// Test names may hold only letters, digits and underscores and must be unique, so dots are avoided
// and both versions appear: 4005012 gives 4_5_12.
std::string VersionName(const ::testing::TestParamInfo<Versions> &info) {
    auto name = [](uint32_t v) {
        return std::to_string(v / 1000000) + "_" + std::to_string(v / 1000 % 1000) + "_" +
               std::to_string(v % 1000);
    };
    return "server_" + name(info.param.server) + "_client_" + name(info.param.client);
}

// Client 4000005 is below every threshold passed to Both(), so those steps are all off. Client
// 4005012 meets every one, which leaves the server's version to decide.
INSTANTIATE_TEST_SUITE_P(Servers, HandshakeProfiles,
                         ::testing::Values(Versions{2004009, 4000005}, Versions{2004009, 4005012},
                                           Versions{2006000, 4000005}, Versions{4000000, 4000005},
                                           Versions{4000000, 4005012}, Versions{4004008, 4000005},
                                           Versions{4004008, 4005012}, Versions{4005000, 4000005},
                                           Versions{4005000, 4005012}, Versions{4005012, 4000005},
                                           Versions{4005012, 4005012}, Versions{4006005, 4000005},
                                           Versions{4006005, 4005012}),
                         VersionName);

// The zone the server sends is held to what a zone can be: beyond a day
// either way it is no zone and the default of 480 minutes stays. The client
// here is at 480 minutes west.
struct ZoneCase {
    // Minutes west, negative for east. The shift is (480 - stored) * 60 seconds, so -1440 gives
    // 1920 * 60 and a rejected zone gives 0.
    int32_t sent;
    int stored;
    int32_t shiftSeconds;
};

class ServerZones : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ServerZones, StoredAndAppliedWithinADay) {
    const ZoneCase c = GetParam();
    DvrProfile p;
    p.minutesWest = c.sent;
    p.numCams = 1;
    p.scheduleBlocks = {nwtest::ScheduleBlock({{1000000, 0, 2000000, 0, 2.0f, 0x11}})};
    Script script = nwtest::HandshakeScript(p);
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay("admin", "secret");
    nwtest::SessionRun run = h.run(*d, script, p.clientVersion, 0);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    EXPECT_EQ(d->serverMinutesWest, c.stored);
    // The same shift must reach both the server's clock and the schedule, so a zone stored but not
    // applied fails here.
    EXPECT_EQ(d->serverTime.seconds, p.timeSeconds + c.shiftSeconds);
    EXPECT_EQ(d->schedules[0][0].start.seconds, 1000000 + c.shiftSeconds);
    nwtest::ReleaseSessionParts(*d);
}

// 1440 and -1440 are the last values accepted, 1441 and -1441 the first refused. INT32_MIN has no
// positive counterpart in 32 bits, so a range check that negates the value would overflow on it;
// -2147483647 can still be negated.
INSTANTIATE_TEST_SUITE_P(Zones, ServerZones,
                         ::testing::Values(ZoneCase{300, 300, 180 * 60}, ZoneCase{-1440, -1440, 1920 * 60},
                                           ZoneCase{1440, 1440, -960 * 60}, ZoneCase{1441, 480, 0},
                                           ZoneCase{-1441, 480, 0}, ZoneCase{-2147483647, 480, 0},
                                           ZoneCase{INT32_MIN, 480, 0}, ZoneCase{INT32_MAX, 480, 0}));

}  // namespace
}  // namespace nw
