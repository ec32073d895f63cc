/*
 * Turns a profile of server version, client version and login outcome into the exact sequence of
 * messages a recorder sends and awaits, then encodes the frames that follow. Most optional fields
 * hang on version thresholds, and many later blocks also depend on access flags or the login
 * result, so these are worked out once by the profile's own methods. The client reads a plain byte
 * stream, which makes the order of steps part of the protocol: one block too many or too few
 * shifts everything after it. ContextOf carries the agreed settings from the handshake to the
 * frame encoder.
 */
#include "fake_dvr/dvr_profile.h"

namespace nwtest {

namespace {

// A field is exchanged only if both ends know it, so the older of the two versions decides.
bool Both(const DvrProfile &p, uint32_t v) { return p.serverVersion >= v && p.clientVersion >= v; }
// Two separate ranges: 4004011 to 4004999, and 4005001 upwards. Version 4005000 lies between them
// and is excluded.
bool RightsServer(uint32_t s) { return s >= 4005001 || (s >= 4004011 && s <= 4004999); }
// Differs from the test above only for 4005001 and 4005002, which send rights but do not let the
// flags decide about schedules.
bool ScheduleServer(uint32_t s) { return s >= 4005003 || (s >= 4004011 && s <= 4004999); }

}  // namespace

int DvrProfile::loginState() const {
    // After a password request the answer decides; otherwise the login letter is itself the
    // verdict. So 'p' answered with 'r' gives 2, and a bare 'g' gives 1 without any password.
    char letter = loginLetter == 'p' ? loginAnswer : loginLetter;
    return letter == 'g' ? 1 : letter == 'r' ? 2 : 0;
}

bool DvrProfile::loginSucceeds() const { return loginState() != 0; }

bool DvrProfile::rightsSent() const { return clientVersion >= 4005001 && RightsServer(serverVersion); }

int32_t DvrProfile::effectiveAccessFlags() const {
    if (rightsSent()) return accessFlags;
    // Without transmitted rights the flags follow from the login. -1 sets every bit; 0xFFFFF83F
    // clears bits 6 to 10, which removes 0x200 but keeps 0x4, 0x8 and 0x800. The fallback of 1 has
    // none of those four.
    if (loginState() == 2) return clientUser == "admin" ? -1 : static_cast<int32_t>(0xFFFFF83Fu);
    return 1;
}

Script HandshakeScript(const DvrProfile &p) {
    Script s;
    const uint32_t S = p.serverVersion, C = p.clientVersion;
    s.expect("camera", 1);
    s.send(LE32(static_cast<int32_t>(S)));
    // An older server never asks for the client version, yet the profile's value still steers the
    // later conditions.
    if (S >= 2005000) {
        s.send(LE32(p.serverType));
        s.expect("client version", 4);
    }
    if (Both(p, 4004000)) {
        s.send(LE32(p.numAudio));
        s.expect("connection kind", 1);
    }
    s.send(Cat({LE32(p.timeSeconds), LE32(p.timeMicros)}));
    if (Both(p, 4005012)) s.send(LE32(p.minutesWest));
    s.send(Bytes{p.stateByte});
    s.expect("request value", 4);
    if (Both(p, 4003003)) s.expect("dial-up flag", 1);
    if (Both(p, 4005011)) s.expect("primary flag", 1);
    if (p.afterPrimaryFlag) {
        // The hook is copied because the step runs later, when the profile may be gone.
        auto hook = p.afterPrimaryFlag;
        s.call([hook](Peer &peer) {
            hook(peer);
            return true;
        });
    }
    if (Both(p, 4004002)) s.send(p.paramBlock);
    // The thresholds differ by one between server and client, so the shared helper cannot be used.
    // The camera block below depends on the server version alone once this holds.
    if (S >= 4005006 && C >= 4005005) {
        s.send(LE32(p.numPos));
        if (S >= 4006005) s.send(p.posCameras);
    }

    // Login.
    s.send(Cat({p.beforeLetter, Bytes{static_cast<uint8_t>(p.loginLetter)}}));
    s.expect("login request", 1);
    if (p.loginLetter == 'x') return s;
    if (p.loginLetter == 'p') {
        const int32_t key = p.key;
        const char answer = p.loginAnswer;
        s.send(LE32(key));
        s.call([answer](Peer &peer) {
            Bytes b;
            if (!peer.receive("user name length", 4, b)) return false;
            const int32_t length = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
            // Refuses zero, negative or very large lengths before they are used as a receive size.
            // The word count below gets the same limits, being multiplied by four.
            if (length <= 0 || length > 4096) return false;
            if (!peer.receive("user name", static_cast<size_t>(length), b)) return false;
            if (!peer.receive("word count", 4, b)) return false;
            const int32_t words = static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24);
            if (words <= 0 || words > 4096) return false;
            if (!peer.receive("password words", static_cast<size_t>(words) * 4, b)) return false;
            return peer.send(Bytes{static_cast<uint8_t>(answer)});
        });
    }
    if (!p.loginSucceeds()) return s;

    // Rights, cameras, schedules, key events, logins, users.
    const int32_t flags = p.effectiveAccessFlags();
    if (p.rightsSent()) s.send(Cat({LE32(p.cameraMask), LE32(p.soundMask), LE32(p.accessFlags)}));
    s.send(LE32(p.numCams));
    if (p.afterCameraCount) {
        auto hook = p.afterCameraCount;
        s.call([hook](Peer &peer) {
            hook(peer);
            return true;
        });
        s.drain("stalled", 10000);
        return s;
    }
    // Names go out only for 1 to 19 cameras; any other count is sent without them. Cameras beyond
    // the given list get an empty name, so the number of strings still equals the count.
    if (Both(p, 4003000) && p.numCams >= 1 && p.numCams <= 19) {
        for (int i = 0; i < p.numCams; ++i)
            s.send(TextZ(i < static_cast<int>(p.cameraNames.size()) ? p.cameraNames[i] : ""));
    }
    // Flag 0x8 decides only when both versions are new enough; otherwise a full login does. Server
    // 4005002 with client 4005012 sends rights, but its schedules still depend on login state 2.
    const bool schedules = (C >= 4005003 && ScheduleServer(S)) ? (flags & 0x8) != 0 : p.loginState() == 2;
    if (schedules) {
        for (int i = 0; i < p.numCams; ++i)
            s.send(i < static_cast<int>(p.scheduleBlocks.size()) ? p.scheduleBlocks[i] : ScheduleBlock({}));
    }
    if (S < 2007001 || C < 2007001) {
        for (int i = 0; i < p.numCams; ++i)
            s.send(i < static_cast<int>(p.keyEventBlocks.size())
                       ? p.keyEventBlocks[i]
                       : KeyEventListBlock(static_cast<uint8_t>(i), {}, C < 4001003, 0.0f));
    }
    // A client counts as a follower only if both versions exchange the primary flag; with older
    // pairs the setting is ignored. A follower gets the logins block only when flag 0x4 is clear.
    const bool primary = !(Both(p, 4005011) && p.clientIsFollower);
    if (S > 2005000 && (primary || (flags & 0x4) == 0)) s.send(p.loginsBlock);
    const bool users = p.rightsSent() ? (flags & 0x200) != 0 : p.clientUser == "admin";
    if (users) s.send(p.usersBlock);

    // View values, picture format, channel, alarms, client id, panorama.
    s.expect("view values", 33);
    s.expect("display mode", 1);
    s.send(Bytes{p.vqual});
    // Both halves of the byte must be non-zero: 0x22 continues, while 0x20 or 0x02 ends the script
    // here.
    if ((p.vqual >> 4) == 0 || (p.vqual & 15) == 0) return s;
    s.send(p.channelInfo);
    if ((flags & 0x800) && S > 4005007 && C > 4005007) {
        s.send(LE32(p.alarmCount));
        // A count outside 0 to 32 is still sent, but no states follow and the script stops.
        if (p.alarmCount < 0 || p.alarmCount > 32) return s;
        s.send(p.alarmStates);
    }
    if (Both(p, 4004000)) s.send(LE32(p.clientId));
    if (Both(p, 4004009)) {
        s.send(p.panoInts);
        s.send(p.panoDoubles);
        s.expect("pano echo", 1024);
    }
    if (p.loginState() == 2) {
        s.expect("view repeat", 9);
        s.expect("view repeat", 9);
    }
    return s;
}

FrameContext ContextOf(const DvrProfile &p) {
    FrameContext c;
    c.serverVersion = p.serverVersion;
    c.clientVersion = p.clientVersion;
    // Bit 2 of the state byte: 0x06 turns position reports on. multiRegion stays false here, so a
    // test that wants region numbers must set it.
    c.positionReports = (p.stateByte >> 2) & 1;
    c.pano = Both(p, 4004009);
    return c;
}

// Appends the fields in wire order, leaving out those the context rules out. With the default
// profile's context a default frame is 64 bytes, 60 of them ahead of the 4-byte picture.
Bytes EncodeFrame(const FakeFrame &f, const FrameContext &c) {
    const uint32_t S = c.serverVersion, C = c.clientVersion;
    auto both = [&](uint32_t v) { return S >= v && C >= v; };
    Bytes b;
    auto put = [&](const Bytes &x) { b.insert(b.end(), x.begin(), x.end()); };
    if (c.positionReports) b.insert(b.end(), {f.zoomSign, f.zoom, f.tiltSign, f.tilt, f.panSign, f.pan});
    if (c.multiRegion) put(LE32(f.regionIndex));
    b.push_back(f.vqual);
    b.push_back(f.jpegQual);
    // The announced size can be set apart from the real one, which lets a test send a false length
    // with an unchanged picture.
    put(LE32(f.nbytesGiven ? f.nbytes : static_cast<int32_t>(f.picture.size())));
    if (both(4002005)) put(LE32(f.rtjpeg));
    if (c.pano && both(4004009)) put(Cat({LE32(f.panoX), LE32(f.panoY)}));
    put(LE32(static_cast<int32_t>(f.options)));
    if (S >= 4005006 && C >= 4005005) {
        put(LE32(f.posCount));
        if (f.posCount > 0) put(f.posBlock);
    }
    if (both(4000000))
        put(Cat({LE32(static_cast<int32_t>(f.optionFiles)), LE32(static_cast<int32_t>(f.optionSched))}));
    auto bit = [&](int i) { return (f.options >> i) & 1u; };
    // Bits 4 and 11 are not in this list, so setting them changes the options word but adds no
    // payload.
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 12})
        if (bit(i)) put(f.payloads[i]);
    // Newer pairs send the key-event and schedule blocks as supplied, so the caller must keep them
    // in step with optionFiles and optionSched. Older pairs use option bits 13 to 20 instead.
    if (both(4000000)) {
        for (const auto &block : f.fileBlocks) put(block);
        for (const auto &block : f.schedBlocks) put(block);
    } else {
        for (int i = 13; i <= 20; ++i)
            if (bit(i)) put(f.payloads[i]);
    }
    if (bit(21) && S > 2005000) put(f.payloads[21]);
    if (bit(29) && both(3004000)) put(f.payloads[29]);
    put(Cat({LE32(f.serverSeconds), LE32(f.serverMicros), LE32(f.captureSeconds), LE32(f.captureMicros),
             LE32(f.channel)}));
    put(f.picture);
    return b;
}

Script &SendFrame(Script &s, const FakeFrame &f, const FrameContext &c) {
    // The frame is encoded now, so later changes to f do not reach the script. Awaiting the
    // acknowledgement holds the next step back until the client has answered.
    s.send(EncodeFrame(f, c));
    s.expectBytes("ack", Bytes{'c'});
    return s;
}

}  // namespace nwtest
