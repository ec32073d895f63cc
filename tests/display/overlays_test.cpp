/*
 * Checks what is drawn over a camera picture: motion boxes, borders, the dimmed backdrop, captions
 * and icons. The first tests call the mapping, drawing and choosing functions directly with worked
 * numbers. The later ones build a Pane, whose fake loader, font, clock and host make the output
 * predictable, draw into it and read single pixels of the back surface. Layers are drawn in a
 * fixed order and later ones dim or cover earlier ones, so an expected colour depends on that
 * order.
 */
#include "display/display_overlays.h"

#include <gtest/gtest.h>

#include "display/display_pipeline.h"
#include "display/overlay_drawing.h"
#include "display_fakes.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

// One blob unit is four picture pixels. In the first case left 10 is pixel 40, and a 320 wide
// window shown 640 wide doubles it to 80. In the second the window starts at 40, so the same edge
// lands on 0.
TEST(Overlays, MotionBoxesMapFromPictureUnitsToOutputPixels) {
    struct Case {
        MotionBlob blob;
        VisibleWindow view;
        int outW, outH;
        bool mapped;
        // Results aren't clipped to the output: in the third case (0 - 0.5) * 320 / 160 gives a
        // right edge of -1.
        Rect r;
    } cases[] = {
        {{0, 0, 0, 0, 10, 5, 20, 15}, {0, 0, 320, 240}, 640, 480, true, {80, 40, 160, 120}},
        {{0, 0, 0, 0, 10, 5, 20, 15}, {40, 20, 360, 260}, 320, 240, true, {0, 0, 40, 40}},
        // The window's size is taken in whole pixels: 160.5 -> 160.
        {{0, 0, 0, 0, 10, 0, 0, 0}, {0.5f, 0, 161.0f, 100}, 320, 100, true, {79, 0, -1, 0}},
        // A window under one pixel wide or high maps nothing.
        {{0, 0, 0, 0, 1, 1, 2, 2}, {10, 0, 10.5f, 240}, 320, 240, false, {}},
        {{0, 0, 0, 0, 1, 1, 2, 2}, {0, 0, 320, 0}, 320, 240, false, {}},
    };
    for (const Case &c : cases) {
        Rect r;
        ASSERT_EQ(mapMotionBox(c.blob, c.view, c.outW, c.outH, &r), c.mapped);
        if (c.mapped) {
            EXPECT_EQ(r, c.r) << c.r.left;
        }
    }
}

// Which pixels of an 8 x 6 surface an outline paints ("#").
std::string painted(int x0, int y0, int x1, int y1) {
    auto s = Surface::create(8, 6, PixelFormat::xrgb32());
    // Drawing goes through the pointer from lock(), and the pixels are read back only after
    // unlock(). Unpainted pixels are expected to read 0, so the fresh surface has to start out
    // black.
    uint8_t *p = s->lock();
    drawOutline(*s, p, x0, y0, x1, y1, 255, 0, 0);
    s->unlock();
    std::string out;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) out += s->pixelValue(x, y) ? '#' : '.';
        out += '\n';
    }
    return out;
}

// Each edge leaves out its end point. For (1, 1) to (5, 4) the top covers x 1 to 4 and the right
// side x = 5 covers rows 1 to 3, so the corner (5, 4) stays empty. In the second outline the left
// and bottom edges lie off the surface and vanish, while the other two are cut at its border.
TEST(Overlays, OutlinesHaveHalfOpenEdgesAndSkipEdgesOffTheSurface) {
    EXPECT_EQ(painted(1, 1, 5, 4),
              "........\n"
              ".#####..\n"
              ".#...#..\n"
              ".#...#..\n"
              ".####...\n"
              "........\n");
    // The top edge runs 0..2 and the right edge (x = 3) begins at row 1.
    EXPECT_EQ(painted(-2, 1, 3, 10),
              "........\n"
              "####....\n"
              "...#....\n"
              "...#....\n"
              "...#....\n"
              "...#....\n");
}

// Expected bytes are in memory order. Pure red in 5-6-5 is 0xF800, stored low byte first as 00 F8;
// the 24 and 32 bit formats store blue first, and the fourth byte stays 0.
TEST(Overlays, OutlineColoursOnEachPixelSize) {
    struct Case {
        PixelFormat format;
        uint8_t r, g, b;
        std::vector<int> bytes;
    } cases[] = {
        {PixelFormat::rgb565(), 255, 0, 0, {0x00, 0xF8}},
        {PixelFormat::rgb565(), 255, 255, 0, {0xE0, 0xFF}},
        {PixelFormat::rgb24(), 255, 255, 0, {0, 255, 255}},
        {PixelFormat::xrgb32(), 255, 0, 0, {0, 0, 255, 0}},
    };
    for (const Case &c : cases) {
        auto s = Surface::create(4, 4, c.format);
        uint8_t *p = s->lock();
        drawOutline(*s, p, 0, 0, 3, 3, c.r, c.g, c.b);
        s->unlock();
        // The outline starts at (0, 0), so the first bytes of row 0 are a painted pixel, and the
        // length of the expected list sets how many belong to it.
        std::vector<int> got(s->row(0), s->row(0) + c.bytes.size());
        EXPECT_EQ(got, c.bytes) << c.format.bitsPerPixel;
    }
}

TEST(Overlays, BackdropDimsTheTopLeftBlockWithinTheSurface) {
    // (c * 67 + k * 188) / 256: white -> B 120, G 119, R 115; black -> 53, 52, 49.
    auto big = Surface::create(210, 140, PixelFormat::rgb24());
    big->fillBytes(255);
    dimPosBackdrop(*big);
    // Pixel (199, 131) is the last one inside the 200 x 132 block. The two checks after it take
    // the first column and the first row outside, which keep their white.
    EXPECT_EQ(
        (std::vector<int>{big->row(131)[199 * 3], big->row(131)[199 * 3 + 1], big->row(131)[199 * 3 + 2]}),
        (std::vector<int>{120, 119, 115}));
    EXPECT_EQ(big->row(0)[200 * 3], 255);
    EXPECT_EQ(big->row(132)[0], 255);
    // A surface smaller than the block: only its own pixels.
    auto small = Surface::create(50, 20, PixelFormat::xrgb32());
    dimPosBackdrop(*small);
    EXPECT_EQ(
        (std::vector<int>{small->row(19)[49 * 4], small->row(19)[49 * 4 + 1], small->row(19)[49 * 4 + 2]}),
        (std::vector<int>{53, 52, 49}));
    // 5-6-5 white: blue (31*67 + 9*188)/256 = 14, green (63*67 + 18*188)/256 = 29,
    // red (31*67 + 8*188)/256 = 13.
    auto s16 = Surface::create(3, 3, PixelFormat::rgb565());
    s16->fillBytes(255);
    dimPosBackdrop(*s16);
    // Puts the 16 bit pixel together from its low and high byte. Shifts bind tighter than the
    // bitwise or, so no brackets are needed.
    EXPECT_EQ(s16->row(2)[2 * 2] | s16->row(2)[2 * 2 + 1] << 8, 13 << 11 | 29 << 5 | 14);
}

// At width 300 the channel is placed from the right: 300 - 50 - 10 = 240 at scale 0.5, and the
// margin doubles to 20 at scale 1, giving 230. One pixel wider, it follows the left caption and
// the display caption appears too.
TEST(Overlays, CaptionsGoLeftToRightAboveWidth300AndRightAlignedAtIt) {
    struct Case {
        int width;
        float scale;
        CaptionLayout l;
    } cases[] = {
        {301, 0.5f, {52, true, 112}},
        {300, 0.5f, {240, false, 0}},
        {300, 1.0f, {230, false, 0}},
    };
    for (const Case &c : cases) {
        const CaptionLayout l = layoutCaptions(c.width, c.scale, 40, 50);
        EXPECT_EQ(l.channelX, c.l.channelX) << c.width;
        EXPECT_EQ(l.showsDisplay, c.l.showsDisplay) << c.width;
        // Without a display caption its position has no meaning, so the 0 in those rows is not
        // compared.
        if (c.l.showsDisplay) {
            EXPECT_EQ(l.displayX, c.l.displayX);
        }
    }
}

// Mode 0 gives the live icon whatever the flag says; for mode 2 the flag decides between local and
// server recording.
TEST(Overlays, StatusIconsFollowModePauseAndSpeed) {
    EXPECT_EQ(chooseSourceIcon(0, false), SourceIcon::Live);
    EXPECT_EQ(chooseSourceIcon(0, true), SourceIcon::Live);
    EXPECT_EQ(chooseSourceIcon(2, false), SourceIcon::ServerRecording);
    EXPECT_EQ(chooseSourceIcon(1, false), SourceIcon::ServerRecording);
    EXPECT_EQ(chooseSourceIcon(2, true), SourceIcon::LocalRecording);
    // Pause is looked at before speed, and Stop needs both near and stop; with either missing a
    // paused display shows Pause. When playing, a negative speed is Rewind, 2.0 is Fast, and 0.5
    // still counts as Play.
    struct Case {
        int mode;
        bool paused;
        double speed;
        bool near, stop;
        PlayIcon icon;
    } cases[] = {
        {0, false, 1.0, false, true, PlayIcon::None},    {2, true, 1.0, true, true, PlayIcon::Stop},
        {2, true, 1.0, true, false, PlayIcon::Pause},    {2, true, 1.0, false, true, PlayIcon::Pause},
        {2, false, -1.0, false, true, PlayIcon::Rewind}, {2, false, 2.0, false, true, PlayIcon::Fast},
        {2, false, 1.0, false, true, PlayIcon::Play},    {2, false, 0.5, false, true, PlayIcon::Play},
    };
    for (const Case &c : cases)
        EXPECT_EQ(choosePlayIcon(c.mode, c.paused, c.speed, c.near, c.stop), c.icon) << c.speed;

    // Only the type 1 entry at 2000 counts, up to two seconds either way: 1998 and 2002 are near,
    // 2003 is not. Second 1000 hits the other entry exactly but fails on its type.
    CameraDisplay d;
    d.channel = 3;
    d.keyEventLists[3] = std::make_shared<std::vector<RecordedFileEntry>>(2);
    (*d.keyEventLists[3])[0].type = 2, (*d.keyEventLists[3])[0].start = {1000, 0};
    (*d.keyEventLists[3])[1].type = 1, (*d.keyEventLists[3])[1].start = {2000, 0};
    // The count is kept apart from the list and limits how many entries are looked at, so it has
    // to be set along with them.
    d.keyEventCounts[3] = 2;
    for (auto [secs, near] : {std::pair{1998, true}, {2002, true}, {2003, false}, {1000, false}})
        EXPECT_EQ(nearTypeOneKeyEvent(d, secs), near) << secs;
    d.keyEventCounts[3] = 1;  // only the first entry counts
    EXPECT_FALSE(nearTypeOneKeyEvent(d, 2000));
}

// Both answers are plain fields, so a test can change them after the Pane is built and before it
// draws.
struct FakeHost : OverlayHost {
    bool current = true;
    float scale = 0.5f;
    bool isCurrentDisplay(const CameraDisplay &) const override { return current; }
    float paneScale(const CameraDisplay &) const override { return scale; }
};

// A font whose every glyph is a solid 2 x 3 block.
std::unique_ptr<BitmapFont> blockFont() {
    auto f = std::make_unique<BitmapFont>();
    f->width = 4;
    f->height = 3;
    f->characters[0] = ' ';
    // The last used column is 1, so a glyph is two pixels wide although its cell is four. The
    // bitmap holds 4 x 3 = 12 solid bytes.
    f->lastColumn[0] = 1;
    f->bitmap.assign(12, 255);
    f->widestGlyph = 2;
    return f;
}

// A display wired to real overlay code with fakes around it. Members are built in the order
// written, so td receives the address of overlays before that object exists; during construction
// the address may only be stored, not used.
struct Pane {
    nwtest::FakeLoader loader;
    nwtest::TestDisplay td;
    FakeHost host;
    // The clock is fixed, so the time caption and anything done once per second come out the same
    // on every run.
    OverlayShared shared{blockFont, nullptr, [] { return int64_t{5000000}; }};
    DisplayOverlays overlays{shared, host};
    Pane(int w, int h, PixelFormat format) : td(w, h, format, hooks(), &loader) {
        td.d->posMutex = std::make_unique<CTimedMutex>();
        td.d->serverName = "AB";
        // The visible window gets the pane's own size, so one picture pixel maps to one output
        // pixel.
        td.d->magnifyRight = static_cast<float>(w);
        td.d->magnifyBottom = static_cast<float>(h);
        td.d->captureState = 0;  // no icons unless asked
    }
    PipelineHooks hooks() {
        PipelineHooks h;
        h.overlays = &overlays;
        return h;
    }
    Surface &back() { return *td.vo().back; }
    uint32_t at(int x, int y) { return back().pixelValue(x, y); }
    // Goes through the surface's own format, so one expected colour fits all three depths.
    uint32_t colour(int r, int g, int b) { return back().colourValue(r, g, b); }
};

TEST(Overlays, ComposedPaneOnEachSurfaceDepth) {
    for (PixelFormat format : {PixelFormat::rgb565(), PixelFormat::rgb24(), PixelFormat::xrgb32()}) {
        SCOPED_TRACE(format.bitsPerPixel);
        Pane p(320, 240, format);
        MotionBlob blobs[1] = {{0, 0, 0, 0, 60, 40, 70, 50}};  // output 240,160 - 280,200
        p.overlays.setMotionBlobs(blobs, 1);
        auto *line = new PosLine{"ITEM 1", 7, nullptr};
        // The same line is first and last, since the list has one entry.
        p.td.d->posLines = {line, line, 1};
        p.td.d->captureState = 1;
        renderDisplay(*p.td.d);

        EXPECT_EQ(p.at(240, 170), p.colour(255, 0, 0));    // box, left edge
        EXPECT_EQ(p.at(279, 160), p.colour(255, 0, 0));    // box, top edge
        EXPECT_EQ(p.at(280, 200), 0u);                     // its far corner stays
        EXPECT_EQ(p.at(319, 120), p.colour(255, 255, 0));  // border, right edge
        EXPECT_EQ(p.at(100, 238), p.colour(255, 255, 0));  // border, bottom edge (height - 2)
        EXPECT_EQ(p.at(100, 239), 0u);
        // The backdrop comes after the border and dims it: yellow -> (115, 119, 53).
        if (format.bitsPerPixel != 16) {
            // The 16 bit format is left out because it blends five and six bit channel values,
            // which round differently from the 8 bit ones.
            EXPECT_EQ(p.at(150, 0), p.colour(115, 119, 53));
        }
        // Captions come after the backdrop: the server name in green at (2, 2),
        // the channel in red at 2 + 6 + 12, the time at the bottom.
        EXPECT_EQ(p.at(2, 2), p.colour(0, 255, 0));
        EXPECT_EQ(p.at(20, 3), p.colour(255, 0, 0));
        EXPECT_EQ(p.at(3, 229), p.colour(0, 255, 0));
        // The live icon (the loader's pictures: red, then grey) at the bottom right.
        EXPECT_EQ(p.at(260, 230), p.colour(255, 0, 0));
        // The line moved to the shown list on this second.
        EXPECT_EQ(p.td.d->posOverlayLines.count, 1);
        // Both counts are checked to show that the line was moved, not copied.
        EXPECT_EQ(p.td.d->posLines.count, 0);
    }
}

TEST(Overlays, RecordIconsSitAtTheRightEdgeTopAndBottom) {
    Pane p(320, 240, PixelFormat::rgb24());
    // Size 20 x 0.5 = 10: at (310, 0) and (310, 240 - 10 - 3); the icon
    // picture is red, then grey.
    p.overlays.drawRecordIcon(*p.td.d, true);  // capture not running: nothing
    // This must be checked before capture is switched on, since the next call paints the same
    // place.
    EXPECT_EQ(p.at(311, 2), 0u);
    p.td.d->captureState = 1;
    p.overlays.drawRecordIcon(*p.td.d, true);
    p.overlays.drawRecordIcon(*p.td.d, false);
    EXPECT_EQ(p.at(310, 0), p.colour(255, 0, 0));
    // The checks probe both sides of each edge: the top icon covers rows 0 to 9, the bottom one
    // rows 227 to 236, and three rows stay free below it.
    EXPECT_EQ(p.at(309, 0), 0u);
    EXPECT_EQ(p.at(310, 10), 0u);
    EXPECT_EQ(p.at(310, 227), p.colour(255, 0, 0));
    EXPECT_EQ(p.at(310, 226), 0u);
    EXPECT_NE(p.at(319, 236), 0u);  // grey right half
    EXPECT_EQ(p.at(319, 237), 0u);
}

TEST(Overlays, NoBordersOrBoxesWhereNoneAreAsked) {
    Pane p(64, 48, PixelFormat::xrgb32());
    p.host.current = false;
    // With no server name and capture not running, neither that caption nor an icon can colour the
    // sampled pixels.
    p.td.d->serverName.clear();
    // A window under a pixel: the box is not drawn (and nothing divides by 0).
    p.td.d->magnifyRight = 0.5f;
    MotionBlob blobs[1] = {{0, 0, 0, 0, 1, 1, 4, 4}};
    p.overlays.setMotionBlobs(blobs, 1);
    renderDisplay(*p.td.d);
    // These two pixels lie in the right and left border columns, which stay black because the host
    // says this display isn't the current one.
    EXPECT_EQ(p.at(63, 20), 0u);
    EXPECT_EQ(p.at(0, 20), 0u);
    EXPECT_EQ(p.at(40, 10), 0u);
}

}  // namespace
}  // namespace nw
