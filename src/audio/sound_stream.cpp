/*
 * Carries sound frames over a socket in both directions: a talk sender that drains a frame ring,
 * and a listen loop that answers request letters, unpacks streams and hands decoded samples to an
 * output. Both ends count frames modulo the same framesPerSync, the sender in SoundFrameCounter
 * and the receiver in frameInGroup, so the two counts must advance together, end marker included.
 * The header has to come first because it fixes the frame size and the receiver's ring. The shared
 * atomic state steers the loops: a stop ends them, while a resync mutes playback until the next
 * stream.
 */
#include "audio/sound_stream.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "connection/time_values.h"
#include "platform/byte_io.h"

namespace nw {

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Timeval Now(const std::function<Timeval()> &clock) {
    if (clock) return clock();
    Timeval t;
    getTimeOfDay(t);
    return t;
}

// A partial send counts as a failure, since the peer could no longer tell where the next field
// starts.
int SendAllOf(AudioSocket &s, const ByteWriter &w) {
    const int n = static_cast<int>(w.size());
    return s.Send(w.data().data(), n) == n ? 1 : -1;
}

// n bytes or the failure: kSoundReceiveError for an error, a stop or a close.
bool ReceiveAll(AudioSocket &s, void *buffer, int n) { return s.Receive(buffer, n) == n; }

bool ReceiveI32(AudioSocket &s, int32_t &v) {
    uint8_t b[4];
    if (!ReceiveAll(s, b, 4)) return false;
    ByteReader r(b, 4);
    v = r.i32();
    return true;
}

}  // namespace

std::vector<uint8_t> SoundEndMarker(int frameBytes) {
    std::vector<uint8_t> marker(frameBytes > 0 ? static_cast<size_t>(frameBytes) : 0);
    for (size_t i = 0; i < marker.size(); ++i) marker[i] = static_cast<uint8_t>(i);
    return marker;
}

// The expected value wraps as in SoundEndMarker, so byte 256 must be 0 again. A size of zero or
// less gives false; without that test the skipped loop would report an end marker for a frame with
// no bytes.
bool IsSoundEndMarker(const uint8_t *frame, int frameBytes) {
    for (int i = 0; i < frameBytes; ++i)
        if (frame[i] != static_cast<uint8_t>(i)) return false;
    return frameBytes > 0;
}

// One marker byte and nine 32-bit values make up the 37 bytes of kSoundStreamHeaderBytes.
// SoundNetworkReceiveHeader reads them in this same order, so a field added or moved here has to
// change there and in the constant too.
int SoundNetworkSendHeader(AudioSocket &s, uint32_t version, int32_t framesPerSync, Timeval start,
                           const SoundFrameRing &ring) {
    ByteWriter w;
    w.u8(kSoundStreamMarker);
    w.u32(version);
    w.i32(framesPerSync);
    w.i32(ring.codecType());
    w.i32(ring.channels());
    w.i32(ring.rate());
    w.i32(ring.bits());
    w.i32(ring.frameBytes());
    w.i32(start.seconds);
    w.i32(start.microseconds);
    return SendAllOf(s, w);
}

int SendSoundFrame(AudioSocket &s, SoundFrameCounter &counter, Timeval time, const uint8_t *frame,
                   int frameBytes, std::atomic<int> *credit, const std::function<bool()> &stop) {
    if (credit != nullptr) {
        // Without a stop function this wait ends only when another thread raises the credit.
        while (credit->load() <= 0) {
            if (stop && stop()) return -1;
            SleepMs(10);
        }
    }
    ByteWriter w;
    if (counter.index == 0) {
        w.u8('\n');
        w.u8('z');
        w.i32(time.seconds);
        w.i32(time.microseconds);
    }
    w.bytes(frame, static_cast<size_t>(frameBytes));
    if (SendAllOf(s, w) < 0) return -1;
    // With framesPerSync 10 the index runs from 0 to 9, so frames 0, 10 and 20 carry the mark. A
    // value of zero or below keeps the index at 0, which avoids a remainder by zero and puts a
    // mark before each frame.
    counter.index = counter.framesPerSync > 0 ? (counter.index + 1) % counter.framesPerSync : 0;
    if (credit != nullptr) credit->fetch_sub(1);
    return 1;
}

int SendTalkStream(AudioSocket &s, SoundFrameRing &ring, int32_t framesPerSync, uint32_t version,
                   const std::atomic<int> &state, const std::function<Timeval()> &clock) {
    const int frameBytes = ring.frameBytes();
    const std::vector<uint8_t> endMarker = SoundEndMarker(frameBytes);
    // Only what is captured from now on is sent.
    int32_t read = ring.writeIndex.load();
    // The position is taken before the header goes out, so frames captured during that send are
    // still streamed.
    ring.readIndex = read;
    if (SoundNetworkSendHeader(s, version, framesPerSync, Now(clock), ring) < 0) return -1;
    SoundFrameCounter counter{0, framesPerSync};
    std::vector<uint8_t> frame(static_cast<size_t>(frameBytes));
    while (state.load() == kAudioRunning) {
        if (read == ring.writeIndex.load()) {
            SleepMs(10);
            continue;
        }
        Timeval captured;
        ring.CopyFrame(read, frame.data(), &captured);
        if (SendSoundFrame(s, counter, captured, frame.data(), frameBytes) < 0) return -1;
        read = (read + 1) % SoundFrameRing::kSlots;
        ring.readIndex = read;
    }
    // The end marker travels as an ordinary frame, so it gets a sync mark when it falls on the
    // start of a group. The receiver expects ten mark bytes at that point and would otherwise take
    // the marker's first bytes for a bad mark.
    return SendSoundFrame(s, counter, ring.TimeAt(read), endMarker.data(), frameBytes);
}

int SoundNetworkReceiveHeader(AudioSocket &s, SoundFileReader &receiver) {
    uint8_t bytes[kSoundStreamHeaderBytes];
    // The marker is read alone, so a peer that sends something else is refused after one byte
    // instead of blocking for the other 36.
    if (!ReceiveAll(s, bytes, 1)) return kSoundReceiveError;
    if (bytes[0] != kSoundStreamMarker) {
        std::fprintf(stderr, "SoundNetworkReceiveHeader failed\n");
        return kSoundBadMarker;
    }
    if (!ReceiveAll(s, bytes + 1, kSoundStreamHeaderBytes - 1)) return kSoundReceiveError;
    ByteReader r(bytes + 1, kSoundStreamHeaderBytes - 1);
    const int32_t version = r.i32();
    const int32_t framesPerSync = r.i32();
    SoundStreamFormat format;
    format.codecType = r.i32();
    format.channels = r.i32();
    format.rate = r.i32();
    format.bits = r.i32();
    format.frameBytes = r.i32();
    Timeval start;
    start.seconds = r.i32();
    start.microseconds = r.i32();
    const std::string problem = CheckSoundStreamFormat(format, framesPerSync);
    std::unique_ptr<SoundFrameRing> ring = problem.empty() ? CreateSoundFrameRing(format) : nullptr;
    if (!ring) {
        std::fprintf(stderr, "ERROR: sound stream header refused: %s\n",
                     problem.empty() ? "unusable format" : problem.c_str());
        return kSoundBadHeader;
    }
    // The receiver is filled in only after the format has passed and the ring exists, so a refused
    // header leaves its earlier contents as they were.
    receiver.version = version;
    receiver.framesPerSync = framesPerSync;
    receiver.frameInGroup = 0;
    receiver.streamStart = start;
    receiver.syncTime = start;
    receiver.frameTime = start;
    receiver.ring = std::move(ring);
    return 1;
}

int ReceiveSoundFrame(AudioSocket &s, SoundFileReader &receiver, uint8_t *frame, int &credit) {
    // Credit is topped up before it runs out, so the sender need not pause for a grant. Starting
    // from 0, the first call grants 50 and leaves 49, the second grants again and leaves 98, and
    // the next grant comes when the count is back at 49.
    if (credit < kSoundCredit) {
        ByteWriter w;
        w.u8('q');
        w.i32(kSoundCredit);
        if (SendAllOf(s, w) < 0) return kSoundReceiveError;
        credit += kSoundCredit;
    }
    if (receiver.frameInGroup == 0) {
        uint8_t mark[kSoundMarkBytes];
        if (!ReceiveAll(s, mark, kSoundMarkBytes)) return kSoundReceiveError;
        if (mark[0] != '\n' || mark[1] != 'z') return kSoundNoSyncMark;
        ByteReader r(mark + 2, 8);
        receiver.syncTime.seconds = r.i32();
        receiver.syncTime.microseconds = r.i32();
    }
    if (!ReceiveAll(s, frame, receiver.ring->frameBytes())) return kSoundReceiveError;
    // Only the first frame of a group brings its time along; later ones are placed by their
    // position. At 20 ms a frame, the frame with index 3 lies 60 ms after the mark. The product is
    // 64-bit so that a large group cannot overflow it.
    const int64_t sinceSync = static_cast<int64_t>(receiver.frameInGroup) * receiver.frameDurationUs();
    receiver.frameTime = FromMicroseconds(ToMicroseconds(receiver.syncTime) + sinceSync);
    receiver.frameInGroup = (receiver.frameInGroup + 1) % receiver.framesPerSync;
    --credit;
    return 1;
}

MixerListenOutput::MixerListenOutput(SoundMixer &mixer, std::function<bool()> stop)
    : mixer_(mixer), stop_(std::move(stop)) {}

void MixerListenOutput::StreamStarts() {
    ClearSoundMixer(mixer_);
    mixer_.setCurrentTime({});
    StartMixerWriter(mixer_, writer_);
}

void MixerListenOutput::Play(const int16_t *samples, int count, Timeval time) {
    // Microseconds per block of 160 samples: at a rate of 8000 that is 1000000 / 50 = 20000. Rates
    // below 160 would make the inner quotient 0, so they take the fixed 20000.
    const int64_t d = mixer_.rate() >= 160 ? 1000000 / (mixer_.rate() / 160) : 20000;
    // Each block gets its own start time, the third one 2 * d after the frame's. Samples left over
    // after the last whole block are not mixed.
    for (int i = 0; i + kMixerFrameSamples <= count; i += kMixerFrameSamples)
        MixSoundFrame(mixer_, samples + i, writer_,
                      FromMicroseconds(ToMicroseconds(time) + (i / kMixerFrameSamples) * d), stop_);
}

void MixerListenOutput::FrameReceived(Timeval time) { mixer_.setCurrentTime(time); }

int ReceiveSoundStream(AudioSocket &s, ListenOutput &output, std::atomic<int> &state) {
    SoundFileReader receiver;
    int expected = kAudioResync;
    state.compare_exchange_strong(expected, kAudioRunning);  // a stop stays a stop
    output.StreamStarts();
    int result = SoundNetworkReceiveHeader(s, receiver);
    if (result <= 0) return result;
    int credit = 0;
    uint8_t frame[kMaxSoundFrameBytes];
    int16_t samples[kMaxDecodedSamples];
    const int frameBytes = receiver.ring->frameBytes();
    while (state.load() != kAudioStop) {
        result = ReceiveSoundFrame(s, receiver, frame, credit);
        if (result < 0) {
            // A receive that fails once a stop is set counts as a normal end.
            if (state.load() == kAudioStop) break;
            std::fprintf(stderr, "ERROR: receiving sound file\n");
            return result;
        }
        // Tested before the push, so the marker's bytes never reach the ring or the decoder.
        if (IsSoundEndMarker(frame, frameBytes)) break;
        PushSoundFrame(*receiver.ring, frame);
        const int count = DecodeSoundFrameLinear(*receiver.ring, samples);
        // During a resync frames are still read, decoded and reported to FrameReceived. This
        // consumes the old stream up to its end marker, so the request loop finds the next letter
        // where it expects one.
        if (count > 0 && state.load() != kAudioResync) output.Play(samples, count, receiver.frameTime);
        output.FrameReceived(receiver.frameTime);
    }
    std::fprintf(stderr, "done receiving file\n");
    return 1;
}

int SoundRequestLoop(AudioSocket &s, ListenOutput &output, std::atomic<int> &state) {
    // Turns a failure into the normal result 1 when a stop was set meanwhile, since a stop can
    // itself make a receive fail.
    auto failed = [&](int code) { return state.load() == kAudioStop ? 1 : code; };
    while (state.load() != kAudioStop) {
        uint8_t letter = 0;
        int got = s.Receive(&letter, 1);
        if (got == 0) return state.load() == kAudioStop ? 1 : 0;
        if (got < 0) return failed(kSoundReceiveError);
        int32_t values[5] = {};
        int result = 1;
        switch (letter) {
        case 'k': {
            int32_t length = 0;
            if (!ReceiveI32(s, values[0]) || !ReceiveI32(s, length)) return failed(kSoundReceiveError);
            // The length comes from the peer, so its range is checked before it sizes the buffer.
            if (length < 0 || length > kMaxSoundIndexBytes) {
                std::fprintf(stderr, "ERROR: sound file index of %d bytes refused\n", length);
                return kSoundBadIndexLength;
            }
            std::vector<uint8_t> block(static_cast<size_t>(length));
            if (length > 0 && !ReceiveAll(s, block.data(), length)) return failed(kSoundReceiveError);
            block.resize(block.size() - block.size() % kSoundEventBytes);  // a partial record is dropped
            std::fprintf(stderr, "sound files: \n");
            for (const SoundEventRecord &r : ParseSoundEvents(block))
                std::fprintf(stderr, "%08d: %d %d\n", r.number, r.start.seconds, r.end.seconds);
            break;
        }
        case 'l':
            // The source is not used here, but its four bytes must be consumed before the stream
            // header.
            if (!ReceiveI32(s, values[0])) return failed(kSoundReceiveError);
            result = ReceiveSoundStream(s, output, state);
            break;
        case 'f':
            for (int32_t &v : values)
                if (!ReceiveI32(s, v)) return failed(kSoundReceiveError);
            result = ReceiveSoundStream(s, output, state);
            break;
        case 'x': return 1;
        default: std::fprintf(stderr, "unknown sound request %c\n", letter); return kSoundUnknownRequest;
        }
        if (result < 0) return failed(result);
        if (result == 0) return failed(kSoundReceiveError);
    }
    return 1;
}

int RequestLiveSound(AudioSocket &s, int32_t source) {
    ByteWriter w;
    w.u8('l');
    w.i32(source);
    return SendAllOf(s, w);
}

int RequestSoundFile(AudioSocket &s, const int32_t values[5]) {
    ByteWriter w;
    w.u8('f');
    for (int i = 0; i < 5; ++i) w.i32(values[i]);
    return SendAllOf(s, w);
}

}  // namespace nw
