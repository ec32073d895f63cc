/*
 * Builds user account records and carries lists of them over a socket. Filling a record scrambles
 * the password under a new key; sending writes the scrambled words with that key, and receiving
 * reads the fields in the same order and restores the password text. The two versions decide
 * whether three rights fields end each record, so both ends must reach the same answer.
 */
#include "connection/user_records.h"

#include <cstring>
#include <random>

#include "connection/password_words.h"
#include "connection/protocol_versions.h"
#include "connection/wire_fields.h"
#include "platform/byte_io.h"

namespace nw {

namespace {

// Cuts the text to width - 1 bytes and zeroes the rest, so the field ends in a NUL and keeps no
// older bytes. The width must be at least 1.
void CopyText(char *field, size_t width, const std::string &text) {
    size_t n = text.size() < width - 1 ? text.size() : width - 1;
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, width - n);
}

int32_t RandomKey() {
    // One generator per thread, so concurrent callers share no state.
    static thread_local std::mt19937 generator{std::random_device{}()};
    return static_cast<int32_t>(std::uniform_int_distribution<int>(0, 32767)(generator));
}

size_t TextLength(const char *field, size_t width) {
    size_t n = 0;
    while (n < width && field[n] != 0) ++n;
    return n;
}

}  // namespace

void FillUserRecord(UserRecord &r, const std::string &name, const std::string &password, int32_t level,
                    const std::string &email, int32_t emailFlags) {
    CopyText(r.name, sizeof r.name, name);
    CopyText(r.password, sizeof r.password, password);
    CopyText(r.email, sizeof r.email, email);
    r.level = level;
    r.emailFlags = emailFlags;
    // Scrambles what the field kept, not the argument: of a 60-character password, the first 49
    // characters.
    const std::string kept(r.password);
    r.key = RandomKey();
    std::vector<int32_t> words = ScramblePassword(kept, r.key);
    r.wordCount = static_cast<int32_t>(words.size());
    std::memset(r.passwordWords, 0, sizeof r.passwordWords);
    for (size_t i = 0; i < words.size() && i < static_cast<size_t>(kMaxPasswordWords); ++i)
        r.passwordWords[i] = words[i];
    r.changed = 1;
}

bool SendUserRecords(SocketHandle s, const UserRecord *records, int count, uint32_t clientVersion,
                     uint32_t serverVersion) {
    if (count < 0) count = 0;
    ByteWriter head;
    head.i32(count);
    // The count goes out before the records, so a later failure leaves the peer with fewer than
    // announced.
    if (!SendBytes(s, head.data())) return false;
    const bool rights = UserRightsOnWire(clientVersion, serverVersion);
    for (int i = 0; i < count; ++i) {
        const UserRecord &r = records[i];
        ByteWriter w;
        // At most 49 characters, so the text and its NUL fit the receiver's 50-byte field.
        w.bytes(r.name, TextLength(r.name, sizeof r.name - 1));
        w.u8(0);
        w.bytes(r.email, TextLength(r.email, sizeof r.email - 1));
        w.u8(0);
        w.i32(r.level);
        w.i32(r.emailFlags);
        w.i32(r.key);
        int32_t words = r.wordCount;
        if (words < 0) words = 0;
        // The limited count is the one sent, so it matches the number of words that follow.
        if (words > kMaxPasswordWords) words = kMaxPasswordWords;
        w.i32(words);
        for (int k = 0; k < words; ++k) w.i32(r.passwordWords[k]);
        if (rights) {
            w.i32(r.cameraMask);
            w.i32(r.audioMask);
            w.i32(r.privileges);
        }
        if (!SendBytes(s, w.data())) return false;
    }
    return true;
}

std::vector<UserRecord> ReceiveUserRecords(SocketHandle s, int &count, uint32_t clientVersion,
                                           uint32_t serverVersion) {
    FieldReader r(s);
    int32_t n = r.i32();
    if (!r.ok()) return {};
    // Set before the records are read: after a later failure the list is empty but count holds the
    // announced number. If the count itself fails to arrive, the caller's value stays.
    count = n;
    if (n <= 0) return {};
    const bool rights = UserRightsOnWire(clientVersion, serverVersion);
    std::vector<UserRecord> users;
    for (int32_t i = 0; i < n; ++i) {
        UserRecord u;
        r.text(u.name, sizeof u.name);
        r.text(u.email, sizeof u.email);
        u.level = r.i32();
        u.emailFlags = r.i32();
        u.key = r.i32();
        u.wordCount = r.i32();
        // Checked before the loop, which uses the received count as its bound for writing into
        // passwordWords.
        if (!r.ok() || u.wordCount < 0 || u.wordCount > kMaxPasswordWords) return {};
        for (int32_t k = 0; k < u.wordCount; ++k) u.passwordWords[k] = r.i32();
        if (rights) {
            u.cameraMask = r.i32();
            u.audioMask = r.i32();
            u.privileges = r.i32();
        } else {
            // Without rights on the wire, -1 sets every mask bit and the privileges follow from
            // the level, then the name: a level 0 user named "admin" still gets guest rights.
            u.cameraMask = -1;
            u.audioMask = -1;
            if (u.level == 0)
                u.privileges = kGuestRights;
            else if (std::strcmp(u.name, "admin") == 0)
                u.privileges = kAllRights;
            else
                u.privileges = kUserRights;
        }
        // One incomplete record discards the whole list, including the users already read.
        if (!r.ok()) return {};
        std::vector<int32_t> words(u.passwordWords, u.passwordWords + u.wordCount);
        CopyText(u.password, sizeof u.password, UnscramblePassword(words, u.key));
        users.push_back(u);
    }
    return users;
}

}  // namespace nw
