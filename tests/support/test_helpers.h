// Small helpers shared by the wire and tool tests: the bytes of a command
// packet, JPEG test pictures, and running a command for its output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nwtest {

using Bytes = std::vector<uint8_t>;

// A command packet: the letter, the argument as a little-endian double, then
// the raw payload.
Bytes PacketBytes(char code, double argument, const Bytes &payload = {});

// w x h pixels of one colour, 3 bytes red, green, blue each.
std::vector<uint8_t> SolidRgb(int w, int h, uint8_t r, uint8_t g, uint8_t b);
// A JPEG (4:4:4) of 3-byte red, green, blue pixels.
Bytes JpegOfRgb(const std::vector<uint8_t> &rgb, int w, int h, int quality);
// A JPEG whose left half is red (230, 20, 10) and right half blue (10, 20, 230).
Bytes HalvesJpeg(int w, int h);

// Runs a shell command with its error stream dropped; its exit status
// (-1 when it did not exit normally) and what it printed.
int RunCommand(const std::string &command, std::string &output);

// The dvr-probe program of this build ("" when it is not there): found
// through NW_BINARY_DIR, else two levels above the running test program.
std::string DvrProbePath();

// One run of dvr-probe with the given arguments: its exit status (-1 when the
// program is not there) and all it printed.
struct ProbeRun {
    int exitCode = -1;
    std::string output;
};
ProbeRun RunProbe(const std::string &arguments);
// Whether the probe printed this line, whole.
bool HasLine(const ProbeRun &r, const std::string &line);

}  // namespace nwtest
