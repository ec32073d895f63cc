// The frame loop of a session and the frame messages it receives.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "connection/action_packet.h"
#include "connection/camera_display.h"
#include "connection/diagnostics.h"
#include "connection/login_list.h"
#include "connection/motion_wire.h"
#include "connection/pano_settings.h"
#include "connection/protocol_versions.h"
#include "connection/session_runner.h"
#include "platform/byte_io.h"

namespace nw {

namespace {

// Receives a session's frames one message at a time, puts each picture into a ring of slots and
// shows buffered frames as sound and pacing allow. frameLoop asks for a frame by sending one byte
// and calls RecvFrame, which reads the fields in strict wire order: header, payloads chosen by
// option bits, times, picture. The peer marks no boundaries, so a field skipped or read twice
// shifts everything after it. Results are passed up as a byte count, 0 for a closed peer or a
// message without a picture, -1 for a stop and -2 for an error.
constexpr int kMaxFrameBytes = 3000000;
constexpr int kPieceSize = 1024;
constexpr int kPosBlockSize = 1024;
constexpr int kServerTextWidth = 200;
constexpr int kMaxHeaderBytes = 44;  // fields 1 to 12 with every condition met
constexpr int kTimeFieldBytes = 20;  // server time, capture time, channel

// Needs a bit number from 0 to 31, as a larger shift of a 32-bit word is undefined; the camera
// loops stop at 32 for this reason.
bool Bit(uint32_t word, int bit) { return (word >> bit) & 1u; }

// Deletes the nodes and resets head, tail and count, so the same list can be appended to again.
void FreePosList(PosLineList &list) {
    PosLine *line = list.head;
    while (line != nullptr) {
        PosLine *next = line->next;
        delete line;
        line = next;
    }
    list = PosLineList{};
}

void AppendPosLine(PosLineList &list, std::string text) {
    auto *line = new PosLine;
    // The length counts the closing zero, so "AB" gives 3. It has to be taken before the text is
    // moved out on the next line.
    line->length = static_cast<int>(text.size()) + 1;
    line->text = std::move(text);
    if (list.tail != nullptr)
        list.tail->next = line;
    else
        list.head = line;
    list.tail = line;
    ++list.count;
}

}  // namespace

// Runs until a stop, an error or a closed peer, asking for the next frame after the last one is
// handled. Whatever ended the loop, the socket is given up below and the result is
// kSessionNormalEnd.
int SessionRunner::frameLoop() {
    int hiddenRounds = 0;
    while (d_.captureState.load() == 1) {
        int r = RecvFrame();
        // Below -1 is a failure worth a note, while -1 is a requested stop and ends the loop
        // silently.
        if (r < -1) {
            debugNote("Receive Frame error");
            break;
        }
        if (r == -1) break;
        // A message without a picture is no closed connection: the next frame is asked for.
        if (r == 0 && !emptyFrame_) {
            debugNote("Remote peer closed connection unexpectedly.");
            break;
        }
        if (r == 1024) debugNote("FYI, likely data overflow.");

        // The POS text of the chosen terminal is asked for once a second.
        if (d_.posSource != 0) {
            const int nowSeconds = clock_.now().seconds;
            if (nowSeconds - d_.lastPosRequest >= 1) {
                d_.lastPosRequest = nowSeconds;
                sendAction('C', d_.posSource + 100.0);
            }
        }

        // Pacing by the smallest frame interval.
        const int64_t elapsed = clock_.monotonicMicros() - startMicros_;
        const float minInterval = d_.minFrameInterval.load();
        // An interval of -1 turns pacing off, and a zero lastFrameMicros means no frame has been
        // timed yet. With an interval of 200 and 150 ms gone, the loop sleeps 50 ms.
        if (minInterval != -1.0f && d_.lastFrameMicros != 0) {
            const int64_t ms = (elapsed - d_.lastFrameMicros) / 1000;
            if (static_cast<float>(ms) < minInterval)
                clock_.sleepMs(static_cast<int>(minInterval - static_cast<float>(ms)));
        }
        d_.lastFrameMicros = clock_.monotonicMicros() - startMicros_;
        // Zero is reserved for "no frame yet", so a true zero is stored as 1.
        if (d_.lastFrameMicros == 0) d_.lastFrameMicros = 1;

        // Checked before the next request goes out, so with keepDisplay set the loop ends after
        // one received message.
        if (d_.captureState.load() != 1 || d_.keepDisplay) break;

        if (d_.motionEditPending.load() != 0) {
            window_.UploadMotionRegions(d_);
            d_.motionEditPending = 0;
        }

        // A pane hidden behind an enlarged pane asks for no frame; a
        // keep-alive every 5 seconds holds the connection.
        bool stop = false;
        while (window_.paneHidden(d_)) {
            if (d_.captureState.load() != 1) {
                stop = true;
                break;
            }
            clock_.sleepMs(200);
            // Each round sleeps 200 ms, so 25 rounds make the five seconds. The counter is not
            // reset between frames, so short hidden spells add up.
            if (++hiddenRounds % 25 == 0) sendAction('C', 34.0);
        }
        if (stop || d_.captureState.load() != 1) break;

        // The exchange reads and clears the request in one step, so one set by another thread
        // meanwhile is kept for the next round.
        if (d_.resendViewState.exchange(0) != 0) sendKeyEventHoldings(d_, C_, 1);

        // This single byte requests the next frame. It is sent under the command lock because
        // other commands share the socket and their bytes must not mix.
        const uint8_t c = 'c';
        TimedLock lock(d_.commandMutex.get());
        const bool sent = SendAll(d_.socket.load(), &c, 1) == 1;
        lock.release();
        if (!sent) {
            debugNote("Network inform server error");
            break;
        }
    }

    // State 2 skips the farewell and closes at once. Any other ending sends 'x' first, while the
    // socket still belongs to the session, and then closes gracefully.
    if (d_.captureState.load() != 2) {
        {
            TimedLock lock(d_.commandMutex.get());
            // The qualified name picks the free function that takes the display, not the member of
            // the same name used in the loop above.
            nw::sendAction(d_, 'x', 0.0);
        }
        const SocketHandle s = TakeSessionSocket(d_);
        if (s != kNoSocket)
            debugNote(CloseSocketGracefully(s) ? "Connection is down." : "Network shutdown error");
    } else {
        const SocketHandle s = TakeSessionSocket(d_);
        if (s != kNoSocket) ::close(s);
    }
    return kSessionNormalEnd;
}

void SessionRunner::showBufferedFrame() {
    if (d_.frameCount > 0) frames_.showNextFrame(d_);
}

// Reads one whole message into the slot at the write index. The slot joins the ring only at
// CommitFrameWrite, so the early returns leave no half-read frame among the buffered ones.
int SessionRunner::RecvFrame() {
    emptyFrame_ = false;
    if (d_.captureState.load() != 1) {
        std::fprintf(stderr, "stop capturing signal before receiving\n");
        return -1;
    }
    const SocketHandle s = d_.socket.load();
    // A full ring has no slot to write into, so one frame is shown first to make room.
    if (d_.frameCount >= kFrameSlots) showBufferedFrame();
    FrameSlot *slot = BeginFrameWrite(d_);
    if (slot == nullptr) return -2;  // the pipeline took no frame out of a full ring
    // Kept for the whole message, so sizes, times and blobs go to the same slot.
    const int slotIndex = d_.writeIndex;

    // Fields 1 to 12 have sizes known before the first byte, so they come in
    // one receive. With POS lines the last eight of these bytes are the start
    // of the POS block instead, which is no further than the message goes.
    const bool hasRegion = frames_.viewRegionCount(d_) > 1;
    const bool hasCodec = BothAtLeast(S_, C_, 4002005);
    const bool hasPano = d_.panoSettings != nullptr && BothAtLeast(S_, C_, 4004009);
    const bool hasPos = S_ >= 4005006 && C_ >= 4005005;
    const bool hasCameraBits = BothAtLeast(S_, C_, 4000000);
    // This sum must match the reads below exactly: too small starves them, too large swallows
    // payload bytes. With codec, POS and camera bits but no position, region or panorama it is 6 +
    // 4 + 4 + 4 + 8 = 26.
    const int headerSize = (d_.positionReports ? 6 : 0) + (hasRegion ? 4 : 0) + 6 + (hasCodec ? 4 : 0) +
                           (hasPano ? 8 : 0) + 4 + (hasPos ? 4 : 0) + (hasCameraBits ? 8 : 0);
    uint8_t header[kMaxHeaderBytes];
    bool headerFailed = false;
    const int headerGot = ReceiveExactlyInto(s, header, headerSize, nullptr, 0, &headerFailed);
    BlockFieldReader r(header, headerGot, headerFailed ? FieldStatus::Error : FieldStatus::Ok);
    // A peer that closed within the header gives 0, and as emptyFrame_ is still false frameLoop
    // treats that as a lost connection; a socket error gives -2.
    auto headerEnd = [&]() { return r.status() == FieldStatus::Error ? -2 : 0; };

    // 1: camera position.
    if (d_.positionReports) {
        int numbers[3] = {};
        for (int &number : numbers) {
            uint8_t pair[2];
            const bool whole = r.bytes(pair, 2);
            number = NumberFromPair(pair, whole ? 2 : (headerFailed ? -1 : 0));
            if (number == -99999) {
                std::fprintf(stderr, "error receiving position frame\n");
                return -2;
            }
        }
        // Zoom is turned round against 228, so a received 100 is stored as 128; tilt only changes
        // its sign and pan is taken as it comes.
        slot->zoomPos = 228 - numbers[0];
        slot->tiltPos = -numbers[1];
        slot->panPos = numbers[2];
    }
    // 2: the view region of the frame.
    if (hasRegion) {
        int32_t region = r.i32();
        if (!r.ok()) return headerEnd();
        frames_.setCurrentRegion(d_, region);
        log("square %d\n", region);
    }
    // 3-5: picture format and size.
    const uint8_t vqual = r.u8();
    const uint8_t jpegQual = r.u8();
    const int32_t nbytes = r.i32();
    if (!r.ok()) return headerEnd();
    if (vqual != d_.vqual || jpegQual != d_.jpegQual) {
        d_.jpegQual = jpegQual;
        // A format byte with a zero divisor cannot be shown: the old format stays.
        if ((vqual >> 4) != 0 && (vqual & 15) != 0) {
            d_.vqual = vqual;
            // The high four bits are the vertical divisor and the low four the horizontal one:
            // 0x21 gives 2 and 1.
            d_.vDivisor = vqual >> 4;
            d_.hDivisor = vqual & 15;
        }
        if (isCurrent()) window_.UpdateControls(d_);
    }
    log("vqual %d\n, jpegQual %d\n, NBYTES %d\n", vqual, jpegQual, nbytes);
    // The size is checked before the buffer is taken, since a negative value would turn into a
    // huge size_t there.
    if (nbytes > kMaxFrameBytes || nbytes < 0) {
        window_.MessageBox("Network Error: try reconnecting", "ERROR", MessageIcon::None);
        return -2;
    }
    // 6-7: codec and panorama source offsets.
    if (hasCodec) d_.codec = r.i32();
    if (hasPano) {
        int32_t x = r.i32();
        int32_t y = r.i32();
        if (r.ok()) {
            // Both offsets are stored under one lock, and only when both arrived, so readers that
            // take it never see a mixed pair.
            TimedLock lock(&d_.panoSettings->mutex);
            d_.panoSettings->sourceOffsetX = x;
            d_.panoSettings->sourceOffsetY = y;
        }
    }
    if (!r.ok()) return headerEnd();
    d_.frameSizes[slotIndex] = nbytes;
    // Every byte is written by the receive below, or zeroed when the peer
    // closes first.
    slot->data = PicturePool::take(d_.picturePool, static_cast<size_t>(nbytes));

    // 8-12: options, POS lines, per-camera change bits.
    const uint32_t options = r.u32();
    if (!r.ok()) return headerEnd();
    uint32_t optionFiles = 0;
    uint32_t optionSched = 0;
    if (hasPos) {
        const int32_t count = r.i32();
        if (!r.ok()) return headerEnd();
        // With lines announced, the header's last eight bytes open the POS block and the change
        // bits follow the block. With none there is no block, and those same eight bytes are the
        // change bits.
        if (count > 0) {
            uint8_t tail[8];
            int pos = receivePosBlock(r, count, tail);
            if (pos != 0) return pos;
            BlockFieldReader t(tail, 8, FieldStatus::Ok);
            optionFiles = t.u32();
            optionSched = t.u32();
            if (tailStatus_ != FieldStatus::Ok) return tailStatus_ == FieldStatus::Error ? -2 : 0;
        } else {
            optionFiles = r.u32();
            optionSched = r.u32();
            if (!r.ok()) return headerEnd();
        }
    } else if (hasCameraBits) {
        optionFiles = r.u32();
        optionSched = r.u32();
        if (!r.ok()) return headerEnd();
    }
    log("rtjpeg %d\n, options %x\n, optionFiles %x\n, optionSched %x\n", d_.codec, options, optionFiles,
        optionSched);

    // 13: the notifications.
    int payload = receiveOptionPayloads(options, optionFiles, optionSched, slotIndex);
    if (payload != 0) return payload;
    handleSaveState(options);

    // 14-16: server time, capture time, channel. With no buffered frame to
    // show while the picture arrives, the picture comes in the same receive.
    const bool wholePicture = d_.frameCount == 0 && d_.captureState.load() == 1;
    uint8_t times[kTimeFieldBytes] = {};
    bool tailFailed = false;
    int tailGot = 0;
    if (wholePicture) {
        tailGot = ReceiveExactlyInto(s, times, kTimeFieldBytes, slot->data.get(), nbytes, &tailFailed);
    } else {
        tailGot = ReceiveExactlyInto(s, times, kTimeFieldBytes, nullptr, 0, &tailFailed);
    }
    BlockFieldReader tr(times, tailGot, tailFailed ? FieldStatus::Error : FieldStatus::Ok);
    uint8_t timeBytes[16];
    const bool timesWhole = tr.bytes(timeBytes, 16);
    // The reader may give nothing for a short block, so the raw bytes are copied to let the error
    // text show what did arrive.
    std::memcpy(timeBytes, times, sizeof timeBytes);  // what arrived, the rest zero
    Timeval server{LoadI32(timeBytes), LoadI32(timeBytes + 4)};
    Timeval capture{LoadI32(timeBytes + 8), LoadI32(timeBytes + 12)};
    if (!timesWhole) {
        char text[128];
        std::snprintf(text, sizeof text, "receiving server time err=(%d %d), %d %d", server.seconds,
                      server.microseconds, capture.seconds, capture.microseconds);
        window_.MessageBox(text, "", MessageIcon::None);
        return -2;
    }
    int32_t channel = tr.i32();
    if (!tr.ok()) return -2;
    // Only the low byte names the camera, and it is stored before viewOfChannel, which works from
    // the display.
    d_.cameraByte = static_cast<uint8_t>(channel & 0xFF);
    d_.channel = viewOfChannel(d_);
    log("currTime %d %d, receivedTime %d %d, chan %d\n", server.seconds, server.microseconds, capture.seconds,
        capture.microseconds, channel);

    // The frame's time, the gap that empties the ring, the zone shift.
    const Timeval t = capture.seconds != 0 ? capture : server;
    d_.frameTimes[slotIndex] = t;
    d_.frameTime = t;
    if (d_.frameCount > 0) {
        // Adding kFrameSlots - 1 steps one slot back without going negative, so slot 0 looks at
        // the last slot.
        const Timeval previous = d_.frameTimes[(slotIndex + kFrameSlots - 1) % kFrameSlots];
        int64_t apart = SecondsApart(previous.seconds, t.seconds);
        // A jump of more than five seconds either way, such as 100 to 106 or 106 to 100, means the
        // buffered frames belong to another stretch of time.
        if (apart > 5 || apart < -5) DropBufferedFrames(d_);
    }
    // Kept unshifted, like d_.frameTime, because SyncSound compares the two; the shifted copies
    // below are for display.
    lastServerTime_ = server;
    d_.serverTime = {ShiftSeconds(server.seconds, zoneShift_), server.microseconds};
    d_.captureTime = {ShiftSeconds(capture.seconds, zoneShift_), capture.microseconds};

    if (window_.paneCamera(d_) != d_.cameraByte) {
        window_.setPaneCamera(d_, d_.cameraByte);
        if (isCurrent()) window_.UpdateControls(d_);
    }
    if (isCurrent())
        window_.FrameTimeReached(d_, d_.captureTime.seconds != 0 ? d_.captureTime : d_.serverTime);
    updateTransferRate(nbytes);
    slot->frameCapture = d_.captureTime;

    // 17: the picture. Received with the times above when the ring was empty
    // (nothing could have been shown between its pieces); otherwise in pieces,
    // showing buffered frames between them.
    int received = 0;
    if (wholePicture) {
        // The stop was looked at before the receive, as before any piece.
        if (nbytes > 0) {
            // The ring was empty when this path was chosen, so there is no frame to show here and
            // just the play clock step can act.
            pacedDisplayStep();
            // The receive counted the 20 time bytes too, so 5020 bytes got means 5000 of picture.
            // It cannot go negative, as the time fields were found whole above.
            received = tailGot - kTimeFieldBytes;
            if (tailFailed) {
                debugNote("RecvFrame: SOCKET_ERROR");
                return -2;
            }
            // A picture cut short still enters the ring with its missing end zeroed. If none of it
            // came, the function returns 0 with emptyFrame_ false and the loop ends.
            if (received < nbytes) {
                std::memset(slot->data.get() + received, 0, static_cast<size_t>(nbytes - received));
                debugNote("Connection closed by peer.");
            }
        }
    } else {
        while (received < nbytes) {
            if (d_.captureState.load() != 1) {
                std::fprintf(stderr, "stop capturing signal while receiving\n");
                return -1;
            }
            pacedDisplayStep();
            // The last piece takes what is left: 2500 bytes arrive as 1024, 1024 and 452. Small
            // pieces let a stop or a due frame be handled during a slow picture.
            const int piece = nbytes - received < kPieceSize ? nbytes - received : kPieceSize;
            const int got = ReceiveExactly(s, slot->data.get() + received, piece);
            if (got < 0) {
                debugNote("RecvFrame: SOCKET_ERROR");
                return -2;
            }
            received += got;
            if (got < piece) {
                std::memset(slot->data.get() + received, 0, static_cast<size_t>(nbytes - received));
                debugNote("Connection closed by peer.");
                break;
            }
        }
    }

    // A message that announced no picture has nothing for the ring.
    if (nbytes == 0) {
        // The slot is not committed, so its buffer is given up now and the next message can use
        // the slot again.
        slot->data.reset();
        emptyFrame_ = true;
        return 0;
    }

    // Into the ring; frames are shown while the ring is full or the sound
    // says the pictures are behind.
    slot->decoded = nullptr;
    frames_.frameReceived(
        d_, ReceivedFrame{received, server, capture, options, optionFiles, optionSched, channel});
    CommitFrameWrite(d_, received, t);
    bool first = true;
    // One frame may go out when KeepReadingBuffer agrees; more follow only while the owner has a
    // mixer or the ring is full.
    while (d_.frameCount > 0 &&
           (d_.frameCount >= kFrameSlots || (KeepReadingBuffer() && (first || sound_.ownerHasMixer(d_))))) {
        const int before = d_.frameCount;
        frames_.showNextFrame(d_);
        first = false;
        if (d_.frameCount >= before) break;  // the pipeline took nothing
    }
    return received;
}

// The POS block whose first eight bytes came with the header: the rest of it
// and the eight bytes after it (the per-camera change bits) in one receive,
// into tail. tailStatus_ tells whether those eight arrived whole.
int SessionRunner::receivePosBlock(BlockFieldReader &header, int32_t count, uint8_t tail[8]) {
    const SocketHandle s = d_.socket.load();
    uint8_t block[kPosBlockSize];
    if (!header.bytes(block, 8)) return -2;
    bool failed = false;
    std::memset(tail, 0, 8);
    const int got = ReceiveExactlyInto(s, block + 8, kPosBlockSize - 8, tail, 8, &failed);
    if (got < kPosBlockSize - 8) return -2;
    // The eight bytes already held and the eight tail bytes cancel out: 1016 of block plus 8 of
    // tail is 1024, so a full count equals kPosBlockSize.
    tailStatus_ =
        got == kPosBlockSize ? FieldStatus::Ok : (failed ? FieldStatus::Error : FieldStatus::Closed);
    TimedLock lock(d_.posMutex.get());
    // The block is read even when no source is chosen, to keep the stream in step; the lines are
    // then dropped and both lists emptied.
    if (d_.posSource == 0) {
        FreePosList(d_.posLines);
        FreePosList(d_.posOverlayLines);
        return 0;
    }
    // Lines are taken from the block only: a count larger than the lines
    // the block holds stops at its end.
    size_t at = 0;
    for (int32_t i = 0; i < count && at < sizeof block; ++i) {
        // Lines end at a zero byte. For "AB", zero, "C", zero the first line runs from 0 to 2 and
        // the next starts at 3.
        size_t end = at;
        while (end < sizeof block && block[end] != 0) ++end;
        size_t n = end - at;
        // A block without a zero would give a line of 1024, so it is cut to 1023 and its length
        // with the closing zero stays within 1024.
        if (n > 1023) n = 1023;
        AppendPosLine(d_.posLines, std::string(reinterpret_cast<const char *>(block + at), n));
        at = end + 1;
    }
    return 0;
}

// Handles the payloads in the order the peer sends them, which the order of these branches must
// follow. Returns 0 when all were read and -2 on a failure, a stop or the error bit; displays are
// refreshed as each part arrives.
int SessionRunner::receiveOptionPayloads(uint32_t options, uint32_t optionFiles, uint32_t optionSched,
                                         int slotIndex) {
    const SocketHandle s = d_.socket.load();
    FrameSlot &slot = d_.frameSlots[slotIndex];
    FieldReader r(s);
    auto messageError = [&]() {
        debugNote("get Message: SOCKET_ERROR");
        return -2;
    };
    auto modeError = [&]() {
        debugNote("get mode: SOCKET_ERROR");
        return -2;
    };
    // Checked after each camera's fetch, so a stop does not have to wait for the rest of the
    // cameras.
    auto stopped = [&]() { return d_.captureState.load() == 2; };

    if (Bit(options, 0)) {
        for (int i = 0; i < announcedCams_; ++i) {
            if (!getRecordSchedule(i) || stopped()) return -2;
        }
        if (isCurrent()) window_.LoadSchedule(d_);
    }
    if (Bit(options, 1)) {
        int32_t cams = r.i32();
        if (!r.ok()) return messageError();
        setCameraCount(cams);
        for (int i = 0; i < announcedCams_; ++i) {
            if (!getKeyEvents(i) || stopped()) return -2;
        }
        if (isCurrent()) window_.BuildRecordingList(d_);
    }
    if (Bit(options, 2)) {
        // The length is a signed byte, so at most 127 characters are read and the last zero of the
        // buffer stays. A byte of 200 becomes -56 and nothing is read.
        const int8_t length = static_cast<int8_t>(r.u8());
        char text[128] = {};
        if (length > 0) r.bytes(text, length);
        if (!r.ok()) return messageError();
        debugNote("%s", text);
    }
    if (Bit(options, 3)) {
        d_.mode = r.i32();
        if (!r.ok()) return modeError();
        if (isCurrent()) window_.UpdateControls(d_);
    }
    if (Bit(options, 5)) {
        int32_t width = r.i32();
        int32_t height = r.i32();
        if (!r.ok()) return modeError();
        frames_.resetViewRegion(d_, width, height);
        window_.updateMagnBox(d_);
    }
    if (Bit(options, 6)) {
        if (!ReceiveChannelInfo()) return -2;
        if (isCurrent()) window_.UpdateControls(d_);
    }
    if (Bit(options, 7)) {
        WireMotionRegionSet set;
        if (!ReadRegionSet(s, set)) return messageError();
        window_.MotionRegionsReceived(d_, set);
    }
    // This bit carries no data here: it reports a failure and ends the session through -2.
    if (Bit(options, 8)) {
        window_.MessageBox("Unexpected network error", "Error", MessageIcon::None);
        return -2;
    }
    if (Bit(options, 9)) {
        char text[kServerTextWidth] = {};
        r.text(text, kServerTextWidth);
        if (!r.ok()) return messageError();
        window_.MessageBox(text, "Message From Server", MessageIcon::None);
    }
    if (Bit(options, 10)) {
        // The blobs are always read; they are stored under the image lock, and
        // a frame whose lock wait runs out keeps none.
        std::array<MotionBlob, kMaxBlobsPerFrame> blobs = slot.blobs;
        int count = 0;
        if (!ReceiveMotionBlobs(s, blobs, count)) return messageError();
        // A display without an image mutex stores the blobs unlocked.
        if (d_.imageMutex == nullptr ||
            LockOrReport(*d_.imageMutex, "image mutex failure in acquire lock", 10)) {
            slot.blobs = blobs;
            slot.blobCount = count;
            if (d_.imageMutex != nullptr) UnlockOrReport(*d_.imageMutex, "image mutex unlock failure", 10);
        } else {
            slot.blobCount = 0;
        }
    } else {
        // The slot may still hold the count of an earlier frame, whose blobs would otherwise
        // appear on this one.
        slot.blobCount = 0;
    }
    {
        // The exchange hands back the old value, so the window is told only when the state
        // changes.
        const int before = d_.motionDisplay.exchange(Bit(options, 12) ? 1 : 0);
        if (before != d_.motionDisplay.load() && isCurrent()) window_.ShowMotionState(d_, Bit(options, 12));
    }

    const bool newProtocol = BothAtLeast(S_, C_, 4000000);
    if (newProtocol) {
        CameraDisplay *cur = window_.currentDisplay();
        for (int i = 0; i < announcedCams_ && i < 32; ++i) {
            if (!Bit(optionFiles, i)) continue;
            if (!getKeyEvents(i) || stopped()) return -2;  // a failed fetch leaves the stream out of step
            // The times come after the payloads, so d_.serverTime is still that of an earlier
            // message. Comparing its seconds avoids rebuilding the list again within the same
            // second.
            if (i < kMaxCameras && cur == &d_ && i == d_.channel &&
                d_.serverTime.seconds != d_.lastListRebuild.seconds) {
                window_.BuildRecordingList(d_);
                d_.lastListRebuild = d_.serverTime;
            }
            // The display in front may be a follower of this session and show another camera, so
            // its list is rebuilt when that camera changed.
            if (cur != nullptr && cur != &d_ && IsFollowerOf(*cur, d_) && cur->channel == i &&
                !cur->localFile) {
                window_.BuildRecordingList(*cur);
                cur->lastListRebuild = d_.serverTime;
            }
        }
        for (int i = 0; i < announcedCams_ && i < 32; ++i) {
            if (!Bit(optionSched, i)) continue;
            if (!getRecordSchedule(i) || stopped()) return -2;
            if (isCurrent() && i == d_.channel) window_.ReloadPlaybackSchedule(d_);
        }
    } else {
        // The older layout has four event bits from 13 and four schedule bits from 17, so camera 2
        // uses bits 15 and 19. Bit 1 has already fetched the events of the announced cameras.
        if (!Bit(options, 1)) {
            for (int i = 0; i < 4; ++i) {
                if (!Bit(options, 13 + i)) continue;
                if (!getKeyEvents(i) || stopped()) return -2;
                if (isCurrent()) window_.BuildRecordingList(d_);
            }
        }
        for (int i = 0; i < 4; ++i) {
            if (!Bit(options, 17 + i)) continue;
            if (!getRecordSchedule(i) || stopped()) return -2;
            if (isCurrent() && i == d_.channel) window_.ReloadPlaybackSchedule(d_);
        }
    }

    if (Bit(options, 21) && S_ > 2005000) {
        std::vector<LoginRecord> list;
        if (!ReceiveLoginList(s, zoneShift_, list)) return messageError();
        CameraDisplay *cur = window_.currentDisplay();
        bool repaint = cur == &d_;
        {
            TimedLock lock(d_.commandMutex.get());
            // The display and its followers share one list. The followers are visited only if the
            // lock was obtained, and the repaint waits until it is released.
            auto shared = std::make_shared<std::vector<LoginRecord>>(std::move(list));
            d_.loginCount = static_cast<int>(shared->size());
            d_.loginList = shared;
            if (lock.held()) {
                ForEachFollower(d_, [&](CameraDisplay &f) {
                    f.loginList = shared;
                    f.loginCount = d_.loginCount;
                    repaint = repaint || &f == cur;
                });
            }
        }
        if (repaint && cur != nullptr) window_.RepaintRuler(*cur);
    }
    if (Bit(options, 29) && BothAtLeast(S_, C_, 3004000)) {
        d_.savedBytes = r.i32();
        d_.savedTotal = r.i32();
        d_.saveProgress = r.i32();
        if (!r.ok()) return messageError();
    } else {
        d_.savedBytes = 0;
        d_.savedTotal = 0;
    }
    d_.flag30 = Bit(options, 30) ? 1 : 0;
    {
        const int before = d_.playMode.exchange(Bit(options, 28) ? 1 : 0);
        if (before != d_.playMode.load() && isCurrent()) window_.UpdateControls(d_);
    }
    d_.remoteRecording = Bit(options, 27) ? 1 : 0;
    return 0;
}

// Follows a save through bit 29: state 2 waits for the bit and becomes 1 when it appears. Once the
// bit goes away with a writer still present the save is finished; a negative state means it was
// cancelled. Both endings return the state to 0.
void SessionRunner::handleSaveState(uint32_t options) {
    const bool saving = Bit(options, 29);
    int state = d_.saveState.load();
    if (saving && state == 2) {
        d_.saveState = 1;
        state = 1;
    }
    if (state == 2) return;
    if (!((!saving && d_.aviWriter != nullptr) || state < 0)) return;
    // Taken out of the display here, so it is handed over once.
    window_.SaveEnded(d_, d_.aviWriter.exchange(nullptr));
    d_.savedBytes = 0;
    d_.savedTotal = 0;
    d_.saveProgress = 0;
    char text[600];
    if (state < 0) {
        {
            ByteWriter w;
            w.u8('r');
            w.f64(0.0);
            w.i32(0);
            w.i32(0);
            // Seek state 2 makes pacedDisplayStep show the next buffered frame at once and then
            // wait for a full ring before normal play.
            d_.seekState = 2;
            TimedLock lock(d_.commandMutex.get());
            if (!SendBytes(d_.socket.load(), w.data())) debugNote("Network send error");
        }
        std::snprintf(text, sizeof text, "Canceled saving %s", d_.saveName.c_str());
        window_.MessageBox(text, "Save Canceled", MessageIcon::None);
    } else {
        std::snprintf(text, sizeof text, "Finished saving %s", d_.saveName.c_str());
        window_.MessageBox(text, "Save Complete!", MessageIcon::None);
    }
    d_.saveState = 0;
}

// Keeps the last ten sizes and times in a circle and shows a rate from the second sample on.
// Indexes out of range restart the circle.
void SessionRunner::updateTransferRate(int bytes) {
    if (d_.rateCount < 0 || d_.rateCount > 10 || d_.rateIndex < 0 || d_.rateIndex > 9) {
        d_.rateCount = 0;
        d_.rateIndex = 0;
    }
    d_.rateTimes[d_.rateIndex] = clock_.now();
    d_.rateSizes[d_.rateIndex] = bytes;
    d_.rateIndex = (d_.rateIndex + 1) % 10;
    if (d_.rateCount < 10) ++d_.rateCount;
    if (d_.rateCount < 2) return;
    const int newest = (d_.rateIndex + 9) % 10;
    // rateIndex already points past the newest sample. After three samples it is 3, so the newest
    // is at 2 and the oldest at (3 + 10 - 3) % 10 = 0.
    const int oldest = (d_.rateIndex + 10 - d_.rateCount) % 10;
    int64_t sum = 0;
    for (int i = 0; i < d_.rateCount; ++i) sum += d_.rateSizes[(oldest + i) % 10];
    const int64_t span = ToMicroseconds(d_.rateTimes[newest]) - ToMicroseconds(d_.rateTimes[oldest]);
    if (span <= 0) return;  // no time between the stamps: no figure
    // Bytes times 1000 over microseconds gives thousands of bytes per second: 30000 bytes in
    // 200000 microseconds show as 150.
    if (isCurrent()) window_.ShowTransferRate(d_, sum * 1000 / span);
}

// Called between pieces of a picture. Seek state 2 shows one frame and moves to 1, state 1 waits
// for a full ring, starts the play clock and moves to 0, and state 0 is normal play.
void SessionRunner::pacedDisplayStep() {
    switch (d_.seekState.load()) {
    case 0: {
        while (d_.frameCount > 0 && KeepReadingBuffer()) {
            log("Reading out of buffer %d\n", d_.frameCount);
            const int before = d_.frameCount;
            frames_.showNextFrame(d_);
            if (d_.frameCount >= before) break;
        }
        const Timeval now = clock_.now();
        const int64_t elapsed = ToMicroseconds(now) - ToMicroseconds(d_.playClockWall);
        if (elapsed > 10000000) {
            d_.playClockWall = now;
            // The wall and media times move forward together, the media time scaled by speed: 12
            // seconds at speed 2.0 add 24.
            d_.playClockMedia = FromMicroseconds(ToMicroseconds(d_.playClockMedia) +
                                                 static_cast<int64_t>(elapsed * d_.playSpeed.load()));
        }
        break;
    }
    case 1:
        if (d_.frameCount >= kFrameSlots) {
            // The media time is read before the frame is shown, since showing it may free the slot
            // and move the read index.
            d_.playClockMedia = d_.frameSlots[d_.readIndex].frameCapture;
            showBufferedFrame();
            d_.playClockWall = clock_.now();
            d_.seekState = 0;
        }
        break;
    case 2:
        if (d_.frameCount > 0) {
            showBufferedFrame();
            d_.seekState = 1;
        }
        break;
    default: break;
    }
}

// Tells whether the oldest buffered frame is due. Without a listen session, a mixer or a sound
// time there is nothing to wait for and it is; otherwise the sound leads. It can also reset the
// listen speed and ask for new sound.
bool SessionRunner::KeepReadingBuffer() {
    if (d_.frameCount <= 0) return false;
    if (!sound_.hasListenSession(d_) || !sound_.ownerHasMixer(d_)) return true;
    const Timeval soundTime = sound_.mixerSoundTime(d_);
    if (soundTime.seconds == 0 && soundTime.microseconds == 0) return true;
    const Timeval position = sound_.audioPosition(d_);
    const double speed = d_.playSpeed.load();
    if (sound_.listenSpeed(d_) != speed || SecondsApart(soundTime.seconds, d_.frameTime.seconds) > 5 ||
        SecondsApart(soundTime.seconds, d_.frameTime.seconds) < -5) {
        sound_.setListenSpeed(d_, speed);
        if (speed == 1.0) SyncSound();
    }
    if (d_.frameTimes[d_.readIndex] <= position) return true;
    const Timeval oldest = d_.frameTimes[d_.readIndex];
    const Timeval newest = d_.frameTimes[(d_.readIndex + d_.frameCount - 1) % kFrameSlots];
    // A frame ahead of the sound is held unless the ring spans over seven seconds. With sound at
    // 100 and the oldest frame at 103, a newest frame at 111 lets it go and one at 109 does not.
    return SecondsApart(newest.seconds, oldest.seconds) > 7;
}

// Asks for sound matching the current frame, at most one request at a time. While listen state 5,
// set here after a request, lasts, the countdown stays at 10; ten more calls then use it up before
// another request.
void SessionRunner::SyncSound() {
    if (d_.frameCount <= 0 || !sound_.hasListenSession(d_)) return;
    if (sound_.listenState(d_) == 5) {
        d_.soundSyncCountdown = 10;
        return;
    }
    if (d_.soundSyncCountdown != 0) {
        --d_.soundSyncCountdown;
        return;
    }
    // Both times in the server's terms: the frame time is kept before the zone shift.
    const int64_t apart = SecondsApart(d_.frameTime.seconds, lastServerTime_.seconds);
    // A frame within five seconds of the server's clock counts as live; otherwise recorded sound
    // is requested from one second after the frame.
    if (apart > 5 || apart < -5)
        sound_.RequestSoundFile(d_, d_.frameTime.seconds + 1, d_.frameTime.microseconds);
    else
        sound_.RequestLiveSound(d_);
    d_.soundSyncCountdown = 10;
    sound_.setListenState(d_, 5);
}

}  // namespace nw
