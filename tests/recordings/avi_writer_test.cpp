/*
 * Exports small AVI files through AviWriter and reads them back by independent means, FFmpeg's
 * demuxer and decoders in ReadWithDemuxer and the ffprobe program in Probe, so that a mistake in
 * the writer cannot hide behind a matching reader. Pictures come from Solid and writer options
 * from Settings. A test that writes files makes a ScratchDir first and then uses relative names.
 * Finish comes before a file is read back, and the caption test also looks at the composed picture
 * in memory. Resampling and the codec texts are checked directly, without a file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "connection/time_values.h"
#include "display/bitmap_font.h"
#include "recording_fakes.h"
#include "recordings/avi_codecs.h"
#include "recordings/avi_writer.h"
#include "support/scratch_dir.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace nw {
namespace {

// What FFmpeg's own demuxer makes of a file.
struct ReadBack {
    // While this is false the other fields hold only their defaults and say nothing about the
    // file.
    bool opened = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    uint32_t tag = 0;
    int width = 0, height = 0;
    AVRational rate{0, 1};
    int packets = 0, keyPackets = 0;
    double seconds = 0;
    // Stays -1 when no seek was asked for or when the seek or the read after it failed.
    int64_t ptsAfterSeek = -1;
    std::vector<uint8_t> firstPicture;  // decoded, BGR24 for raw video
};

// Opens the file, counts its packets, decodes the first one and optionally seeks. seekTo is in
// ticks of the stream's time base, as av_seek_frame expects when a stream is named; a negative
// value skips the seek.
ReadBack ReadWithDemuxer(const std::string &path, int64_t seekTo = -1) {
    ReadBack r;
    AVFormatContext *f = nullptr;
    if (avformat_open_input(&f, path.c_str(), nullptr, nullptr) < 0) return r;
    // A file with more than one stream counts as unreadable here, since the writer is expected to
    // make one video stream. The context must be closed on this path, whereas a failed
    // avformat_open_input has already freed it.
    if (avformat_find_stream_info(f, nullptr) < 0 || f->nb_streams != 1) {
        avformat_close_input(&f);
        return r;
    }
    r.opened = true;
    AVStream *s = f->streams[0];
    r.codec = s->codecpar->codec_id;
    r.tag = s->codecpar->codec_tag;
    r.width = s->codecpar->width;
    r.height = s->codecpar->height;
    r.rate = s->avg_frame_rate;
    AVPacket *p = av_packet_alloc();
    const AVCodec *dec = avcodec_find_decoder(r.codec);
    AVCodecContext *dc = avcodec_alloc_context3(dec);
    avcodec_parameters_to_context(dc, s->codecpar);
    avcodec_open2(dc, dec, nullptr);
    AVFrame *frame = av_frame_alloc();
    while (av_read_frame(f, p) >= 0) {
        // Only the first packet is decoded, and its picture is kept only when it comes out as
        // BGR24. For codecs with another pixel format firstPicture stays empty.
        if (r.packets == 0 && avcodec_send_packet(dc, p) >= 0 && avcodec_receive_frame(dc, frame) >= 0 &&
            frame->format == AV_PIX_FMT_BGR24) {
            // Rows are copied one at a time because linesize can differ from width * 3. Leaving
            // out the padding makes a 6 x 4 picture exactly 72 bytes.
            for (int y = 0; y < frame->height; ++y)
                r.firstPicture.insert(r.firstPicture.end(), frame->data[0] + y * frame->linesize[0],
                                      frame->data[0] + y * frame->linesize[0] + frame->width * 3);
        }
        ++r.packets;
        if (p->flags & AV_PKT_FLAG_KEY) ++r.keyPackets;
        av_packet_unref(p);
    }
    // The length follows from the packet count and the frame rate: 12 packets at 5/1 give 12 * 0.2
    // = 2.4 seconds.
    r.seconds = static_cast<double>(r.packets) * av_q2d(av_inv_q(r.rate));
    // The loop above has read to the end of the file, so this seek has to find its way back.
    if (seekTo >= 0 && av_seek_frame(f, 0, seekTo, 0) >= 0 && av_read_frame(f, p) >= 0) {
        r.ptsAfterSeek = p->pts;
        av_packet_unref(p);
    }
    av_frame_free(&frame);
    avcodec_free_context(&dc);
    av_packet_free(&p);
    avformat_close_input(&f);
    return r;
}

// ffprobe's key=value lines for the video stream.
std::map<std::string, std::string> Probe(const std::string &path) {
    // Stays empty if the command cannot be started. The tests look values up with operator[], so a
    // missing key shows up as a failed comparison with an empty string.
    std::map<std::string, std::string> out;
    const std::string cmd =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=codec_name,width,height,r_frame_rate,nb_read_frames -show_entries "
        "format=format_name,duration -of default=noprint_wrappers=1 '" +
        path + "' 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
        std::string l(line);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        const size_t eq = l.find('=');
        // Lines without an equals sign are dropped, which includes plain error text that 2>&1
        // mixes into the output.
        if (eq != std::string::npos) out[l.substr(0, eq)] = l.substr(eq + 1);
    }
    pclose(p);
    return out;
}

// A frame of solid colour, red first.
std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> v;
    for (int i = 0; i < w * h; ++i) v.insert(v.end(), {r, g, b});
    return v;
}

// The frame time is in milliseconds, so 200 means 5 frames a second and 100 means 10.
AviWriterSettings Settings(const std::string &path, int w, int h, int ms, const char *codec = "MJPG") {
    AviWriterSettings s;
    s.path = path;
    s.width = w;
    s.height = h;
    s.msPerFrame = ms;
    s.fourcc = codec;
    return s;
}

TEST(AviWriter, MjpegExportReadsBackWithFfmpegAndFfprobeAndSeeks) {
    nwtest::ScratchDir dir;
    std::string error;
    auto w = AviWriter::Create(Settings("out.avi", 640, 480, 200), &error);
    ASSERT_TRUE(w) << error;
    for (int i = 0; i < 12; ++i) {
        // The source is half the movie's size in both directions, so AddFrame has to scale it. The
        // red value ends at 11 * 20 = 220 and stays within a byte.
        auto frame = Solid(320, 240, static_cast<uint8_t>(i * 20), 100, 50);
        ASSERT_TRUE(w->AddFrame(frame.data(), 320, 240, 3, true, Timeval{}));
    }
    EXPECT_EQ(w->frameCount(), 12);
    EXPECT_TRUE(w->Finish());
    EXPECT_TRUE(w->Finish());  // once only; the second call changes nothing
    // The size is taken after Finish and again after the writer is destroyed, to show that the
    // destructor does not write an ending a second time.
    const auto size = std::filesystem::file_size("out.avi");
    w.reset();
    EXPECT_EQ(std::filesystem::file_size("out.avi"), size);

    ReadBack r = ReadWithDemuxer("out.avi", 6);
    ASSERT_TRUE(r.opened);
    EXPECT_EQ(r.codec, AV_CODEC_ID_MJPEG);
    EXPECT_EQ(r.tag, MKTAG('M', 'J', 'P', 'G'));
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 480);
    // av_cmp_q compares values and not terms, so a rate stored as 10/2 would pass too.
    EXPECT_EQ(av_cmp_q(r.rate, AVRational{5, 1}), 0);
    EXPECT_EQ(r.packets, 12);
    // With each packet a key frame, a seek can land on the exact frame asked for, which the check
    // of ptsAfterSeek relies on.
    EXPECT_EQ(r.keyPackets, 12);
    EXPECT_DOUBLE_EQ(r.seconds, 2.4);
    EXPECT_EQ(r.ptsAfterSeek, 6);

    auto probe = Probe("out.avi");
    EXPECT_EQ(probe["codec_name"], "mjpeg");
    EXPECT_EQ(probe["width"], "640");
    EXPECT_EQ(probe["height"], "480");
    EXPECT_EQ(probe["r_frame_rate"], "5/1");
    EXPECT_EQ(probe["nb_read_frames"], "12");
    EXPECT_EQ(probe["format_name"], "avi");
    EXPECT_NEAR(std::atof(probe["duration"].c_str()), 2.4, 0.001);

    // A RIFF file starts with a four-byte tag and a four-byte size, so the form type stands at
    // offset 8. idx1 is the index chunk that players use to seek.
    const std::string bytes = nwtest::ReadFileBytes("out.avi");
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "AVI ");
    EXPECT_NE(bytes.find("idx1"), std::string::npos);
}

TEST(AviWriter, EveryOfferedCodecWritesAFileItsDecoderReads) {
    nwtest::ScratchDir dir;
    // Looked up with at(), which throws for an unknown key, so a codec newly offered by
    // AvailableAviCodecs also needs an entry here.
    const std::map<std::string, AVCodecID> ids = {
        {"MJPG", AV_CODEC_ID_MJPEG},     {"CVID", AV_CODEC_ID_CINEPAK}, {"MSVC", AV_CODEC_ID_MSVIDEO1},
        {"MP42", AV_CODEC_ID_MSMPEG4V2}, {"DIVX", AV_CODEC_ID_MPEG4},   {"H264", AV_CODEC_ID_H264},
        {"DIB ", AV_CODEC_ID_RAWVIDEO}};
    const auto codecs = AvailableAviCodecs();
    ASSERT_FALSE(codecs.empty());
    EXPECT_STREQ(codecs[0].fourcc, "MJPG");
    for (const AviCodec &c : codecs) {
        SCOPED_TRACE(c.fourcc);
        std::string error;
        auto w = AviWriter::Create(Settings("c.avi", 176, 144, 100, c.fourcc), &error);
        ASSERT_TRUE(w) << error;
        auto frame = Solid(176, 144, 10, 200, 30);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(w->AddFrame(frame.data(), 176, 144, 3, true, Timeval{}));
        ASSERT_TRUE(w->Finish());
        ReadBack r = ReadWithDemuxer("c.avi");
        ASSERT_TRUE(r.opened);
        EXPECT_EQ(r.codec, ids.at(c.fourcc));
        EXPECT_EQ(r.packets, 3);
        // This holds for the MPEG-4 and H.264 entries as well: each frame must be coded on its
        // own, without leaning on the one before.
        EXPECT_EQ(r.keyPackets, 3);
        EXPECT_EQ(av_cmp_q(r.rate, AVRational{10, 1}), 0);
    }
}

TEST(AviWriter, UncompressedFramesKeepTheTrueColoursOfEitherPixelOrder) {
    nwtest::ScratchDir dir;
    std::string error;
    auto w = AviWriter::Create(Settings("raw.avi", 6, 4, 200, "DIB "), &error);
    ASSERT_TRUE(w) << error;
    // 3-byte pixels red first, and 4-byte pixels blue first: both pure red.
    auto red = Solid(3, 2, 255, 0, 0);
    ASSERT_TRUE(w->AddFrame(red.data(), 3, 2, 3, true, Timeval{}));
    ASSERT_TRUE(w->Finish());
    ReadBack r = ReadWithDemuxer("raw.avi");
    ASSERT_EQ(r.firstPicture.size(), 6u * 4u * 3u);
    // The decoded bytes are blue, green, red. A red picture therefore has 0 at offset 0 and 255 at
    // offset 2, and swapped channels would turn the two around.
    for (size_t i = 0; i < r.firstPicture.size(); i += 3) {
        EXPECT_EQ(r.firstPicture[i], 0);
        EXPECT_EQ(r.firstPicture[i + 2], 255);
    }

    auto w2 = AviWriter::Create(Settings("raw2.avi", 2, 2, 200, "DIB "), &error);
    ASSERT_TRUE(w2);
    // The fourth byte of each pixel is 9, a value that must not leak into the three-byte output.
    const uint8_t bgrx[] = {0, 0, 255, 9, 0, 0, 255, 9, 0, 0, 255, 9, 0, 0, 255, 9};
    ASSERT_TRUE(w2->AddFrame(bgrx, 2, 2, 4, false, Timeval{}));
    ASSERT_TRUE(w2->Finish());
    ReadBack r2 = ReadWithDemuxer("raw2.avi");
    ASSERT_EQ(r2.firstPicture.size(), 12u);
    EXPECT_EQ(r2.firstPicture[0], 0);
    EXPECT_EQ(r2.firstPicture[2], 255);
}

TEST(Resample, DoublingRepeatsEverySourcePixelTwiceInBothDirections) {
    // 2 x 2 source, pixels numbered 1..4 in their first byte.
    const uint8_t src[] = {1, 10, 100, 2, 20, 200, 3, 30, 33, 4, 40, 44};
    uint8_t dst[4 * 4 * 3] = {};
    // The destination size comes before the source size in the arguments.
    ResampleImage(dst, src, 4, 4, 2, 2, false, false, 3, 3);
    const int expect[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst[(y * 4 + x) * 3], expect[y][x]) << x << "," << y;
    // Swapped and flipped: the bottom source row first, third byte first.
    ResampleImage(dst, src, 2, 2, 2, 2, true, true, 3, 3);
    EXPECT_EQ(dst[0], 33);
    EXPECT_EQ(dst[2], 3);
    EXPECT_EQ(dst[6], 100);
}

TEST(AviWriter, CaptionBandIsBlackWithTheCentredTimeAndThePictureFillsTheRest) {
    nwtest::ScratchDir dir;
    BitmapFont font;  // every glyph a solid block two pixels wide, eight tall
    font.width = 2;
    font.height = 8;
    font.firstColumn[0] = 0;
    font.lastColumn[0] = 1;
    // Sixteen bytes are two columns by eight rows; lastColumn is inclusive, so columns 0 and 1
    // make a glyph two pixels wide.
    font.bitmap.assign(16, 255);
    AviWriterSettings s = Settings("cap.avi", 80, 48, 200);
    s.captionFont = &font;
    std::string error;
    auto w = AviWriter::Create(s, &error);
    ASSERT_TRUE(w) << error;
    // The band takes the font's 8 rows from the 48, leaving 80 x 40 for the picture, exactly twice
    // this source.
    auto grey = Solid(40, 20, 90, 90, 90);
    const Timeval noon{1700000000, 0};
    ASSERT_TRUE(w->AddFrame(grey.data(), 40, 20, 3, true, noon));
    const std::string text = CalendarText(noon.seconds, false);
    ASSERT_EQ(text.size(), 24u);  // "Www Mmm dd hh:mm:ss yyyy"
    // 24 characters of two pixels are 48 wide, so the text covers columns 16 to 63.
    const int left = 40 - 24;     // width / 2 - text width / 2
    const auto &pic = w->picture();
    // Reads only the first byte of a pixel. That is enough because grey, black and white have
    // three equal bytes.
    auto at = [&](int x, int y) { return pic[static_cast<size_t>((y * 80 + x) * 3)]; };
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) ASSERT_EQ(at(x, y), 90) << x << "," << y;
    // What the band's last row and last column hold is not pinned down by this test.
    for (int y = 40; y < 47; ++y)
        for (int x = 0; x < 79; ++x) {
            const bool inText = x >= left && x < left + 48;
            ASSERT_EQ(at(x, y), inText ? 255 : 0) << x << "," << y;
        }
    EXPECT_TRUE(w->Finish());
    EXPECT_EQ(ReadWithDemuxer("cap.avi").packets, 1);
}

TEST(AviWriter, AfterAFailedWriteLaterFramesFailWithoutTouchingTheFile) {
    nwtest::ScratchDir dir;
    std::string error;
    auto w = AviWriter::Create(Settings("full.avi", 640, 480, 200, "DIB "), &error);
    ASSERT_TRUE(w) << error;
    auto frame = Solid(640, 480, 1, 2, 3);
    {
        // An uncompressed frame needs 640 * 480 * 3 = 921600 bytes, far more than the 1000 still
        // allowed, so the write fails while the headers already stand in the file.
        nwtest::FileSizeLimit limit(std::filesystem::file_size("full.avi") + 1000);
        EXPECT_FALSE(w->AddFrame(frame.data(), 640, 480, 3, true, Timeval{}));
        // Measured after the failure, since part of the frame may have been written. The second
        // AddFrame must leave even that size alone.
        const auto size = std::filesystem::file_size("full.avi");
        EXPECT_TRUE(w->failed());
        EXPECT_FALSE(w->AddFrame(frame.data(), 640, 480, 3, true, Timeval{}));
        EXPECT_EQ(std::filesystem::file_size("full.avi"), size);
        EXPECT_FALSE(w->Finish());
    }
    EXPECT_EQ(w->frameCount(), 0);
}

TEST(AviWriter, RefusesWhatItCannotWrite) {
    nwtest::ScratchDir dir;
    std::string error;
    EXPECT_FALSE(AviWriter::Create(Settings("a.avi", 0, 480, 200), &error));
    EXPECT_FALSE(AviWriter::Create(Settings("a.avi", 640, 480, 0), &error));
    EXPECT_FALSE(AviWriter::Create(Settings("a.avi", 640, 480, 200, "IV32"), &error));
    EXPECT_FALSE(AviWriter::Create(Settings("no/such/folder/a.avi", 64, 48, 200), &error));
    // Odd sizes are not refused but raised to the next even number.
    auto w = AviWriter::Create(Settings("odd.avi", 321, 241, 200), &error);
    ASSERT_TRUE(w) << error;
    EXPECT_EQ(w->width(), 322);
    EXPECT_EQ(w->height(), 242);
    EXPECT_FALSE(w->AddFrame(nullptr, 10, 10, 3, true, Timeval{}));
    EXPECT_FALSE(w->failed());  // a refused frame is not a failed write
}

TEST(AviCodecs, DescriptionsAndTheDialogsCodecText) {
    EXPECT_EQ(GetCodecDescription("cViD"), "Supermac - Cinepak");
    EXPECT_EQ(GetCodecDescription("MJPG"), "Microsoft - Motion JPEG");
    EXPECT_EQ(GetCodecDescription("ABCD"), "ABCD");
    // The length is passed explicitly because a plain literal would end at the NUL. The
    // description stops there, so the D is not shown.
    EXPECT_EQ(GetCodecDescription(std::string("AB\0D", 4)), "AB");
    EXPECT_EQ(AviCodecText(kDefaultAviCodec, kDefaultAviQuality), "Motion JPEG, 80% Quality");
}

}  // namespace
}  // namespace nw
