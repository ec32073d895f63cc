/*
 * Tests the parts of a movie on disk, namely frame records, seek index, trailer and watermark
 * block, against bytes laid out by hand. Readers are fed those bytes through temporary files or
 * memory buffers, and writers must reproduce them exactly, so a matching mistake in reader and
 * writer would still show. Damaged input has to end in a specific error code. The index ties the
 * parts together: its version word selects the record reader and its offsets say where each record
 * starts.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "hand_bytes.h"
#include "recordings/frame_record.h"
#include "recordings/movie_trailer.h"
#include "recordings/seek_index.h"
#include "recordings/stdio_file.h"

namespace nw {
namespace {

using nwtest::Hand;

// The rewind is needed twice over: the readers start at the current position, and stdio requires a
// repositioning between writing and reading the same stream. The temporary file vanishes when it
// is closed.
FilePtr FileWith(const std::string &bytes) {
    FilePtr f(std::tmpfile());
    std::fwrite(bytes.data(), 1, bytes.size(), f.get());
    std::rewind(f.get());
    return f;
}

// Rewinds first, so it returns the whole file wherever the writer stopped, and leaves the position
// at the end.
std::string Contents(std::FILE *f) {
    std::rewind(f);
    std::string out;
    // An int, because a data byte of 0xFF stored in a char could be mistaken for EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<char>(c));
    return out;
}

// One blob as it lies in a file: reserved, pixels, sum x, sum y, box.
Hand &HandBlob(Hand &h, int reserved, int pixels, int sx, int sy, int l, int t, int r, int b) {
    return h.i32(reserved).i32(pixels).i32(sx).i32(sy).u8(l).u8(t).u8(r).u8(b);
}

// A current-form record: rate 12.5, flags 0x84, channel 3, quality 7,
// image "abc", one blob.
std::string CurrentRecord() {
    // The fixed part and image take 15 bytes (1 + 1 + 1 + 1 + 4 + 4 + 3), the blob count one and
    // the blob 20, which makes 36. Other tests cut the record at positions counted from this
    // layout.
    Hand h;
    h.u8(0x0A).u8(7).u8(0x84).u8(3).f32(12.5f).i32(3).text("abc").u8(1);
    HandBlob(h, 99, 400, 1234, -5, 1, 2, 30, 40);
    return h.str();
}

TEST(FrameRecord, ReadsHandMadeCurrentRecordAndWriterMakesTheSameBytes) {
    FilePtr f = FileWith(CurrentRecord());
    std::vector<uint8_t> image;
    FrameInfo info;
    FrameBlobs blobs;
    ASSERT_EQ(ReadJpegFrame(f.get(), image, info, &blobs), FrameReadError::None);
    EXPECT_EQ(nwtest::ToString(image), "abc");
    EXPECT_EQ(info.vQual, 7);
    EXPECT_EQ(info.flags, 0x84);
    EXPECT_EQ(info.channel, 3);
    EXPECT_EQ(info.rate, 12.5f);
    EXPECT_EQ(info.size, 3);
    ASSERT_EQ(blobs.count, 1);
    const MotionBlob &b = blobs.blobs[0];
    EXPECT_EQ(b.reserved, 99);
    EXPECT_EQ(b.pixelCount, 400);
    EXPECT_EQ(b.sumX, 1234);
    EXPECT_EQ(b.sumY, -5);
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.top, 2);
    EXPECT_EQ(b.right, 30);
    EXPECT_EQ(b.bottom, 40);

    FilePtr out(std::tmpfile());
    const uint8_t img[] = {'a', 'b', 'c'};
    // The writers return the number of bytes written: 15 up to the end of the image, then 21 for
    // the count byte and one blob. Called in this order they form one complete record.
    EXPECT_EQ(WriteFrameRecord(out.get(), img, 3, 7, 0x84, 3, 12.5f), 15);
    EXPECT_EQ(WriteBlobRecord(out.get(), &b, 1), 21);
    EXPECT_EQ(Contents(out.get()), CurrentRecord());
}

TEST(FrameRecord, WithoutBlobOutputsTheBlobPartStaysUnread) {
    FilePtr f = FileWith(CurrentRecord());
    std::vector<uint8_t> image;
    FrameInfo info;
    ASSERT_EQ(ReadJpegFrame(f.get(), image, info, nullptr), FrameReadError::None);
    // The file is left on the blob count byte, not on the next record, which would start at 36. A
    // caller that reads on in sequence must ask for the blobs or seek.
    EXPECT_EQ(Tell(f.get()), 15);
}

TEST(FrameRecord, OldFormGivesRateFiveAndSurvivesAMissingBlobByte) {
    // The old form goes from quality straight to size. It stores no flags, channel or rate, so the
    // reader has to supply them.
    Hand h;
    h.u8(0x0A).u8(5).i32(4).text("jpeg").u8(1);
    HandBlob(h, 0, 10, 20, 30, 1, 1, 2, 2);
    h.u8(0x0A).u8(6).i32(2).text("xy");  // blob byte missing at the end
    FilePtr f = FileWith(h.str());
    std::vector<uint8_t> image;
    FrameInfo info;
    FrameBlobs blobs;
    ASSERT_EQ(ReadFrameByVersion(f.get(), 2004001, image, info, &blobs), FrameReadError::None);
    EXPECT_EQ(nwtest::ToString(image), "jpeg");
    EXPECT_EQ(info.rate, 5.0f);
    EXPECT_EQ(info.channel, 0);
    EXPECT_EQ(info.flags, kFrameMotion);
    EXPECT_EQ(blobs.count, 1);
    EXPECT_EQ(blobs.blobs[0].sumY, 30);
    // The same blobs object is used again, so the zero count below also proves that the blob of
    // the first record does not linger.
    ASSERT_EQ(ReadFrameByVersion(f.get(), 2004001, image, info, &blobs), FrameReadError::None);
    EXPECT_EQ(nwtest::ToString(image), "xy");
    EXPECT_EQ(blobs.count, 0);
}

TEST(FrameRecord, OldFormRefusesSizesOutsideTheLimitLikeTheCurrentForm) {
    // Only two image bytes follow, fewer than the larger size asks for. Expecting JpegSize
    // therefore means the size itself is refused, not that the data ran out.
    for (int64_t size : {-1LL, 4000001LL}) {
        Hand h;
        h.u8(0x0A).u8(0).i32(size).text("zz");
        FilePtr f = FileWith(h.str());
        std::vector<uint8_t> image;
        FrameInfo info;
        EXPECT_EQ(ReadOldJpegFrame(f.get(), image, info, nullptr), FrameReadError::JpegSize);
    }
}

TEST(FrameRecord, VersionWordSelectsTheReader) {
    struct Case {
        int32_t version;
        FrameForm form;
    };
    // The choice is not a simple threshold: 2004000 is unknown although 2003000 and 2004001 on
    // either side of it are old, and 4002004 and 4002005 differ in form.
    const Case cases[] = {
        {2003000, FrameForm::Old},  {2004001, FrameForm::Old},    {2000004001, FrameForm::Old},
        {2004002, FrameForm::Jpeg}, {2004009, FrameForm::Jpeg},   {4000005, FrameForm::Jpeg},
        {4002004, FrameForm::Jpeg}, {4002005, FrameForm::RTjpeg}, {2004000, FrameForm::Unknown},
        {0, FrameForm::Unknown},    {-5, FrameForm::Unknown},
    };
    for (const Case &c : cases) EXPECT_EQ(FrameFormForVersion(c.version), c.form) << c.version;

    FilePtr f = FileWith(CurrentRecord());
    std::vector<uint8_t> image;
    FrameInfo info;
    // The record itself is readable, but an unknown version must stop the read and not fall back
    // to a guess.
    EXPECT_EQ(ReadFrameByVersion(f.get(), 2004000, image, info, nullptr), FrameReadError::UnknownVersion);
}

TEST(FrameRecord, DamagedRecordsGiveTheirErrors) {
    const std::string whole = CurrentRecord();
    struct Case {
        std::string bytes;
        FrameReadError error;
    };
    // The cuts follow the 36-byte layout: 1 byte ends before the quality, 5 inside the rate, 10
    // inside the size, 14 inside the image, 15 before the blob count and 30 inside the blob. A
    // size of zero has its own error, apart from negative or too large sizes, and a count of 21 is
    // refused before any blob is read.
    const Case cases[] = {
        {"", FrameReadError::Header},
        {std::string("\x0B\x07", 2) + whole.substr(2), FrameReadError::Header},
        {whole.substr(0, 1), FrameReadError::VQual},
        {whole.substr(0, 5), FrameReadError::FlagsChannelRate},
        {whole.substr(0, 10), FrameReadError::Size},
        {whole.substr(0, 14), FrameReadError::Jpeg},
        {whole.substr(0, 15), FrameReadError::MotionCount},
        {whole.substr(0, 30), FrameReadError::MotionData},
        // the split marker: size 0
        {Hand().u8(0x0A).u8(0).u8(0).u8(0).f32(30.0f).i32(0).u8(0).str(), FrameReadError::Size},
        {Hand().u8(0x0A).u8(0).u8(0).u8(0).f32(30.0f).i32(4000001).str(), FrameReadError::JpegSize},
        {Hand().u8(0x0A).u8(0).u8(0).u8(0).f32(30.0f).i32(-7).str(), FrameReadError::JpegSize},
        {Hand().u8(0x0A).u8(0).u8(0).u8(0).f32(30.0f).i32(1).text("x").u8(21).str(),
         FrameReadError::MotionCount},
    };
    for (const Case &c : cases) {
        FilePtr f = FileWith(c.bytes);
        std::vector<uint8_t> image;
        FrameInfo info;
        FrameBlobs blobs;
        EXPECT_EQ(ReadJpegFrame(f.get(), image, info, &blobs), c.error) << c.bytes.size();
        // Holds after a failure too: a claimed count of 21 must not be left behind in the result.
        EXPECT_LE(blobs.count, kMaxBlobsPerFrame);
    }
}

TEST(FrameRecord, BlobPartIsClampedToTwentyAndNeedsAFile) {
    std::vector<MotionBlob> many(25);
    FilePtr out(std::tmpfile());
    // Of the 21 blobs asked for 20 are written: 1 + 20 * 20 = 401 bytes. The count byte must say
    // 20 as well, or a reader would look for a blob that is not there.
    EXPECT_EQ(WriteBlobRecord(out.get(), many.data(), 21), 401);
    std::string bytes = Contents(out.get());
    ASSERT_EQ(bytes.size(), 401u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 20);

    FilePtr neg(std::tmpfile());
    // A negative count is treated as zero, and the count byte is still written because the record
    // form needs it.
    EXPECT_EQ(WriteBlobRecord(neg.get(), many.data(), -3), 1);
    EXPECT_EQ(Contents(neg.get()), std::string(1, '\0'));

    EXPECT_EQ(WriteBlobRecord(nullptr, many.data(), 1), 0);
    // With a null image pointer, the call can only return 0 if the size is checked before the
    // image is touched.
    EXPECT_EQ(WriteFrameRecord(out.get(), nullptr, kMaxFrameImageSize + 1, 0, 0, 0, 1.0f), 0);
}

TEST(SeekIndex, ParsesWholeEntriesAndCountsATornTail) {
    Hand h;
    // Four bytes of version and two entries of 12 bytes each, 28 in all.
    h.i32(4002004).i32(1000).i32(5).i32(0).i32(1001).i32(999999).i32(37);
    std::vector<uint8_t> bytes = h.vec();
    auto index = ParseSeekIndex(bytes);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->version, 4002004);
    ASSERT_EQ(index->entries.size(), 2u);
    EXPECT_EQ(index->entries[1], (SeekEntry{{1001, 999999}, 37}));
    EXPECT_EQ(index->tornBytes, 0u);
    EXPECT_EQ(SerializeSeekIndex(*index), bytes);

    // Five extra bytes do not fill an entry. The whole entries stay usable and the rest is only
    // counted, as after a write that was cut off.
    bytes.insert(bytes.end(), 5, 0x77);
    index = ParseSeekIndex(bytes);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->entries.size(), 2u);
    EXPECT_EQ(index->tornBytes, 5u);

    // Fewer than four bytes cannot hold the version, so there is no index at all, while a version
    // alone is a valid index without entries.
    EXPECT_FALSE(ParseSeekIndex(std::vector<uint8_t>{1, 2, 3}));
    EXPECT_TRUE(ParseSeekIndex(Hand().i32(7).vec())->entries.empty());
}

TEST(MoviePair, DamagedHandMadeMovieGivesErrorsNotCrashes) {
    // index: a whole record, a record cut short, an entry past the data, a torn tail
    const std::string record = CurrentRecord();             // 36 bytes
    // The 13 bytes are the 12 before the image and one image byte, so the second read fails in the
    // image.
    const std::string jmv = record + record.substr(0, 13);  // cut inside the image
    Hand seek;
    seek.i32(4002004).i32(10).i32(0).i32(0).i32(10).i32(200000).i32(36).i32(11).i32(0).i32(5000);
    seek.text("torn");
    auto index = ParseSeekIndex(seek.vec());
    ASSERT_TRUE(index);
    ASSERT_EQ(index->entries.size(), 3u);
    EXPECT_EQ(index->tornBytes, 4u);

    FilePtr f = FileWith(jmv);
    // The third entry points to 5000 in a file of 49 bytes. The seek still succeeds, and the fault
    // only appears when the read finds no header byte.
    const FrameReadError expected[] = {FrameReadError::None, FrameReadError::Jpeg, FrameReadError::Header};
    for (size_t i = 0; i < index->entries.size(); ++i) {
        ASSERT_TRUE(SeekTo(f.get(), index->entries[i].offset));
        std::vector<uint8_t> image;
        FrameInfo info;
        FrameBlobs blobs;
        EXPECT_EQ(ReadFrameByVersion(f.get(), index->version, image, info, &blobs), expected[i]) << i;
    }
    // a movie that was never closed has no trailer
    MovieTrailer t;
    int64_t start = 0;
    EXPECT_EQ(ReadMovieTrailer(f.get(), t, start), TrailerStatus::NotClosed);
}

// The stated count and the events really written are separate, so that a test can make them
// disagree. An event takes 9 bytes; the count, tag and flags after them take 12.
std::string TrailerBytes(int count, int events, const char *tag = "morvane", int flags = 0x18) {
    Hand h;
    for (int i = 0; i < events; ++i) h.u8(i % 2 ? 8 : 4).i32(100 + i).i32(i * 10);
    h.i32(count).text(tag).u8(flags);
    return h.str();
}

TEST(MovieTrailer, ReadsFromTheEndOfHandMadeFiles) {
    const std::string records = CurrentRecord();
    struct Case {
        std::string bytes;
        TrailerStatus status;
        size_t events;
    };
    // A hundred events is the most accepted: 101 is refused although all of them are present. A
    // missing or altered tag means the movie was not closed, and so does a file that holds the tag
    // but is shorter than the 12 closing bytes.
    const Case cases[] = {
        {records + TrailerBytes(2, 2), TrailerStatus::Ok, 2},
        {records + TrailerBytes(0, 0), TrailerStatus::Ok, 0},
        {TrailerBytes(100, 100), TrailerStatus::Ok, 100},
        {records + TrailerBytes(101, 101), TrailerStatus::BadCount, 0},
        {records + TrailerBytes(-1, 0), TrailerStatus::BadCount, 0},
        {TrailerBytes(5, 2), TrailerStatus::BadCount, 0},  // more events than bytes
        {records + TrailerBytes(0, 0, "morvanX"), TrailerStatus::NotClosed, 0},
        {records, TrailerStatus::NotClosed, 0},
        {"morvane", TrailerStatus::NotClosed, 0},
    };
    for (const Case &c : cases) {
        MovieTrailer fromBuffer, fromFile;
        // Starting from -1 reveals a start that was never set, since 0 is a real result when the
        // file holds nothing but a trailer.
        int64_t startBuffer = -1, startFile = -1;
        std::vector<uint8_t> v(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(ParseMovieTrailer(v, fromBuffer, startBuffer), c.status);
        FilePtr f = FileWith(c.bytes);
        EXPECT_EQ(ReadMovieTrailer(f.get(), fromFile, startFile), c.status);
        if (c.status != TrailerStatus::Ok) continue;
        EXPECT_EQ(fromBuffer.events.size(), c.events);
        EXPECT_EQ(fromFile.events, fromBuffer.events);
        EXPECT_EQ(startFile, startBuffer);
        // The trailer starts where the records end: 36 bytes of records and two events give 66 -
        // 12 - 18 = 36.
        EXPECT_EQ(startBuffer, static_cast<int64_t>(c.bytes.size() - 12 - 9 * c.events));
        EXPECT_EQ(fromFile.flags, 0x18);
    }

    std::vector<uint8_t> v = nwtest::Hand().raw(TrailerBytes(2, 2)).vec();
    MovieTrailer t;
    int64_t start = 0;
    ASSERT_EQ(ParseMovieTrailer(v, t, start), TrailerStatus::Ok);
    EXPECT_EQ(t.events[1], (TrailerEvent{8, {101, 10}}));
    ByteWriter w;
    WriteMovieTrailer(w, t);
    EXPECT_EQ(w.data(), v);
}

TEST(MovieTrailer, WriterStoresAtMostAHundredEvents) {
    MovieTrailer t;
    t.events.resize(130, TrailerEvent{4, {1, 2}});
    ByteWriter w;
    WriteMovieTrailer(w, t);
    // The writer drops the events past a hundred, giving 912 bytes. Storing all 130 would make a
    // trailer the reader rejects as BadCount.
    EXPECT_EQ(w.size(), 100u * 9 + 12);
    MovieTrailer back;
    int64_t start = 0;
    EXPECT_EQ(ParseMovieTrailer(w.data(), back, start), TrailerStatus::Ok);
    EXPECT_EQ(back.events.size(), 100u);
}

TEST(WatermarkBlock, RoundTripsTheHandMadeLayout) {
    Hand h;
    // The block is 42 bytes: the word with its zero byte (10), then the index digest and the data
    // digest of 16 each.
    h.text("watermark").u8(0);
    for (int i = 0; i < 16; ++i) h.u8(i);
    for (int i = 0; i < 16; ++i) h.u8(0xF0 + i);
    std::vector<uint8_t> bytes = h.vec();
    WatermarkBlock b;
    ASSERT_TRUE(ParseWatermarkBlock(bytes.data(), bytes.size(), b));
    // These two bytes lie side by side in the block, at 25 and 26, so the pair pins down where one
    // digest ends and the other begins.
    EXPECT_EQ(b.seekDigest[15], 15);
    EXPECT_EQ(b.dataDigest[0], 0xF0);
    ByteWriter w;
    WriteWatermarkBlock(w, b);
    EXPECT_EQ(w.data(), bytes);

    // Byte 9 is the zero that ends the word. It belongs to the marker, so a block with anything
    // else there is not recognised.
    bytes[9] = 'X';
    EXPECT_FALSE(ParseWatermarkBlock(bytes.data(), bytes.size(), b));
    EXPECT_FALSE(ParseWatermarkBlock(bytes.data(), 41, b));
}

}  // namespace
}  // namespace nw
