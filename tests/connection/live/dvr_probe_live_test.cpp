// The probe's live-picture options against the fake DVR: numbered pictures
// of what the pane shows, the commands as exact packets, the snapshot file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "fake_dvr/dvr_profile.h"
#include "platform/byte_io.h"
#include "support/scratch_dir.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

using nwtest::Bytes;

std::string probePath() { return NW_DVR_PROBE; }

TEST(DvrProbeLive, FramesOutSnapshotAndCommands) {
    const std::string probe = probePath();
    if (probe.empty() || !std::filesystem::exists(probe)) GTEST_SKIP() << "dvr-probe is not built: " << probe;
    nwtest::ScratchDir scratch;
    nwtest::DvrProfile profile;
    profile.loginAnswer = 'g';
    profile.stateByte = 0x02;
    // Taken after the profile's fields are set, since the frames have to be coded for the session
    // the handshake sets up.
    const nwtest::FrameContext fc = nwtest::ContextOf(profile);
    const Bytes picture = nwtest::HalvesJpeg(64, 48);
    nwtest::FakeFrame f;
    f.picture = picture;

    // The expected bytes stand in the order of the --command options. In C 9 the values 2 and 4
    // share one byte, 0x42, with the 4 in the upper half, and 75 follows. Z carries its three
    // numbers as 32-bit values, lowest byte first.
    Bytes commands;
    for (const Bytes &b : {nwtest::PacketBytes('S', 2.0), nwtest::PacketBytes('C', 9.0, {0x42, 75}),
                           Bytes{'Z', 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}})
        commands.insert(commands.end(), b.begin(), b.end());
    nwtest::Script script = nwtest::HandshakeScript(profile);
    script.send(nwtest::EncodeFrame(f, fc));
    // The commands go out after the first frame is shown, before its acknowledgement.
    script.expect("commands", commands.size());
    script.expect("ack", 1);
    // The second frame lets --frames 2 be reached, so the probe ends by itself.
    script.send(nwtest::EncodeFrame(f, fc));
    nwtest::FakeDvr dvr(script);

    std::string output;
    const int code = nwtest::RunCommand(probe + " --host 127.0.0.1 --port " + std::to_string(dvr.port()) +
                                            " --camera 0 --user admin --password secret --frames 2"
                                            " --client-version 4.5.12 --frames-out frames --snapshot shot.jpg"
                                            " --command 'S 2' --command 'C 9 2 4 75' --command 'Z 1 2 3'",
                                        output);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("command \"C 9 2 4 75\" sent\n"), std::string::npos) << output;
    EXPECT_NE(output.find("snapshot saved \"shot.jpg\"\n"), std::string::npos) << output;

    // The log is read only after the connection has finished, when its segments are complete.
    ASSERT_TRUE(dvr.waitFinished(0, 5000));
    const nwtest::ConnectionLog log = dvr.log(0);
    EXPECT_EQ(log.segment("commands"), commands);
    EXPECT_EQ(log.segment("ack"), Bytes{'c'});

    const std::string shot = nwtest::ReadFileBytes("shot.jpg");
    // The snapshot is the received JPEG byte for byte, not a new coding of what the pane shows.
    EXPECT_EQ(Bytes(shot.begin(), shot.end()), picture);

    EXPECT_TRUE(std::filesystem::exists("frames/frame-000000.ppm"));  // the empty pane
    // Number 0 is the pane before any picture, so the second received frame is number 2.
    const std::string ppm = nwtest::ReadFileBytes("frames/frame-000002.ppm");
    const std::string header = "P6\n640 480\n255\n";
    // An ASSERT, because pixel() below reads from this buffer without a bounds check; 640 * 480 *
    // 3 is 921600 bytes.
    ASSERT_EQ(ppm.size(), header.size() + 640 * 480 * 3) << output;
    EXPECT_EQ(ppm.substr(0, header.size()), header);
    // Rows follow each other without padding, three bytes a pixel: (100, 200) lies (200 * 640 +
    // 100) * 3 = 384300 bytes after the header.
    auto pixel = [&](int x, int y) {
        return reinterpret_cast<const uint8_t *>(ppm.data()) + header.size() + (y * 640 + x) * 3;
    };
    // The left half is red and the right half blue; bytes 0 and 2 of a pixel are red and blue. The
    // margin of 12 leaves room for JPEG loss.
    EXPECT_NEAR(pixel(100, 200)[0], 230, 12);
    EXPECT_NEAR(pixel(100, 200)[2], 10, 12);
    EXPECT_NEAR(pixel(540, 200)[0], 10, 12);
    EXPECT_NEAR(pixel(540, 200)[2], 230, 12);
}

}  // namespace
}  // namespace nw
