/*
 * Asks the listed name servers in turn for one name and keeps the best answer, judged by its
 * result number: above zero is an address, zero an answer without one, below zero no contact. The
 * exit code follows from that best answer, not from the last server tried.
 */
#include "lookup_probe.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "connection/name_lookup.h"

namespace nwprobe {

using namespace nw;

bool WantsLookup(int argc, char **argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--lookup") return true;
    return false;
}

int RunLookupProbe(int argc, char **argv) {
    std::string name;
    long port = kLookupPort;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option in last place has no value to read, so it is dropped and the check below
        // decides.
        if (i + 1 >= argc) break;
        if (a == "--lookup")
            name = argv[++i];
        else if (a == "--lookup-port")
            port = std::strtol(argv[++i], nullptr, 10);
    }
    // Text that is not a number parses as port 0 and ends here too.
    if (name.empty() || port <= 0 || port > 65535) {
        std::fprintf(stderr, "usage: dvr-probe --lookup NAME [--lookup-port P]\n");
        return 2;
    }
    NameServers servers;
    ReadNameServerFile(servers);
    std::vector<std::string> asked;
    if (servers.firstValid) asked.push_back(servers.first);
    if (servers.secondValid) asked.push_back(servers.second);
    if (asked.empty()) {
        std::printf("error no lookup server in %s\n", kNameServerFile);
        return 3;
    }
    LookupAnswer best;
    std::string bestServer;
    for (const std::string &server : asked) {
        const LookupAnswer a = LookupDnsName(server, name, static_cast<uint16_t>(port));
        // The empty server name lets the first answer in whatever its result. After that only a
        // higher one replaces it: -1 then 0 keeps the 0 and exits with 1, while a tie keeps the
        // first server.
        if (a.result > best.result || bestServer.empty()) {
            best = a;
            bestServer = server;
        }
        if (best.result > 0) break;
    }
    if (best.result > 0) {
        std::printf("address %d.%d.%d.%d\nports %d %d\n", best.address[0], best.address[1], best.address[2],
                    best.address[3], best.firstPort, best.secondPort);
        return 0;
    }
    if (best.result == 0) {
        std::printf("error Remote Access Server \"%s\" lookup failed <%s>\n", name.c_str(),
                    best.errorText.c_str());
        return 1;
    }
    std::printf("error Failed to connect to Remote Access Server <%s>\n", bestServer.c_str());
    return 3;
}

}  // namespace nwprobe
