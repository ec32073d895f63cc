/*
 * Builds packet bytes and small JPEG pictures in memory, and runs external programs to collect
 * their output. The picture helpers fill a packed RGB buffer and pass it to one shared compressor.
 * The probe helpers first locate the program, then run it through the shell runner.
 */
#include "support/test_helpers.h"

#include <sys/wait.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/byte_io.h"

namespace nwtest {

Bytes PacketBytes(char code, double argument, const Bytes &payload) {
    nw::ByteWriter w;
    w.u8(static_cast<uint8_t>(code));
    w.f64(argument);
    w.bytes(payload.data(), payload.size());
    return w.take();
}

std::vector<uint8_t> SolidRgb(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // Widening w first makes the whole product size_t, so large pictures do not overflow int.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    return rgb;
}

Bytes JpegOfRgb(const std::vector<uint8_t> &rgb, int w, int h, int quality) {
    tjhandle t = tjInitCompress();
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    Bytes out;
    // With a null buffer and no flags, the library allocates the output itself, which is why
    // tjFree releases it. A failure leaves the result empty.
    if (t && tjCompress2(t, rgb.data(), w, 0, h, TJPF_RGB, &buf, &size, TJSAMP_444, quality, 0) == 0)
        out.assign(buf, buf + size);
    tjFree(buf);
    if (t) tjDestroy(t);
    return out;
}

Bytes HalvesJpeg(int w, int h) {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            // An odd width gives the extra column to blue: with w = 5, columns 0 and 1 are red.
            p[0] = x < w / 2 ? 230 : 10;
            p[1] = 20;
            p[2] = x < w / 2 ? 10 : 230;
        }
    return JpegOfRgb(rgb, w, h, 95);
}

int RunCommand(const std::string &command, std::string &output) {
    std::FILE *p = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!p) return -1;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
    // pclose returns a wait status, not the exit code, so it must be decoded.
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string DvrProbePath() {
    std::string dir;
    if (const char *env = std::getenv("NW_BINARY_DIR")) dir = env;
    if (dir.empty()) {
        std::error_code ec;
        // For example, /b/tests/t leads to /b. If the link cannot be read, the path stays empty.
        dir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path().string();
    }
    const std::string probe = dir + "/tools/dvr-probe/dvr-probe";
    return std::filesystem::exists(probe) ? probe : std::string();
}

ProbeRun RunProbe(const std::string &arguments) {
    ProbeRun r;
    const std::string probe = DvrProbePath();
    if (!probe.empty()) r.exitCode = RunCommand(probe + " " + arguments, r.output);
    return r;
}

bool HasLine(const ProbeRun &r, const std::string &line) {
    return r.output.find(line + "\n") != std::string::npos;
}

}  // namespace nwtest
