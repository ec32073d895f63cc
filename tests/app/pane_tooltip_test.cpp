/*
 * A tip registered on one corner of a pane is driven from registered to shown to hidden by
 * synthetic mouse moves and a direct call of the show timer's handler, so the result depends
 * neither on real time nor on the desktop's pointer.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include "app_test_support.h"
#include "skinning/tooltip.h"

namespace nw {
namespace {

using Host = nwtest::QuietPaneHost;

TEST(PaneTooltip, APanesTipShowsAtOnceAndStaysUntilThePointerLeaves) {
    Host host;
    PaneFlags flags;
    QWidget window;
    window.setGeometry(50, 50, 700, 500);
    CVideoPanel pane(host, flags, 5, &window);
    pane.UpdatePlacement();
    window.show();
    QRect corner(0, 0, 40, 40);
    pane.RegisterTooltip("<b>Display 6</b>", 7, &corner);
    pane.RegisterTooltip("Display 6 corner", 7, &corner);  // the same id is updated, not added
    CPPTooltip &tip = pane.tooltip();
    ASSERT_EQ(tip.tools().size(), 1u);
    EXPECT_EQ(tip.initialDelay(), 0);
    EXPECT_EQ(tip.defaultBehaviour(), kTipNoAutoPop);
    EXPECT_EQ(tip.sizes(), kPlainSizes);
    tip.SetStyles(kTipTrackInactive, 0);
    QPoint cursor;
    tip.SetCursorSource([&] { return cursor; });
    // The shared cursor is set before the event is sent, because the tip takes the pointer's
    // position from the cursor source while it handles the move.
    auto move = [&](QPoint inPane) {
        const QPoint local = pane.geometry().topLeft() + inPane;
        cursor = window.mapToGlobal(local);
        // The event goes to the window's native handle, so it carries window coordinates: the
        // pane's top left plus the offset inside the pane.
        QMouseEvent event(QEvent::MouseMove, QPointF(local), QPointF(local), QPointF(cursor), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window.windowHandle(), &event);
    };
    move({10, 10});
    EXPECT_EQ(tip.pendingTool(), 0);
    tip.OnShowTimer();
    ASSERT_TRUE(tip.isVisible());
    EXPECT_EQ(tip.currentText(), "Display 6 corner");
    EXPECT_FALSE(tip.autoPopTimerActive());
    move({60, 60});  // outside the tool
    EXPECT_FALSE(tip.isVisible());
}

}  // namespace
}  // namespace nw
