/*
 * Checks the picture helpers against small images built in memory, with expected regions, pixels
 * and bytes worked out by hand or taken from Qt. Where a test draws, its painter is a temporary or
 * sits in an inner block, so painting has ended before the finished picture is examined. The
 * loading tests also write real files, and they record the message boxes so that their text and
 * timing can be compared. The load lock is process-wide state reached through a plain pointer, so
 * the test that installs one must remove it again.
 */
#include <gtest/gtest.h>

#include <QBitmap>
#include <QPainter>
#include <array>
#include <filesystem>

#include "skinning/dib_image.h"
#include "skinning/masked_bitmap.h"
#include "skinning/memory_dc.h"
#include "skinning/picture.h"
#include "skinning/recording_message_boxes.h"
#include "skinning/region.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

// A new QImage has uninitialised pixels, so the fill gives every test a definite start. RGB32 is
// opaque, which lets pixelColor() results compare equal to plain colours.
QImage Filled(int w, int h, QColor c) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

// The last argument picks the mode. With false the region covers the pixels that do not match the
// key; with true it covers those that equal it. A picture wholly of the key colour gives an empty
// region, while a null picture gives no region at all.
TEST(BitmapToRegion, ToleranceAndExactModes) {
    constexpr ColourRef kWhite = MakeColourRef(255, 255, 255);
    EXPECT_TRUE(BitmapToRegion(Filled(8, 4, Qt::white), kWhite, 0, nullptr, 0, 0, false)->isEmpty());
    EXPECT_EQ(*BitmapToRegion(Filled(8, 4, Qt::black), kWhite, 0, nullptr, 0, 0, false), QRegion(0, 0, 8, 4));
    EXPECT_FALSE(BitmapToRegion(QImage(), kWhite, 0, nullptr, 0, 0, false).has_value());

    // Key (0, 0, 245), tolerance 10: the key's red is held against the pixel's
    // blue, so the pixels left out are near red.
    struct Case {
        QColor pixel;
        bool kept;
    };
    // The tolerance reaches upwards from the key and not below it: red 245 to 255 with green and
    // blue 0 to 10 is left out. Red 244 is therefore kept although it is one step from the key,
    // and green 11 is kept for being one step too high.
    for (auto c :
         {Case{QColor(250, 5, 5), false}, Case{QColor(245, 0, 10), false}, Case{QColor(255, 10, 0), false},
          Case{QColor(244, 0, 0), true}, Case{QColor(250, 11, 0), true}, Case{QColor(5, 5, 250), true}}) {
        auto r = BitmapToRegion(Filled(1, 1, c.pixel), MakeColourRef(0, 0, 245), MakeColourRef(10, 10, 10),
                                nullptr, 0, 0, false);
        EXPECT_EQ(!r->isEmpty(), c.kept) << c.pixel.name().toStdString();
    }

    // Exact mode within a sub-rectangle, shifted by the offset.
    QImage mask = Filled(20, 10, Qt::black);
    QPainter(&mask).fillRect(2, 2, 6, 3, QColor(0, 0, 255));
    QRect sub(4, 0, 10, 10);
    // The blue block spans x 2 to 7 and y 2 to 4, and the sub-rectangle starts at x 4, so 4 x 3
    // pixels at (4, 2) remain. The offset is added to picture coordinates, not to those of the
    // sub-rectangle, giving (104, 52). Here a blue key finds blue pixels, with no exchange of
    // channels.
    EXPECT_EQ(*BitmapToRegion(mask, MakeColourRef(0, 0, 255), 0, &sub, 100, 50, true),
              QRegion(104, 52, 4, 3));
    // This rectangle runs past the right and bottom edges of the 20 x 10 mask. It must be clipped
    // to the 5 x 5 overlap, so subtracting that overlap leaves nothing.
    QRect outside(15, 5, 20, 20);
    EXPECT_TRUE(BitmapToRegion(mask, MakeColourRef(0, 0, 0), 0, &outside, 0, 0, true)
                    ->subtracted(QRegion(15, 5, 5, 5))
                    .isEmpty());
}

TEST(BitmapToRegion, ManyRunsStayExactAcrossBatches) {
    QImage line = Filled(5000, 1, Qt::white);
    // Black on even columns makes 2500 runs of one pixel, none touching another. They cannot
    // merge, so the rectangle count shows directly whether a run was lost or doubled.
    for (int x = 0; x < 5000; x += 2) line.setPixelColor(x, 0, Qt::black);
    QRegion r = *BitmapToRegion(line, MakeColourRef(255, 255, 255), 0, nullptr, 0, 0, false);
    EXPECT_EQ(r.rectCount(), 2500);
    EXPECT_TRUE(r.contains(QPoint(4998, 0)));
    EXPECT_FALSE(r.contains(QPoint(4999, 0)));

    // A round shape: the same region Qt makes from the same pixels.
    QImage round = Filled(300, 200, Qt::white);
    {
        // Antialiasing is off by default, so each pixel is pure black or pure white and a
        // tolerance of 0 separates them.
        QPainter p(&round);
        p.setBrush(Qt::black);
        p.drawEllipse(QRect(10, 10, 280, 180));
    }
    QRegion mine = *BitmapToRegion(round, MakeColourRef(255, 255, 255), 0, nullptr, 0, 0, false);
    QRegion qt(QBitmap::fromImage(round.createMaskFromColor(qRgb(255, 255, 255), Qt::MaskInColor)));
    EXPECT_TRUE(mine.xored(qt).isEmpty());
    EXPECT_EQ(mine, qt);
}

TEST(LoadPictureFile, MissingUndecodableAndFolderKeepThePicture) {
    nwtest::ScratchDir scratch;
    RecordingMessageBoxes boxes;
    nwtest::WriteFileBytes("junk.bmp", "not a picture");
    std::filesystem::create_directory("folder");
    // The picture and the size start with different dimensions, so a failed load that overwrites
    // either one is noticed.
    QImage picture = Filled(3, 3, Qt::red);
    QSize size(7, 7);
    for (const char *path : {"missing.bmp", "junk.bmp", "folder"}) {
        EXPECT_FALSE(LoadPictureFile(path, picture, &size));
        EXPECT_EQ(picture.size(), QSize(3, 3));
        EXPECT_EQ(size, QSize(7, 7));
    }
    EXPECT_EQ(boxes.boxes(),
              (std::vector<RecordingMessageBoxes::Box>{{"ERROR LoadPictureFile  missing.bmp", "ERROR"},
                                                       {"ERROR LoadPictureFile  junk.bmp", "ERROR"},
                                                       {"ERROR LoadPictureFile  folder", "ERROR"}}));

    // JPEG is lossy, so the size is compared and not the colours.
    Filled(4, 2, Qt::blue).save("ok.jpg", "JPEG");
    EXPECT_TRUE(LoadPictureFile("ok.jpg", picture, &size));
    EXPECT_EQ(size, QSize(4, 2));
    // A controls mask must be a BMP, and fails quietly.
    QImage mask;
    EXPECT_FALSE(LoadBitmapFile("ok.jpg", mask));
    // Still the three boxes from the loop: neither the good load nor the refused mask added one.
    EXPECT_EQ(boxes.boxes().size(), 3u);
}

TEST(LoadPictureFile, HoldsTheLoadLockAndReleasesBeforeTheMessage) {
    struct Lock : PictureLoadLock {
        bool grant = true;
        int held = 0, locks = 0, unlocks = 0;
        // Answers at once whatever the timeout, so the refused attempt below costs no waiting
        // time.
        bool TryLockFor(std::chrono::milliseconds) override {
            ++locks;
            if (grant) ++held;
            return grant;
        }
        void Unlock() override {
            ++unlocks;
            --held;
        }
    } lock;
    struct Boxes : RecordingMessageBoxes {
        Lock *lock = nullptr;
        // Starts at -1 so that a message that never appears cannot pass for one shown with the
        // lock free.
        int heldAtMessage = -1;
        void ShowMessage(const std::string &t, const std::string &c) override {
            heldAtMessage = lock->held;
            RecordingMessageBoxes::ShowMessage(t, c);
        }
    } boxes;
    // Must be set before the first load, because ShowMessage reads through this pointer.
    boxes.lock = &lock;
    SetPictureLoadLock(&lock);
    QImage picture;
    LoadPictureFile("/nonexistent/x.bmp", picture);
    EXPECT_EQ(boxes.heldAtMessage, 0);
    lock.grant = false;  // not taken: never released
    LoadPictureFile("/nonexistent/x.bmp", picture);
    // The lock is a local variable; left installed, its pointer would dangle for later loads.
    SetPictureLoadLock(nullptr);
    EXPECT_EQ(lock.locks, 2);
    EXPECT_EQ(lock.unlocks, 1);
}

TEST(CutAndBlit, RectanglesOfPictures) {
    QImage src = Filled(10, 10, Qt::red);
    QPainter(&src).fillRect(5, 5, 5, 5, Qt::green);
    QImage cut;
    // The numbers are left, top, right and bottom, so the cut is 12 - 4 = 8 wide and 6 - 4 = 2
    // high. Its pixel (1, 1) is source (5, 5), the first green one, and its pixel (7, 1) is source
    // (11, 5), past the edge.
    CutBitmap(cut, src, 4, 4, 12, 6);
    ASSERT_EQ(cut.size(), QSize(8, 2));
    EXPECT_EQ(cut.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(cut.pixelColor(1, 1), QColor(Qt::green));
    EXPECT_EQ(cut.pixelColor(7, 1).rgb() & 0xFFFFFF, 0u);  // outside the source: black
    QImage untouched = Filled(1, 1, Qt::blue);
    // A null source leaves the destination as it was, still 1 x 1.
    CutBitmap(untouched, QImage(), 0, 0, 5, 5);
    EXPECT_EQ(untouched.size(), QSize(1, 1));

    QImage target = Filled(20, 20, Qt::black);
    {
        QPainter p(&target);
        BlitRectList(p, 0, 0, src, {QRect(5, 5, 2, 2)});
        // Window rectangles into a control placed at (10, 10).
        BlitRectListToDC(p, 0, 0, src, {QRect(12, 0, 1, 1)}, QPoint(10, 0));
        QRect single(0, 0, 1, 1);
        // With an empty list the single rectangle is drawn instead, which turns (0, 0) red.
        BlitRectList(p, 0, 0, src, {}, &single);
    }
    EXPECT_EQ(target.pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(target.pixelColor(7, 7), QColor(Qt::black));
    EXPECT_EQ(target.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(2, 0), QColor(Qt::black));  // source (12,0) lies outside src
}

TEST(MaskedBitmap, KeyZeroTakesTheTopLeftColour) {
    QImage picture = Filled(4, 4, Qt::magenta);
    picture.setPixelColor(2, 2, Qt::yellow);
    QImage mask;
    // Key pixels become 1 in the mask and black in the picture itself, so the call changes both
    // images.
    MakeMaskBitmap(picture, mask, 0, 0, 0);
    EXPECT_EQ(mask.pixelIndex(0, 0), 1);
    EXPECT_EQ(mask.pixelIndex(2, 2), 0);
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::black));

    nwtest::ScratchDir scratch;
    RecordingMessageBoxes boxes;
    Filled(4, 4, Qt::magenta).save("m.bmp", "BMP");
    QImage drawn = Filled(4, 4, Qt::cyan);
    {
        QImage withDot = Filled(4, 4, Qt::magenta);
        withDot.setPixelColor(1, 1, Qt::yellow);
        withDot.save("m.bmp", "BMP");
        CMaskedBitmap bitmap;
        ASSERT_TRUE(bitmap.Load("m.bmp", MakeColourRef(255, 0, 255)));
        QPainter p(&drawn);
        bitmap.Draw(p, 0, 0);
    }
    EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::cyan));
    EXPECT_EQ(drawn.pixelColor(1, 1), QColor(Qt::yellow));
}

TEST(MemoryDC, DrawsOffScreenThenCopiesAtTheSamePlace) {
    QImage target = Filled(10, 10, Qt::black);
    {
        QPainter p(&target);
        // Declared after the painter and so destroyed before it: the copy to the target happens in
        // this destructor and needs the painter still active. Drawing uses the target's
        // coordinates, so (3, 3) is the same pixel in both.
        CMemoryDC memory(p, QRect(2, 2, 4, 4));
        EXPECT_TRUE(memory.offscreen());
        memory.painter().fillRect(QRect(3, 3, 1, 1), Qt::red);
        EXPECT_EQ(target.pixelColor(3, 3), QColor(Qt::black));
    }
    EXPECT_EQ(target.pixelColor(3, 3), QColor(Qt::red));
}

TEST(DibImage, HeaderPaletteAndPixels) {
    CDibImage dib;
    ASSERT_NE(dib.Create(5, 3, 8), nullptr);
    EXPECT_EQ(dib.GetStride(), 8);
    EXPECT_EQ(dib.colourCount(), 256);
    const auto &block = dib.block();
    // A 40-byte header, 256 palette entries of 4 bytes, then 3 rows of 8 bytes, since 5 bytes
    // round up to a multiple of four.
    ASSERT_EQ(block.size(), 40u + 1024u + 24u);
    EXPECT_EQ(block[0], 40);
    EXPECT_EQ(block[4], 5);
    EXPECT_EQ(block[8], 3);
    EXPECT_EQ(block[12], 1);
    EXPECT_EQ(block[14], 8);
    EXPECT_EQ(block[20], 24);

    dib.SetPaletteEntry(257, 10, 20, 30);  // index taken modulo 256: entry 1
    // Entry 1 starts 4 bytes into the palette and is stored blue, green, red, so blue 30 comes
    // first and red 10 two bytes later.
    EXPECT_EQ(block[40 + 4], 30);
    EXPECT_EQ(block[40 + 6], 10);
    dib.BlendPalette(MakeColourRef(200, 100, 50), 150);  // behaves as 100
    EXPECT_EQ(block[40 + 4], 50);
    EXPECT_EQ(block[40 + 5], 100);
    EXPECT_EQ(block[40 + 6], 200);

    dib.SetPaletteEntry(2, 0, 255, 0);
    dib.Fill(1);
    dib.SetPixel(4, 0, 2);
    // Column 5 exists in memory as row padding, so the limit has to be the width and not the
    // stride.
    dib.SetPixel(5, 0, 2);                   // outside: ignored
    EXPECT_EQ(dib.GetBits()[2 * 8 + 4], 2);  // row 0 is stored last
    QImage target = Filled(5, 3, Qt::black);
    {
        QPainter p(&target);
        dib.Draw(p, 0, 0);
    }
    EXPECT_EQ(target.pixelColor(4, 0), QColor(0, 255, 0));
    EXPECT_EQ(target.pixelColor(0, 0), QColor(200, 100, 50));

    CDibImage mono;
    ASSERT_NE(mono.Create(33, 1, 1), nullptr);
    // 33 bits need 5 bytes, padded to 8.
    EXPECT_EQ(mono.GetStride(), 8);
    EXPECT_EQ(mono.colourCount(), 2);
    EXPECT_EQ(mono.Create(0, 1, 8), nullptr);
}

// Packed pictures: the bytes worked out by hand (leftmost pixel in the high
// bits, rows bottom-up, rows padded to four bytes), then drawn back.
TEST(DibImage, PackedPixelsAreWrittenAsBitsInsideTheirRow) {
    struct Case {
        int width, height, bits;
        std::vector<std::array<int, 3>> pixels;         // x, y, index
        std::vector<std::pair<size_t, uint8_t>> bytes;  // offset into the rows, value
    };
    // In the first case x 3 and x 4 of the lower row give 0x10 + 0x08 = 0x18, index 3 being cut to
    // its low bit. In the last case x 32 and x -1 lie outside the row and must leave byte 0
    // untouched.
    const Case cases[] = {
        // 10 x 2 at 1 bit: stride 4; row 0 is the second stored row.
        {10, 2, 1, {{0, 0, 1}, {9, 0, 1}, {3, 1, 1}, {4, 1, 3}}, {{4, 0x80}, {5, 0x40}, {0, 0x18}, {1, 0}}},
        // 5 x 1 at 4 bits: stride 4; index 0x1F keeps its low nibble.
        {5, 1, 4, {{0, 0, 0xA}, {1, 0, 0x3}, {4, 0, 0x1F}}, {{0, 0xA3}, {1, 0}, {2, 0xF0}, {3, 0}}},
        // The last pixel of a 32-wide 1-bit row is the low bit of byte 3.
        {32, 1, 1, {{31, 0, 1}, {32, 0, 1}, {-1, 0, 1}}, {{3, 0x01}, {0, 0}}},
    };
    for (const Case &c : cases) {
        CDibImage dib;
        ASSERT_NE(dib.Create(c.width, c.height, c.bits), nullptr);
        const size_t rows = static_cast<size_t>(dib.GetStride()) * c.height;
        const size_t before = dib.block().size();
        for (const auto &p : c.pixels) dib.SetPixel(p[0], p[1], static_cast<uint8_t>(p[2]));
        EXPECT_EQ(dib.block().size(), before);
        const uint8_t *bits = dib.GetBits();
        for (const auto &[offset, value] : c.bytes) {
            ASSERT_LT(offset, rows);
            EXPECT_EQ(bits[offset], value) << c.width << "x" << c.bits << " byte " << offset;
        }
        // Reading back returns the index cut to the pixel's bits, for example 0x1F & 15 = 15 at 4
        // bits. Columns outside the picture are skipped.
        for (const auto &p : c.pixels) {
            if (p[0] >= 0 && p[0] < c.width) {
                EXPECT_EQ(dib.GetPixel(p[0], p[1]), p[2] & ((1 << c.bits) - 1));
            }
        }
    }

    // Fill puts the index in every pixel; a drawn 4-bit picture shows it.
    CDibImage dib;
    ASSERT_NE(dib.Create(3, 2, 4), nullptr);
    dib.SetPaletteEntry(5, 250, 0, 0);
    dib.SetPaletteEntry(6, 0, 0, 250);
    dib.Fill(5);
    EXPECT_EQ(dib.GetBits()[0], 0x55);
    // Changes one nibble of a shared byte; pixel (0, 0) in the other nibble must keep index 5.
    dib.SetPixel(1, 0, 6);
    QImage target = Filled(3, 2, Qt::black);
    {
        QPainter p(&target);
        dib.Draw(p, 0, 0);
    }
    EXPECT_EQ(target.pixelColor(0, 0), QColor(250, 0, 0));
    EXPECT_EQ(target.pixelColor(1, 0), QColor(0, 0, 250));
    EXPECT_EQ(target.pixelColor(2, 1), QColor(250, 0, 0));
    CDibImage mono;
    ASSERT_NE(mono.Create(9, 1, 1), nullptr);
    mono.Fill(1);
    EXPECT_EQ(mono.GetBits()[0], 0xFF);
    // Column 9 is just past the width but inside the padded row; -1 tells it apart from a real
    // index.
    EXPECT_EQ(mono.GetPixel(9, 0), -1);
}

}  // namespace
}  // namespace nw
