// The lookup service's reply and NameServer.dat, from any bytes.
#include <cstdlib>

#include "connection/name_lookup.h"
#include "connection/name_server_file.h"
#include "fuzz_support.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string reply(reinterpret_cast<const char *>(data), size);
    const nw::LookupAnswer a = nw::ParseLookupReply(reply, "10.0.0.1");
    if (a.errorText.size() > nw::kLookupErrorTextLimit) std::abort();
    // The ports are checked only for a positive result; 0 passes, 65536 does not.
    if (a.result > 0 && (a.firstPort < 0 || a.firstPort > 65535 || a.secondPort < 0 || a.secondPort > 65535))
        std::abort();
    // Each of these characters has a meaning of its own in a URL or an HTTP request line, so none
    // may be left after encoding.
    if (nw::EncodeLookupName(reply).find_first_of(" \n\r&#?/") != std::string::npos) std::abort();
    nwfuzz::EnterEmptyScratchFolder();
    // The same bytes serve again as the file's contents.
    nwfuzz::WriteFile(nw::kNameServerFile, nwfuzz::Bytes(data, data + size));
    nw::NameServers servers;
    nw::ReadNameServerFile(servers);
    if (servers.first.size() > 198 || servers.second.size() > 198) std::abort();
    return 0;
}
