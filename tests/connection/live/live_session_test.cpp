// A pane's whole session with the real display pipeline: connect, login,
// decoded frames composed into the back surface, the user's commands as
// exact packets, a snapshot, and an orderly stop that frees the display once.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "connection/display_commands.h"
#include "connection/display_lifecycle.h"
#include "connection/pano_settings.h"
#include "connection/snapshot.h"
#include "connection/view_parameters.h"
#include "display/display_services.h"
#include "display/memory_presenter.h"
#include "fake_display_host.h"
#include "fake_dvr/dvr_profile.h"
#include "platform/byte_io.h"
#include "support/scratch_dir.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

using nwtest::Bytes;
using Clock = std::chrono::steady_clock;

// One object plays both parts a pane has: the display services draw for it as a DisplayPane, and
// the lifecycle reads its server entry and may disconnect it as a SessionPane.
class Pane : public DisplayPane, public SessionPane {
public:
    int width() const override { return 320; }
    int height() const override { return 240; }
    bool showsStatistics() const override { return false; }
    bool showsAviButtons() const override { return false; }
    void invalidate() override {}
    void setMotionBlobs(const MotionBlob *, int) override {}

    PaneServerEntry *serverEntry() override { return &entry; }
    void Disconnect() override { ++disconnects; }
    bool isConnected() override { return true; }

    PaneServerEntry entry;
    // Atomic, so that a call from the session's thread is counted without a data race.
    std::atomic<int> disconnects{0};
};

// Counts how often a display is freed, taking the stopping of its audio sessions as the mark. The
// test expects exactly one for the whole session.
class CountingResources : public DisplayResources {
public:
    void stopAudioSessions(CameraDisplay &) override { ++frees; }
    void releaseDecoders(CameraDisplay &d) override {
        // The display owns its panorama settings through a raw pointer. Clearing it after the
        // delete makes a second call harmless.
        delete d.panoSettings;
        d.panoSettings = nullptr;
    }
    std::atomic<int> frees{0};
};

// Compares three neighbouring bytes with a colour, with a margin for JPEG loss and scaling.
void near(const uint8_t *p, int r, int g, int b) {
    EXPECT_NEAR(p[0], r, 12);
    EXPECT_NEAR(p[1], g, 12);
    EXPECT_NEAR(p[2], b, 12);
}

TEST(LiveSession, FromConnectToAnOrderlyStop) {
    nwtest::ScratchDir scratch;
    nwtest::DvrProfile profile;
    profile.loginAnswer = 'g';
    profile.stateByte = 0x02;  // red first, no position reports
    const Bytes picture = nwtest::HalvesJpeg(64, 48);
    nwtest::Script script = nwtest::HandshakeScript(profile);
    const nwtest::FrameContext fc = nwtest::ContextOf(profile);
    // Both frames carry the same picture; the second is captured one second later.
    for (int i = 0; i < 2; ++i) {
        nwtest::FakeFrame f;
        f.captureSeconds += i;
        f.picture = picture;
        nwtest::SendFrame(script, f, fc);
    }
    // What the client sends after the frames is gathered under this name and compared as a whole
    // at the end.
    script.drain("after the frames", 8000);
    nwtest::FakeDvr dvr(script);

    Pane pane;
    pane.entry.name = "Lobby";
    pane.entry.userName = "admin";
    pane.entry.pin = "secret";
    pane.entry.address = nwtest::FakeDvr::host();
    pane.entry.port = dvr.port();
    MemoryPresenter presenter;
    test::FakeDisplayHost host;
    host.paneWidth = 320;
    host.paneHeight = 250;
    DisplayTable table;
    // The services need the magnify updater and the updater needs the services. The setup function
    // captures this pointer by reference, so it can be filled in once both exist, but before the
    // video thread starts and asks for the setup.
    MagnifyBoxUpdater *magnifyHook = nullptr;
    DisplayServices services([&](CameraDisplay &) {
        VideoOutputSetup s;
        s.presenter = &presenter;
        s.pane = &pane;
        s.hooks.magnify = magnifyHook;
        return s;
    });
    ViewMagnifyUpdater magnify(DisplayContext{&host, &services, profile.clientVersion, 480, &table});
    magnifyHook = &magnify;
    ProgramLocks locks;
    CountingResources resources;
    RecordingSessionWindow window;

    DisplayLifecycle::Config c;
    // The same host, services and table as the updater's context, so that both find the display
    // under its number.
    c.context = DisplayContext{&host, &services, profile.clientVersion, 480, &table};
    c.session.clientVersion = profile.clientVersion;
    c.session.window = &window;
    c.session.frames = &services;
    c.imageMutex = &locks.imageMutex;
    c.dataMutex = &locks.dataMutex;
    c.resources = &resources;
    // Declared after everything its configuration points to, so it is destroyed first.
    DisplayLifecycle lifecycle(c);
    // The pane is attached before the start, since its entry holds the address, port and login for
    // the connection.
    lifecycle.attachPane(0, &pane);
    lifecycle.StartVideoThread(0, 0, 0, "");

    // Polls for up to 10 seconds; if too few pictures come, the ASSERT after the loop reports it
    // instead of a hang.
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (presenter.presentCount() < 3 && Clock::now() < until)  // the black start, then 2 frames
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(presenter.presentCount(), 3);
    // Two acknowledgements show that the session is done with both frames and now waits for a
    // third.
    ASSERT_TRUE(test::WaitForAcks(dvr, 0, 2));
    CameraDisplay *d = table.find(0);
    ASSERT_NE(d, nullptr);

    {
        // The same mutex the lifecycle was given, held so that the picture cannot change while its
        // pixels are read.
        TimedLock image(&locks.imageMutex);
        ASSERT_EQ(presenter.width(), 320);
        ASSERT_EQ(presenter.height(), 240);
        // The pane is 320 wide, so x = 60 falls in the red left half and x = 260 in the blue right
        // half.
        near(presenter.pixel(60, 120), 230, 20, 10);
        near(presenter.pixel(260, 120), 10, 20, 230);
    }
    // The first frame's size gave the magnify rectangle: the whole picture.
    EXPECT_FLOAT_EQ(d->magnifyRight, 64.0f);
    // Measured in the picture's pixels, 64 x 48, not in the pane's 320 x 240.
    EXPECT_FLOAT_EQ(d->magnifyBottom, 48.0f);

    // The user's commands while the session waits for the next frame.
    DisplayCommands commands(c.context);
    // The order of these calls is the order of the packets expected below.
    commands.setQuality(d, 2, 4, 75);
    commands.selectChannel(d, 1);
    commands.setPlaySpeed(d, 2.0);
    // The numbers go out as 32-bit values, lowest byte first: -1 as four FF bytes, and 300, which
    // is 0x12C, as 2C 01 00 00.
    EXPECT_TRUE(PtzAction(d, 7, -1, 300));

    // Taken while the display still exists; the notice and the file it leaves are checked at the
    // end.
    EXPECT_FALSE(takeSnapshot(d, c.context).empty());

    // Waiting may take 5 seconds, but the stop has to be done in less than 3.
    const auto stopAt = Clock::now();
    lifecycle.stopDisplay(d);
    ASSERT_TRUE(lifecycle.waitIdle(0, 5000));
    EXPECT_LT(Clock::now() - stopAt, std::chrono::seconds(3));
    // Freed once and gone from the table; from here on d must not be used.
    EXPECT_EQ(resources.frees.load(), 1);
    EXPECT_EQ(table.find(0), nullptr);

    ASSERT_TRUE(dvr.waitFinished(0, 5000));
    const nwtest::ConnectionLog log = dvr.log(0);
    Bytes expected;
    // The four commands in call order, then the x packet, which none of the calls above asked for:
    // it is the farewell of the stop.
    for (const Bytes &b :
         {nwtest::PacketBytes('C', 9.0, {0x42, 75}), nwtest::PacketBytes('C', 10.0, {1}),
          nwtest::PacketBytes('S', 2.0), Bytes{'Z', 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0, 0},
          nwtest::PacketBytes('x', 0.0)})
        expected.insert(expected.end(), b.begin(), b.end());
    EXPECT_EQ(log.segment("after the frames"), expected);
    EXPECT_TRUE(log.clientClosed);

    // The snapshot of a newer server's frame is the frame as received.
    ASSERT_EQ(host.notices.size(), 1u);
    const std::string prefix = "Image saved to " + std::filesystem::current_path().string() + "/";
    // An ASSERT, because the file name is cut from the notice behind this prefix.
    ASSERT_EQ(host.notices[0].rfind(prefix, 0), 0u);
    const std::string saved = nwtest::ReadFileBytes(host.notices[0].substr(prefix.size()));
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), picture);
}

}  // namespace
}  // namespace nw
