// dvr-probe --host H --port P --audio listen|talk --source S --codec C
//           --seconds N --user U --password W [--client-id ID]
//           [--audio-in FILE] [--audio-out FILE] [--client-version X.Y.Z]
//
// listen: listens to audio source S; what arrives is decoded and written to
// --audio-out as 16-bit little-endian mono samples, until the server ends
// the session or N seconds pass. talk: reads 16-bit mono samples from
// --audio-in (silence when none is given or the file ends), codes them with
// codec type C in real time and sends them for N seconds. Then the session
// ends as in the program. Exits 0 after a normal end, otherwise with the
// session result's low byte after a "result" line.
#include "audio_probe.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "audio/audio_session.h"
#include "audio/g711.h"
#include "audio/sound_codec_table.h"
#include "connection/time_values.h"
#include "connection/version_number.h"

namespace nwprobe {

namespace {

using namespace nw;

struct Options {
    std::string host, user, password, mode, audioIn, audioOut;
    int port = -1, source = 0, codec = kGsmCodecType, seconds = 5;
    int32_t clientId = 0;
    uint32_t clientVersion = kDefaultClientVersion;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: dvr-probe --host H --port P --audio listen|talk --source S --codec C --seconds N "
                 "--user U --password W [--client-id ID] [--audio-in FILE] [--audio-out FILE] "
                 "[--client-version X.Y.Z]\n");
    return 2;
}

// Takes the arguments as pairs of name and value, so a name at the end without a value fails, as
// does an unknown name. atoi gives 0 for text without a leading number, so "--port abc" becomes
// port 0 and fails the check at the end.
bool Parse(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        if (a == "--host")
            o.host = v;
        else if (a == "--port")
            o.port = std::atoi(v.c_str());
        else if (a == "--audio")
            o.mode = v;
        else if (a == "--source")
            o.source = std::atoi(v.c_str());
        else if (a == "--codec")
            o.codec = std::atoi(v.c_str());
        else if (a == "--seconds")
            o.seconds = std::atoi(v.c_str());
        else if (a == "--user")
            o.user = v;
        else if (a == "--password")
            o.password = v;
        else if (a == "--client-id")
            o.clientId = std::atoi(v.c_str());
        else if (a == "--audio-in")
            o.audioIn = v;
        else if (a == "--audio-out")
            o.audioOut = v;
        else if (a == "--client-version") {
            if (!ParseVersion(v, o.clientVersion)) return false;
        } else {
            return false;
        }
    }
    // FeedTalkRing uses its codec lookup without a null test, so an unknown codec type has to be
    // turned away here. Zero seconds is allowed: the stop is then requested if the first wait
    // finds the session still running.
    return !o.host.empty() && o.port > 0 && o.port <= 65535 && (o.mode == "listen" || o.mode == "talk") &&
           o.source >= 0 && o.source <= 254 && FindSoundCodec(o.codec) != nullptr && o.seconds >= 0;
}

struct FileCloser {
    void operator()(std::FILE *f) const {
        if (f != nullptr) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Listen output: samples to the file, a line per stream.
class FileListenOutput : public ListenOutput {
public:
    explicit FileListenOutput(std::FILE *out) : out_(out) {}
    // A stream's line is printed when the next one starts; the last stream has no successor, so
    // its line comes from here.
    ~FileListenOutput() override {
        if (streams_ > 0) std::printf("stream %d frames %d\n", streams_, frames_);
    }
    // Closes the count of the stream before, if there was one. Two streams of 40 and 25 frames
    // print "stream 1 frames 40" here and "stream 2 frames 25" in the destructor.
    void StreamStarts() override {
        if (streams_ > 0) std::printf("stream %d frames %d\n", streams_, frames_);
        ++streams_;
        frames_ = 0;
    }
    // count must not exceed kMaxDecodedSamples, the room in bytes. Putting the low byte first by
    // hand gives the same file on a machine of either byte order: 0x1234 becomes 34 12. Without an
    // output file the samples are dropped, though FrameReceived still counts.
    void Play(const int16_t *samples, int count, Timeval) override {
        if (out_ == nullptr) return;
        uint8_t bytes[2 * kMaxDecodedSamples];
        for (int i = 0; i < count; ++i) {
            const auto u = static_cast<uint16_t>(samples[i]);
            bytes[2 * i] = static_cast<uint8_t>(u);
            bytes[2 * i + 1] = static_cast<uint8_t>(u >> 8);
        }
        std::fwrite(bytes, 2, static_cast<size_t>(count), out_);
    }
    void FrameReceived(Timeval) override { ++frames_; }

private:
    std::FILE *out_;
    int streams_ = 0;
    int frames_ = 0;
};

// Hands the session code its version, talk ring and listen output. The ring is null in listen
// mode. Ring and file are only borrowed, so both must outlive the session manager.
class ProbeHost : public AudioHost {
public:
    ProbeHost(uint32_t version, SoundFrameRing *ring, std::FILE *out)
        : version_(version), ring_(ring), out_(out) {}
    uint32_t clientVersion() override { return version_; }
    SoundFrameRing *talkRing() override { return ring_; }
    std::unique_ptr<ListenOutput> MakeListenOutput(AudioSession &) override {
        return std::make_unique<FileListenOutput>(out_);
    }

private:
    uint32_t version_;
    SoundFrameRing *ring_;
    std::FILE *out_;
};

// Feeds the talk ring in real time from the sample file, as capture would.
void FeedTalkRing(SoundFrameRing &ring, std::FILE *in, const std::atomic<bool> &done) {
    const SoundCodecInfo &info = *FindSoundCodec(ring.codecType());
    // A frame takes kSoundInputBytes bytes of input: linear coding spends two bytes on a sample,
    // the others one, so the same bytes hold half as many linear samples.
    const int samples = info.coding == SampleCoding::kLinear16 ? kSoundInputBytes / 2 : kSoundInputBytes;
    // At 8000 samples a second, 160 samples would last 20000 microseconds.
    const auto frameTime = std::chrono::microseconds(1000000LL * samples / 8000);
    auto next = std::chrono::steady_clock::now();
    uint8_t raw[2 * kSoundInputBytes];
    uint8_t input[kSoundInputBytes];
    while (!done.load()) {
        // Cleared each round so that a short read or the end of the file leaves silence instead of
        // the samples of the frame before.
        std::memset(raw, 0, sizeof raw);
        if (in != nullptr) std::fread(raw, 2, static_cast<size_t>(samples), in);
        for (int i = 0; i < samples; ++i) {
            const auto s = static_cast<int16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
            if (info.coding == SampleCoding::kLinear16) {
                input[2 * i] = raw[2 * i];
                input[2 * i + 1] = raw[2 * i + 1];
            } else {
                input[i] = info.coding == SampleCoding::kUlaw ? LinearToUlaw(s) : LinearToAlaw(s);
            }
        }
        Timeval now;
        getTimeOfDay(now);
        EncodeSoundFrame(ring, input, now);
        // The due time moves on by whole frames from the start, not from the moment of waking, so
        // delays in sleeping or coding do not add up.
        next += frameTime;
        std::this_thread::sleep_until(next);
    }
}

}  // namespace

bool WantsAudio(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--audio") == 0) return true;
    return false;
}

int RunAudioProbe(int argc, char **argv) {
    Options o;
    if (!Parse(argc, argv, o)) return Usage();
    const bool talk = o.mode == "talk";
    File in, out;
    if (talk && !o.audioIn.empty()) {
        in.reset(std::fopen(o.audioIn.c_str(), "rb"));
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", o.audioIn.c_str());
            return 2;
        }
    }
    if (!talk && !o.audioOut.empty()) {
        out.reset(std::fopen(o.audioOut.c_str(), "wb"));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", o.audioOut.c_str());
            return 2;
        }
    }
    std::unique_ptr<SoundFrameRing> ring = talk ? CreateSoundFrameRing(o.codec) : nullptr;

    auto d = std::make_unique<CameraDisplay>();
    // Cuts a host name that is too long for the fixed array and still ends it with a zero.
    std::snprintf(d->host.data(), d->host.size(), "%s", o.host.c_str());
    d->port = o.port;
    d->client_id = o.clientId;
    d->userName = o.user;
    d->password = o.password;

    ProbeHost host(o.clientVersion, ring.get(), out.get());
    // False lets FeedTalkRing run and true ends it, since the function takes it as its done flag.
    std::atomic<bool> feeding{false};
    std::thread feeder;
    int result = 0;
    {
        // The manager is destroyed at the end of this block, before the feeder is stopped, so the
        // ring is still being filled for as long as the manager exists.
        AudioSessionManager sessions(host);
        if (ring) {
            feeder = std::thread([&] { FeedTalkRing(*ring, in.get(), feeding); });
        }
        auto session = sessions.StartAudioSession(*d, talk ? kTalkMode : o.source);
        // False means the time ran out with the session still open: 5 seconds wait 5000, then the
        // stop is requested and up to 60000 more are allowed for it to end.
        if (!sessions.WaitAllEnded(o.seconds * 1000)) {
            session->RequestStop();
            sessions.WaitAllEnded(60000);
        }
        result = session->result.load();
        const AudioServerInfo &info = session->serverInfo();
        if (info.serverVersion != 0)
            std::printf("server version %s (%u)\n", VersionText(info.serverVersion).c_str(),
                        info.serverVersion);
        std::printf("audio sources %d\n", info.audioSources);
        std::printf("login state %d\n", info.loginState);
    }
    feeding = true;
    // A listen session never started the thread, so it is not joinable. A started one must be
    // joined before ring and file go, and destroying a joinable std::thread would end the process.
    if (feeder.joinable()) feeder.join();
    std::printf("result %d\n", result);
    // A result of -2 leaves as status 254.
    return result >= 0 ? 0 : (result & 0xFF);
}

}  // namespace nwprobe
