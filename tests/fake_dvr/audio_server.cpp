/*
 * Plays the audio side of a recorder towards a client under test. Profiles and stream descriptions
 * are turned into bytes up front or into step functions that run later on the connection, so those
 * steps own copies of what they need. Sending sound is driven by the client: its grants are read
 * between frames and each frame spends one. Every listen step builds its own ListenServer, so
 * credit and counts start at zero and do not carry over from an earlier step. The talk reader is
 * the reverse direction and hands its findings to the test through a locked capture.
 */
#include "fake_dvr/audio_server.h"

#include <chrono>

#include "connection/password_words.h"

namespace nwtest {

namespace {

// Needs four bytes from at onwards; the size is not checked here. The parts are joined as unsigned
// so that a high top byte does not shift into a sign bit. E1 10 00 00 gives 4321.
int32_t ReadLE32(const Bytes &b, size_t at) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
                                (static_cast<uint32_t>(b[at + 2]) << 16) |
                                (static_cast<uint32_t>(b[at + 3]) << 24));
}

}  // namespace

// Each early return marks a point where the exchange is expected to stop, so the script neither
// sends nor waits for anything further.
Script AudioOpeningScript(const AudioDvrProfile &p) {
    Script s;
    s.expectBytes("source", Bytes{p.source});
    s.send(LE32(p.serverVersion));
    if (p.serverVersion < 4004000) return s;  // the client goes at once, negative versions too
    s.send(LE32(p.serverType));
    s.expectBytes("client version", LE32(p.clientVersion));
    s.send(LE32(p.numAudio));
    s.expectBytes("connection kind", Cat({Bytes{1}, LE32(p.clientId)}));
    s.send(Cat({p.beforeLetter, Bytes{static_cast<uint8_t>(p.loginLetter)}}));
    // With 20 or more bytes ahead of the letter no reply is expected; with 19 the client must
    // still find the letter and answer.
    if (p.beforeLetter.size() >= 20) return s;
    s.expectBytes("login reply", Bytes{'g'});
    if (p.loginLetter == 'x') return s;
    // Letters other than 'p' and 'x' skip the password exchange and go straight to the start pair.
    if (p.loginLetter == 'p') {
        s.send(LE32(p.key));
        // The length counts the closing zero, so "admin" is announced as 6.
        s.expectBytes("user name length", LE32(static_cast<int32_t>(p.user.size() + 1)));
        s.expectBytes("user name", TextZ(p.user));
        s.expectBytes("word count", LE32(static_cast<int32_t>(p.password.size() + 1)));
        // The profile is captured by value because this step runs after the function has returned.
        s.call([p](Peer &peer) {
            Bytes b;
            // One 32-bit word per character plus one more: "secret" takes 7 words, 28 bytes.
            if (!peer.receive("password words", (p.password.size() + 1) * 4, b)) return false;
            std::vector<int32_t> words;
            for (size_t i = 0; i < b.size(); i += 4) words.push_back(ReadLE32(b, i));
            // Compares the unscrambled text, using the key sent above, so the test does not depend
            // on the scrambled form.
            if (nw::UnscramblePassword(words, p.key) != p.password) {
                peer.fail("password words do not give the password");
                return false;
            }
            return true;
        });
        s.send(Bytes{static_cast<uint8_t>(p.loginAnswer)});
        if (p.loginAnswer != 'g' && p.loginAnswer != 'r') return s;
    }
    if (p.expectStart) s.expectBytes("start", Cat({LE32(p.startSeconds), LE32(p.startMicros)}));
    return s;
}

Bytes TestSoundFrame(int frameBytes, int k, bool gsm) {
    Bytes f(static_cast<size_t>(frameBytes));
    // The value wraps at 256. Byte 1 of frame 1 is 53 + 7 + 13 = 73, so a swapped frame or a
    // shifted byte shows up.
    for (int i = 0; i < frameBytes; ++i) f[i] = static_cast<uint8_t>(0x35 + 7 * k + 13 * i);
    // Overwrites the first byte after the fill. It carries the low four bits of k, so it repeats
    // after 16 frames while the other bytes still differ.
    if (gsm && frameBytes > 0) f[0] = static_cast<uint8_t>(0xD0 | (k & 0x0F));
    return f;
}

FakeSoundStream TestSoundStream(int frames, int framesPerSync) {
    FakeSoundStream s;
    s.framesPerSync = framesPerSync;
    for (int k = 0; k < frames; ++k) s.frames.push_back(TestSoundFrame(s.frameBytes, k));
    return s;
}

Bytes EncodeSoundHeader(const FakeSoundStream &s) {
    // One marker byte and nine 32-bit values make 37 bytes, the same size the talk reader expects
    // for a header.
    return Cat({Bytes{s.marker}, LE32(s.version), LE32(s.framesPerSync), LE32(s.codec), LE32(s.channels),
                LE32(s.rate), LE32(s.bits), LE32(s.frameBytes), LE32(s.startSeconds), LE32(s.startMicros)});
}

static Bytes MarkBefore(const FakeSoundStream &s, int k) {
    // Zero or negative framesPerSync means no marks at all, and testing it first keeps the
    // remainder from dividing by zero.
    if (s.framesPerSync <= 0 || k % s.framesPerSync != 0) return {};
    // Microseconds since the epoch need 64 bits. Frame 60 of a stream starting at 1700000000 is
    // 1.2 s in, so its mark carries 1700000001 and 200000.
    const int64_t t =
        static_cast<int64_t>(s.startSeconds) * 1000000 + s.startMicros + static_cast<int64_t>(k) * 20000;
    // Only the letter changes; the mark keeps its ten bytes, so the stream stays aligned. It has
    // no effect on a frame that gets no mark.
    const uint8_t z = k == s.dropSyncAtFrame ? 'y' : 'z';
    return Cat(
        {Bytes{'\n', z}, LE32(static_cast<int32_t>(t / 1000000)), LE32(static_cast<int32_t>(t % 1000000))});
}

Bytes EncodeSoundFrame(const FakeSoundStream &s, int k) { return Cat({MarkBefore(s, k), s.frames[k]}); }

// The end marker is a frame of bytes 0, 1, 2 and so on, and takes the next frame index for its
// mark: after 20 frames with a mark every 10 it has one, after 25 it has none.
Bytes EncodeEndMarker(const FakeSoundStream &s) {
    Bytes end(static_cast<size_t>(s.frameBytes));
    for (int i = 0; i < s.frameBytes; ++i) end[i] = static_cast<uint8_t>(i);
    return Cat({MarkBefore(s, static_cast<int>(s.frames.size())), end});
}

bool ListenServer::ReadClient(int waitMs) {
    bool first = true;
    // Only the first message may be waited for; later rounds take what is already there. Returning
    // true can therefore mean that nothing arrived.
    while (peer_.clientSendsWithin(first ? waitMs : 0)) {
        first = false;
        const int letter = peer_.receiveByte("client letter", 1000);
        Bytes b;
        if (letter == 'q') {
            if (!peer_.receive("credit", 4, b, 1000)) return false;
            const int32_t n = ReadLE32(b, 0);
            credit_ += n;
            granted_ += n;
            // Records how many frames had gone out when the grant was read, so a grant read before
            // the first frame is noted as 0.
            grantsBefore_.push_back(sent_);
        } else if (letter == 'l') {
            if (!peer_.receive("live request", 4, b, 1000)) return false;
            ++requests_;
        } else if (letter == 'f') {
            if (!peer_.receive("file request", 20, b, 1000)) return false;
            ++requests_;
        } else {
            peer_.fail("unexpected client letter " + std::to_string(letter));
            return false;
        }
    }
    return true;
}

bool ListenServer::SendStream(const Bytes &letter, const FakeSoundStream &s) {
    if (!peer_.send(Cat({letter, EncodeSoundHeader(s)}))) return false;
    const int count = static_cast<int>(s.frames.size());
    // Runs one round more than there are frames, for the end marker. That marker spends a credit
    // too, so 20 frames and their end need 21.
    for (int k = 0; k <= count; ++k) {
        // Picks up waiting grants even while credit remains, so they are recorded near the frame
        // at which they came. The longer wait below applies only once credit has run out.
        if (!ReadClient(0)) return false;
        if (credit_ <= 0 && !ReadClient(5000)) return false;
        // Tested again because ReadClient also returns true when the wait passes without a grant.
        if (credit_ <= 0) {
            peer_.fail("no credit for frame " + std::to_string(k));
            return false;
        }
        const bool end = k == count;
        if (end && !s.endMarker) break;
        if (!peer_.send(end ? EncodeEndMarker(s) : EncodeSoundFrame(s, k))) return false;
        --credit_;
        ++sent_;
        if (k == s.pauseAfterFrame && s.resume) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Keeps reading during the pause so that grants and requests are still counted; the 10
            // ms slices let it notice resume soon after it is set.
            while (!s.resume->load() && std::chrono::steady_clock::now() < until)
                if (!ReadClient(10)) return false;
        }
    }
    return true;
}

Script::StepFunction SendListenStream(Bytes letter, FakeSoundStream s,
                                      std::shared_ptr<std::vector<int>> grants) {
    return [letter = std::move(letter), s = std::move(s), grants](Peer &peer) {
        ListenServer server(peer);
        bool ok = server.SendStream(letter, s);
        // Filled in even when sending failed, so a test can still see which grants arrived.
        if (grants) *grants = server.grantsBefore();
        return ok;
    };
}

Script::StepFunction ReadListenClient(int waitMs) {
    return [waitMs](Peer &peer) {
        ListenServer server(peer);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (std::chrono::steady_clock::now() < end)
            if (!server.ReadClient(20)) return false;
        return true;
    };
}

Script::StepFunction AwaitListenRequest(int waitMs) {
    return [waitMs](Peer &peer) {
        ListenServer server(peer);
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        // The request count is tested before the clock, so a request read in the last slice still
        // counts.
        while (server.requests() == 0 && std::chrono::steady_clock::now() < end)
            if (!server.ReadClient(20)) return false;
        if (server.requests() == 0) peer.fail("no sound request");
        return server.requests() > 0;
    };
}

Script::StepFunction ReceiveTalkStream(std::shared_ptr<TalkCapture> capture, int framesPerSync,
                                       int frameBytes, int timeoutMs) {
    return [capture, framesPerSync, frameBytes, timeoutMs](Peer &peer) {
        Bytes header;
        if (!peer.receive("talk header", 37, header, timeoutMs)) return false;
        {
            // The test may look at the capture while this step is running. The header is stored at
            // once, and the lock is not held during a receive, so a slow client does not block the
            // test.
            std::lock_guard<std::mutex> lock(capture->lock);
            capture->header = header;
        }
        Bytes end(static_cast<size_t>(frameBytes));
        for (int i = 0; i < frameBytes; ++i) end[i] = static_cast<uint8_t>(i);
        for (int k = 0;; ++k) {
            // framesPerSync must not be zero. With 10, marks are expected before frames 0, 10 and
            // 20, and before the end marker if its index falls on such a multiple.
            const bool sync = k % framesPerSync == 0;
            Bytes mark, frame;
            if (sync) {
                if (!peer.receive("talk mark", 10, mark, timeoutMs)) return false;
                if (mark[0] != '\n' || mark[1] != 'z') {
                    std::lock_guard<std::mutex> lock(capture->lock);
                    capture->problem = "frame " + std::to_string(k) + " without its sync mark";
                    return false;
                }
            }
            if (!peer.receive("talk frame", static_cast<size_t>(frameBytes), frame, timeoutMs)) return false;
            std::lock_guard<std::mutex> lock(capture->lock);
            // Tested before storing, so the end marker and its mark stay out of frames and
            // syncFrames. A coded frame with exactly these bytes would be taken for the end.
            if (frame == end) {
                capture->endMarker = true;
                capture->endMarkerHadSync = sync;
                return true;
            }
            if (sync) {
                capture->syncFrames.push_back(k);
                // The two times follow the two mark letters, hence offsets 2 and 6.
                capture->syncTimes.push_back({ReadLE32(mark, 2), ReadLE32(mark, 6)});
            }
            capture->frames.push_back(frame);
        }
    };
}

}  // namespace nwtest
