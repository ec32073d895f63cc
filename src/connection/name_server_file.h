// NameServer.dat: the addresses of the two name-lookup servers, one a line.
#pragma once

#include <string>

namespace nw {

constexpr char kNameServerFile[] = "NameServer.dat";
// The second lookup server used when the file names only the first: none.
constexpr char kDefaultSecondLookupServer[] = "0.0.0.0";

struct NameServers {
    std::string first = "0.0.0.0";
    std::string second = "0.0.0.0";
    bool firstValid = false;
    bool secondValid = false;
};

// True when the text reads as a dotted IPv4 address that is not 0.0.0.0.
bool IsUsableLookupAddress(const std::string &address);

// Reads the file into the settings. Both addresses first become "0.0.0.0";
// an absent file leaves the valid flags as they were; a file of one line gives
// the second the default address and leaves its flag as it was.
void ReadNameServerFile(NameServers &servers, const std::string &defaultSecond = kDefaultSecondLookupServer,
                        const std::string &path = kNameServerFile);

// Replaces the file with the first address and, when given (not empty), the
// second, each on a line of its own, then reads it back into the settings.
// False (settings unchanged) when the file could not be written.
bool WriteNameServerFile(NameServers &servers, const std::string &first, const std::string &second,
                         const std::string &defaultSecond = kDefaultSecondLookupServer,
                         const std::string &path = kNameServerFile);

}  // namespace nw
