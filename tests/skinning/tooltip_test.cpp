#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <memory>

#include "skinning/recording_message_boxes.h"
#include "skinning/skin_button.h"
#include "skinning/tooltip.h"
#include "support/scratch_dir.h"
#include "test_skin.h"

namespace nw {
namespace {

TEST(TooltipGeometry, SizesPlacementAndMirroring) {
    // Balloon sizes: margins 12, anchor 16 high, shadow 4.
    EXPECT_EQ(TooltipSizeFor({100, 20}, {}, false, true, 0x27, kBalloonSizes), QSize(128, 64));
    EXPECT_EQ(TooltipSizeFor({100, 20}, {32, 32}, true, true, 0x27, kBalloonSizes), QSize(172, 76));
    EXPECT_EQ(TooltipSizeFor({0, 0}, {32, 32}, true, false, 0x25, kBalloonSizes), QSize(56, 72));
    EXPECT_EQ(TooltipSizeFor({100, 20}, {}, false, true, 0, kPlainSizes), QSize(106, 22));

    struct Case {
        QPoint point;
        int direction, styles;
        QRect rect;
        int finalDirection;
    };
    const QSize screen(1000, 800), size(128, 64);
    const Case cases[] = {
        {{500, 300}, 3, 0x27, {484, 300, 128, 64}, 3},
        {{5, 300}, 3, 0x27, {0, 300, 128, 64}, 3},
        // Off the right edge: mirrored to the left, then moved by the shadow.
        {{950, 300}, 3, 0x27, {842, 304, 128, 64}, 2},
        {{950, 300}, 3, 0x25, {838, 300, 128, 64}, 2},
        // Off the bottom: mirrored upwards.
        {{500, 780}, 3, 0x27, {484, 716, 128, 64}, 1},
        // Above-left off the left edge: mirrored to above-right.
        {{50, 300}, 0, 0x27, {34, 236, 128, 64}, 1},
        {{500, 300}, 0, 0x27, {392, 240, 128, 64}, 0},
        {{990, 790}, 3, 0x25, {872, 726, 128, 64}, 0},
    };
    for (const Case &c : cases) {
        int direction = c.direction;
        EXPECT_EQ(PlaceTooltip(c.point, size, direction, c.styles, kBalloonSizes, screen), c.rect)
            << c.point.x() << "," << c.point.y();
        EXPECT_EQ(direction, c.finalDirection);
    }
}

TEST(TooltipGeometry, ShapeOfBodyAnchorAndShadow) {
    TooltipShape plain = ShapeTooltip({50, 30}, {0, 0}, 3, 0, kPlainSizes);
    EXPECT_EQ(plain.window, QRegion(0, 0, 51, 31));
    // Below-right with an anchor: the body leaves the anchor strip at the top
    // and a triangle reaches from its top edge up to the point.
    TooltipShape anchored = ShapeTooltip({128, 64}, {16, 0}, 3, kTipAnchor, kBalloonSizes);
    EXPECT_TRUE(anchored.body.contains(QPoint(1, 20)));
    EXPECT_FALSE(anchored.body.contains(QPoint(1, 10)));
    EXPECT_TRUE(anchored.body.contains(QPoint(18, 10)));
    EXPECT_FALSE(anchored.body.contains(QPoint(40, 5)));
    EXPECT_TRUE(anchored.shadow.isEmpty());
    // Above-left: the strip is at the bottom and the base at the right.
    TooltipShape above = ShapeTooltip({128, 64}, {112, 64}, 0, kTipAnchor, kBalloonSizes);
    EXPECT_TRUE(above.body.contains(QPoint(110, 55)));
    EXPECT_FALSE(above.body.contains(QPoint(5, 55)));
    // Rounded corners leave the corner pixel out; the shadow is the body moved.
    TooltipShape rounded = ShapeTooltip({128, 64}, {16, 0}, 3, 0x27, kBalloonSizes);
    EXPECT_FALSE(rounded.body.contains(QPoint(0, 16)));
    EXPECT_TRUE(rounded.body.contains(QPoint(60, 40)));
    EXPECT_EQ(rounded.shadow, rounded.body.translated(4, 4));
    EXPECT_EQ(rounded.window, rounded.body.united(rounded.shadow));
}

// A window with two buttons, a disabled one and an area tool of its own; the
// pointer is where the test says.
class TooltipTest : public ::testing::Test {
protected:
    void SetUp() override {
        top.setGeometry(100, 100, 300, 200);
        a = new QWidget(&top);
        a->setGeometry(10, 10, 50, 30);
        b = new QWidget(&top);
        b->setGeometry(100, 10, 50, 30);
        c = new QWidget(&top);
        c->setGeometry(10, 100, 50, 30);
        c->setEnabled(false);
        top.show();
        tip = std::make_unique<CPPTooltip>();
        ASSERT_TRUE(tip->Create(&top, true));
        tip->SetStyles(kTipTrackInactive, 0);  // the test's window need not be active
        tip->SetCursorSource([this] { return cursor; });
        tip->AddTool(a, "A tip", nullptr, 200001);
        tip->AddTool(b, "B tip", nullptr, 200002);
        QRect area(200, 100, 50, 50);
        tip->AddTool(&top, "area", &area, 5);
        tip->AddTool(c, "C tip", nullptr, 200003);
    }
    // A move to a point of the window, relayed as the window would.
    void MoveTo(QPoint local) {
        cursor = top.mapToGlobal(local);
        QMouseEvent event(QEvent::MouseMove, QPointF(local), QPointF(local), QPointF(cursor), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        tip->RelayEvent(&event);
    }
    QPoint At(QPoint local) const { return top.mapToGlobal(local); }

    QWidget top;
    QWidget *a = nullptr, *b = nullptr, *c = nullptr;
    std::unique_ptr<CPPTooltip> tip;
    QPoint cursor;
};

TEST_F(TooltipTest, FindsToolsNewestFirstByWindowAndRectangle) {
    EXPECT_EQ(tip->FindTool(At({20, 20})), 0);
    EXPECT_EQ(tip->FindTool(At({110, 20})), 1);
    EXPECT_EQ(tip->FindTool(At({210, 110})), 2);  // the window's own area tool
    EXPECT_EQ(tip->FindTool(At({280, 20})), -1);
    EXPECT_EQ(tip->FindTool(At({20, 110})), -1);  // disabled: the window under it has no tool there
    tip->SetStyles(kTipDisabledChildren, 0);
    EXPECT_EQ(tip->FindTool(At({20, 110})), 3);
    tip->AddTool(a, "A newer", nullptr, 200010);
    EXPECT_EQ(tip->FindTool(At({20, 20})), 4);
    // Areas (ids below 200000) go quiet until updated again.
    tip->DeactivateAreaTools();
    EXPECT_EQ(tip->FindTool(At({210, 110})), -1);
    EXPECT_EQ(tip->FindTool(At({20, 20})), 4);
    tip->UpdateTool(&top, 5, "area again", QRect(200, 100, 50, 50), QImage());
    EXPECT_EQ(tip->FindTool(At({210, 110})), 2);
    EXPECT_EQ(tip->tools()[2].text, "area again");
    // A tool in screen coordinates is found anywhere in its rectangle.
    QRect screenRect(0, 0, 20000, 20000);
    tip->AddTool(nullptr, "screen", &screenRect, 9);
    EXPECT_EQ(tip->FindTool(QPoint(5000, 5000)), 5);
}

TEST_F(TooltipTest, ShowsAfterTheDelayAndHidesOnTheNextMoveInside) {
    MoveTo({20, 20});
    EXPECT_EQ(tip->pendingTool(), 0);
    EXPECT_TRUE(tip->showTimerActive());
    EXPECT_FALSE(tip->isVisible());
    tip->OnShowTimer();
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->shownTool(), 0);
    EXPECT_EQ(tip->currentText(), "A tip");
    EXPECT_TRUE(tip->autoPopTimerActive());
    // Below and right of the point, the anchor 16 pixels in from the left.
    EXPECT_EQ(tip->geometry().topLeft(), At({20, 20}) - QPoint(16, 0));
    EXPECT_TRUE(tip->mask().contains(QPoint(18, 10)));  // the anchor
    EXPECT_FALSE(tip->mask().contains(QPoint(40, 5)));

    MoveTo({21, 20});  // default behaviour: the next move inside hides it
    EXPECT_FALSE(tip->isVisible());
    MoveTo({22, 21});
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(tip->showTimerActive());
    MoveTo({280, 20});  // out
    EXPECT_EQ(tip->shownTool(), -1);
    MoveTo({20, 20});  // and back
    EXPECT_TRUE(tip->showTimerActive());

    // The timer finds the pointer moved on: nothing shows.
    cursor = At({25, 25});
    tip->OnShowTimer();
    EXPECT_FALSE(tip->isVisible());

    // Behaviour 0x1 starts it again on moves inside; 0x10 never pops it.
    tip->SetBehaviour(kTipShowAgain | kTipNoAutoPop);
    MoveTo({110, 20});
    tip->OnShowTimer();
    ASSERT_TRUE(tip->isVisible());
    EXPECT_FALSE(tip->autoPopTimerActive());
    MoveTo({111, 20});
    EXPECT_EQ(tip->pendingTool(), 1);
    EXPECT_TRUE(tip->showTimerActive());
}

TEST_F(TooltipTest, AutoPopClicksKeysAndHelpTips) {
    MoveTo({20, 20});
    tip->OnShowTimer();
    ASSERT_TRUE(tip->isVisible());
    tip->OnAutoPopTimer();
    EXPECT_FALSE(tip->isVisible());

    // 0x8: the auto-pop spares a tip the pointer is over.
    tip->SetBehaviour(kTipNoPopOverTip);
    MoveTo({280, 20});
    MoveTo({20, 21});
    tip->OnShowTimer();
    ASSERT_TRUE(tip->isVisible());
    const QPoint pointer = cursor;
    cursor = tip->geometry().center();
    tip->OnAutoPopTimer();
    EXPECT_TRUE(tip->isVisible());
    cursor = pointer;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 21), QPointF(20, 21), QPointF(pointer),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    tip->RelayEvent(&press);
    EXPECT_FALSE(tip->isVisible());

    // A help tip shows at once and ignores moves; a key hides it and moves
    // count again.
    tip->ShowHelpTooltip(QPoint(250, 150), "help");
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->shownTool(), CPPTooltip::kHelpTip);
    MoveTo({110, 20});
    EXPECT_EQ(tip->pendingTool(), CPPTooltip::kHelpTip);
    EXPECT_TRUE(tip->isVisible());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    tip->RelayEvent(&key);
    EXPECT_FALSE(tip->isVisible());
    MoveTo({111, 20});
    EXPECT_EQ(tip->pendingTool(), 1);

    // An empty text with no icon shows nothing.
    tip->AddTool(a, "", nullptr, 200020);
    MoveTo({30, 30});
    tip->OnShowTimer();
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(TooltipTest, ToolsOfDestroyedWindowsAreNeverShown) {
    delete b;
    b = nullptr;
    EXPECT_EQ(tip->FindTool(At({110, 20})), -1);
    const size_t before = tip->tools().size();
    tip->AddTool(a, "more", nullptr, 200030);
    EXPECT_EQ(tip->tools().size(), before);  // the dead tool went, the new one came
    EXPECT_EQ(tip->FindTool(At({20, 20})), static_cast<int>(before) - 1);
}

TEST_F(TooltipTest, TheWindowsOwnEventsReachTheTipAndItPaintsItsBalloon) {
    tip->SetDelayTime(CPPTooltip::kDelayInitial, 20);
    tip->SetGradientColors(MakeColourRef(0, 200, 0), MakeColourRef(0, 200, 0), MakeColourRef(0, 200, 0));
    tip->SetColor(25, MakeColourRef(200, 0, 0));
    const QPoint local(20, 20);
    cursor = At(local);
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(local), QPointF(cursor), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(top.windowHandle(), &move);
    EXPECT_EQ(tip->pendingTool(), 0);
    QElapsedTimer clock;
    clock.start();
    while (!tip->isVisible() && clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_GE(clock.elapsed(), 15);
    QImage shot = tip->grab().toImage();
    // Inside the body: the background; its left edge: the border.
    EXPECT_EQ(shot.pixelColor(40, 40), QColor(0, 200, 0));
    EXPECT_EQ(shot.pixelColor(0, 40), QColor(200, 0, 0));
    // Some text pixels in the default text colour (black) lie in the text area.
    bool dark = false;
    for (int y = 28; y < 28 + 20 && !dark; ++y)
        for (int x = 12; x < 60; ++x) dark = dark || shot.pixelColor(x, y).lightness() < 60;
    EXPECT_TRUE(dark);

    // A click in the window hides it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), QPointF(local), QPointF(cursor),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top.windowHandle(), &press);
    EXPECT_FALSE(tip->isVisible());
}

// Every skinned window registers its controls' tips and shows them.
TEST(SkinDialogTooltip, ControlsOfTheSkinShowTheirTips) {
    nwtest::ScratchDir scratch;
    RecordingMessageBoxes boxes;
    nwtest::WriteTestSkin(scratch.path() / "skin/test");
    nwtest::RecordingDialog dialog;
    dialog.SetSkinFile("skin/test/skin.ini");
    dialog.OnInitDialog();
    dialog.show();
    CPPTooltip &tip = dialog.tooltip();
    tip.SetStyles(kTipTrackInactive, 0);
    QPoint cursor;
    tip.SetCursorSource([&] { return cursor; });

    CSkinDialogButton *play = dialog.FindButton("BUTTON_PLAY");
    ASSERT_NE(play, nullptr);
    auto moveOver = [&](QWidget &control) {
        const QPoint local = control.geometry().center();
        cursor = dialog.mapToGlobal(local);
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(local), QPointF(cursor), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.windowHandle(), &move);
    };
    moveOver(*play);
    ASSERT_GE(tip.pendingTool(), 0);
    const TooltipTool &tool = tip.tools()[tip.pendingTool()];
    EXPECT_EQ(tool.window, play);
    EXPECT_EQ(tool.id, static_cast<uint32_t>(200000 + play->controlId + 1));
    tip.OnShowTimer();
    EXPECT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.currentText(), "Play");

    // A reload makes new controls: their tips show, the old ones are gone.
    dialog.LoadSkin();
    CSkinDialogButton *again = dialog.FindButton("BUTTON_PLAY");
    moveOver(*dialog.FindButton("BUTTON_STOP"));
    moveOver(*again);
    ASSERT_GE(tip.pendingTool(), 0);
    EXPECT_EQ(tip.tools()[tip.pendingTool()].window, again);
}

}  // namespace
}  // namespace nw
