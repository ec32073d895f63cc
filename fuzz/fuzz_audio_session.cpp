// An audio connection against a server that sends these bytes: the opening
// and login, then what a listen session receives (sound file indexes, live
// and file streams with their headers, sync marks and frames).
#include <atomic>
#include <memory>

#include "audio/audio_connect.h"
#include "audio/audio_socket.h"
#include "audio/sound_stream.h"
#include "fuzz_support.h"

namespace {

class Discard : public nw::ListenOutput {
public:
    void Play(const int16_t *, int, nw::Timeval) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static nwfuzz::LoopbackFeed feed;
    nwfuzz::Input in(data, size);
    nw::AudioConnectParams params;
    params.host = "127.0.0.1";
    params.port = feed.port();
    params.clientId = 77;
    params.userName = "admin";
    params.password = "secret";
    params.mode = (in.u8() & 1) != 0 ? nw::kTalkMode : 0;
    params.clientVersion = 4005012;
    params.connectTimeoutMs = 2000;
    feed.serve(in.rest());
    std::unique_ptr<nw::AudioSocket> socket;
    nw::AudioServerInfo info;
    std::atomic<int> state{nw::kAudioRunning};
    if (nw::AudioConnect(params, &state, socket, info) == 1 && socket != nullptr) {
        Discard output;
        nw::SoundRequestLoop(*socket, output, state);
    }
    socket.reset();
    feed.finish();
    return 0;
}
