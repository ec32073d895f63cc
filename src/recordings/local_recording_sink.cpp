/*
 * Hands a pane's frames to the channel recorder: unchanged when the codec is 0, otherwise coded
 * again from the pane's YUV picture. startRecording has to come first, because it creates the
 * encoder that the coding path depends on. From then on CompressPicture codes each picture into
 * store_, and RTjpegMakeDeltaFrame turns the store into the bytes to record. The encoder and the
 * store live across calls, so the frames of one recording build on each other.
 */
#include "recordings/local_recording_sink.h"

#include <cstdio>

#include "connection/camera_display.h"
#include "display/rtjpeg_context.h"

namespace nw {

namespace {

constexpr int kRecordingKeyRate = 50;

}  // namespace

LocalRecorderSink::LocalRecorderSink(ChannelRecorder &recorder, RecordingsObserver *reload)
    : recorder_(recorder), reload_(reload) {}

LocalRecorderSink::~LocalRecorderSink() = default;

void LocalRecorderSink::startRecording(CameraDisplay &d, const Timeval &now) {
    recorder_.SetFrameCodec(d.codec != 0 ? FrameCodec::RTjpeg : FrameCodec::Jpeg);
    recorder_.StartInstantRecording(now);
    // The recording encoder keeps the quality and thresholds of the stream.
    int quality = 255, luma = 1, chroma = 1;
    if (d.rtjpegContext) {
        quality = d.rtjpegContext->quality;
        luma = d.rtjpegContext->lumaThreshold;
        chroma = d.rtjpegContext->chromaThreshold;
    }
    RTjpegClose(encoder_);
    encoder_ = RTjpegInit();
    RTjpegSetQuality(*encoder_, quality);
    int keyRate = kRecordingKeyRate;
    RTjpegSetIntra(*encoder_, keyRate, luma, chroma);
    RTjpegSetSize(*encoder_, d.yuvWidth, d.yuvHeight);
    // Blocks left from an earlier recording belong to the encoder just closed and must not enter
    // the new recording's frames.
    store_ = RTjpegBlockStore{};
}

bool LocalRecorderSink::CompressPicture(CameraDisplay &d) {
    if (!encoder_) return false;
    const int w = d.yuvWidth, h = d.yuvHeight;
    const size_t luma = static_cast<size_t>(w) * static_cast<size_t>(h);
    // A 4:2:0 picture takes one and a half times its luma bytes: 320 x 240 has 76800 luma bytes,
    // so a buffer under 115200 bytes is refused.
    if (!RTjpegValidSize(w, h) || d.yuvPicture.size() < luma * 3 / 2) return false;
    if (encoder_->width != w || encoder_->height != h) {
        // A new picture size starts the chain again with a complete frame.
        if (RTjpegSetSize(*encoder_, w, h) != 0) return false;
        store_ = RTjpegBlockStore{};
    }
    const uint8_t *y = d.yuvPicture.data();
    // The three planes lie one after the other, each chroma plane a quarter of the luma size: at
    // 320 x 240 they begin at 0, 76800 and 96000.
    return RTjpegCompressYUV420(*encoder_, y, y + luma, y + luma * 5 / 4, store_) == 0;
}

void LocalRecorderSink::recordCompleteFrame(CameraDisplay &d, const Timeval &now, const MotionBlob *blobs,
                                            int blobCount) {
    if (!encoder_) return;
    RTjpegReset(*encoder_);
    if (!CompressPicture(d)) {
        std::fprintf(stderr, "ERROR: no picture for the first recorded frame\n");
        return;
    }
    std::vector<uint8_t> frame;
    if (RTjpegMakeDeltaFrame(*encoder_, frame, store_) <= 0) return;
    recorder_.RecordFrame(frame.data(), static_cast<int32_t>(frame.size()), now, blobs, blobCount);
}

void LocalRecorderSink::recordFrame(CameraDisplay &d, const uint8_t *data, int size, const Timeval &now,
                                    const MotionBlob *blobs, int blobCount) {
    // A JPEG frame stands alone, so this path needs neither the encoder nor the store.
    if (d.codec == 0) {
        recorder_.RecordFrame(data, size, now, blobs, blobCount);
        return;
    }
    // Every picture goes through the encoder so that its reference follows
    // the stream; a stored frame carries every block changed since the last
    // stored one.
    if (!CompressPicture(d)) return;
    recorder_.RecordEncodedFrame(
        [this](std::vector<uint8_t> &out, bool complete) {
            // After a reset the frame carries every block ever coded.
            if (complete) RTjpegReset(*encoder_);
            return RTjpegMakeDeltaFrame(*encoder_, out, store_) > 0;
        },
        now, blobs, blobCount);
}

// The encoder and the store are kept until the next startRecording replaces them.
void LocalRecorderSink::stopRecording(CameraDisplay &, const Timeval &now) {
    recorder_.StopInstantRecording(now);
}

void LocalRecorderSink::reloadLocalFileList() { NotifyRecordingsChanged(reload_); }

}  // namespace nw
