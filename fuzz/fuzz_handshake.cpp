// A display session against a server that sends these bytes from the first
// one on: the handshake, the login, everything before the first frame, and
// the frames after it. The first input byte picks the client version.
#include "connection/diagnostics.h"
#include "fuzz_support.h"
#include "session_streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static nwfuzz::LoopbackFeed feed;
    static const auto quiet = nw::SetDiagnosticSink([](const std::string &) {});
    (void)quiet;
    nwfuzz::Input in(data, size);
    const auto &profiles = nwfuzz::SessionProfiles();
    const uint32_t clientVersion = profiles[in.u8() % profiles.size()].clientVersion;
    nwfuzz::RunSession(feed, clientVersion, in.rest());
    return 0;
}
