#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "../display/rtjpeg_test_pictures.h"
#include "connection/camera_display.h"
#include "display/rtjpeg_frame_decoder.h"
#include "playback_fixtures.h"
#include "recordings/channel_recorder.h"
#include "recordings/local_recording_sink.h"
#include "recordings/movie_reader.h"
#include "recordings/seek_index.h"

namespace nw {
namespace {

using nwtest::FakePlaybackClock;
using nwtest::Yuv;

constexpr int kW = 64, kH = 48;
const Timeval kT0{1700000000, 0};

Timeval At(int64_t micros) {
    Timeval t;
    AddMicroseconds(t, kT0, micros);
    return t;
}

// Picture i: a textured scene in which one more block is painted per frame,
// with a chroma change now and then. Every change is large (the encoder's
// change test passes over the smallest coefficient changes), and no block
// becomes all zero (the encoder does not see that change right after the
// rolling refresh cleared the block's reference).
Yuv Picture(int i) {
    Yuv p = nwtest::texturedPicture(kW, kH, 7);
    for (int j = 1; j <= i; ++j)
        nwtest::paintLumaBlock(p, (j * 8) % kW, ((j / 8) * 8) % kH, j % 2 ? 16 : 235);
    if (i % 7 == 3) std::fill(p.u(), p.u() + 32, uint8_t{250});
    return p;
}

// What a decoder shows for the picture coded whole.
std::vector<uint8_t> IntraDecode(const Yuv &p) {
    auto enc = nwtest::makeEncoder(kW, kH, 255, 0, 0);
    RTjpegBlockStore store;
    Yuv copy = p;
    EXPECT_EQ(RTjpegCompressYUV420(*enc, copy.y(), copy.u(), copy.v(), store), 0);
    std::vector<uint8_t> frame;
    EXPECT_GT(RTjpegMakeDeltaFrame(*enc, frame, store), 0);
    std::unique_ptr<RTjpegContext> ctx;
    std::vector<uint8_t> yuv;
    int w = 0, h = 0;
    EXPECT_TRUE(decodeRtjpegFrame(ctx, yuv, w, h, frame.data(), frame.size()));
    return yuv;
}

// Records frames of Picture(i) at the given spacing through the pipeline's
// recording hand-off, with movies split after a few kilobytes.
struct RtjpegRecording : ::testing::Test {
    nwtest::ScratchDir dir;
    UtcCalendar calendar;
    Timeval now = kT0;
    std::map<int64_t, int> pictureAt;  // micros after kT0 -> picture index
    std::map<int, std::vector<uint8_t>> intra;

    void Record(int frames, int64_t spacing, uint32_t maxFileSize) {
        ChannelRecorder rec(0, 4000005, nullptr, calendar, [this] { return now; });
        rec.SetMaxFileSize(maxFileSize);
        LocalRecorderSink sink(rec, nullptr);
        CameraDisplay d;
        d.codec = 1;
        d.yuvWidth = kW;
        d.yuvHeight = kH;
        auto stream = nwtest::makeEncoder(kW, kH, 255, 0, 0);
        d.rtjpegContext = stream.get();
        for (int i = 0; i < frames; ++i) {
            now = At(i * spacing);
            d.yuvPicture = Picture(i).bytes;
            pictureAt[i * spacing] = i;
            if (i == 0) {
                sink.startRecording(d, now);
                sink.recordCompleteFrame(d, now, nullptr, 0);
            }
            sink.recordFrame(d, nullptr, 0, now, nullptr, 0);
        }
        sink.stopRecording(d, now);
        d.rtjpegContext = nullptr;
    }
    // Decodes the stored frames of every movie in order, each compared with
    // its picture; returns how many there are.
    int CheckStoredChain(int &movies) {
        int stored = 0;
        movies = 0;
        std::unique_ptr<RTjpegContext> ctx;
        std::vector<uint8_t> yuv;
        int w = 0, h = 0;
        for (int n = 0; std::filesystem::exists(MoviePath("video", 0, n) + ".seek"); ++n, ++movies) {
            auto index = ReadSeekIndexFile(MoviePath("video", 0, n) + ".seek");
            EXPECT_TRUE(index);
            if (!index) return stored;
            EXPECT_EQ(index->version, 4002005);
            FilePtr f = OpenFile(MoviePath("video", 0, n) + ".jmv", "rb");
            for (size_t k = 0; k < index->entries.size(); ++k) {
                EXPECT_TRUE(SeekTo(f.get(), index->entries[k].offset));
                std::vector<uint8_t> image;
                FrameInfo info;
                FrameReadError e = ReadJpegFrame(f.get(), image, info, nullptr);
                if (n > 0 && k == 0) {
                    EXPECT_EQ(e, FrameReadError::Size);  // the marker of a continued movie
                    continue;
                }
                EXPECT_EQ(e, FrameReadError::None);
                if (k == (n == 0 ? 0u : 1u)) {
                    // The first picture of every movie, also one continued after
                    // a split, codes every block and decodes on its own.
                    EXPECT_EQ(nwtest::u16At(image, 10), 0u) << "movie " << n;
                    EXPECT_EQ(nwtest::codedBlocks(image, kW * kH * 3 / 128), kW * kH * 3 / 128)
                        << "movie " << n;
                    std::unique_ptr<RTjpegContext> own;
                    std::vector<uint8_t> alone;
                    int ow = 0, oh = 0;
                    EXPECT_TRUE(decodeRtjpegFrame(own, alone, ow, oh, image.data(), image.size()));
                    EXPECT_EQ(alone, IntraAt(index->entries[k].time)) << "movie " << n;
                }
                EXPECT_TRUE(decodeRtjpegFrame(ctx, yuv, w, h, image.data(), image.size()));
                EXPECT_EQ(yuv, IntraAt(index->entries[k].time)) << "movie " << n << " entry " << k;
                ++stored;
            }
        }
        return stored;
    }
    const std::vector<uint8_t> &IntraAt(const Timeval &t) {
        int i = pictureAt.at(DiffMicroseconds64(t, kT0));
        if (!intra.count(i)) intra[i] = IntraDecode(Picture(i));
        return intra[i];
    }
};

TEST_F(RtjpegRecording, EveryStoredFrameDecodesToItsPictureWhateverThePacingLeftOut) {
    // 100 frames a second against 30 recorded: about two of three are left out.
    Record(120, 10000, 2000);
    int movies = 0;
    EXPECT_NEAR(CheckStoredChain(movies), 37, 2);
    EXPECT_GE(movies, 3);
}

// Plays the recording with a display decoder kept across readers, checking
// every frame shown against its picture.
struct Screen {
    std::unique_ptr<RTjpegContext> ctx;
    std::vector<uint8_t> yuv;
    int w = 0, h = 0;
    bool Show(const PlaybackFrame &f) {
        return decodeRtjpegFrame(ctx, yuv, w, h, f.image.data(), f.image.size()).has_value();
    }
};

TEST_F(RtjpegRecording, PlaysForwardBackwardAndFromAnyPositionAcrossSplits) {
    Record(60, 100000, 2000);
    int movies = 0;
    EXPECT_EQ(CheckStoredChain(movies), 60);
    ASSERT_TRUE(std::filesystem::exists(MoviePath("video", 0, 2) + ".seek"));
    FakePlaybackClock clock;
    clock.now = At(10000000);
    std::atomic<bool> abort{false};
    const PlaybackSource source = PlaybackSource::Local();
    Screen screen;
    PlaybackFrame f;

    auto check = [&](ReaderPtr &r, const char *what) {
        ASSERT_TRUE(r) << what;
        ASSERT_TRUE(screen.Show(f)) << what;
        const auto &want = IntraAt(r->current);
        size_t diff = 0;
        while (diff < want.size() && diff < screen.yuv.size() && screen.yuv[diff] == want[diff]) ++diff;
        EXPECT_EQ(screen.yuv, want) << what << " at " << DiffMicroseconds64(r->current, kT0) << " movie "
                                    << r->fileNumber << " entry " << r->shown << " first difference at "
                                    << diff;
    };

    // Forward from the start to the end, at speed 1 and then at speed 3.
    ReaderPtr r = JumpToTime(nullptr, source, 0, kT0, clock.Now(), 1.0f);
    int shown = 0;
    while ((r = NextPlaybackFrame(std::move(r), f, clock.Now(), true, {clock, abort}))) {
        check(r, "forward");
        ++shown;
        if (shown == 20) SetPlaybackSpeed(*r, clock.Now(), 3.0f);
    }
    EXPECT_GT(shown, 25);

    // Backward from the end to the start.
    r = JumpToTime(nullptr, source, 0, At(5850000), clock.Now(), 1.0f);
    ASSERT_TRUE(r);
    SetPlaybackSpeed(*r, clock.Now(), -1.0f);
    shown = 0;
    while ((r = NextPlaybackFrame(std::move(r), f, clock.Now(), true, {clock, abort}))) {
        check(r, "backward");
        ++shown;
    }
    EXPECT_GE(shown, 55);

    // Jumps, each followed by steps both ways.
    for (int64_t at : {3350000, 450000, 5050000, 1950000, 2050000}) {
        r = JumpToTime(nullptr, source, 0, At(at), clock.Now(), 1.0f);
        r = NextPlaybackFrame(std::move(r), f, clock.Now(), true, {clock, abort});
        check(r, "jump");
        for (int s = 0; s < 3; ++s) {
            r = StepBackward(std::move(r), f, clock.Now());
            check(r, "step back");
        }
        r = StepForward(std::move(r), f, clock.Now());
        check(r, "step forward");
    }
}

TEST_F(RtjpegRecording, NextFrameIsPassedOnAsStoredAndAStepBackCarriesOnlyTheChangedBlocks) {
    Record(20, 100000, 1u << 30);
    ReaderPtr r = OpenMovie("video0/00000000", 0, PlaybackSource::Local());
    ASSERT_TRUE(r);
    PlaybackFrame f;
    Screen screen;
    ASSERT_TRUE(ReadFrameAtEntry(*r, 10, f));
    ASSERT_TRUE(screen.Show(f));
    EXPECT_EQ(nwtest::u16At(f.image, 10), 0u);  // assembled whole after a jump
    ASSERT_TRUE(ReadFrameAtEntry(*r, 11, f));
    FilePtr file = OpenFile("video0/00000000.jmv", "rb");
    auto storedFrame = [&](int k) {
        EXPECT_TRUE(SeekTo(file.get(), r->entries[k].offset));
        std::vector<uint8_t> image;
        FrameInfo info;
        EXPECT_EQ(ReadJpegFrame(file.get(), image, info, nullptr), FrameReadError::None);
        return image;
    };
    // The frame right after the one shown is passed on as stored.
    EXPECT_EQ(f.image, storedFrame(11));
    ASSERT_TRUE(screen.Show(f));
    // Back to 9: only the blocks that frames 10 and 11 coded.
    ASSERT_TRUE(ReadFrameAtEntry(*r, 9, f));
    const int n = kW * kH * 3 / 128;
    const auto ten = storedFrame(10), eleven = storedFrame(11);
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(nwtest::blockAbsent(f.image, k),
                  nwtest::blockAbsent(ten, k) && nwtest::blockAbsent(eleven, k))
            << k;
    EXPECT_LT(nwtest::codedBlocks(f.image, n), n / 2);
    ASSERT_TRUE(screen.Show(f));
    EXPECT_EQ(screen.yuv, IntraAt(r->EntryTime(9)));
}

// A continued pair made by hand from the codec's frames (not by the
// recorder): the second movie opens with the empty marker record, and its
// first frames are deltas against the end of the first.
TEST(HandMadeRtjpeg, ContinuedMoviePlaysFromItsFirstFrame) {
    nwtest::ScratchDir dir;
    auto enc = nwtest::makeEncoder(kW, kH, 255, 0, 0);
    RTjpegBlockStore store;
    std::unique_ptr<RTjpegContext> ctx;
    std::vector<uint8_t> yuv;
    int w = 0, h = 0;
    std::vector<nwtest::HandFrame> first, second;
    std::vector<std::vector<uint8_t>> chain;  // what a decoder shows after frame i
    for (int i = 0; i < 20; ++i) {
        Yuv p = Picture(i);
        ASSERT_EQ(RTjpegCompressYUV420(*enc, p.y(), p.u(), p.v(), store), 0);
        std::vector<uint8_t> frame;
        ASSERT_GT(RTjpegMakeDeltaFrame(*enc, frame, store), 0);
        ASSERT_TRUE(decodeRtjpegFrame(ctx, yuv, w, h, frame.data(), frame.size()));
        chain.push_back(yuv);
        nwtest::HandFrame f{At(i * 100000), std::string(frame.begin(), frame.end())};
        if (i < 10) {
            first.push_back(f);
        } else {
            if (i == 10) second.push_back({At(900000), ""});
            second.push_back(f);
        }
    }
    nwtest::WriteHandMovie("video0/00000005", 4002005, first);
    nwtest::WriteHandMovie("video0/00000006", 4002005, second);
    nwtest::WriteFileBytes("timeLabels0.dat",
                           nwtest::HandKeyEvents({{5, kT0, At(900000)}, {6, At(900000), At(1900000)}}));
    FakePlaybackClock clock;
    std::atomic<bool> abort{false};
    ReaderPtr r = JumpToTime(nullptr, PlaybackSource::Local(), 0, At(950000), clock.Now(), 1.0f);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->fileNumber, 6);
    Screen screen;
    PlaybackFrame f;
    int i = 10;
    while ((r = NextPlaybackFrame(std::move(r), f, clock.Now(), true, {clock, abort}))) {
        ASSERT_TRUE(screen.Show(f));
        EXPECT_EQ(screen.yuv, chain[static_cast<size_t>(i)]) << i;
        ++i;
    }
    EXPECT_EQ(i, 20);
}

// Damaged RTjpeg records end playback with an error at the bad frame.
TEST(HandMadeRtjpeg, DamagedFramesGiveErrorsNotCrashes) {
    auto encodeAll = [] {
        auto enc = nwtest::makeEncoder(kW, kH, 255, 0, 0);
        RTjpegBlockStore store;
        std::vector<std::string> out;
        for (int i = 0; i < 6; ++i) {
            Yuv p = Picture(i);
            EXPECT_EQ(RTjpegCompressYUV420(*enc, p.y(), p.u(), p.v(), store), 0);
            std::vector<uint8_t> frame;
            EXPECT_GT(RTjpegMakeDeltaFrame(*enc, frame, store), 0);
            out.emplace_back(frame.begin(), frame.end());
        }
        return out;
    };
    struct Case {
        const char *name;
        void (*damage)(std::string &frame);
        int shownInOrder;      // a frame cut short reaches the decoder, which copes
        bool jumpPastItReads;  // assembling across a record that is no frame stops there
    } cases[] = {
        {"blocks cut short",
         [](std::string &f) {
             f.resize(f.size() / 2);
             f[0] = static_cast<char>(f.size());
             f[1] = static_cast<char>(f.size() >> 8);
         },
         5, false},
        {"too wide",
         [](std::string &f) {
             f[6] = static_cast<char>(704 & 0xFF);
             f[7] = static_cast<char>(704 >> 8);
         },
         3, true},
        {"no bitmap", [](std::string &f) { f.resize(18); }, 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        nwtest::ScratchDir dir;
        std::vector<std::string> frames = encodeAll();
        c.damage(frames[4]);
        std::vector<nwtest::HandFrame> hand;
        for (size_t i = 0; i < frames.size(); ++i)
            hand.push_back({At(static_cast<int64_t>(i) * 100000), frames[i]});
        nwtest::WriteHandMovie("video0/00000000", 4002005, hand);
        nwtest::WriteFileBytes("timeLabels0.dat", nwtest::HandKeyEvents({{0, kT0, At(500000)}}));
        FakePlaybackClock clock;
        std::atomic<bool> abort{false};
        ReaderPtr r = JumpToTime(nullptr, PlaybackSource::Local(), 0, kT0, clock.Now(), 1.0f);
        PlaybackFrame f;
        int shown = 0;
        while ((r = NextPlaybackFrame(std::move(r), f, clock.Now(), false, {clock, abort}))) ++shown;
        EXPECT_EQ(shown, c.shownInOrder);
        r = JumpToTime(nullptr, PlaybackSource::Local(), 0, At(450000), clock.Now(), 1.0f);
        ASSERT_TRUE(r);
        PlaybackFrame g;
        EXPECT_EQ(ReadFrameAtEntry(*r, 5, g), c.jumpPastItReads);
    }
}

TEST(RtjpegAssembly, RefusesPicturesLargerThanPlaybackTakes) {
    for (auto [w, h, ok] : {std::tuple{704, 576, false},
                            {640, 480, true},
                            {648, 480, false},
                            {0, 16, false},
                            {24, 16, false}}) {
        std::vector<uint8_t> frame(16 + (w * h * 3 / 128 + 7) / 8 + 4, 0);
        frame[0] = static_cast<uint8_t>(frame.size());
        frame[1] = static_cast<uint8_t>(frame.size() >> 8);
        frame[6] = static_cast<uint8_t>(w);
        frame[7] = static_cast<uint8_t>(w >> 8);
        frame[8] = static_cast<uint8_t>(h);
        frame[9] = static_cast<uint8_t>(h >> 8);
        RTjpegFrameView v;
        EXPECT_EQ(ParsePlaybackRtjpegFrame(frame.data(), frame.size(), v), ok) << w << "x" << h;
    }
}

}  // namespace
}  // namespace nw
