// What a DVR sends to a display session, for the session fuzz targets and
// their seeds: the server's side of a whole handshake as the fake DVR plays
// it, and frame messages with every kind of option payload.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "fake_dvr/dvr_profile.h"
#include "fuzz_support.h"

namespace nwfuzz {

// The servers the session targets play: old and current versions, with and
// without position reports.
const std::vector<nwtest::DvrProfile> &SessionProfiles();

// Every byte the fake DVR sends while playing the script against the client,
// which connects to 127.0.0.1 on the port it is given.
Bytes RecordServer(nwtest::Script script, const std::function<void(int port)> &client);

// Every byte the fake DVR sends to a real client session through the
// handshake of the profile, up to the first frame message.
Bytes RecordHandshake(const nwtest::DvrProfile &profile);

// A few frame messages for the profile: plain pictures, every option payload,
// key-event and schedule blocks, position reports.
Bytes SeedFrames(const nwtest::DvrProfile &profile);

// Runs one client session against a loopback peer that sends these bytes.
void RunSession(LoopbackFeed &feed, uint32_t clientVersion, const Bytes &serverBytes);

}  // namespace nwfuzz
