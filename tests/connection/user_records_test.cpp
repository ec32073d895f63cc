// The user list on the wire in both version regimes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "connection/password_scrambler.h"
#include "connection/user_records.h"
#include "fake_dvr/wire_blocks.h"
#include "socket_pair.h"

namespace nw {
namespace {

using nwtest::Bytes;
using nwtest::SocketPair;

constexpr uint32_t kRightsClient = 4005012;

// The same record goes to a 4.5.12 server, which exchanges rights, and to a 4.5.0 server, which
// does not. Sender and receiver have to be given the same pair of versions, or they would disagree
// on the record's length.
TEST(UserRecords, RoundTripWithAndWithoutRights) {
    for (uint32_t server : {4005012u, 4005000u}) {
        UserRecord r;
        FillUserRecord(r, "guard", "night-shift", 2, "guard@example.com", 3);
        r.cameraMask = 0x0F;
        r.audioMask = 0x01;
        r.privileges = 0x44;
        EXPECT_EQ(r.changed, 1);
        // "night-shift" has 11 characters and takes 12 words, one more than its length.
        EXPECT_EQ(r.wordCount, 12);
        EXPECT_GE(r.key, 0);
        EXPECT_LE(r.key, 32767);

        SocketPair p;
        // One small record fits in the socket's buffer, so sending and receiving can follow each
        // other on one thread.
        ASSERT_TRUE(SendUserRecords(p.writer(), &r, 1, kRightsClient, server));
        // A marker byte behind the record. If the receiver read too far, or the sender wrote too
        // much, the rest checked at the end would not be exactly this byte.
        p.write({0x42});
        int count = 0;
        std::vector<UserRecord> got = ReceiveUserRecords(p.reader(), count, kRightsClient, server);
        ASSERT_EQ(got.size(), 1u) << server;
        EXPECT_EQ(count, 1);
        EXPECT_STREQ(got[0].name, "guard");
        EXPECT_STREQ(got[0].email, "guard@example.com");
        EXPECT_STREQ(got[0].password, "night-shift");
        EXPECT_EQ(got[0].level, 2);
        EXPECT_EQ(got[0].emailFlags, 3);
        EXPECT_EQ(got[0].key, r.key);
        if (server == 4005012u) {
            EXPECT_EQ(got[0].cameraMask, 0x0F);
            EXPECT_EQ(got[0].privileges, 0x44);
        } else {  // a 4.5.0 server gets no masks and no privileges
            EXPECT_EQ(got[0].cameraMask, -1);
            // Without rights from the server, the receiver fills them in from the level. For level
            // 2 that is every bit except 6 to 10.
            EXPECT_EQ(got[0].privileges, static_cast<int32_t>(0xFFFFF83Fu));
        }
        EXPECT_EQ(p.rest(), Bytes{0x42});  // nothing more was sent or read
    }
}

TEST(UserRecords, RightsOfServersThatSendNone) {
    // The 9 appears twice for a user because the password words can be decoded only with the key
    // they were encoded with, and that key travels in the record.
    std::vector<nwtest::FakeUser> users = {{"admin", "", 1, 0, 9, EncodePassword("pw", 9)},
                                           {"viewer", "", 0, 0, 9, EncodePassword("", 9)},
                                           {"clerk", "", 2, 0, 9, EncodePassword("x", 9)}};
    SocketPair p;
    p.write(nwtest::UserListBlock(users, false));
    int count = 0;
    std::vector<UserRecord> got = ReceiveUserRecords(p.reader(), count, kRightsClient, 4004010);
    ASSERT_EQ(got.size(), 3u);
    // Derived from the levels 1, 0 and 2: the first gets every bit, the second just bit 0, and the
    // third every bit except 6 to 10. Both masks of the first user have every bit set.
    EXPECT_EQ(got[0].privileges, -1);
    EXPECT_EQ(got[0].cameraMask, -1);
    EXPECT_EQ(got[0].audioMask, -1);
    EXPECT_STREQ(got[0].password, "pw");
    EXPECT_EQ(got[1].privileges, 1);
    EXPECT_STREQ(got[1].password, "");
    EXPECT_EQ(got[2].privileges, static_cast<int32_t>(0xFFFFF83Fu));
}

TEST(UserRecords, WordCountLimitsAndShortLists) {
    const std::string longest(49, 'p');
    UserRecord r;
    FillUserRecord(r, "u", longest, 1, "", 0);
    // The longest password that fits: 49 characters plus one make 50 words, the highest count
    // accepted.
    EXPECT_EQ(r.wordCount, 50);
    {
        SocketPair p;
        ASSERT_TRUE(SendUserRecords(p.writer(), &r, 1, kRightsClient, 4005012));
        int count = 0;
        std::vector<UserRecord> got = ReceiveUserRecords(p.reader(), count, kRightsClient, 4005012);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(std::string(got[0].password), longest);
    }
    // One above the limit and one below zero. The count comes from the peer, so it must be checked
    // before it is used as a length.
    for (int32_t words : {51, -1}) {
        nwtest::FakeUser u{"a", "", 1, 0, 1, std::vector<int32_t>(words > 0 ? words : 0, 5)};
        Bytes block = nwtest::UserListBlock({u}, false);
        // The fake user has no words, so its word count is the last four bytes of the block and
        // can be overwritten with -1.
        if (words < 0) std::memcpy(block.data() + block.size() - 4, nwtest::LE32(words).data(), 4);
        SocketPair p;
        p.write(block);
        // With the writer closed, a receiver that wrongly went on reading would meet the end of
        // the stream instead of waiting forever.
        p.closeWriter();
        int count = 0;
        EXPECT_TRUE(ReceiveUserRecords(p.reader(), count, kRightsClient, 4005012).empty()) << words;
        // The count still holds what the peer announced although no record is returned, so callers
        // must go by the vector's size.
        EXPECT_EQ(count, 1);
    }
    {
        SocketPair p;
        p.write(nwtest::LE32(0));
        // Starts at 9 to show that an empty list sets it to 0.
        int count = 9;
        EXPECT_TRUE(ReceiveUserRecords(p.reader(), count, kRightsClient, 4005012).empty());
        EXPECT_EQ(count, 0);
    }
    {
        SocketPair p;
        Bytes block = nwtest::UserListBlock({{"a", "", 1, 0, 1, {1, 2}}, {"b", "", 1, 0, 1, {1, 2}}}, true);
        // Removes the second user's last word and half of the one before. The complete first user
        // is dropped as well: a list is returned whole or not at all.
        block.resize(block.size() - 6);
        p.write(block);
        p.closeWriter();
        int count = 0;
        EXPECT_TRUE(ReceiveUserRecords(p.reader(), count, kRightsClient, 4005012).empty());
        EXPECT_EQ(count, 2);
    }
}

TEST(UserRecords, LongTextsAreCutToTheirFields) {
    UserRecord r;
    FillUserRecord(r, std::string(60, 'n'), "pw", 1, std::string(120, 'e'), 0);
    EXPECT_EQ(std::strlen(r.name), 49u);
    EXPECT_EQ(std::strlen(r.email), 99u);
    nwtest::FakeUser u{std::string(70, 'n'), std::string(130, 'e'), 1, 0, 1, {0}};
    SocketPair p;
    // The same user twice: the second one is read correctly only if the surplus characters of the
    // first were taken off the stream and not just left out of the field.
    p.write(nwtest::UserListBlock({u, u}, false));
    p.closeWriter();
    int count = 0;
    std::vector<UserRecord> got = ReceiveUserRecords(p.reader(), count, kRightsClient, 4005000);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(std::strlen(got[1].name), 49u);
    EXPECT_EQ(std::strlen(got[1].email), 99u);
}

TEST(UserRecords, AFailedSendIsReported) {
    UserRecord r;
    FillUserRecord(r, "a", "b", 1, "", 0);
    SocketPair p;
    ::shutdown(p.writer(), SHUT_WR);
    // The writing side is already shut down, so the send fails and the failure has to reach the
    // caller.
    EXPECT_FALSE(SendUserRecords(p.writer(), &r, 1, kRightsClient, 4005012));
}

}  // namespace
}  // namespace nw
