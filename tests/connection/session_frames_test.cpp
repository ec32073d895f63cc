// Frame messages against the fake DVR: every notification payload, the
// picture in pieces, size limits, the time gap, POS lines and the requests
// the frame loop makes between frames.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "connection/camera_display.h"
#include "connection/client_session.h"
#include "connection/login_list.h"
#include "session_harness.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::Cat;
using nwtest::DvrProfile;
using nwtest::FakeFrame;
using nwtest::LE32;
using nwtest::LE64;
using nwtest::Script;

// The versions decide which fields a frame carries, so a test must build its script and run the
// client from the same profile.
DvrProfile Modern() {
    DvrProfile p;
    p.serverVersion = 4006005;
    p.clientVersion = 4005012;
    p.loginLetter = 'g';  // no view repeat after the login
    return p;
}

// The bytes rise by 7 from the seed, 1, 8, 15 and on, and repeat only after 256, so a lost or
// shifted byte shows up in a comparison. Different seeds tell pictures apart.
Bytes Picture(size_t n, uint8_t seed = 1) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7);
    return b;
}

bool HasNote(const nwtest::SessionHarness &h, const std::string &text) {
    return std::find(h.notes.begin(), h.notes.end(), text) != h.notes.end();
}

bool HasBox(const nwtest::SessionHarness &h, const std::string &text, const std::string &caption) {
    for (const auto &b : h.window.boxes)
        if (b.text == text && b.caption == caption) return true;
    return false;
}

TEST(SessionFrames, EveryNotificationPayloadKeepsTheStreamInStep) {
    DvrProfile p = Modern();
    nwtest::FrameContext ctx = nwtest::ContextOf(p);
    FakeFrame f;
    f.picture = Picture(3000);
    // A set bit announces the payload of the same index. A payload read at the wrong length would
    // shift everything after it, so the second frame arriving whole shows that each was consumed
    // exactly. Bits 12, 27, 28 and 30 are set with no payload given.
    f.options = (1u << 0) | (1u << 1) | (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6) | (1u << 7) |
                (1u << 9) | (1u << 10) | (1u << 12) | (1u << 21) | (1u << 27) | (1u << 28) | (1u << 29) |
                (1u << 30);
    // In these two words the bit number is a camera: key events have changed for camera 0 and the
    // schedule for camera 1. Their blocks go in fileBlocks and schedBlocks.
    f.optionFiles = 1u << 0;
    f.optionSched = 1u << 1;
    f.payloads[0] = Cat({nwtest::ScheduleBlock({{5000, 0, 6000, 0, 3.0f, 0x11}}), nwtest::ScheduleBlock({})});
    // The leading 2 counts the blocks, one for each camera. Camera 1's list is empty and still
    // ends up marked complete.
    f.payloads[1] =
        Cat({LE32(2), nwtest::KeyEventRangeBlock(0, 0, 1, 0, {{"", 100, 0, 200, 0, 11, 0, 1}}, false, 1.0f),
             nwtest::KeyEventRangeBlock(0, -1, 0, 1, {}, false, 1.0f)});
    // The text has its length in one byte in front and no terminator.
    f.payloads[2] = Cat({Bytes{5}, Bytes{'h', 'e', 'l', 'l', 'o'}});
    f.payloads[3] = LE32(7);
    f.payloads[5] = Cat({LE32(352), LE32(288)});
    f.payloads[6] = nwtest::ChannelInfoBlock(9, 1, 8);
    f.payloads[7] =
        Cat({LE32(1), LE32(0), LE32(1), LE32(50), Bytes{1, 200}, LE32(1), LE32(2), LE32(3), LE32(4)});
    f.payloads[9] = nwtest::TextZ("Disk almost full");
    f.payloads[10] = nwtest::BlobBlock({{100, 1, 2, 3, 4, 5, 6}, {200, 1, 2, 3, 4, 5, 6}});
    f.payloads[21] = nwtest::LoginListBlock({{"guard", 1, 0, 2}, {"op", 3, 0, 4}});
    f.payloads[29] = Cat({LE32(1000), LE32(5000), LE32(20)});
    // Camera 0's list is complete after bit 1, so its change arrives as a change list.
    f.fileBlocks = {nwtest::KeyEventChangeBlock(0, 2.0f, {{8, 11, 250, 0}})};
    f.schedBlocks = {nwtest::ScheduleBlock({{7000, 0, 8000, 0, 1.0f, 0x04}})};
    // This frame has no option bits. States that hold for one frame, such as the motion display,
    // the saved bytes and the blobs, must fall back when it arrives.
    FakeFrame next;
    next.picture = Picture(500, 9);
    next.channel = 1;

    Script script = nwtest::HandshakeScript(p);
    nwtest::SendFrame(script, f, ctx);
    nwtest::SendFrame(script, next, ctx);

    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    h.window.current = d.get();
    h.window.storedCamera = 0;
    nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(run.log.failures.empty()) << run.log.failures.front();
    EXPECT_TRUE(run.log.scriptDone);

    ASSERT_EQ(h.frames.shown.size(), 2u);
    EXPECT_EQ(h.frames.shown[0].data, f.picture);
    EXPECT_EQ(h.frames.shown[0].blobCount, 2);
    EXPECT_EQ(h.frames.shown[1].data, next.picture);
    EXPECT_EQ(h.frames.shown[1].blobCount, 0);
    EXPECT_EQ(d->frameSlots[0].zoomPos, 128);  // 228 - 100
    EXPECT_EQ(d->frameSlots[0].tiltPos, 20);
    EXPECT_EQ(d->frameSlots[0].panPos, 30);

    EXPECT_EQ(d->scheduleCounts[0], 1);
    EXPECT_EQ(d->schedules[0][0].start.seconds, 5000);
    EXPECT_EQ(d->scheduleCounts[1], 1);
    EXPECT_EQ(d->schedules[1][0].flags, 0x04);
    ASSERT_EQ(d->keyEventCounts[0], 1);
    EXPECT_EQ((*d->keyEventLists[0])[0].end.seconds, 250);
    EXPECT_EQ(d->keyEventsComplete[0], 1);
    EXPECT_EQ(d->keyEventsComplete[1], 1);
    EXPECT_TRUE(HasNote(h, "hello"));
    EXPECT_EQ(d->mode.load(), 7);
    ASSERT_GE(h.frames.regionResets.size(), 2u);
    // Index 1 is the reset caused by the payload of bit 5; one reset has already happened before
    // it.
    EXPECT_EQ(h.frames.regionResets[1], std::make_pair(352, 288));
    EXPECT_EQ(d->channelInfoA, 9);
    EXPECT_EQ(d->cameraByte, 1);  // the channel of the last frame
    ASSERT_EQ(h.window.regionSets.size(), 1u);
    EXPECT_EQ(h.window.regionSets[0].regions[0].sensitivity, 200);
    EXPECT_TRUE(HasBox(h, "Disk almost full", "Message From Server"));
    EXPECT_EQ(d->motionDisplay.load(), 0);  // the second frame switched it off again
    EXPECT_EQ(h.window.count("ShowMotionState 1"), 1);
    EXPECT_EQ(h.window.count("ShowMotionState 0"), 1);
    EXPECT_EQ(d->loginCount, 2);
    EXPECT_STREQ((*d->loginList)[1].name, "op");
    EXPECT_EQ(d->saveProgress, 20);
    EXPECT_EQ(d->savedBytes, 0);  // the second frame has no bit 29
    EXPECT_EQ(d->flag30, 0);
    EXPECT_EQ(d->playMode.load(), 0);
    EXPECT_GE(h.window.count("RepaintRuler"), 1);
    EXPECT_GE(h.window.count("BuildRecordingList"), 1);
    EXPECT_EQ(h.window.storedCamera, 1);
    // Comes last, since the checks above still read lists that belong to the display.
    nwtest::ReleaseSessionParts(*d);
}

TEST(SessionFrames, OptionBit8ShowsTheBoxAndEndsTheSession) {
    DvrProfile p = Modern();
    FakeFrame f;
    f.options = 1u << 8;
    Script script = nwtest::HandshakeScript(p);
    // No acknowledgement is expected, because the session ends on this frame instead of finishing
    // it.
    script.send(nwtest::EncodeFrame(f, nwtest::ContextOf(p)));
    nwtest::SessionHarness h;
    // The fake DVR does not hang up after its script, so the end has to come from the client.
    h.closeAtEnd = false;
    auto d = nwtest::MakeDisplay();
    nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    EXPECT_TRUE(HasBox(h, "Unexpected network error", "Error"));
    EXPECT_TRUE(HasNote(h, "Receive Frame error"));
    // The last thing the client sends is its farewell, an 'x' followed by a zero double.
    EXPECT_EQ(run.log.segment("after script"), nwtest::Cat({Bytes{'x'}, LE64(0.0)}));
    nwtest::ReleaseSessionParts(*d);
}

TEST(SessionFrames, APictureInManySmallPieces) {
    DvrProfile p = Modern();
    FakeFrame f;
    f.picture = Picture(5000, 3);
    Bytes whole = nwtest::EncodeFrame(f, nwtest::ContextOf(p));
    Script script = nwtest::HandshakeScript(p);
    // The bytes are captured by value because the step runs later, while the session is running.
    script.call([whole](nwtest::Peer &peer) {
        // Pieces of 7 bytes do not line up with fields of 4 and 8 bytes, so numbers are split as
        // well as the picture. A short pause every 700 bytes lets the client run dry in the middle
        // of the message.
        for (size_t at = 0; at < whole.size(); at += 7) {
            size_t n = std::min<size_t>(7, whole.size() - at);
            if (!peer.send(whole.data() + at, n)) return false;
            if (at % 700 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    });
    script.expectBytes("ack", Bytes{'c'});
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    ASSERT_EQ(h.frames.shown.size(), 1u);
    EXPECT_EQ(h.frames.shown[0].data, f.picture);
    nwtest::ReleaseSessionParts(*d);
}

// The header comes in one receive and the picture with the times after it,
// so a message cut short anywhere must still end the way the field it was
// cut in says.
TEST(SessionFrames, AMessageCutShortEndsAsTheFieldItWasCutInSays) {
    DvrProfile p = Modern();
    // The first case cuts inside the position numbers, so the message has to contain them.
    ASSERT_TRUE(nwtest::ContextOf(p).positionReports);
    FakeFrame f;
    f.posCount = 1;
    f.picture = Picture(3000, 9);
    const Bytes whole = nwtest::EncodeFrame(f, nwtest::ContextOf(p));
    // The offsets are counted back from the end. The picture is last; before it stand 20 bytes, 16
    // of times and 4 of channel; before those come 8 bytes of change bits and the 1024-byte POS
    // block.
    const size_t pictureAt = whole.size() - f.picture.size();
    const size_t timesAt = pictureAt - 20;
    const size_t posAt = timesAt - 8 - 1024;
    struct Case {
        size_t cut;
        const char *note;     // how the frame loop ended
        size_t pictureBytes;  // of the one frame shown, 0 for none
        const char *box;
    };
    const Case cases[] = {
        {1, "Receive Frame error", 0, nullptr},                          // inside the position numbers
        {8, "Remote peer closed connection unexpectedly.", 0, nullptr},  // inside the picture size
        {posAt - 2, "Remote peer closed connection unexpectedly.", 0, nullptr},  // inside the POS count
        {posAt + 4, "Receive Frame error", 0, nullptr},    // inside the first eight bytes of the POS block
        {posAt + 100, "Receive Frame error", 0, nullptr},  // further inside the POS block
        {posAt + 1024 + 3, "Remote peer closed connection unexpectedly.", 0, nullptr},  // change bits
        {timesAt + 8, "Receive Frame error", 0, "receiving server time err=(1700000100 0), 0 0"},
        {timesAt + 18, "Receive Frame error", 0, nullptr},  // inside the channel
        {pictureAt + 1000, "Receive Frame error", 1000, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cut);
        Script script = nwtest::HandshakeScript(p);
        script.send(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.cut)));
        nwtest::SessionHarness h;
        auto d = nwtest::MakeDisplay();
        nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
        EXPECT_EQ(run.result, kSessionNormalEnd);
        EXPECT_TRUE(run.log.scriptDone);
        // The two endings exclude each other, so each case also checks that the other note is
        // absent.
        const std::string other = std::string(c.note) == "Receive Frame error"
                                      ? "Remote peer closed connection unexpectedly."
                                      : "Receive Frame error";
        EXPECT_TRUE(HasNote(h, c.note));
        EXPECT_FALSE(HasNote(h, other));
        if (c.pictureBytes > 0) {
            ASSERT_EQ(h.frames.shown.size(), 1u);
            // A picture cut short is still shown with the 1000 bytes that came, and the session
            // then ends.
            EXPECT_EQ(h.frames.shown[0].data, Bytes(f.picture.begin(), f.picture.begin() + 1000));
            EXPECT_TRUE(HasNote(h, "Connection closed by peer."));
        } else {
            EXPECT_TRUE(h.frames.shown.empty());
        }
        if (c.box != nullptr) {
            // The first time had arrived in full and is quoted in the box; the second never came
            // and shows as 0 0.
            EXPECT_TRUE(HasBox(h, c.box, ""));
        }
        nwtest::ReleaseSessionParts(*d);
    }
}

// 3000000 bytes is still accepted. One more, or a negative size, brings up the box and ends the
// session without showing a frame.
TEST(SessionFrames, PictureSizeLimits) {
    for (int32_t size : {3000000, 3000001, -1}) {
        DvrProfile p = Modern();
        FakeFrame f;
        // Lets the size field differ from the picture really attached, which is how a refused size
        // is sent with no data behind it.
        f.nbytesGiven = true;
        f.nbytes = size;
        f.picture = size == 3000000 ? Picture(3000000) : Bytes{};
        Script script = nwtest::HandshakeScript(p);
        script.send(nwtest::EncodeFrame(f, nwtest::ContextOf(p)));
        if (size == 3000000) script.expectBytes("ack", Bytes{'c'});
        nwtest::SessionHarness h;
        auto d = nwtest::MakeDisplay();
        nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
        EXPECT_EQ(run.result, kSessionNormalEnd) << size;
        EXPECT_TRUE(run.log.failures.empty()) << size << ": " << run.log.failures.front();
        EXPECT_EQ(HasBox(h, "Network Error: try reconnecting", "ERROR"), size != 3000000) << size;
        EXPECT_EQ(h.frames.shown.size(), size == 3000000 ? 1u : 0u) << size;
        nwtest::ReleaseSessionParts(*d);
    }
}

// Twenty cameras, each announcing a list of a million entries and sending
// two: the lists hold what arrived.
TEST(SessionFrames, KeyEventListsGrowByTheEntriesThatArrive) {
    DvrProfile p = Modern();
    FakeFrame f;
    f.options = 1u << 1;
    // The payload starts with the number of lists. Each round of the loop then appends one block
    // behind what is already there.
    f.payloads[1] = LE32(20);
    for (int camera = 0; camera < 20; ++camera) {
        f.payloads[1] =
            Cat({f.payloads[1], nwtest::KeyEventRangeBlock(0, 1, 1000000, static_cast<uint8_t>(camera % 17),
                                                           {{"", 100, 0, 200, 0, camera, 0, 1},
                                                            {"", 300, 0, 400, 0, camera + 100, 0, 1}},
                                                           false, 1.0f)});
    }
    Script script = nwtest::HandshakeScript(p);
    nwtest::SendFrame(script, f, nwtest::ContextOf(p));
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    EXPECT_TRUE(run.log.failures.empty()) << run.log.failures.front();
    for (int camera = 0; camera < 20; ++camera) {
        ASSERT_NE(d->keyEventLists[camera], nullptr) << camera;
        // The size follows the two entries received, not the million announced, so a large
        // announcement alone costs no memory.
        EXPECT_EQ(d->keyEventLists[camera]->size(), 2u) << camera;
        EXPECT_EQ(d->keyEventCounts[camera], 2) << camera;
        // Two entries of a million leave the list marked as incomplete.
        EXPECT_EQ(d->keyEventsComplete[camera], 0) << camera;
        // File numbers differ by camera, so camera 3 must hold 3 and 103; entries stored under the
        // wrong camera would show here.
        EXPECT_EQ((*d->keyEventLists[camera])[1].fileNumber, camera + 100) << camera;
    }
    nwtest::ReleaseSessionParts(*d);
}

TEST(SessionFrames, AFrameWithoutPictureIsNotAClosedConnection) {
    DvrProfile p = Modern();
    Script script = nwtest::HandshakeScript(p);
    FakeFrame first, empty, last;
    first.picture = Picture(300, 1);
    empty.nbytesGiven = true;
    // A receive of 0 bytes returns 0, just as a closed connection does. A size of 0 must therefore
    // not be taken for the end of the session.
    empty.nbytes = 0;
    empty.picture = {};
    last.picture = Picture(200, 2);
    for (const FakeFrame *f : {&first, &empty, &last}) nwtest::SendFrame(script, *f, nwtest::ContextOf(p));
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    EXPECT_TRUE(run.log.failures.empty()) << run.log.failures.front();
    EXPECT_TRUE(run.log.scriptDone);
    // The frame without a picture is acknowledged but not shown, and the one after it arrives
    // intact.
    ASSERT_EQ(h.frames.shown.size(), 2u);
    EXPECT_EQ(h.frames.shown[0].data, first.picture);
    EXPECT_EQ(h.frames.shown[1].data, last.picture);
    nwtest::ReleaseSessionParts(*d);
}

// A listen session whose sound is behind the pictures: frames stay in the ring.
class LaggingSound : public SoundSync {
public:
    bool hasListenSession(const CameraDisplay &) override { return true; }
    bool ownerHasMixer(const CameraDisplay &) override { return true; }
    Timeval mixerSoundTime(const CameraDisplay &d) override { return d.frameTime; }
    // The sound stays at second 1000 while the frames are stamped near 1700000000, so no frame
    // becomes due by the sound.
    Timeval audioPosition(const CameraDisplay &) override { return {1000, 0}; }
};

TEST(SessionFrames, AGapOfSixSecondsEmptiesTheRingAndFiveDoNot) {
    for (int32_t gap : {5, 6}) {
        DvrProfile p = Modern();
        Script script = nwtest::HandshakeScript(p);
        // The first step of 2 seconds is harmless in both rounds; just the last step differs.
        for (int32_t t : {1700000000, 1700000002, 1700000002 + gap}) {
            FakeFrame f;
            f.captureSeconds = t;
            nwtest::SendFrame(script, f, nwtest::ContextOf(p));
        }
        nwtest::SessionHarness h;
        LaggingSound sound;
        h.sound = &sound;
        auto d = nwtest::MakeDisplay();
        d->seekState = 1;
        nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
        EXPECT_EQ(run.result, kSessionNormalEnd);
        EXPECT_TRUE(h.frames.shown.empty());
        // After 5 seconds all three frames are still held. After 6 the two older ones are thrown
        // away unshown, and the new frame is the one left.
        EXPECT_EQ(d->frameCount, gap == 5 ? 3 : 1) << gap;
        nwtest::ReleaseSessionParts(*d);
    }
}

TEST(SessionFrames, AFullRingShowsTheOldestFrameFirst) {
    DvrProfile p = Modern();
    Script script = nwtest::HandshakeScript(p);
    // Of 102 frames 99 stay in the ring and 3 are shown: once it is full, the oldest frame goes to
    // the screen to make room.
    for (int i = 0; i < 102; ++i) {
        FakeFrame f;
        // The single byte is the frame's number, so the order of the pictures shown can be read
        // from them.
        f.picture = Bytes{static_cast<uint8_t>(i)};
        nwtest::SendFrame(script, f, nwtest::ContextOf(p));
    }
    nwtest::SessionHarness h;
    LaggingSound sound;
    h.sound = &sound;
    auto d = nwtest::MakeDisplay();
    d->seekState = 1;
    EXPECT_EQ(h.run(*d, script, p.clientVersion).result, kSessionNormalEnd);
    ASSERT_EQ(h.frames.shown.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h.frames.shown[i].data, Bytes{static_cast<uint8_t>(i)});
    EXPECT_EQ(d->frameCount, 99);
}

TEST(SessionFrames, MalformedFieldsAreHandledSoundly) {
    DvrProfile p = Modern();
    nwtest::FrameContext ctx = nwtest::ContextOf(p);
    FakeFrame zeroNibble;
    zeroNibble.vqual = 0x20;  // no horizontal divisor: the old format stays
    zeroNibble.jpegQual = 70;
    FakeFrame negativeText;
    negativeText.options = 1u << 2;
    // As a signed byte 0xF0 is -16, so no characters are expected after it and the stream goes on
    // at once.
    negativeText.payloads[2] = Bytes{0xF0};  // a negative length is an empty text
    FakeFrame oldBits;
    oldBits.options = 0x1FE000u;  // bits 13..20 carry nothing on this server
    FakeFrame longText;
    longText.options = 1u << 9;
    longText.payloads[9] = nwtest::TextZ(std::string(250, 'm'));  // longer than its 200-byte field
    FakeFrame last;
    last.picture = Picture(100, 5);
    for (FakeFrame *f : {&negativeText, &oldBits, &longText, &last}) f->jpegQual = 70;
    Script script = nwtest::HandshakeScript(p);
    for (const FakeFrame *f : {&zeroNibble, &negativeText, &oldBits, &longText, &last})
        nwtest::SendFrame(script, *f, ctx);
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    EXPECT_TRUE(run.log.scriptDone);
    EXPECT_EQ(d->hDivisor, 2);
    EXPECT_EQ(d->vDivisor, 2);
    // The two divisors share this byte, four bits each, so 2 and 2 make 0x22.
    EXPECT_EQ(d->vqual, 0x22);
    EXPECT_EQ(d->jpegQual, 70);
    // The text is cut to 199 characters and a terminator, but all 250 must be taken off the stream
    // or the next frame would start in the wrong place.
    EXPECT_TRUE(HasBox(h, std::string(199, 'm'), "Message From Server"));
    ASSERT_EQ(h.frames.shown.size(), 5u);
    // An intact last picture shows that none of the odd frames before it took too many or too few
    // bytes.
    EXPECT_EQ(h.frames.shown[4].data, last.picture);
    nwtest::ReleaseSessionParts(*d);
}

TEST(SessionFrames, AChangeListForAnotherCameraEndsTheSession) {
    struct Case {
        uint8_t camera;
        std::string box;
    };
    // The file bit is set for camera 0. A block for camera 2 is a mismatch with the camera
    // expected, while 21 gets an error of its own.
    for (const Case &c : {Case{2, "Unexpected channel number while receive file names"},
                          Case{21, "GetKeyEventsChange error"}}) {
        DvrProfile p = Modern();
        FakeFrame f;
        f.optionFiles = 1u << 0;
        f.fileBlocks = {nwtest::KeyEventChangeBlock(c.camera, 0.0f, {})};
        Script script = nwtest::HandshakeScript(p);
        script.send(nwtest::EncodeFrame(f, nwtest::ContextOf(p)));
        nwtest::SessionHarness h;
        auto d = nwtest::MakeDisplay();
        d->keyEventsComplete[0] = 1;  // camera 0's list is held whole: changes come as a change list
        nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
        EXPECT_EQ(run.result, kSessionNormalEnd);
        EXPECT_TRUE(HasBox(h, c.box, "ERROR")) << c.box;
        EXPECT_TRUE(h.frames.shown.empty());
        // The frame is neither shown nor acknowledged; the client just says its farewell.
        EXPECT_EQ(run.log.segment("after script"), Cat({Bytes{'x'}, LE64(0.0)}));
    }
}

TEST(SessionFrames, OldServersCarryKeyEventsAndSchedulesInTheOptionBits) {
    DvrProfile p;
    p.serverVersion = 2006000;
    p.clientVersion = 4000005;
    p.loginLetter = 'g';
    nwtest::FrameContext ctx = nwtest::ContextOf(p);
    FakeFrame f;
    // This server version sends key events under bit 13 and schedules under bit 17. The newer one
    // uses optionFiles and optionSched for them and leaves these bits without a payload.
    f.options = (1u << 13) | (1u << 17);
    f.payloads[13] = nwtest::KeyEventListBlock(0, {{"rec", 10, 0, 20, 0, 4, 0, 1}}, true, 0.0f);
    f.payloads[17] = nwtest::ScheduleBlock({{30, 0, 40, 0, 1.0f, 1}});
    // A plain frame follows, and its arrival shows that both older layouts were read to their
    // exact end.
    FakeFrame next;
    next.picture = Picture(64);
    Script script = nwtest::HandshakeScript(p);
    nwtest::SendFrame(script, f, ctx);
    nwtest::SendFrame(script, next, ctx);
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    EXPECT_TRUE(run.log.scriptDone);
    EXPECT_EQ(d->keyEventCounts[0], 1);
    EXPECT_EQ(d->scheduleCounts[0], 1);
    EXPECT_EQ(h.frames.shown.size(), 2u);
    nwtest::ReleaseSessionParts(*d);
}

// Chooses POS terminal 1 once the handshake is over (it clears the choice).
class ChoosesTerminal : public RecordingSessionWindow {
public:
    void ShowConnecting(CameraDisplay &d, bool on) override {
        if (!on) d.posSource = 1;
    }
};

TEST(SessionFrames, PosLinesStayInsideTheirBlock) {
    DvrProfile p = Modern();
    FakeFrame f;
    f.posCount = 3;
    // Three lines are announced but the block has no terminator, so it yields one line. That line
    // ends at 1023 characters, which leaves the last byte for the NUL.
    f.posBlock = Bytes(1024, 'x');  // no NUL anywhere
    FakeFrame g;
    g.posCount = 2;
    g.posBlock = Bytes(1024, 0);
    // Eight bytes take in both terminators: "one" with its NUL and "two" with its NUL.
    std::copy_n("one\0two", 8, g.posBlock.begin());
    Script script = nwtest::HandshakeScript(p);
    script.send(nwtest::EncodeFrame(f, nwtest::ContextOf(p)));
    // The request for terminal 1 travels as 'C' with the number 101, and goes out before the frame
    // is acknowledged.
    script.expectBytes("pos request", Cat({Bytes{'C'}, LE64(101.0)}));
    script.expectBytes("ack", Bytes{'c'});
    script.send(nwtest::EncodeFrame(g, nwtest::ContextOf(p)));
    script.expectBytes("ack", Bytes{'c'});  // less than a second later: no request
    nwtest::SessionHarness h;
    ChoosesTerminal window;
    h.windowOverride = &window;
    auto d = nwtest::MakeDisplay();
    nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    ASSERT_TRUE(run.log.failures.empty()) << (run.log.failures.empty() ? "" : run.log.failures.front());
    // One line from the first frame and two from the second, added in order of arrival.
    ASSERT_EQ(d->posLines.count, 3);
    EXPECT_EQ(d->posLines.head->text, std::string(1023, 'x'));
    EXPECT_EQ(d->posLines.head->next->text, "one");
    EXPECT_EQ(d->posLines.tail->text, "two");
    // The length counts the terminator, so "two" has 4.
    EXPECT_EQ(d->posLines.tail->length, 4);
    nwtest::ReleaseSessionParts(*d);

    // Without a chosen terminal the lines are dropped and both lists emptied.
    Script again = nwtest::HandshakeScript(p);
    nwtest::SendFrame(again, g, nwtest::ContextOf(p));
    auto e = nwtest::MakeDisplay();
    // Head and tail point to the same node, as they must in a list of one. The node belongs to the
    // display from here on; the test does not delete it.
    e->posOverlayLines.head = e->posOverlayLines.tail = new PosLine{"old", 4, nullptr};
    e->posOverlayLines.count = 1;
    nwtest::SessionHarness h2;
    EXPECT_EQ(h2.run(*e, again, p.clientVersion).result, kSessionNormalEnd);
    EXPECT_EQ(e->posLines.count, 0);
    EXPECT_EQ(e->posOverlayLines.count, 0);
    EXPECT_EQ(e->posOverlayLines.head, nullptr);
    nwtest::ReleaseSessionParts(*e);
}

TEST(SessionFrames, FramesArePacedByTheSmallestInterval) {
    DvrProfile p = Modern();
    Script script = nwtest::HandshakeScript(p);
    for (int i = 0; i < 3; ++i) nwtest::SendFrame(script, FakeFrame{}, nwtest::ContextOf(p));
    nwtest::SessionHarness h;
    auto d = nwtest::MakeDisplay();
    // Three frames have two waits between them, each filled up to 100, so the clock has slept 200
    // in all.
    d->minFrameInterval = 100.0f;
    EXPECT_EQ(h.run(*d, script, p.clientVersion).result, kSessionNormalEnd);
    EXPECT_EQ(h.clock.slept, 200);  // no wait before the first frame's request
}

TEST(SessionFrames, TransferRateNeedsTimeBetweenFrames) {
    // With a step of 0 the clock stands still, and no rate can be worked out from zero elapsed
    // time. With 1000 each reading of the clock moves it on.
    for (int64_t step : {0, 1000}) {
        DvrProfile p = Modern();
        Script script = nwtest::HandshakeScript(p);
        for (int i = 0; i < 3; ++i) {
            FakeFrame f;
            f.picture = Picture(2000);
            nwtest::SendFrame(script, f, nwtest::ContextOf(p));
        }
        nwtest::SessionHarness h;
        h.clock.stepPerCall = step;
        auto d = nwtest::MakeDisplay();
        h.window.current = d.get();
        EXPECT_EQ(h.run(*d, script, p.clientVersion).result, kSessionNormalEnd);
        if (step == 0) {
            EXPECT_EQ(h.window.count("ShowTransferRate"), 0);
        } else {
            // A rate needs a frame before it, so three frames give two rates.
            EXPECT_EQ(h.window.count("ShowTransferRate"), 2);
            EXPECT_GT(h.window.lastRate, 0);
        }
        nwtest::ReleaseSessionParts(*d);
    }
}

// A pane hidden for the first rounds of the frame loop.
class HiddenForAWhile : public RecordingSessionWindow {
public:
    // Counts the questions asked, whoever asks them: the first 30 are answered with hidden and
    // later ones with visible.
    bool paneHidden(const CameraDisplay &) override { return rounds++ < 30; }
    int rounds = 0;
};

TEST(SessionFrames, RequestsBetweenFramesKeepAliveHoldingsAndSaveEnd) {
    DvrProfile p = Modern();
    nwtest::FrameContext ctx = nwtest::ContextOf(p);
    Script script = nwtest::HandshakeScript(p);
    // The acknowledgement is expected last, because the requests below are made while the client
    // is still busy with this frame. The order of the steps is the order on the wire.
    script.send(nwtest::EncodeFrame(FakeFrame{}, ctx));
    // The cancelled save asks for live video again while the frame is read.
    script.expectBytes("playback time", Cat({Bytes{'r'}, LE64(0.0), LE32(0), LE32(0)}));
    script.expectBytes("keep-alive", Cat({Bytes{'C'}, LE64(34.0)}));
    // The message is 'C', the number 35, a byte of 1 and sixteen counts of four bytes. Just camera
    // 0 holds key events, the 4 set on the display below.
    Bytes holdings = Cat({Bytes{'C'}, LE64(35.0), Bytes{1}});
    for (int i = 0; i < 16; ++i) holdings = Cat({holdings, LE32(i == 0 ? 4 : 0)});
    script.expectBytes("holdings", holdings);
    script.expectBytes("ack", Bytes{'c'});
    nwtest::SessionHarness h;
    HiddenForAWhile window;
    h.windowOverride = &window;
    auto d = nwtest::MakeDisplay();
    d->resendViewState = 1;
    d->keyEventCounts[0] = 4;
    // Marks the save as cancelled before the session starts. The session has to report this once
    // and set the state back to 0.
    d->saveState = -1;
    d->saveName = "clip";
    nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
    EXPECT_EQ(run.result, kSessionNormalEnd);
    EXPECT_TRUE(run.log.failures.empty()) << run.log.failures.front();
    EXPECT_TRUE(run.log.scriptDone);
    // The boxes are searched here by hand because HasBox looks in the harness's own window, which
    // the override replaces.
    bool cancelled = false;
    for (const auto &b : window.boxes)
        cancelled = cancelled || (b.text == "Canceled saving clip" && b.caption == "Save Canceled");
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(window.count("SaveEnded"), 1);
    EXPECT_EQ(d->saveState.load(), 0);
    EXPECT_EQ(d->resendViewState.load(), 0);
    nwtest::ReleaseSessionParts(*d);
}

// Tells another thread, without a race on the recorded calls, that the
// session is past its handshake.
class TellsConnected : public RecordingSessionWindow {
public:
    void ShowConnecting(CameraDisplay &d, bool on) override {
        // The call is recorded before the flag is set, so a thread that sees the flag does not
        // meet a recording in progress.
        RecordingSessionWindow::ShowConnecting(d, on);
        if (!on) connected.store(true);
    }
    std::atomic<bool> connected{false};
};

TEST(SessionFrames, AShutdownFromAnotherThreadEndsABlockedSession) {
    DvrProfile p = Modern();
    Script script = nwtest::HandshakeScript(p);
    script.drain("waiting", 10000);  // sends no frame; waits for the client to go
    nwtest::SessionHarness h;
    h.closeAtEnd = false;
    TellsConnected window;
    h.windowOverride = &window;
    auto d = nwtest::MakeDisplay();
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        // Also stops when the run is already over, so a session that fails early does not leave
        // the join waiting for ever.
        while (!done.load() && !window.connected.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Gives the session time to go from the end of its handshake into the blocking receive.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set before the shutdown, so the session finds the stop request when the receive returns.
        d->captureState = 2;
        // The handle is read once into a local, so the check and the shutdown use the same value
        // even if the session clears it in between. shutdown wakes the blocked receive but leaves
        // the descriptor open for the session to close.
        SocketHandle s = d->socket.load();
        if (s != kNoSocket) ::shutdown(s, SHUT_RDWR);
    });
    const auto start = std::chrono::steady_clock::now();
    nwtest::SessionRun run = h.run(*d, script, p.clientVersion);
    done = true;
    stopper.join();
    EXPECT_EQ(run.result, kSessionNormalEnd);
    // The fake DVR would wait up to 10 seconds, so ending in under 5 shows that the shutdown woke
    // the session.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(d->socket.load(), kNoSocket);
    nwtest::ReleaseSessionParts(*d);
}

}  // namespace
}  // namespace nw
