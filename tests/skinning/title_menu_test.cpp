/*
 * Checks a popup menu with a coloured title row, and a pool that lends out integer ids from a
 * fixed range. The first test paints the title alone into an image and reads pixels back; the
 * second shows the menu and sends it mouse events. The third needs no window: it edits the menu
 * and looks items up by position, id and text. Edits shift positions, while an id stays with its
 * item.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>

#include "skinning/title_menu.h"
#include "test_skin.h"

namespace nw {
namespace {

QColor At(const QImage &image, int x, int y) { return image.pixelColor(x, y); }

TEST(TitleMenu, TitleBarIsAGradientOrSolidWithTheTitleText) {
    struct Case {
        ColourRef left, right;
        QColor atLeft, atRight;
    };
    // The first case fades from bright to dark red; the second gives one colour twice, which must
    // come out solid.
    const Case cases[] = {
        {MakeColourRef(255, 0, 0), MakeColourRef(187, 0, 0), QColor(255, 0, 0), QColor(187, 0, 0)},
        {MakeColourRef(0, 0, 128), MakeColourRef(0, 0, 128), QColor(0, 0, 128), QColor(0, 0, 128)},
    };
    for (const Case &c : cases) {
        CTitleMenu menu;
        menu.AddTitle("Server Options");
        menu.SetTitleColours(c.left, c.right);
        QSize size = menu.MeasureItem();
        QFontMetrics metrics(menu.titleFont());
        // The expected width is built from the menu's own font, so the check holds whichever font
        // the machine supplies.
        EXPECT_EQ(size, QSize(15 + metrics.horizontalAdvance("Server Options") + 10, metrics.height() + 2));

        QImage image(200, size.height(), QImage::Format_RGB32);
        image.fill(Qt::green);
        QPainter painter(&image);
        menu.DrawItem(painter, image.rect());
        painter.end();
        EXPECT_EQ(At(image, 0, 0), c.atLeft);
        // The gradient ends one pixel inside the right and bottom edges; the
        // edge itself keeps the left colour.
        QColor nearRight = At(image, 198, 0);
        // One pixel short of the edge the blend may not be quite finished, so red may be up to 2
        // away from 187.
        EXPECT_NEAR(nearRight.red(), c.atRight.red(), 2);
        EXPECT_EQ(nearRight.blue(), c.atRight.blue());
        EXPECT_EQ(At(image, 199, 0), c.atLeft);
        EXPECT_EQ(At(image, 100, size.height() - 1), c.atLeft);
        // The white title text starts after the check-mark column and its gap.
        bool whiteBefore = false, whiteAfter = false;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < 200; ++x) {
                // The conditional picks which flag to set: columns 0 to 22 count as before the
                // text. Pure red and green have a lightness of about 127 and the dark blue less,
                // so a value above 200 means white glyph pixels.
                if (At(image, x, y).lightness() > 200) (x < 15 + 8 ? whiteBefore : whiteAfter) = true;
            }
        }
        EXPECT_FALSE(whiteBefore);
        EXPECT_TRUE(whiteAfter);
    }
}

TEST(TitleMenu, ShownMenuDrawsItsTitleRowAndReportsChosenIds) {
    CTitleMenu menu;
    menu.AddTitle("Connect To Server");
    // Equal colours make the expected pixel the same wherever on the bar it is read.
    menu.SetTitleColours(MakeColourRef(255, 0, 0), MakeColourRef(255, 0, 0));
    menu.AppendItem(2001, "Office");
    menu.AppendSeparator();
    menu.AppendItem(2002, "Depot", true);
    // Unlike exec(), popup() returns without waiting for a choice; processing events then lets the
    // window appear.
    menu.popup(QPoint(10, 10));
    QCoreApplication::processEvents();
    ASSERT_TRUE(menu.isVisible());
    QImage shot = menu.grab().toImage();
    QAction *title = menu.actions().at(0);
    QRect row = menu.actionGeometry(title);
    EXPECT_EQ(shot.pixelColor(row.left() + 2, row.center().y()), QColor(255, 0, 0));
    EXPECT_FALSE(title->isEnabled());

    std::vector<int> chosen;
    QObject::connect(&menu, &CTitleMenu::CommandChosen, [&](int id) { chosen.push_back(id); });
    // A click on the title chooses nothing; one on "Depot" chooses its id.
    for (int position : {0, 3}) {
        // Depot is at position 3 because the separator takes position 2.
        QPoint at = menu.actionGeometry(menu.actions().at(position)).center();
        nwtest::Mouse(menu, QEvent::MouseMove, at, Qt::NoButton);
        nwtest::Press(menu, at);
        nwtest::Release(menu, at);
    }
    EXPECT_EQ(chosen, std::vector<int>{2002});
}

TEST(TitleMenu, PositionsCountTitleAndSeparators) {
    CTitleMenu menu;
    menu.AppendItem(2500, "Disconnect");
    menu.AddTitle("Server Options");  // goes in front of what is there
    menu.AppendItem(2501, "Reset Window");
    menu.AppendSeparator();
    menu.AppendItem(2502, "Pos Search");
    EXPECT_EQ(menu.ItemCount(), 5);
    EXPECT_EQ(menu.ItemText(0), "Server Options");
    EXPECT_EQ(menu.ItemId(0), 0);
    EXPECT_EQ(menu.FindItemById(2500), 1);
    EXPECT_EQ(menu.FindItemById(2502), 4);
    // The title reports id 0, yet searching for 0 must not find it.
    EXPECT_EQ(menu.FindItemById(0), -1);
    EXPECT_EQ(menu.FindItemByText("Reset Window"), 2);
    EXPECT_EQ(menu.FindItemByText("Nope"), -1);
    EXPECT_EQ(menu.ItemText(3), "");
    EXPECT_EQ(menu.ItemId(99), 0);
    EXPECT_EQ(menu.ItemText(-1), "");

    EXPECT_TRUE(menu.SetItemChecked(2501, true));
    EXPECT_TRUE(menu.IsItemChecked(2501));
    EXPECT_FALSE(menu.IsItemChecked(2500));
    EXPECT_FALSE(menu.SetItemChecked(7, true));

    // Removing Disconnect at position 1 moves item 2501 from position 2 to 1.
    EXPECT_TRUE(menu.RemoveItemAt(1));
    EXPECT_EQ(menu.FindItemById(2501), 1);
    EXPECT_FALSE(menu.RemoveItemAt(10));
    // Clearing drops the title as well, so the next AddTitle starts again at position 0.
    menu.RemoveAllItems();
    EXPECT_EQ(menu.ItemCount(), 0);
    EXPECT_EQ(menu.title(), "");
    menu.AddTitle("Again");
    EXPECT_EQ(menu.ItemText(0), "Again");
}

TEST(MenuIdPool, IdsComeBackSoTheRangeNeverRunsOutForLiveItems) {
    MenuIdPool pool(2001, 3);
    EXPECT_EQ(pool.Take(), 2001);
    EXPECT_EQ(pool.Take(), 2002);
    EXPECT_EQ(pool.Take(), 2003);
    EXPECT_EQ(pool.Take(), -1);
    pool.Give(2002);
    pool.Give(5000);  // not of the range
    EXPECT_EQ(pool.Take(), 2002);
    // A thousand additions and removals of one item keep finding an id.
    for (int i = 0; i < 1000; ++i) {
        // Ids 2001 to 2003 are out at this point, so the one given back must be the next one
        // taken.
        pool.Give(2003);
        ASSERT_EQ(pool.Take(), 2003);
    }
    // A negative count acts as an empty range: the first Take already fails.
    MenuIdPool empty(1, -4);
    EXPECT_EQ(empty.Take(), -1);
}

}  // namespace
}  // namespace nw
