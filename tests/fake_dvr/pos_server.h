// The server side of the POS connection for fake-DVR scripts: the POS
// handshake and login, and builders of the answers a DVR sends (search
// batches, report elements, the rules). The bytes are built here field by
// field, apart from the client's own code.
//
// Labels of what the client sends: "camera", "client version",
// "connection kind", "login ack" (the 'g' after the letter), "user name
// length", "user name", "word count", "password words". Requests are read
// by the test's own steps, e.g. .expect("search", 148) or .expect("report", 8).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fake_dvr/fake_dvr.h"

namespace nwtest {

struct PosServerLogin {
    int32_t version = 4006005;
    int32_t serverType = 3;
    int32_t audioSources = 2;
    Bytes letters = {'p'};  // what comes before and as the login letter
    int32_t key = 4321;
    Bytes answer = {'g'};  // after the password words
};

// From the camera byte to the end of the login. A version below 4.5.6 ends
// after it; 'x' and letters without a login letter end after the letters
// (and the ack, when one comes).
Script PosHandshakeScript(const PosServerLogin &login);

Bytes LEF32(float v);
// A 532-byte result record.
Bytes PosRecord(int32_t kind, int32_t seconds, int32_t micros, int32_t device, float price,
                const std::string &text = "");
// One batch of a search answer: the month-mark word, the count, the records, the last flag.
Bytes PosBatch(int32_t word, int32_t count, const std::vector<Bytes> &records, int32_t last);
Bytes PosBatch(int32_t word, const std::vector<Bytes> &records, bool last);
// Report elements and the end marker (three zero bytes and 13 of junk).
Bytes PosReportPredefined(int32_t seconds, int32_t micros, int32_t device, int32_t kind);
Bytes PosReportPrice(int32_t seconds, int32_t micros, int32_t device, float price);
Bytes PosReportString(int32_t seconds, int32_t micros, int32_t device, const std::string &text);
Bytes PosReportEnd();
// The answer to a rules load: 0 alone, or 1 and the rules.
struct PosRangeBytes {
    float low, high;
};
Bytes PosRulesAnswerBytes(int32_t flags, const std::vector<PosRangeBytes> &ranges,
                          const std::vector<std::string> &strings);

}  // namespace nwtest
