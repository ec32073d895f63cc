// Frame messages with their option payloads and data blocks: a whole
// handshake as the fake DVR plays it for one server (picked by the first
// input byte), then the input's bytes as the frames that follow.
#include <map>

#include "connection/diagnostics.h"
#include "fuzz_support.h"
#include "session_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static nwfuzz::LoopbackFeed feed;
    static const auto quiet = nw::SetDiagnosticSink([](const std::string &) {});
    (void)quiet;
    static std::map<size_t, nwfuzz::Bytes> handshakes;
    nwfuzz::Input in(data, size);
    const auto &profiles = nwfuzz::SessionProfiles();
    const size_t which = in.u8() % profiles.size();
    auto found = handshakes.find(which);
    if (found == handshakes.end())
        found = handshakes.emplace(which, nwfuzz::RecordHandshake(profiles[which])).first;
    nwfuzz::Bytes stream = found->second;
    const nwfuzz::Bytes frames = in.rest();
    stream.insert(stream.end(), frames.begin(), frames.end());
    nwfuzz::RunSession(feed, profiles[which].clientVersion, stream);
    return 0;
}
