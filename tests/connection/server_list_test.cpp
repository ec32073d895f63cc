/*
 * Holds the server file to an exact byte layout in both directions, then tests the list that loads
 * and saves it, the choice and scaling of panes, and the queue of logon prompts. FourEntries and
 * FourEntriesFile describe the same four servers, once as objects and once as bytes, and most file
 * tests compare or cut these two. RecordingHost answers the list's questions and notes its calls
 * in order. The list opens servers.dat by its bare name, so a ScratchDir has to exist before each
 * CServerList.
 */
#include "connection/server_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "connection/logon_queue.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

using Bytes = std::vector<uint8_t>;

// Hand-built file pieces.
void Text(Bytes &b, const std::string &s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back('\n');
}
// Writes the low byte first; 12345 is 0x3039 and becomes 39 30 00 00. The cast to unsigned makes
// the shift of a negative word work on its plain bits.
void Le32(Bytes &b, int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}
void Raw(Bytes &b, std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }

// The project's frozen PIN words: "1234" with key 0 and "admin" with key 12345.
const std::vector<int32_t> k1234Key0 = {137052160, 9441488, 405864724, -159657985, 512};
const std::vector<int32_t> kAdminKey12345 = {1685327783, 320676912, -184681857, 211043860, 222419040, 626};

// A PIN field is the word count, the key and then the words, four bytes each. The five words of
// "1234" therefore take 4 + 4 + 20 = 28 bytes.
void Pin(Bytes &b, int32_t key, const std::vector<int32_t> &words) {
    Le32(b, static_cast<int32_t>(words.size()));
    Le32(b, key);
    for (int32_t w : words) Le32(b, w);
}

Bytes FileBytes(const std::string &path) {
    const std::string s = nwtest::ReadFileBytes(path);
    return Bytes(s.begin(), s.end());
}

ServerEntryPtr Entry(const std::string &name) {
    auto e = std::make_shared<CServerEntry>();
    e->name = name;
    return e;
}

// A direct server with tilt -45, a dial-up server with a 30 s ringback, a
// lookup server with no login and "linserver" with a port of 0.
std::vector<ServerEntryPtr> FourEntries() {
    auto direct = Entry("gate");
    direct->address = "10.0.0.5";
    direct->userName = "admin";
    direct->pin = "1234";
    // The file holds whole degrees, so the fraction is cut off towards zero and -45.7 is stored as
    // -45.
    direct->tilt = -45.7;
    auto dial = Entry("farm");
    dial->phoneNumber = "5551234";
    dial->dialUp = 1;
    dial->userName = "op";
    dial->pin = "admin";
    // A dial-up entry has no network port, so its port field carries the ringback seconds.
    dial->port = 30;
    dial->extra = 9;
    auto lookup = Entry("shop");
    lookup->lookupName = "shop.dvr";
    lookup->useLookup = 1;
    lookup->zoom = 300;  // beyond what the file holds
    // The fish-eye flag stays unset here, yet the expected bytes carry type 10. Saving also
    // changes the live entry in this way, as the save test below checks.
    auto lin = Entry("linserver");
    lin->address = "192.168.1.9";
    lin->port = 0;
    lin->keepDisplay = 1;
    lin->pan = -90;
    return {direct, dial, lookup, lin};
}

Bytes FourEntriesFile() {
    Bytes b;
    Text(b, "gate");
    Text(b, "10.0.0.5");
    Text(b, "admin");
    Pin(b, 0, k1234Key0);
    // Each value is a sign byte and a magnitude byte, where sign 1 means negative: 0, 114 is 114
    // and 1, 45 is -45.
    Raw(b, {0, 114, 0, 90, 1, 45});    // zoom, pan, tilt
    // Unlike the PIN words, the port has its high byte first: 0x13 * 256 + 0x8D = 4864 + 141 =
    // 5005.
    Raw(b, {0x13, 0x8D, 0, 0, 0, 0});  // port 5005, extra, type 0

    Text(b, "farm");
    Text(b, "5551234");
    Text(b, "op");
    Pin(b, 12345, kAdminKey12345);
    Raw(b, {0, 114, 0, 90, 0, 0});
    Raw(b, {0, 30, 0, 9, 0, 100});  // ringback 30, extra 9, dial-up

    Text(b, "shop");
    Text(b, "shop.dvr");
    Text(b, "");
    // An empty PIN still takes one word, and that word is 0 with key 7 here as with key 12345
    // below.
    Pin(b, 7, {0});
    // One byte holds the magnitude, so the zoom of 300 is held to 255 instead of wrapping round to
    // 44.
    Raw(b, {0, 255, 0, 90, 0, 0});
    Raw(b, {0x13, 0x8D, 0, 0, 0, 200});  // lookup

    Text(b, "linserver");
    Text(b, "192.168.1.9");
    Text(b, "");
    Pin(b, 12345, {0});
    Raw(b, {0, 114, 1, 90, 0, 0});
    Raw(b, {0, 0, 0, 0, 0, 10});  // port 0, fish-eye; the keep flag is never written
    return b;
}

// Hands out the given keys in turn and starts again after the last. The position is shared through
// a pointer, so copies of the function go on with the same sequence. The list must not be empty,
// since its size is the divisor.
std::function<int32_t()> Keys(std::vector<int32_t> keys) {
    auto next = std::make_shared<size_t>(0);
    return [keys, next] { return keys[(*next)++ % keys.size()]; };
}

TEST(ServerFile, GoldenBytesOfDirectDialUpLookupAndLinserver) {
    // The serializer takes one key for each record in file order, so these four must match the
    // keys passed to Pin in FourEntriesFile.
    EXPECT_EQ(SerializeServerFile(FourEntries(), Keys({0, 12345, 7, 12345})), FourEntriesFile());
}

TEST(ServerFile, ReadsTheGoldenFileBack) {
    const ServerFileRead read = ParseServerFile(FourEntriesFile());
    EXPECT_FALSE(read.damaged);
    ASSERT_EQ(read.entries.size(), 4u);
    const CServerEntry &gate = *read.entries[0], &farm = *read.entries[1], &shop = *read.entries[2],
                       &lin = *read.entries[3];
    EXPECT_EQ(gate.address, "10.0.0.5");
    EXPECT_EQ(gate.pin, "1234");
    EXPECT_EQ(gate.userName, "admin");
    EXPECT_EQ(gate.tilt, -45);
    EXPECT_EQ(gate.zoom, 114);
    EXPECT_EQ(gate.port, 5005);
    EXPECT_FALSE(gate.dialUp || gate.useLookup || gate.fisheyeFlag || gate.keepDisplay);

    EXPECT_TRUE(farm.dialUp);
    EXPECT_EQ(farm.phoneNumber, "5551234");
    // The record has a single text line for the target. For a dial-up entry it fills phoneNumber,
    // and address stays empty.
    EXPECT_EQ(farm.address, "");
    EXPECT_EQ(farm.pin, "admin");
    EXPECT_EQ(farm.port, 30);
    EXPECT_EQ(farm.extra, 9);

    EXPECT_TRUE(shop.useLookup);
    EXPECT_EQ(shop.lookupName, "shop.dvr");
    EXPECT_EQ(shop.pin, "");
    EXPECT_EQ(shop.zoom, 255);

    // Port 0 makes an entry a dial-up entry.
    EXPECT_TRUE(lin.fisheyeFlag);
    EXPECT_TRUE(lin.dialUp);
    EXPECT_EQ(lin.phoneNumber, "192.168.1.9");
    EXPECT_EQ(lin.pan, -90);
    // Defaults of what the file does not hold.
    EXPECT_EQ(lin.rotation, 0);
    EXPECT_EQ(lin.boxSize, 75);
    EXPECT_EQ(lin.showingDisplay, -1);
}

// The type is a sum: 200 for lookup, 100 for dial-up, 10 for fish-eye and 1 for keep, so 211 is
// lookup, fish-eye and keep. A port of 0 also makes a dial-up entry, as the second row shows, but
// not when the type says lookup, as in the fifth.
TEST(ServerFile, TypeCodesAndOddBytes) {
    struct Case {
        uint8_t typeSign, type;
        uint8_t portHigh, portLow;
        bool dialUp, lookup, fisheye, keep;
    } cases[] = {
        {0, 211, 0x13, 0x8D, false, true, true, true},
        {0, 0, 0, 0, true, false, false, false},
        {0, 1, 0x13, 0x8D, false, false, false, true},
        {0, 110, 0x13, 0x8D, true, false, true, false},
        {0, 200, 0, 0, false, true, false, false},
        {1, 100, 0x13, 0x8D, false, false, false, false},  // negative: no flag
    };
    for (const Case &c : cases) {
        Bytes b;
        Text(b, "n");
        Text(b, "a");
        Text(b, "u");
        Pin(b, 0, {0});
        Raw(b, {2, 10, 0, 0, 0, 0});  // a sign byte other than 1 is positive
        Raw(b, {c.portHigh, c.portLow, 0x01, 0x01, c.typeSign, c.type});
        const ServerFileRead read = ParseServerFile(b);
        ASSERT_EQ(read.entries.size(), 1u) << int(c.type);
        const CServerEntry &e = *read.entries[0];
        EXPECT_EQ(e.dialUp != 0, c.dialUp) << int(c.type);
        EXPECT_EQ(e.useLookup != 0, c.lookup) << int(c.type);
        EXPECT_EQ(e.fisheyeFlag != 0, c.fisheye) << int(c.type);
        EXPECT_EQ(e.keepDisplay != 0, c.keep) << int(c.type);
        EXPECT_EQ(e.zoom, 10);
        EXPECT_EQ(e.extra, 257);  // the extra value is read big-endian
        // The type decides which field takes the text line; addressLine gives it back in each
        // case.
        EXPECT_EQ(e.addressLine(), "a");
    }
}

TEST(ServerFile, DamageStopsAtTheRecord) {
    const Bytes good = FourEntriesFile();
    const size_t firstRecord = 5 + 9 + 6 + 8 + 4 * k1234Key0.size() + 12;
    // Cut anywhere inside the second record's binary part: the first stays,
    // the cut record is dropped, one report.
    for (size_t cut : {firstRecord + 13, firstRecord + 16, firstRecord + 20, firstRecord + 50}) {
        // The second record's text lines end 5, 13 and 16 bytes in and its PIN words at 48. The
        // cuts thus fall after the second line, before the PIN count, after the count, and among
        // the closing bytes.
        const ServerFileRead read = ParseServerFile(Bytes(good.begin(), good.begin() + cut));
        EXPECT_TRUE(read.damaged) << cut;
        ASSERT_EQ(read.entries.size(), 1u) << cut;
        EXPECT_EQ(read.entries[0]->name, "gate");
    }
    // Cut inside a text line or between records: the list just ends.
    for (size_t cut : {firstRecord, firstRecord + 2, firstRecord + 5}) {
        // These cuts leave nothing of the second record, half of its name, or its name line alone,
        // and none of them counts as damage.
        const ServerFileRead read = ParseServerFile(Bytes(good.begin(), good.begin() + cut));
        EXPECT_FALSE(read.damaged) << cut;
        EXPECT_EQ(read.entries.size(), 1u) << cut;
    }
    // A PIN count out of range: stop there instead of misreading the rest.
    for (int32_t count : {10001, -1}) {
        Bytes b;
        Text(b, "x");
        Text(b, "y");
        Text(b, "");
        Le32(b, count);
        // Good records follow the bad count, so a parser that carried on would find entries and
        // fail the check for an empty list.
        b.insert(b.end(), good.begin(), good.end());
        const ServerFileRead read = ParseServerFile(b);
        EXPECT_TRUE(read.damaged);
        EXPECT_TRUE(read.entries.empty());
    }
}

TEST(ServerFile, LongNamesAndMenuNames) {
    const std::string name25(25, 'k');
    auto e = Entry(name25);
    e->address = "h";
    const ServerFileRead read = ParseServerFile(SerializeServerFile({e}, Keys({1})));
    ASSERT_EQ(read.entries.size(), 1u);
    EXPECT_EQ(read.entries[0]->name, name25);
    // A name of 20 characters is kept whole, but a longer one is cut to 19, not 20. The file
    // itself holds all 25.
    EXPECT_EQ(ServerMenuName(name25), std::string(19, 'k'));
    EXPECT_EQ(ServerMenuName(std::string(20, 'k')), std::string(20, 'k'));
    // A line feed inside a name cannot split the record.
    auto odd = Entry("a\nb");
    odd->address = "h";
    odd->userName = "100%";
    const ServerFileRead back = ParseServerFile(SerializeServerFile({odd, e}, Keys({1})));
    ASSERT_EQ(back.entries.size(), 2u);
    // The line feed is turned into a blank on writing. The percent sign in the user name comes
    // back unchanged, so the text is not taken as a format.
    EXPECT_EQ(back.entries[0]->name, "a b");
    EXPECT_EQ(back.entries[0]->userName, "100%");
}

// Stands in for the window. Scales set by the list are stored as well as noted, so a later
// paneScale call sees them, as the scaling rules need. Pane numbers index the arrays unchecked and
// must be 0 to 15. setPaneServer is kept apart in servers and does not show in calls.
class RecordingHost : public ServerListHost {
public:
    int current = 0;
    std::array<bool, 16> connected{};
    std::array<float, 16> scales{};
    std::vector<std::string> calls;
    std::vector<std::string> menuNames;
    int damagedReports = 0;
    std::array<ServerEntryPtr, 16> servers{};

    // Panes start at 0.5, the scale of a pane that is not enlarged, so a test case names just the
    // panes that differ.
    RecordingHost() { scales.fill(0.5f); }
    int currentPane() override { return current; }
    bool paneConnected(int pane) override { return connected[pane]; }
    float paneScale(int pane) override { return scales[pane]; }
    void setPaneScale(int pane, float scale) override {
        scales[pane] = scale;
        // std::to_string gives "0.500000", and its first three characters make the "0.5" of the
        // expected calls.
        calls.push_back("scale " + std::to_string(pane) + " " + std::to_string(scale).substr(0, 3));
    }
    void setPaneServer(int pane, const ServerEntryPtr &entry) override { servers[pane] = entry; }
    void startSession(int pane, int32_t seconds, int32_t, const std::string &name) override {
        calls.push_back("start " + std::to_string(pane) + " " + std::to_string(seconds) + " " + name);
    }
    void requestLogon(int pane, float, const ServerEntryPtr &entry) override {
        calls.push_back("logon " + std::to_string(pane) + " " + entry->name);
    }
    void serverAdded(const std::string &menuName) override { menuNames.push_back(menuName); }
    void serverFileDamaged() override { ++damagedReports; }
};

TEST(ServerListFile, LoadsSavesWithOwnerOnlyModeAndReportsDamageOnce) {
    nwtest::ScratchDir dir;
    RecordingHost host;
    {
        // A folder with no server file is a normal start: an empty list and no damage report.
        CServerList missing(host);
        EXPECT_TRUE(missing.entries().empty());
        EXPECT_EQ(host.damagedReports, 0);
    }
    Bytes damaged = FourEntriesFile();
    // The three missing bytes belong to the last record, so "linserver" is lost while the three
    // before it load.
    damaged.resize(damaged.size() - 3);
    nwtest::WriteFileBytes("servers.dat", std::string(damaged.begin(), damaged.end()));
    CServerList list(host);
    EXPECT_EQ(list.names(), (std::vector<std::string>{"gate", "farm", "shop"}));
    EXPECT_EQ(host.menuNames, list.names());
    EXPECT_EQ(host.damagedReports, 1);

    // Keys are drawn while saving, so the source must be in place before SaveServerFile for the
    // bytes to match.
    list.setKeySource(Keys({0, 12345, 7, 12345}));
    list.FindServer("gate")->tilt = -45;
    list.AddServer("linserver-with-a-long-name", "192.168.1.9", "", "", false, 0, "", false, "", false);
    // AddServer itself keeps 20 characters of the name, and RemoveServer has to be given the
    // shortened name.
    EXPECT_EQ(list.entries().back()->name, "linserver-with-a-lon");
    list.RemoveServer("linserver-with-a-lon");
    list.AddServer("linserver", "192.168.1.9", "", "", false, 0, "", false, "", false);
    list.entries().back()->pan = -90;
    list.entries().back()->keepDisplay = 1;
    ::umask(022);
    ASSERT_TRUE(list.SaveServerFile());
    EXPECT_EQ(FileBytes("servers.dat"), FourEntriesFile());
    // Saving writes back to the entry in memory: the keep flag is cleared and the fish-eye flag
    // set, to match the type 10 in the file.
    EXPECT_FALSE(list.entries().back()->keepDisplay);
    EXPECT_TRUE(list.entries().back()->fisheyeFlag);
    struct stat st {};
    ASSERT_EQ(::stat("servers.dat", &st), 0);
    // Under the umask of 022 an ordinary new file would come out as 0644, so 0600 has to come from
    // the save itself.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::set<std::string> files;
    for (const auto &f : std::filesystem::directory_iterator(dir.path())) files.insert(f.path().filename());
    // Nothing but the server file may remain, so any helper file used while saving has to be gone.
    EXPECT_EQ(files, (std::set<std::string>{"servers.dat"}));
}

TEST(ServerListFile, NewEntriesTakeTheDefaults) {
    nwtest::ScratchDir dir;
    RecordingHost host;
    CServerList list(host);
    list.AddServer("a", "h", "u", "p", true, 6000, "", false, "", false);
    const CServerEntry &e = *list.FindServer("a");
    EXPECT_EQ(e.zoom, 114);
    EXPECT_EQ(e.pan, 90);
    EXPECT_EQ(e.tilt, 0);
    EXPECT_EQ(e.rotation, 0);
    EXPECT_EQ(e.boxSize, 75);
    EXPECT_EQ(e.port, 6000);
    EXPECT_TRUE(e.fisheyeFlag);
    EXPECT_EQ(e.showingDisplay, -1);
    EXPECT_EQ(CServerEntry().port, 5005);
    // Names are compared with case, so "A" does not find "a".
    EXPECT_EQ(list.FindServer("A"), nullptr);
}

// Panes form groups of four: 0 to 3, 4 to 7 and so on. With a connected neighbour in its group the
// new pane gets 0.5 whatever was asked, and the neighbour is set to 0.5 too. An enlarged idle
// neighbour is also shrunk. A pane at 2.0 in another group goes back to 1.0. The pane's own scale
// is set only when it changes, which is why the second and fifth rows have no call for it.
TEST(ServerListConnect, GroupOfFourScaling) {
    struct Case {
        const char *what;
        std::vector<int> connected;
        std::vector<std::pair<int, float>> scales;  // before
        int pane;
        float scale;
        std::vector<std::string> calls;
    } cases[] = {
        {"an idle window", {}, {}, 0, 1.0f, {"scale 0 1.0", "start 0 0 "}},
        {"a neighbour connected", {1}, {{1, 1.0f}}, 0, 1.0f, {"scale 1 0.5", "start 0 0 "}},
        {"another group enlarged", {5}, {{5, 2.0f}}, 0, 1.0f, {"scale 5 1.0", "scale 0 1.0", "start 0 0 "}},
        {"an idle enlarged neighbour",
         {},
         {{2, 1.0f}},
         3,
         1.0f,
         {"scale 2 0.5", "scale 3 1.0", "start 3 0 "}},
        {"already at the scale", {}, {{6, 1.0f}}, 6, 1.0f, {"start 6 0 "}},
        {"a neighbour and an own scale",
         {13},
         {{12, 1.0f}},
         12,
         1.0f,
         {"scale 13 0.5", "scale 12 0.5", "start 12 0 "}},
    };
    for (const Case &c : cases) {
        RecordingHost host;
        for (int p : c.connected) host.connected[p] = true;
        for (auto [p, s] : c.scales) host.scales[p] = s;
        nwtest::ScratchDir dir;
        CServerList list(host);
        // With a user name and a PIN stored, connecting goes straight to startSession and asks for
        // no logon.
        list.AddServer("gate", "h", "u", "p", false, 5005, "", false, "", false);
        list.ConnectDisplay(list.FindServer("gate"), c.pane, c.scale);
        EXPECT_EQ(host.calls, c.calls) << c.what;
        EXPECT_EQ(host.servers[c.pane], list.FindServer("gate")) << c.what;
    }
}

TEST(ServerListConnect, EntryPointsAndLogon) {
    nwtest::ScratchDir dir;
    RecordingHost host;
    CServerList list(host);
    list.AddServer("stored", "h", "u", "1", false, 5005, "", false, "", false);
    list.AddServer("nopin", "h", "u", kEmptyPin, false, 5005, "", false, "", false);
    list.AddServer("nouser", "h", "", "1", false, 5005, "", false, "", false);
    list.ConnectDisplayByName("stored", 2, 1.0f);
    list.ConnectDisplayByName("nopin", 3, 1.0f);
    list.ConnectDisplayByName("nouser", 3, 1.0f);
    list.ConnectDisplayByName("unknown", 3, 1.0f);
    EXPECT_EQ(list.FindServer("stored")->showingDisplay, 2);
    list.ConnectDisplay(list.FindServer("stored"), 9, 1.0f);
    EXPECT_EQ(list.FindServer("stored")->showingDisplay, 2);  // the first pane stays
    // Drops the calls made for stored entries, so the comparison below covers just the connections
    // without one.
    host.calls.clear();
    list.ConnectDisplay(nullptr, 4, 1.0f);  // nothing to play
    list.PlayLocalRecording(4, 1.0f, 1700000000, 5);
    list.PlaySavedClip(8, 1.0f, "clip1");
    // Pane 16 lies past the last pane, 15, so the call does nothing although it names a start
    // time.
    list.ConnectDisplay(nullptr, 16, 1.0f, 5, 0, "");
    EXPECT_EQ(host.calls, (std::vector<std::string>{"scale 4 1.0", "start 4 1700000000 ",
                                                    "scale 9 0.5",  // pane 9 was enlarged above
                                                    "scale 8 1.0", "start 8 0 clip1"}));
    EXPECT_EQ(host.servers[4], nullptr);
}

// An idle current pane is chosen first, at 1.0 if its group is idle and 0.5 if not. When it is
// taken, the first pane of the first wholly idle group follows at 1.0: with 0, 5 and 9 connected
// that is 12. With no such group the lowest idle pane is taken at 0.5, and with all 16 connected
// it is the current pane at 1.0.
TEST(ServerListConnect, ChooseDisplay) {
    struct Case {
        int current;
        std::vector<int> connected;
        PaneChoice choice;
    } cases[] = {
        {0, {}, {0, 1.0f}},
        {5, {4}, {5, 0.5f}},
        {5, {5}, {0, 1.0f}},
        {0, {0, 5, 9}, {12, 1.0f}},
        {0, {0, 4, 8, 13}, {1, 0.5f}},
        {0, {0, 1, 2, 3, 4, 5, 6, 8, 12}, {7, 0.5f}},
        {6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {6, 1.0f}},
    };
    for (const Case &c : cases) {
        nwtest::ScratchDir dir;
        RecordingHost host;
        host.current = c.current;
        for (int p : c.connected) host.connected[p] = true;
        CServerList list(host);
        EXPECT_EQ(list.ChooseDisplay(), c.choice) << c.current << " " << c.connected.size();
    }
}

TEST(LogonQueue, OnePromptServesEveryPaneOfTheEntry) {
    auto gate = Entry("gate");
    gate->userName = "admin";
    gate->pin = kEmptyPin;
    gate->address = "10.0.0.5";
    auto yard = Entry("yard");
    LogonQueue q;
    // A request without an entry is ignored and opens no prompt.
    q.RequestLogon(0, 1.0f, nullptr);
    EXPECT_FALSE(q.showing());
    q.RequestLogon(0, 1.0f, gate);
    q.RequestLogon(1, 0.5f, yard);
    q.RequestLogon(2, 0.5f, gate);
    ASSERT_TRUE(q.showing());
    EXPECT_EQ(q.prompt().title, "Logon to gate");
    EXPECT_EQ(q.prompt().userName, "admin");
    // The kEmptyPin marker is shown as an empty field, not as its own text.
    EXPECT_EQ(q.prompt().pin, "");
    // The request being shown is not counted, so just yard and the second request for gate are
    // waiting.
    EXPECT_EQ(q.waitingCount(), 2);

    // One answer serves the request shown and the waiting ones for the same entry, in the order
    // they were made. The user name passes through with its percent signs, and the PIN of 120
    // digits is cut to 99.
    const auto first = q.Accept("%s%n user", std::string(120, '9'));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].pane, 0);
    EXPECT_EQ(first[1].pane, 2);
    EXPECT_EQ(first[1].scale, 0.5f);
    for (const auto &c : first) {
        EXPECT_NE(c.entry, gate);
        EXPECT_EQ(c.entry->userName, "%s%n user");
        EXPECT_EQ(c.entry->pin, std::string(99, '9'));
        EXPECT_EQ(c.entry->address, "10.0.0.5");
    }
    EXPECT_NE(first[0].entry, first[1].entry);  // each pane its own copy
    EXPECT_EQ(gate->pin, kEmptyPin);            // the stored entry keeps its own
    EXPECT_EQ(gate->userName, "admin");
    // The prompt opens again for the other entry.
    ASSERT_TRUE(q.showing());
    EXPECT_EQ(q.prompt().title, "Logon to yard");
    EXPECT_EQ(q.waitingCount(), 0);
    const auto second = q.Accept("u", "p");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].pane, 1);
    EXPECT_FALSE(q.showing());
}

TEST(LogonQueue, CancelDropsAllAndFullSlotsDrop) {
    auto gate = Entry("gate");
    LogonQueue q;
    q.RequestLogon(0, 1.0f, gate);
    // Every request names a new entry, so none can share a prompt. Of the 20, 16 fill the waiting
    // places and the last four are dropped; the request shown takes no place.
    for (int i = 0; i < 20; ++i) q.RequestLogon(i % 16, 0.5f, Entry("e" + std::to_string(i)));
    EXPECT_EQ(q.waitingCount(), 16);
    q.Cancel();
    EXPECT_FALSE(q.showing());
    EXPECT_EQ(q.waitingCount(), 0);
    // With no prompt open there is nothing to answer, and Accept returns an empty list.
    EXPECT_TRUE(q.Accept("u", "p").empty());
}

}  // namespace
}  // namespace nw
