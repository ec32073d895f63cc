/*
 * Builds the server half of a POS login as a Script, and the byte strings of later answers for
 * tests to send. The login's branches are chosen while the script is built, from the values in
 * PosServerLogin; only the parts whose length the client announces are read by a step that decides
 * at run time. The answer builders keep no state and assemble little-endian fields with LE32,
 * LEF32 and Cat.
 */
#include "fake_dvr/pos_server.h"

#include <bit>
#include <cstring>

namespace nwtest {

namespace {

// The first of these in the letters decides how the login goes on; only 'p' leads to the user name
// and password part.
bool IsLoginLetter(uint8_t c) { return c == 'g' || c == 'p' || c == 'r' || c == 'x'; }

// The reverse of LE32. It needs at least four bytes, which the callers ensure by checking that
// receive succeeded.
int32_t Decode32(const Bytes &b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

}  // namespace

Script PosHandshakeScript(const PosServerLogin &login) {
    Script s;
    s.expect("camera", 1).send(LE32(login.version));
    // 4005005 stops after the version, while 4005006 and above go on. The early return still gives
    // a valid script, after which serve drains the client.
    if (login.version < 4005006) return s;
    s.send(LE32(login.serverType)).expect("client version", 4).send(LE32(login.audioSources));
    s.expect("connection kind", 1).send(login.letters);
    uint8_t letter = 0;
    // Looks at the first 20 letters only, and the first match wins: {'a', 'p'} selects 'p', but
    // {'x', 'p'} selects 'x' and ends after the ack. All the letters are sent either way.
    for (size_t i = 0; i < login.letters.size() && i < 20 && letter == 0; ++i)
        if (IsLoginLetter(login.letters[i])) letter = login.letters[i];
    if (letter == 0) return s;
    s.expectBytes("login ack", {'g'});
    if (letter != 'p') return s;
    s.send(LE32(login.key));
    // A call step is needed because both sizes are known only once the client has sent them. The
    // name and words are recorded but not compared with anything, so login.answer goes out
    // whatever they hold.
    s.call([](Peer &peer) {
        Bytes b;
        if (!peer.receive("user name length", 4, b)) return false;
        const int32_t n = Decode32(b);
        // Checked before the cast to size_t, where a negative length would become a huge one.
        if (n < 1 || n > 4096) {
            peer.fail("user name length out of range");
            return false;
        }
        if (!peer.receive("user name", static_cast<size_t>(n), b)) return false;
        if (!peer.receive("word count", 4, b)) return false;
        const int32_t words = Decode32(b);
        if (words < 1 || words > 4096) {
            peer.fail("word count out of range");
            return false;
        }
        // Each word is four bytes, so a count of 3 reads 12 bytes and the limit of 4096 reads
        // 16384.
        return peer.receive("password words", static_cast<size_t>(words) * 4, b);
    });
    s.send(login.answer);
    return s;
}

Bytes LEF32(float v) { return LE32(std::bit_cast<int32_t>(v)); }

// Five 4-byte fields and a fixed 512-byte text make 532 bytes. Shorter text is padded with zeros;
// text of 512 bytes or more is cut and has no NUL.
Bytes PosRecord(int32_t kind, int32_t seconds, int32_t micros, int32_t device, float price,
                const std::string &text) {
    Bytes b = Cat({LE32(kind), LE32(seconds), LE32(micros), LE32(device), LEF32(price)});
    Bytes t(512, 0);
    std::memcpy(t.data(), text.data(), text.size() < 512 ? text.size() : 512);
    b.insert(b.end(), t.begin(), t.end());
    return b;
}

// The count is written as given and not checked against records, so a test can announce a
// different number. Two full records make 8 + 1064 + 4 = 1076 bytes.
Bytes PosBatch(int32_t word, int32_t count, const std::vector<Bytes> &records, int32_t last) {
    Bytes b = Cat({LE32(word), LE32(count)});
    for (const Bytes &r : records) b.insert(b.end(), r.begin(), r.end());
    const Bytes l = LE32(last);
    b.insert(b.end(), l.begin(), l.end());
    return b;
}

Bytes PosBatch(int32_t word, const std::vector<Bytes> &records, bool last) {
    return PosBatch(word, static_cast<int32_t>(records.size()), records, last ? 1 : 0);
}

namespace {

// Eight pairs of '0' and the digit, 16 characters in all: '1' gives 0101010101010101.
Bytes Marker(char digit) {
    Bytes m;
    for (int i = 0; i < 8; ++i) {
        m.push_back('0');
        m.push_back(static_cast<uint8_t>(digit));
    }
    return m;
}

}  // namespace

Bytes PosReportPredefined(int32_t seconds, int32_t micros, int32_t device, int32_t kind) {
    return Cat({Marker('1'), LE32(seconds), LE32(micros), LE32(device), LE32(kind)});
}

Bytes PosReportPrice(int32_t seconds, int32_t micros, int32_t device, float price) {
    return Cat({Marker('2'), LE32(seconds), LE32(micros), LE32(device), LEF32(price)});
}

// The length counts the text's bytes and no NUL follows: "abc" makes 16 + 12 + 4 + 3 = 35 bytes.
Bytes PosReportString(int32_t seconds, int32_t micros, int32_t device, const std::string &text) {
    return Cat({Marker('3'), LE32(seconds), LE32(micros), LE32(device),
                LE32(static_cast<int32_t>(text.size())), Bytes(text.begin(), text.end())});
}

// 16 bytes, as long as a Marker, but starting with zero bytes rather than the character '0'.
Bytes PosReportEnd() {
    Bytes b = {0, 0, 0};
    b.insert(b.end(), 13, '?');
    return b;
}

// Builds only the form that starts with 1. Each string carries its own length and no NUL, so two
// ranges and the string "ab" make 12 + 16 + 4 + 6 = 38 bytes.
Bytes PosRulesAnswerBytes(int32_t flags, const std::vector<PosRangeBytes> &ranges,
                          const std::vector<std::string> &strings) {
    Bytes b = Cat({LE32(1), LE32(flags), LE32(static_cast<int32_t>(ranges.size()))});
    for (const PosRangeBytes &r : ranges) {
        const Bytes pair = Cat({LEF32(r.low), LEF32(r.high)});
        b.insert(b.end(), pair.begin(), pair.end());
    }
    const Bytes n = LE32(static_cast<int32_t>(strings.size()));
    b.insert(b.end(), n.begin(), n.end());
    for (const std::string &s : strings) {
        const Bytes l = LE32(static_cast<int32_t>(s.size()));
        b.insert(b.end(), l.begin(), l.end());
        b.insert(b.end(), s.begin(), s.end());
    }
    return b;
}

}  // namespace nwtest
