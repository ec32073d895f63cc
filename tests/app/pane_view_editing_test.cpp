// The pane's mouse reaching the view editing: pane pixels become pixels of
// the display's 64 x 48 dewarped picture shown in a 128 x 96 pane area.
#include <memory>

#include <gtest/gtest.h>

#include "app/pane_view_editing.h"
#include "connection/camera_display.h"
#include "connection/pano_settings.h"
#include "display/pano_dewarp.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

struct EditedDisplay {
    std::unique_ptr<CameraDisplay> d = std::make_unique<CameraDisplay>();
    EditedDisplay() {
        d->numCams = 2;
        d->pictureLeft = 10;
        d->pictureTop = 0;
        d->pictureWidth = 128;
        d->pictureHeight = 96;
        d->commandMutex = std::make_shared<CTimedMutex>();
        auto *p = d->panoSettings = new PanoSettings();
        p->outputWidth = 64;
        p->outputHeight = 48;
        p->viewMode = {1, 2};
        p->extraViews[0] = 1;
        p->pictureWidth[0] = 64;
        p->pictureHeight[0] = 48;
        p->params[kCentreX][0] = 32;
        p->params[kCentreY][0] = 24;
        p->params[kRadius][0] = 20;
        p->params[kDistance][1] = 1;
    }
    ~EditedDisplay() {
        delete d->panoSettings;
        d->panoSettings = nullptr;
    }
};

TEST(PaneViewEditing, DragOnThePaneMovesTheCircleAndSavesTheServersFile) {
    nwtest::ScratchDir dir;
    EditedDisplay e;
    ASSERT_TRUE(PaneEditsViews(*e.d));
    EXPECT_EQ(PaneToViewPicture(*e.d, QPoint(74, 48)), QPoint(32, 24));
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Over the ring (picture (52, 24)): the horizontal resize cursor.
    ASSERT_TRUE(PaneViewMove(*e.d, QPoint(114, 48), &shape, "office", {}, 4004009));
    EXPECT_EQ(shape, Qt::SizeHorCursor);
    // Press inside, drag by 8 x 4 pane pixels = 4 x 2 picture pixels.
    ASSERT_TRUE(PaneViewPress(*e.d, QPoint(74, 48)));
    ASSERT_TRUE(PaneViewMove(*e.d, QPoint(82, 52), &shape, "office", {{e.d.get(), "office"}}, 4004009));
    PaneViewRelease(*e.d);
    EXPECT_EQ(e.d->panoSettings->params[kCentreX][0], 36);
    EXPECT_EQ(e.d->panoSettings->params[kCentreY][0], 26);
    EXPECT_EQ(nwtest::ReadFileBytes("pano/office").size(), 1024u);
}

TEST(PaneViewEditing, OnlyABaseViewWithOutlinesTakesTheMouse) {
    EditedDisplay plain;
    plain.d->panoSettings->viewMode[0] = 2;  // no outlines
    EXPECT_FALSE(PaneEditsViews(*plain.d));
    EditedDisplay further;
    further.d->cameraByte = 1;  // a further view is shown dewarped
    EXPECT_FALSE(PaneEditsViews(*further.d));
    EditedDisplay none;
    delete none.d->panoSettings;
    none.d->panoSettings = nullptr;
    EXPECT_FALSE(PaneEditsViews(*none.d));
    EXPECT_FALSE(PaneViewPress(*none.d, QPoint(1, 1)));
}

}  // namespace
}  // namespace nw
