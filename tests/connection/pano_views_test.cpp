// The panorama file per server and the views sent back to the server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "connection/camera_display.h"
#include "connection/pano_exchange.h"
#include "connection/pano_settings.h"
#include "fake_dvr/fake_dvr.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

using nwtest::Bytes;

TEST(PanoFile, NameIsRefusedWhenItCouldLeaveTheFolder) {
    // Names with a slash, a backslash or just ".." yield no path, while an inner blank is accepted
    // and kept in the file name.
    struct Case {
        const char *name, *path;
    } cases[] = {
        {"office", "pano/office"},
        {"DVR 2", "pano/DVR 2"},
        {"", ""},
        {"a/b", ""},
        {"../etc", ""},
        {"..", ""},
        {"x\\y", ""},
        {"/abs", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(PanoFileName(c.name), c.path) << c.name;
}

TEST(PanoFile, SavedFileHoldsTheEightTablesAndReadsBack) {
    nwtest::ScratchDir dir;
    PanoSettings p;
    // Indexed as params[table][view]: eight tables of sixteen doubles, 8 * 16 * 8 = 1024 bytes. A
    // value lies at (table * 16 + view) * 8, so [7][15] is at 127 * 8 = 1016 and [3][1] at 49 * 8
    // = 392.
    p.params[0][0] = 1.0;    // rotation of view 0
    p.params[7][15] = -2.0;  // centre y of view 15
    p.params[3][1] = 0.5;    // radius of view 1
    ASSERT_TRUE(savePanoSettings(p, PanoFileName("office")));
    const std::string bytes = nwtest::ReadFileBytes("pano/office");
    // Ends the test here on a short file, since substr(1016, 8) below throws when its start lies
    // past the end.
    ASSERT_EQ(bytes.size(), 1024u);
    // 1.0, -2.0 and 0.5 as little-endian IEEE doubles at offsets 0, 1016, 392.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\0\0\0\0\0\0\xF0\x3F", 8));
    // Without the explicit length 8 the literal would stop at its leading zero byte.
    EXPECT_EQ(bytes.substr(1016, 8), std::string("\0\0\0\0\0\0\x00\xC0", 8));
    EXPECT_EQ(bytes.substr((3 * 16 + 1) * 8, 8), std::string("\0\0\0\0\0\0\xE0\x3F", 8));
    PanoSettings back;
    DecodePanoDoubles(back, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    EXPECT_EQ(back.params, p.params);
    EXPECT_FALSE(savePanoSettings(p, ""));
}

// Opens a blocking connection to 127.0.0.1. The port is in host byte order, the caller owns the
// returned socket, and a failed connect gives -1.
int ConnectTo(uint16_t port) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Owns a CameraDisplay fitted with a version, a mutex, settings and a socket. The destructor body
// runs before d is destroyed, so the settings are freed by hand and the pointer is cleared first,
// leaving nothing dangling in the CameraDisplay when its turn comes.
struct PanoDisplay {
    std::unique_ptr<CameraDisplay> d = std::make_unique<CameraDisplay>();
    explicit PanoDisplay(uint32_t version, int socket) {
        d->serverVersion = version;
        d->commandMutex = std::make_shared<CTimedMutex>();
        d->panoSettings = new PanoSettings();
        d->socket = socket;
    }
    ~PanoDisplay() {
        if (d->socket.load() >= 0) ::close(d->socket.load());
        delete d->panoSettings;
        d->panoSettings = nullptr;
    }
};

// The 77 bytes of view 2 with values 1..8: 'C' 33.0, the index, eight doubles.
Bytes ViewPacket(int view, double first) {
    // One tag byte, 8 bytes of the double 33.0, 4 of index and 8 * 8 of values add up to 77.
    Bytes b = {0x43, 0, 0, 0, 0, 0, 0x80, 0x40, 0x40};
    Bytes idx = nwtest::LE32(view);
    b.insert(b.end(), idx.begin(), idx.end());
    for (int t = 0; t < 8; ++t) {
        Bytes v = nwtest::LE64(first + t);
        b.insert(b.end(), v.begin(), v.end());
    }
    return b;
}

TEST(PanoViews, OneViewReachesTheServerAsItsCommand) {
    // The script takes 77 bytes as the view and then collects whatever follows, so a byte sent for
    // the refused views 16 and -1 would show up in "rest".
    nwtest::FakeDvr dvr(nwtest::Script().expect("view", 77).drain("rest", 3000));
    PanoDisplay pd(kPanoVersion, ConnectTo(dvr.port()));
    for (int t = 0; t < 8; ++t) pd.d->panoSettings->params[t][2] = 1.0 + t;
    ASSERT_TRUE(sendPanoView(*pd.d, 2, kPanoVersion));
    EXPECT_FALSE(sendPanoView(*pd.d, 16, kPanoVersion));
    EXPECT_FALSE(sendPanoView(*pd.d, -1, kPanoVersion));
    ::shutdown(pd.d->socket.load(), SHUT_WR);
    ASSERT_TRUE(dvr.waitFinished(0));
    EXPECT_EQ(dvr.log().segment("view"), ViewPacket(2, 1.0));
    EXPECT_TRUE(dvr.log().segment("rest").empty());
}

TEST(PanoViews, OlderSidesSendNothing) {
    nwtest::FakeDvr dvr(nwtest::Script().drain("rest", 3000));
    PanoDisplay older(kPanoVersion - 1, ConnectTo(dvr.port()));
    // A side below kPanoVersion, on either end, counts as success with nothing sent, not as a
    // failure.
    EXPECT_TRUE(sendPanoView(*older.d, 0, kPanoVersion));
    older.d->serverVersion = kPanoVersion;
    EXPECT_TRUE(sendPanoView(*older.d, 0, kPanoVersion - 1));
    ::shutdown(older.d->socket.load(), SHUT_WR);
    ASSERT_TRUE(dvr.waitFinished(0));
    EXPECT_TRUE(dvr.log().all.empty());
}

TEST(PanoViews, CopyReachesOnlyDisplaysOfTheSameServerAndSavesTheFile) {
    nwtest::ScratchDir dir;
    nwtest::FakeDvr dvr([](int) { return nwtest::Script().drain("sent", 3000); });
    PanoDisplay a(kPanoVersion, ConnectTo(dvr.port()));
    PanoDisplay b(kPanoVersion, ConnectTo(dvr.port()));
    PanoDisplay other(kPanoVersion, ConnectTo(dvr.port()));
    for (int t = 0; t < 8; ++t) a.d->panoSettings->params[t][4] = 10.0 + t;
    // The list holds the source itself, a second display of its server, one of another server, and
    // a null entry that has to be passed over.
    const std::vector<PanoPeer> peers = {
        {a.d.get(), "office"}, {b.d.get(), "office"}, {other.d.get(), "yard"}, {nullptr, "office"}};
    ASSERT_TRUE(copyPanoView(*a.d, 4, "office", peers, kPanoVersion));
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(b.d->panoSettings->params[t][4], 10.0 + t);
        EXPECT_EQ(other.d->panoSettings->params[t][4], 0.0);
    }
    for (PanoDisplay *pd : {&a, &b, &other}) ::shutdown(pd->d->socket.load(), SHUT_WR);
    ASSERT_TRUE(dvr.waitFinished(0) && dvr.waitFinished(1) && dvr.waitFinished(2));
    int viewPackets = 0, empty = 0;
    // Counts packets instead of tying a connection number to a display: a and b each send the
    // view, other sends nothing.
    for (int c = 0; c < 3; ++c) {
        const Bytes sent = dvr.log(c).all;
        if (sent == ViewPacket(4, 10.0)) ++viewPackets;
        if (sent.empty()) ++empty;
    }
    EXPECT_EQ(viewPackets, 2);
    EXPECT_EQ(empty, 1);
    EXPECT_EQ(nwtest::ReadFileBytes("pano/office").size(), 1024u);
}

}  // namespace
}  // namespace nw
