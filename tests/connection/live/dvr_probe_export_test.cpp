// The probe's AVI export of a recording set and its watermark check, run as
// the built tool on a recording set written here byte by byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "support/scratch_dir.h"
#include "support/test_helpers.h"

namespace nw {
namespace {

using nwtest::Bytes;

// A growing byte buffer for the three files of the set. Raw bytes are appended to s directly,
// numbers through i32.
struct Out {
    std::string s;
    // Appends the low 32 bits, lowest byte first, whatever the host's byte order: 4002004 is
    // 0x3D10D4 and becomes D4 10 3D 00.
    void i32(int64_t v) {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    }
};

// The second of the first frame. The seek entries and the time labels both count from it and have
// to agree.
constexpr int32_t kT0 = 1700000000;

// One movie of `frames` JPEGs of 64 x 48, 200 ms apart, and its index entry.
void WriteRecordingSet(int frames) {
    // The paths are relative, so a test makes its ScratchDir before it calls this.
    std::filesystem::create_directories("set/video0");
    Out jmv, seek, labels;
    // The seek file opens with this one number. After it come 12 bytes for each frame: seconds,
    // microseconds and the offset in the movie.
    seek.i32(4002004);
    for (int i = 0; i < frames; ++i) {
        // The red value grows by 20 a frame, so the pictures differ. It stays within a byte up to
        // i = 12.
        const Bytes jpeg =
            nwtest::JpegOfRgb(nwtest::SolidRgb(64, 48, static_cast<uint8_t>(20 * i), 120, 60), 64, 48, 90);
        // Five frames share a second: frame 7 gets kT0 + 1 and 2 * 200000 = 400000 microseconds.
        seek.i32(kT0 + i / 5);
        seek.i32((i % 5) * 200000);
        // Taken before anything of this frame is appended, so it points at the frame's 12-byte
        // header; frame 0 has offset 0.
        seek.i32(static_cast<int64_t>(jmv.s.size()));
        // The explicit length keeps the zero bytes; built from the bare literal, the string would
        // end at the first of them.
        jmv.s += std::string("\x0A\0\0\0", 4);
        jmv.s += std::string("\0\0\xA0\x40", 4);  // 5.0f
        // The size counts the JPEG alone, not the zero byte after it, so a frame takes 12 + size +
        // 1 bytes.
        jmv.i32(static_cast<int64_t>(jpeg.size()));
        jmv.s.append(jpeg.begin(), jpeg.end());
        jmv.s.push_back('\0');
    }
    // Where the next frame header would begin, a zero and the 8-byte mark close the movie.
    jmv.i32(0);
    jmv.s += std::string("morvane\0", 8);
    nwtest::WriteFileBytes("set/video0/00000000.jmv", jmv.s);
    nwtest::WriteFileBytes("set/video0/00000000.seek", seek.s);
    // The movie's name fills a field of 20 bytes: 8 digits and 12 zeros.
    labels.s = std::string("00000000") + std::string(12, '\0');
    // The label ends at the last frame's own time, by the same sums as its seek entry: with 11
    // frames, last is 10, which gives kT0 + 2 and 0 microseconds.
    const int last = frames - 1;
    labels.i32(kT0);
    labels.i32(0);
    labels.i32(kT0 + last / 5);
    labels.i32((last % 5) * 200000);
    labels.i32(0);
    labels.s += std::string("\0\x01\0\0", 4);
    nwtest::WriteFileBytes("set/timeLabels0.dat", labels.s);
}

// Returns ffprobe's key=value lines as a map. The command's exit code is not looked at: if ffprobe
// fails, keys are missing, and the callers' lookups give empty strings that fail their
// comparisons. With -count_frames the frames are really read, so nb_read_frames does not rest on
// the AVI header.
std::map<std::string, std::string> Probe(const std::string &file) {
    std::string out;
    nwtest::RunCommand(
        "ffprobe -v error -count_frames -show_entries "
        "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 " +
            file,
        out);
    std::map<std::string, std::string> m;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        // A last line without a line feed still counts; at then passes the end and the loop stops.
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(at, end - at);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
        at = end + 1;
    }
    return m;
}

TEST(DvrProbeExport, ExportsARecordingSetToAnAviThatFfprobeReads) {
    const std::string probe = NW_DVR_PROBE;
    if (probe.empty() || !std::filesystem::exists(probe)) GTEST_SKIP() << "dvr-probe is not built";
    nwtest::ScratchDir scratch;
    // Eleven index entries give ten exported frames.
    WriteRecordingSet(11);
    std::string output;
    int code = nwtest::RunCommand(probe + " --play set --export out.avi", output);
    EXPECT_EQ(code, 0) << output;
    // The first index entry is the movie's start, never shown: frames 1 to 10.
    EXPECT_NE(output.find("exported 10 frames to out.avi"), std::string::npos) << output;
    EXPECT_NE(output.find("message \"Save Complete!\" \"Finished saving out.avi\""), std::string::npos)
        << output;
    auto p = Probe("out.avi");
    EXPECT_EQ(p["codec_name"], "mjpeg");
    EXPECT_EQ(p["width"], "64");
    EXPECT_EQ(p["height"], "48");
    EXPECT_EQ(p["nb_read_frames"], "10");

    // The same set once more with another codec: cvid is asked for by its four-character code,
    // which ffprobe reports as cinepak.
    code = nwtest::RunCommand(probe + " --play set --export cvid.avi --codec cvid", output);
    EXPECT_EQ(code, 0) << output;
    EXPECT_EQ(Probe("cvid.avi")["codec_name"], "cinepak");
    // A codec the export does not take ends the tool with 2.
    code = nwtest::RunCommand(probe + " --play set --export x.avi --codec iv32", output);
    EXPECT_EQ(code, 2) << output;
}

TEST(DvrProbeExport, WatermarkCheckReportsOnARecordedFile) {
    const std::string probe = NW_DVR_PROBE;
    if (probe.empty() || !std::filesystem::exists(probe)) GTEST_SKIP() << "dvr-probe is not built";
    nwtest::ScratchDir scratch;
    WriteRecordingSet(3);
    std::string output;
    // No settings.txt exists yet, so the tool has no key to check with. The movie is named without
    // its extension here and with it below; both forms reach the file.
    nwtest::RunCommand(probe + " --check-watermark set/video0/00000000", output);
    EXPECT_NE(output.find("no watermark key is set"), std::string::npos) << output;
    // Written to the working directory, where the next runs pick the key up.
    nwtest::WriteFileBytes("settings.txt", "watermarkKey=00112233445566778899aabbccddeeff\n");
    int code = nwtest::RunCommand(probe + " --check-watermark set/video0/00000000.jmv", output);
    // The movie was written without a watermark, so the check fails with 1 even though a key is
    // now set.
    EXPECT_EQ(code, 1);
    EXPECT_NE(
        output.find("watermark bits 1\nCould not find watermark signature.  This could be because either:"),
        std::string::npos)
        << output;
    // No movie 00000009 was written; with the key in place the tool gets as far as opening the
    // file.
    nwtest::RunCommand(probe + " --check-watermark set/video0/00000009", output);
    EXPECT_NE(output.find("Could not open file for verification"), std::string::npos) << output;
}

}  // namespace
}  // namespace nw
