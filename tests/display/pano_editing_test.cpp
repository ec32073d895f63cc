// Editing a base view's circle and its further views with the mouse. The
// base view 0 shows a 64 x 48 picture at scale 1 with circle (32, 24, 20);
// its further view 1 (untilted, g = 1) has the 4:3 outline worked out from
// the fish-eye formulas: x 21.50 .. 42.50, y 16.13 .. 31.87.
#include <cmath>

#include <gtest/gtest.h>

#include "connection/pano_settings.h"
#include "display/pano_dewarp.h"
#include "display/pano_editing.h"

namespace nw {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Editing {
    PanoSettings p;
    PanoCursor cursor = PanoCursor::Arrow;
    Editing() {
        p.outputWidth = 64;
        p.outputHeight = 48;
        p.viewMode[0] = 1;
        p.viewMode[1] = 2;
        p.extraViews[0] = 1;
        p.pictureWidth[0] = 64;
        p.pictureHeight[0] = 48;
        p.params[kCentreX][0] = 32;
        p.params[kCentreY][0] = 24;
        p.params[kRadius][0] = 20;
        p.params[kDistance][1] = 1;
        p.baseView = 0;
    }
    int move(int x, int y) { return panoMouseMove(p, x, y, &cursor); }
    void drag(int x0, int y0, int x1, int y1) {
        move(x0, y0);
        ASSERT_TRUE(panoMouseDown(p, x0, y0));
        EXPECT_EQ(move(x1, y1), 1);
        panoMouseUp(p);
    }
};

TEST(PanoEditing, HitTestOfTheCircleAndOfAnOutline) {
    struct Case {
        int selected, x, y, hover, mode;
        PanoCursor cursor;
    } cases[] = {
        {0, 52, 24, 0, kPanoResize, PanoCursor::SizeHorizontal},  // on the ring, right
        {0, 32, 6, 0, kPanoResize, PanoCursor::SizeVertical},     // within 3 of the top
        {0, 32, 24, 0, kPanoMove, PanoCursor::Move},              // inside
        {0, 2, 2, -1, kPanoNoDrag, PanoCursor::Arrow},            // outside
        {1, 32, 24, 1, kPanoMove, PanoCursor::Move},              // inside the outline
        {1, 42, 24, 1, kPanoResize, PanoCursor::SizeHorizontal},  // its right edge
        {1, 32, 17, 1, kPanoResize, PanoCursor::SizeVertical},    // its top edge
        {1, 42, 16, 1, kPanoRotate, PanoCursor::Rotate},          // a corner
        {1, 48, 24, 0, kPanoMove, PanoCursor::Move},              // past it: the circle
    };
    for (const Case &c : cases) {
        Editing e;
        e.p.selectedView = c.selected;
        EXPECT_EQ(e.move(c.x, c.y), 0);
        EXPECT_EQ(e.p.hoverIndex, c.hover) << c.x << "," << c.y;
        EXPECT_EQ(e.p.dragMode, c.mode) << c.x << "," << c.y;
        EXPECT_EQ(e.cursor, c.cursor) << c.x << "," << c.y;
    }
}

TEST(PanoEditing, DragsMoveAndResizeTheCircle) {
    Editing e;
    e.drag(32, 24, 36, 26);
    EXPECT_EQ(e.p.params[kCentreX][0], 36);
    EXPECT_EQ(e.p.params[kCentreY][0], 26);
    Editing r;
    r.drag(52, 24, 57, 24);
    EXPECT_EQ(r.p.params[kRadius][0], 25);
    // Released: moving again only hit-tests.
    EXPECT_EQ(r.move(10, 10), 0);
    EXPECT_EQ(r.p.params[kRadius][0], 25);
}

TEST(PanoEditing, DragsAimZoomAndTurnAFurtherView) {
    // Moving the inside by 5 aims the view at (37, 24): azimuth 0, polar 5 / 20 * 90 degrees.
    Editing m;
    m.p.selectedView = 1;
    m.drag(32, 24, 37, 24);
    EXPECT_NEAR(m.p.params[kPan][1], 0.0, 1e-9);
    EXPECT_NEAR(m.p.params[kTilt][1], 5.0 / 20 * kPi / 2, 1e-9);

    // Pulling the right edge out by 5: size (sqrt 5 - 1) * 20 + 10 = 34.72 gives
    // g = 40 / 34.72 - 34.72 / 40 = 0.284, below 0.5: 1.75 with eye offset 0.216.
    Editing z;
    z.p.selectedView = 1;
    z.drag(42, 24, 47, 24);
    EXPECT_EQ(z.p.params[kDistance][1], 1.75);
    EXPECT_NEAR(z.p.params[kEyeOffset][1], 0.216008, 1e-5);

    // Turning the corner (42, 16) to (40, 34) about the centre (32, 24): a quarter turn.
    Editing t;
    t.p.selectedView = 1;
    t.drag(42, 16, 40, 34);
    EXPECT_NEAR(t.p.params[kRotation][1], -kPi / 2, 1e-9);
}

TEST(PanoEditing, NothingIsGrabbedWithoutAPictureSize) {
    Editing e;
    e.p.pictureHeight[0] = 0;
    EXPECT_EQ(e.move(32, 24), 0);
    EXPECT_FALSE(panoMouseDown(e.p, 32, 24));
    Editing out;
    out.p.baseView = 40;
    EXPECT_EQ(out.move(32, 24), 0);
    EXPECT_FALSE(panoMouseDown(out.p, 32, 24));
}

}  // namespace
}  // namespace nw
