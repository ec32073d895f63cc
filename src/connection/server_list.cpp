/*
 * Keeps the list of servers, stores it in a binary file and brings a chosen server onto a pane.
 * The constructor loads the file; SerializeServerFile and ParseServerFile must agree on the order
 * of fields, as the records carry no tags. A connection passes from the name to the entry, then to
 * the logon check, then to ConnectDisplay, which sets the pane scales and has the host start the
 * session. Entries are shared pointers, so one in use outlives its removal from the list. The list
 * has no lock of its own.
 */
#include "connection/server_list.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>

#include "connection/password_scrambler.h"
#include "platform/byte_io.h"
#include "platform/replace_file.h"

namespace nw {
namespace {

// The reader takes a larger word count for damage, so the writer cuts PINs one character shorter
// than this.
constexpr int32_t kMaxPinCount = 10000;
constexpr size_t kMaxPinLength = kMaxPinCount - 1;
// A file this large is no server list; only its start is read.
constexpr size_t kMaxServerFileBytes = 16 * 1024 * 1024;

// A text line of the file: a line feed inside would split the record.
std::string LineText(const std::string &text) {
    std::string line = text;
    for (char &c : line)
        if (c == '\n') c = ' ';
    return line;
}

// A view value as a sign byte and a magnitude byte; the file holds -255..255.
void WriteSignMagnitude(ByteWriter &w, double value) {
    int v = 0;
    // Clamped before the cast, because converting a double outside int's range is undefined.
    // -300.7 becomes -255 and is written as 1, 255; a value that is not finite becomes 0.
    if (std::isfinite(value)) v = static_cast<int>(std::trunc(std::fmax(-255.0, std::fmin(255.0, value))));
    w.u8(v < 0 ? 1 : 0);
    w.u8(static_cast<uint8_t>((v < 0 ? -v : v) & 0xFF));
}

int ReadSignMagnitude(ByteReader &r) {
    const uint8_t sign = r.u8();
    const int magnitude = r.u8();
    // A sign byte other than 1 reads as positive.
    return sign == 1 ? -magnitude : magnitude;
}

int32_t RandomKey() {
    static std::mt19937 generator{std::random_device{}()};
    static std::mutex lock;
    // The generator is shared by all callers and is not thread-safe, hence the lock.
    std::lock_guard<std::mutex> hold(lock);
    return std::uniform_int_distribution<int32_t>(0, 32767)(generator);
}

}  // namespace

const std::string &CServerEntry::addressLine() const {
    // Lookup goes before dial-up, and dial-up before the plain address. The type written by
    // SerializeServerFile follows the same order, so the line and its meaning stay matched.
    if (useLookup) return lookupName;
    if (dialUp) return phoneNumber;
    return address;
}

std::string ServerMenuName(const std::string &name) {
    // A name of exactly the limit stays whole; a longer one is cut to one below it.
    return name.size() > static_cast<size_t>(kServerNameLimit) ? name.substr(0, kServerNameLimit - 1) : name;
}

std::vector<uint8_t> SerializeServerFile(const std::vector<ServerEntryPtr> &entries,
                                         const std::function<int32_t()> &keyFor) {
    ByteWriter w;
    for (const ServerEntryPtr &e : entries) {
        if (!e) continue;
        const std::string name = LineText(e->name), address = LineText(e->addressLine());
        // An empty name or address line ends the list when it is read back,
        // which would lose every entry after it.
        if (name.empty() || address.empty()) continue;
        w.bytes(name);
        w.u8('\n');
        w.bytes(address);
        w.u8('\n');
        w.bytes(LineText(e->userName));
        w.u8('\n');
        const std::string pin = e->pin.substr(0, kMaxPinLength);
        // The mask keeps the key within 0..32767 whatever the function gives; without a function
        // the key is 0.
        const int32_t key = keyFor ? keyFor() & 0x7FFF : 0;
        const std::vector<int32_t> words = EncodePassword(pin, key);
        w.i32(static_cast<int32_t>(words.size()));
        w.i32(key);
        for (int32_t word : words) w.i32(word);
        WriteSignMagnitude(w, e->zoom);
        WriteSignMagnitude(w, e->pan);
        WriteSignMagnitude(w, e->tilt);
        // Clamped to 16 bits rather than wrapped: 70000 is stored as 65535.
        w.u16be(static_cast<uint16_t>(e->port < 0 ? 0 : e->port > 0xFFFF ? 0xFFFF : e->port));
        // Written as a sign-magnitude pair and read back big-endian: only
        // 0..255 survive the trip.
        WriteSignMagnitude(w, e->extra < 0 ? 0 : e->extra > 255 ? 255 : e->extra);
        // Taken from the name; the entry's own flag is not looked at.
        const bool fisheye = e->name == "linserver";
        // At most 210, so the sum fits the magnitude byte.
        const int type = (e->useLookup ? 200 : e->dialUp ? 100 : 0) + (fisheye ? 10 : 0);
        WriteSignMagnitude(w, type);
    }
    return w.take();
}

ServerFileRead ParseServerFile(const std::vector<uint8_t> &bytes) {
    ServerFileRead read;
    size_t pos = 0;
    auto line = [&] {
        // Takes the text up to a line feed and steps over it. At the end of the data it gives an
        // empty string, which ends the loop below just as an empty name does.
        size_t end = pos;
        while (end < bytes.size() && bytes[end] != '\n') ++end;
        std::string text(bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                         bytes.begin() + static_cast<std::ptrdiff_t>(end));
        pos = end < bytes.size() ? end + 1 : end;
        return text;
    };
    for (;;) {
        const std::string name = line();
        if (name.empty()) break;
        const std::string addressLine = line();
        if (addressLine.empty()) break;
        auto e = std::make_shared<CServerEntry>();
        e->name = name;
        e->userName = line();

        // The binary part starts right after the third line feed. pos moves on once the whole
        // record has been read, by the number of bytes used.
        ByteReader r(bytes.data() + pos, bytes.size() - pos);
        const int32_t count = r.i32();
        // The count is checked before it sizes anything; with the check on the remaining bytes
        // below, a damaged count cannot cause a large allocation.
        if (!r.ok() || count < 0 || count > kMaxPinCount) {
            read.damaged = true;
            break;
        }
        const int32_t key = r.i32();
        if (r.remaining() < static_cast<size_t>(count) * 4) {
            read.damaged = true;
            break;
        }
        std::vector<int32_t> words(static_cast<size_t>(count));
        for (int32_t &word : words) word = r.i32();
        e->pin = DecodePassword(words.data(), count, key);
        e->zoom = ReadSignMagnitude(r);
        e->pan = ReadSignMagnitude(r);
        e->tilt = ReadSignMagnitude(r);
        e->port = r.u16be();
        e->extra = r.u16be();
        const int c = ReadSignMagnitude(r);
        if (!r.ok()) {
            read.damaged = true;
            break;
        }
        pos += r.pos();

        // Undoes the type sum. For 110, 110 % 100 is 10, so the fisheye flag is set; 110 is even,
        // so keepDisplay is 0; 110 is above 99 and below 200, so the entry is dial-up. 200 gives
        // lookup without fisheye.
        e->fisheyeFlag = c % 100 > 9 ? 1 : 0;
        e->keepDisplay = c % 2 != 0 ? 1 : 0;
        // A port of 0 also leads here: with a type below 200 such an entry counts as dial-up.
        if (c % 1000 > 99 || e->port == 0) {
            if (c % 1000 < 200)
                e->dialUp = 1;
            else
                e->useLookup = 1;
        }
        if (e->useLookup)
            e->lookupName = addressLine;
        else if (e->dialUp)
            e->phoneNumber = addressLine;
        else
            e->address = addressLine;
        // Reached by complete records alone, so damage further on costs the rest of the file but
        // not the entries before it.
        read.entries.push_back(std::move(e));
    }
    return read;
}

CServerList::CServerList(ServerListHost &host, std::string fileName)
    : host_(host), fileName_(std::move(fileName)), keyFor_(RandomKey) {
    // The host hears of each loaded server during construction, so it must be ready for calls by
    // then.
    LoadServerFile(fileName_);
}

std::vector<std::string> CServerList::names() const {
    std::vector<std::string> out;
    for (const ServerEntryPtr &e : entries_) out.push_back(e->name);
    return out;
}

void CServerList::AddServer(const std::string &name, const std::string &address, const std::string &userName,
                            const std::string &pin, bool fisheye, int port, const std::string &phoneNumber,
                            bool dialUp, const std::string &lookupName, bool useLookup) {
    auto e = std::make_shared<CServerEntry>();
    // Cut here so the list holds no longer name. Duplicates are not refused; searches and removal
    // then act on the one added first.
    e->name = name.substr(0, kServerNameLimit);
    e->address = address;
    e->userName = userName;
    e->pin = pin;
    e->fisheyeFlag = fisheye ? 1 : 0;
    e->port = port;
    e->phoneNumber = phoneNumber;
    e->dialUp = dialUp ? 1 : 0;
    e->lookupName = lookupName;
    e->useLookup = useLookup ? 1 : 0;
    entries_.push_back(std::move(e));
}

void CServerList::RemoveServer(const std::string &name) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if ((*it)->name == name) {
            // Erasing invalidates the iterator, so the loop must end here.
            entries_.erase(it);
            return;
        }
    }
}

ServerEntryPtr CServerList::FindServer(const std::string &name) const {
    for (const ServerEntryPtr &e : entries_)
        if (e->name == name) return e;
    return nullptr;
}

bool CServerList::SaveServerFile(const std::string &fileName) const {
    for (const ServerEntryPtr &e : entries_) {
        // The method is const, yet it changes the shared entries: anyone holding one sees both
        // flags reset after a save.
        e->fisheyeFlag = e->name == "linserver" ? 1 : 0;
        e->keepDisplay = 0;
    }
    // The file holds the PINs: only its owner may read it.
    return ReplaceFileWithMode(fileName, SerializeServerFile(entries_, keyFor_), 0600);
}

void CServerList::LoadServerFile(const std::string &fileName) {
    std::ifstream in(fileName, std::ios::binary);
    // A missing file is no error and leaves the list as it is.
    if (!in) return;
    std::vector<uint8_t> bytes;
    char chunk[65536];
    // The last read usually comes up short and sets the fail state, so the byte count decides
    // whether there is data to add.
    while (bytes.size() < kMaxServerFileBytes && in.read(chunk, sizeof chunk).gcount() > 0)
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    ServerFileRead read = ParseServerFile(bytes);
    for (ServerEntryPtr &e : read.entries) {
        // The name is passed on before the move, which leaves the pointer empty.
        host_.serverAdded(e->name);
        entries_.push_back(std::move(e));
    }
    if (read.damaged) host_.serverFileDamaged();
}

void CServerList::ConnectDisplayByName(const std::string &name, int pane, float scale) {
    ConnectWithLogon(FindServer(name), pane, scale);
}

void CServerList::ConnectWithLogon(const ServerEntryPtr &entry, int pane, float scale) {
    // FindServer gives null for an unknown name, and the request then ends here without effect.
    if (!entry) return;
    if (entry->hasLogin())
        ConnectDisplay(entry, pane, scale);
    else
        host_.requestLogon(pane, scale, entry);
}

void CServerList::ConnectDisplay(const ServerEntryPtr &entry, int pane, float scale, int32_t startSeconds,
                                 int32_t startMicros, const std::string &name) {
    if (pane < 0 || pane >= kListPanes) return;
    // Without an entry this is playback, which needs a start time or a clip name. Both checks come
    // before the first change to a pane.
    if (!entry && startSeconds == 0 && startMicros == 0 && name.empty()) return;
    host_.setPaneServer(pane, entry);
    // Enlarged panes elsewhere go back to 1 first, so no other connected pane stays above it.
    for (int i = 0; i < kListPanes; ++i)
        if (i != pane && host_.paneConnected(i) && host_.paneScale(i) > 1.0f) host_.setPaneScale(i, 1.0f);
    // Panes belong to groups of four: pane 6 gives 4, so its neighbours are 4, 5 and 7. If 5 is
    // connected, it goes to 0.5 and pane 6 gets 0.5 too, whatever scale was asked for.
    const int group = 4 * (pane / 4);
    bool otherConnected = false;
    for (int i = group; i < group + 4; ++i) {
        if (i == pane) continue;
        const bool connected = host_.paneConnected(i);
        otherConnected = otherConnected || connected;
        if (connected || host_.paneScale(i) >= 1.0f) host_.setPaneScale(i, 0.5f);
    }
    const float wanted = otherConnected ? 0.5f : scale;
    if (host_.paneScale(pane) != wanted) host_.setPaneScale(pane, wanted);
    // A server shown on several panes keeps the first one; -1 means none yet.
    if (entry && entry->showingDisplay == -1) entry->showingDisplay = pane;
    // Last, so the session starts with the pane's server and scale already set.
    host_.startSession(pane, startSeconds, startMicros, name);
}

void CServerList::PlayLocalRecording(int pane, float scale, int32_t startSeconds, int32_t startMicros) {
    // A start time of 0, 0 makes ConnectDisplay return without doing anything, as no clip name is
    // given.
    ConnectDisplay(nullptr, pane, scale, startSeconds, startMicros, "");
}

void CServerList::PlaySavedClip(int pane, float scale, const std::string &clipName) {
    ConnectDisplay(nullptr, pane, scale, 0, 0, clipName);
}

PaneChoice CServerList::ChooseDisplay() const {
    int current = host_.currentPane();
    if (current < 0 || current >= kListPanes) current = 0;
    auto groupHasConnected = [&](int group, int except) {
        for (int i = 4 * group; i < 4 * group + 4; ++i)
            if (i != except && host_.paneConnected(i)) return true;
        return false;
    };
    // The current pane is preferred when free, at full scale if its neighbours are idle and at
    // half if not.
    if (!host_.paneConnected(current))
        return {current, groupHasConnected(current / 4, current) ? 0.5f : 1.0f};
    // Next comes the first group without a connection: if groups 0 and 1 are in use and 2 is idle,
    // the choice is pane 8 at full scale.
    for (int group = 0; group < 4; ++group)
        if (!groupHasConnected(group, -1)) return {4 * group, 1.0f};
    for (int i = 0; i < kListPanes; ++i)
        if (!host_.paneConnected(i)) return {i, 0.5f};
    // With no pane free, the current one is taken over.
    return {current, 1.0f};
}

}  // namespace nw
