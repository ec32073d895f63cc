// A sound stream as a listen session receives it after its request: the
// stream header, then sync marks and frames until the end marker.
#include <atomic>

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
    nwfuzz::SocketFeed feed(nwfuzz::Bytes(data, data + size));
    std::atomic<int> state{nw::kAudioRunning};
    nw::AudioSocket socket(feed.take(), &state);
    Discard output;
    nw::ReceiveSoundStream(socket, output, state);
    return 0;
}
