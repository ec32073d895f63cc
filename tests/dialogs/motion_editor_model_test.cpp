#include <gtest/gtest.h>

#include "dialogs/motion_editor_model.h"

namespace nw {
namespace {

using Rects = std::vector<MotionRect>;

// A left-button drag from (x0, y0) to (x1, y1) through one midpoint.
void Drag(MotionEditorModel &m, int x0, int y0, int x1, int y1) {
    m.LeftDown(x0, y0);
    m.Move((x0 + x1) / 2, (y0 + y1) / 2, true, false);
    m.Move(x1, y1, true, false);
    m.LeftUp();
    m.Move(x1, y1, false, false);
}

TEST(MotionEditorModel, AClickCreatesNothingADragCreatesARegionWithTheBarValues) {
    MotionEditorModel m;
    m.ReceiveSet(NewRegionSet());
    EXPECT_FALSE(m.modified());
    m.LeftDown(10, 10);
    m.LeftUp();
    EXPECT_TRUE(m.set().regions.empty());
    EXPECT_TRUE(m.TakePreviewRequest());  // the click still counts as a step
    // A drag that moves in one direction only makes no rectangle either.
    Drag(m, 10, 10, 40, 10);
    EXPECT_TRUE(m.set().regions.empty());

    m.SensitivityChanged(200);  // nothing selected: only the values for new regions
    m.SizeChanged(3);
    EXPECT_TRUE(m.set().regions.empty());
    m.LeftDown(50, 60);
    m.Move(30, 40, true, false);
    ASSERT_TRUE(m.dragFrame());
    EXPECT_EQ(*m.dragFrame(), (CanvasRect{30, 40, 50, 60}));
    m.LeftUp();
    ASSERT_EQ(m.set().regions.size(), 1u);
    EXPECT_EQ(m.set().regions[0].rects, (Rects{{30, 40, 20, 20}}));
    EXPECT_EQ(m.set().regions[0].sensitivity, 200);
    EXPECT_EQ(m.set().regions[0].size, 3);
    EXPECT_EQ(m.set().selected, 0);
    EXPECT_FALSE(m.dragFrame());
    EXPECT_TRUE(m.modified());
}

TEST(MotionEditorModel, NewRectanglesJoinUnlockedRegionsOnly) {
    MotionEditorModel m;
    MotionRegionSet set;
    set.regions.push_back(NewRegion(0, 0, 20, 20, 1, 1));
    set.regions.push_back(NewRegion(100, 0, 20, 20, 1, 1));
    set.regions[1].locked = true;
    ComputeAllOutlines(set);
    m.ReceiveSet(set);
    Drag(m, 25, 0, 20, 10);  // touches region 0's right side
    ASSERT_EQ(m.set().regions.size(), 2u);
    EXPECT_EQ(m.set().regions[0].rects, (Rects{{0, 0, 20, 20}, {20, 0, 5, 10}}));
    Drag(m, 60, 20, 100, 60);  // touches only the locked region's corner
    ASSERT_EQ(m.set().regions.size(), 3u);
    EXPECT_EQ(m.set().regions[1].rects, (Rects{{100, 0, 20, 20}}));
    EXPECT_EQ(m.set().selected, 2);
}

TEST(MotionEditorModel, DraggingSidesAndRegionsWithTheLeftButtonAndRectanglesWithTheRight) {
    MotionEditorModel m;
    m.ReceiveSet(NewRegionSet());
    Drag(m, 10, 10, 30, 30);
    // The right side, grabbed 2 pixels off, follows the pointer.
    EXPECT_EQ(m.Move(32, 20, false, false), MotionCursor::SizeWestEast);
    m.LeftDown(32, 20);
    m.Move(50, 25, true, false);
    m.LeftUp();
    EXPECT_EQ(m.set().regions[0].rects, (Rects{{10, 10, 40, 20}}));
    // Inside the region the whole region moves.
    EXPECT_EQ(m.Move(20, 20, false, false), MotionCursor::Inside);
    m.LeftDown(20, 20);
    m.Move(25, 27, true, false);
    m.LeftUp();
    EXPECT_EQ(m.set().regions[0].rects, (Rects{{15, 17, 40, 20}}));
    EXPECT_EQ(m.Move(200, 200, false, false), MotionCursor::Arrow);
    EXPECT_EQ(m.Move(15, 17, false, false), MotionCursor::SizeFalling);
    EXPECT_EQ(m.Move(55, 17, false, false), MotionCursor::SizeRising);
    EXPECT_EQ(m.Move(30, 37, false, false), MotionCursor::SizeNorthSouth);
    // The right button drags one rectangle; released after a move, no menu.
    m.RightDown(30, 27);
    m.Move(40, 27, false, true);
    EXPECT_FALSE(m.RightUp());
    EXPECT_EQ(m.set().regions[0].rects, (Rects{{25, 17, 40, 20}}));
    // Without a move the menu opens.
    m.RightDown(30, 30);
    EXPECT_TRUE(m.RightUp());
    m.RightDown(300, 300);
    EXPECT_FALSE(m.RightUp());  // nothing selected: no menu
}

TEST(MotionEditorModel, MenuCommands) {
    MotionEditorModel m;
    m.ReceiveSet(NewRegionSet());
    Drag(m, 0, 0, 10, 10);
    Drag(m, 50, 0, 60, 10);
    Drag(m, 100, 0, 110, 10);
    m.RightDown(5, 5);
    ASSERT_TRUE(m.RightUp());
    m.MenuCommand(kMenuMoveToTop);
    EXPECT_EQ(m.set().regions[2].rects, (Rects{{0, 0, 10, 10}}));
    EXPECT_EQ(m.set().selected, 2);
    m.MenuCommand(kMenuMoveToBottom);
    EXPECT_EQ(m.set().regions[0].rects, (Rects{{0, 0, 10, 10}}));
    EXPECT_EQ(m.set().selected, 0);
    m.MenuCommand(kMenuLockRegion);
    EXPECT_TRUE(m.set().regions[0].locked);
    m.RightDown(55, 5);
    ASSERT_TRUE(m.RightUp());
    m.MenuCommand(kMenuDeleteRectangle);
    EXPECT_TRUE(m.set().regions[1].rects.empty());
    // With its only rectangle gone the region is still selected: move it to the top.
    m.MenuCommand(kMenuMoveToTop);
    EXPECT_EQ(m.set().selected, 2);
    EXPECT_TRUE(m.set().regions[2].rects.empty());
    m.MenuCommand(kMenuDeleteRegion);
    EXPECT_EQ(m.set().regions.size(), 2u);
    EXPECT_EQ(m.set().selected, -1);
    m.MenuCommand(kMenuDeleteRegion);  // nothing selected: nothing happens
    EXPECT_EQ(m.set().regions.size(), 2u);
}

TEST(MotionEditorModel, HistoryKeepsAHundredStepsAndAnEditAfterUndoDropsRedo) {
    MotionEditorModel m;
    m.ReceiveSet(NewRegionSet());
    for (int i = 1; i < 101; ++i) Drag(m, i * 20, 0, i * 20 + 5, 5);
    EXPECT_EQ(m.historyCount(), 100);
    EXPECT_EQ(m.historyPosition(), 100);
    int undos = 0;
    while (m.canUndo()) m.Undo(), ++undos;
    EXPECT_EQ(undos, 99);
    // The oldest step left is the set after the first region.
    EXPECT_EQ(m.set().regions.size(), 1u);
    EXPECT_TRUE(m.canRedo());
    m.Redo();
    EXPECT_EQ(m.set().regions.size(), 2u);
    Drag(m, 0, 100, 10, 110);
    EXPECT_FALSE(m.canRedo());
    EXPECT_EQ(m.historyCount(), 3);
    EXPECT_EQ(m.set().regions.size(), 3u);
}

TEST(MotionEditorModel, TheBarsFollowTheSelectedRegionAndSetIt) {
    MotionEditorModel m;
    MotionRegionSet set;
    set.regions.push_back(NewRegion(0, 0, 20, 20, 40, 12));
    ComputeAllOutlines(set);
    m.ReceiveSet(set);
    m.LeftDown(10, 10);  // selects the region
    m.LeftUp();
    EXPECT_EQ(m.sensitivityBar(), 40);
    EXPECT_EQ(m.sizeBar(), 12);
    m.SensitivityChanged(300);
    m.SizeChanged(5);
    m.LevelBarReleased();
    EXPECT_EQ(m.set().regions[0].sensitivity, 255);
    EXPECT_EQ(m.set().regions[0].size, 5);
    EXPECT_TRUE(m.TakePreviewRequest());
    EXPECT_FALSE(m.TakePreviewRequest());
}

}  // namespace
}  // namespace nw
