/*
 * Checks how the probe's live options become packets and picture files. An option is first taken
 * from the argument list, its command text is then parsed into a ProbeCommand, and that is run
 * through the same display operations a pane uses, with the bytes read back from the far end of a
 * wired display. The last test takes the output side and writes presented surfaces as numbered PPM
 * files. Failures come back as error texts, results or counters, which the tests compare with the
 * exact values.
 */
#include <gtest/gtest.h>

#include "support/test_helpers.h"

#include "connection/display_commands.h"
#include "fake_display_host.h"
#include "frame_files.h"
#include "live_options.h"
#include "platform/byte_io.h"
#include "support/scratch_dir.h"

namespace nwprobe {
namespace {

using Bytes = std::vector<uint8_t>;

// A taken option leaves i on its value, so the ++i between the calls reaches the next option:
// --snapshot at 1 leaves 2, and --command follows at 3. An option that is not taken leaves i
// alone, so the step from --port at 9 reaches the last --command at 10.
TEST(ProbeOptions, TakesItsOwnOptionsOnly) {
    const char *args[] = {"dvr-probe",  "--snapshot",   "s.jpg", "--command", "S 2",      "--command",
                          "C 9 2 4 75", "--frames-out", "out",   "--port",    "--command"};
    char **argv = const_cast<char **>(args);
    const int argc = 11;
    LiveOptions o;
    std::string error;
    int i = 1;
    ASSERT_TRUE(TakeLiveOption(argc, argv, i, o, error));
    EXPECT_EQ(o.snapshotFile, "s.jpg");
    ++i;
    ASSERT_TRUE(TakeLiveOption(argc, argv, i, o, error));
    ++i;
    ASSERT_TRUE(TakeLiveOption(argc, argv, i, o, error));
    ++i;
    ASSERT_TRUE(TakeLiveOption(argc, argv, i, o, error));
    EXPECT_EQ(o.framesOutDir, "out");
    ++i;
    EXPECT_FALSE(TakeLiveOption(argc, argv, i, o, error));  // --port is not ours
    ++i;
    EXPECT_TRUE(error.empty());
    // True although the value is missing: the option is recognised, and the problem is told
    // through error. A caller has to look at both.
    ASSERT_TRUE(TakeLiveOption(argc, argv, i, o, error));
    EXPECT_EQ(error, "--command needs a value");
    // The command without a value added nothing to the list.
    EXPECT_EQ(o.commands, (std::vector<std::string>{"S 2", "C 9 2 4 75"}));
}

// How many numbers a C command needs depends on its first one: C 19 stands alone, C 32 takes one
// more, and C 9 is refused with only one. The other refusals are an empty text, two letters
// together, a missing or unreadable number, and unknown letters.
TEST(ProbeOptions, CommandTexts) {
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {
        {"S 2.5", true},  {"P 1", true},     {"s 1700000000", true}, {"r 0", true},
        {"a 3", true},    {"Z 1 2 3", true}, {"C 9 2 4 75", true},   {"C 32 60", true},
        {"C 10 2", true}, {"C 19", true},    {"C 101", true},        {"C 34", true},
        {"", false},      {"SS 2", false},   {"S", false},           {"S x", false},
        {"Z 1 2", false}, {"C 9 2", false},  {"C 25", false},        {"C 31", false},
        {"q 1", false},   {"x 0", false},
    };
    for (const Case &c : cases) {
        ProbeCommand command;
        std::string error;
        EXPECT_EQ(ParseProbeCommand(c.text, command, error), c.ok) << c.text << ": " << error;
        // The error text is set exactly when parsing fails, so a caller can show it without a
        // further test.
        EXPECT_EQ(error.empty(), c.ok) << c.text;
    }
}

TEST(ProbeOptions, CommandsGoOutThroughTheDisplayOperations) {
    nw::test::WiredDisplay wired;
    nw::test::FakeDisplayHost host;
    // 4005012 is version 4.5.12, as 4 * 1000000 + 5 * 1000 + 12. These commands get by without
    // services and without a display table.
    nw::DisplayContext context{&host, nullptr, 4005012, 480, nullptr};
    nw::DisplayCommands commands(context);
    struct Case {
        const char *text;
        Bytes bytes;
    } cases[] = {
        {"S 2", nwtest::PacketBytes('S', 2.0)},
        {"C 9 2 4 75", nwtest::PacketBytes('C', 9.0, {0x42, 75})},
        {"C 10 3", nwtest::PacketBytes('C', 10.0, {3})},
        {"C 101", nwtest::PacketBytes('C', 101.0)},
        {"a 2", nwtest::PacketBytes('a', 2.0)},
        {"Z 4 5 6", Bytes{'Z', 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        ProbeCommand command;
        std::string error;
        ASSERT_TRUE(ParseProbeCommand(c.text, command, error)) << error;
        EXPECT_TRUE(RunProbeCommand(command, *wired.display, commands)) << c.text;
        // Reads just as many bytes as expected, right after the command, so that one case cannot
        // hide in the next.
        EXPECT_EQ(wired.receive(c.bytes.size()), c.bytes) << c.text;
    }
    // Catches a command that sent more than its expected bytes.
    EXPECT_FALSE(wired.anythingPending());
}

TEST(FrameFiles, EachPresentedPictureBecomesANumberedPpm) {
    nwtest::ScratchDir scratch;
    // The presenter does not make its folder; the end of this test shows what happens without one.
    std::filesystem::create_directory("frames");
    auto surface = nw::Surface::create(4, 2, nw::PixelFormat::xrgb32());
    ASSERT_TRUE(surface);
    surface->fillBytes(0);
    // Pixel (1, 0) red: 32-bit pixels are stored blue, green, red, unused.
    surface->row(0)[4 + 2] = 255;
    FrameFilePresenter presenter("frames");
    const nw::Rect all{0, 0, 4, 2};
    // Numbers start at 0, so two pictures give frame-000000 and frame-000001, even when they are
    // the same.
    EXPECT_EQ(presenter.present(*surface, all, all), nw::PresentResult::Ok);
    EXPECT_EQ(presenter.present(*surface, all, all), nw::PresentResult::Ok);
    EXPECT_EQ(presenter.filesWritten(), 2);
    const std::string ppm = nwtest::ReadFileBytes("frames/frame-000001.ppm");
    const std::string header = "P6\n4 2\n255\n";
    // The fourth byte of a surface pixel is dropped: 8 pixels take 24 bytes in the file.
    ASSERT_EQ(ppm.size(), header.size() + 4 * 2 * 3);
    EXPECT_EQ(ppm.substr(0, header.size()), header);
    // Offset 3 is the first byte of the second pixel. Red was stored third in the surface and
    // comes first in a PPM, so this proves the change of order.
    EXPECT_EQ(static_cast<uint8_t>(ppm[header.size() + 3]), 255);  // red of pixel (1, 0)
    EXPECT_EQ(static_cast<uint8_t>(ppm[header.size() + 0]), 0);
    EXPECT_TRUE(std::filesystem::exists("frames/frame-000000.ppm"));

    FrameFilePresenter nowhere("missing-folder");
    // A file that cannot be written does not disturb the display: the result stays Ok and only
    // failures() tells.
    EXPECT_EQ(nowhere.present(*surface, all, all), nw::PresentResult::Ok);
    EXPECT_EQ(nowhere.failures(), 1);
}

}  // namespace
}  // namespace nwprobe
