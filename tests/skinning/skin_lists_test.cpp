// Drop-down lists, list boxes and IP address fields of the test skin: their
// looks from rendered pixels, real mouse and keyboard input, their reports to
// the dialog, enable trees and indexes out of range.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWheelEvent>

#include "skinning/skin_button.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_ip_control.h"
#include "skinning/skin_list_box.h"
#include "skinning/skin_panel.h"
#include "test_skin.h"

namespace nw {
namespace {

using nwtest::PixelAt;
using nwtest::RecordingDialog;
using nwtest::Replace;
using Box = RecordingMessageBoxes::Box;
using Events = std::vector<std::string>;

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

class SkinListsTest : public nwtest::SkinFixture {
protected:
    CSkinDialogCombo &Combo() { return *dialog->FindList("LIST_SERVER", true); }
    CSkinDialogListBox &ListBox() { return *dialog->FindListBox("LIST_USER", true); }
    void Fill(CSkinDialogCombo &c, std::initializer_list<const char *> texts) {
        for (const char *t : texts) c.AddString(t);
    }
    // How many pixels of the rectangle have exactly the colour, or pass the test.
    static int Count(const QImage &image, const QRect &r, const std::function<bool(const QColor &)> &test) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) n += test(image.pixelColor(x, y));
        }
        return n;
    }
    static int Count(const QImage &image, const QRect &r, const QColor &colour) {
        return Count(image, r, [&](const QColor &c) { return c == colour; });
    }
    // Text strokes: darker than the grey, or whiter than the green behind them.
    static bool Dark(const QColor &c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }
    static bool Whitish(const QColor &c) { return c.red() > 150 && c.blue() > 150 && c.green() > 200; }
    // A double click as the platform delivers it: press, release, double
    // click, release.
    static void DoubleClick(QWidget *w, QPoint p) {
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, p);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p);
    }
    // Keys typed where the keyboard focus is, one after the other.
    static void Type(const std::string &keys) {
        for (char c : keys) {
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            if (c == '.')
                QTest::keyClick(focus, Qt::Key_Period);
            else if (c == '\b')
                QTest::keyClick(focus, Qt::Key_Backspace);
            else
                QTest::keyClick(focus, c);
        }
    }
    static QImage Render(QWidget &w) {
        QImage image(w.size(), QImage::Format_RGB32);
        image.fill(nwtest::kUnpainted);
        w.render(&image);
        return image;
    }
};

TEST_F(SkinListsTest, TheListsAndTheAddressFieldComeFromTheSkin) {
    RecordingDialog &d = Load();
    EXPECT_TRUE(boxes.boxes().empty());
    CSkinDialogCombo &combo = Combo();
    // The closed list is the skin's rectangle; its field lies (20 - 18) / 2 below its top.
    EXPECT_EQ(combo.geometry(), QRect(10, 125, 60, 20));
    EXPECT_EQ(combo.controlId, 12);
    EXPECT_EQ(combo.index, 0);
    EXPECT_EQ(combo.itemHeight(), 18);
    EXPECT_EQ(combo.fieldTop(), 1);
    EXPECT_EQ(combo.textIndent, 4);
    EXPECT_EQ(combo.normalColour, kBlack);
    EXPECT_EQ(combo.selectedColour, kWhite);
    EXPECT_EQ(combo.GetCurSel(), -1);
    EXPECT_EQ(combo.panel, d.FindPanel("MAIN"));

    CSkinDialogListBox &list = ListBox();
    EXPECT_EQ(list.geometry(), QRect(160, 62, 40, 36));
    EXPECT_EQ(list.controlId, 22);
    EXPECT_EQ(list.GetCurSel(), -1);

    // The address field sits on its panel, moved by the panel's origin.
    ASSERT_EQ(d.Controls(SkinKind::Ip).size(), 1u);
    auto *ip = d.ControlsOf<CSkinIPControl>().front();
    EXPECT_EQ(ip->name, "IP_TEST");
    EXPECT_EQ(ip->controlId, 21);
    EXPECT_EQ(ip->geometry(), QRect(150, 22, 48, 12));
    EXPECT_EQ(ip->panel, d.FindPanel("PANEL_A"));

    // None of them is painted by the dialog's background.
    QRegion background;
    for (const QRect &r : d.backgroundRects()) background += r;
    EXPECT_FALSE(background.contains(QPoint(40, 135)));
    EXPECT_FALSE(background.contains(QPoint(180, 80)));
}

TEST_F(SkinListsTest, TheClosedListDrawsItsLooks) {
    RecordingDialog &d = Load();
    CSkinDialogCombo &combo = Combo();
    QRect text(10 + 4, 126, 44, 18);  // the field left of the overlay's drop button, window coordinates
    // No selection: the normal item background and no text; the overlay's
    // drawn part over it, its key colour transparent.
    QImage image = Render(d);
    EXPECT_EQ(image.pixelColor(20, 135), nwtest::kMainGrey);
    EXPECT_EQ(image.pixelColor(65, 135), nwtest::kOverlayOrange);
    EXPECT_EQ(Count(image, text, nwtest::kMainGrey), text.width() * text.height());

    // A selection shows its text in the normal colour, never the selected look.
    Fill(combo, {"Alpha", "Bravo"});
    EXPECT_EQ(combo.GetCurSel(), -1);
    combo.SetCurSel(1);
    image = Render(d);
    EXPECT_GT(Count(image, text, Dark), 5);
    EXPECT_EQ(Count(image, text, nwtest::kOverGreen), 0);
    EXPECT_EQ(image.pixelColor(20, 127), nwtest::kMainGrey);

    // Disabled: the disabled look behind the text.
    combo.setEnabled(false);
    image = Render(d);
    EXPECT_EQ(image.pixelColor(12, 127), nwtest::kDisabledDark);
    EXPECT_EQ(image.pixelColor(65, 135), nwtest::kOverlayOrange);

    // While the dialog refreshes its controls, the list draws nothing.
    combo.setEnabled(true);
    d.SetRefreshing(true);
    EXPECT_EQ(PixelAt(d, QPoint(20, 135)), nwtest::kUnpainted);
    d.SetRefreshing(false);
}

// On a panel the list cuts its looks from the panel's own pictures, at its
// rectangle in the panel.
TEST_F(SkinListsTest, AListOnAPanelCutsItsLooksFromThePanel) {
    Replace(skinDir / "skin.ini", "0:0:0,255:255:255,10,125,60,20,18,0,Servers",
            "0:0:0,255:255:255,10,35,60,20,18,0,Servers");
    Replace(skinDir / "skin.ini", "1=LIST_SERVER,MAIN,", "1=LIST_SERVER,PANEL_A,");
    RecordingDialog &d = Load();
    CSkinDialogCombo &combo = Combo();
    EXPECT_EQ(combo.geometry(), QRect(110, 35, 60, 20));
    QImage image = Render(d);
    EXPECT_EQ(image.pixelColor(115, 45), nwtest::kPanelMain);
    EXPECT_EQ(image.pixelColor(165, 45), nwtest::kOverlayOrange);
    combo.AddString("Alpha");
    combo.showPopup();
    QAbstractItemView *view = combo.view();
    view->setCurrentIndex(combo.model()->index(0, 0));
    QImage list = Render(*view->viewport());
    QRect first = view->visualRect(combo.model()->index(0, 0));
    EXPECT_EQ(list.pixelColor(first.left() + 1, first.center().y()), nwtest::kPanelOver);
    combo.hidePopup();
    combo.setEnabled(false);
    EXPECT_EQ(Render(d).pixelColor(115, 37), QColor(90, 90, 90));  // the panel's disabled picture
}

TEST_F(SkinListsTest, TheOpenedListDrawsItsItemsAndReportsTheChoice) {
    RecordingDialog &d = Load();
    CSkinDialogCombo &combo = Combo();
    Fill(combo, {"Alpha", "Bravo", "Charlie"});
    combo.SetItemData(2, 42);
    d.events.clear();

    QTest::mouseClick(&combo, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    EXPECT_EQ(d.events, (Events{"dropdown LIST_SERVER"}));
    QAbstractItemView *view = combo.view();
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(view->window()->geometry().height(), CSkinComboBox::kDropHeight);
    EXPECT_EQ(view->window()->geometry().width(), 60);
    EXPECT_EQ(view->visualRect(combo.model()->index(1, 0)).height(), 18);

    // The highlighted item: the selected look, its text in the selected
    // colour and a focus frame; the others the normal look.
    view->setCurrentIndex(combo.model()->index(1, 0));
    QImage list = Render(*view->viewport());
    QRect second = view->visualRect(combo.model()->index(1, 0));
    QRect first = view->visualRect(combo.model()->index(0, 0));
    EXPECT_EQ(list.pixelColor(second.left() + 2, second.center().y()), nwtest::kOverGreen);
    EXPECT_GT(Count(list, second, Whitish), 5);
    EXPECT_EQ(list.pixelColor(first.left() + 2, first.center().y()), nwtest::kMainGrey);
    EXPECT_GT(Count(list, first, Dark), 5);
    // The frame inverts what it covers: green becomes (255, 55, 255).
    EXPECT_GT(Count(list, second, QColor(255, 55, 255)), 5);
    EXPECT_EQ(Count(list, first, QColor(255, 127, 127)), 0);

    // The opened list ignores a release right after it opened.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(combo.model()->index(2, 0)).center());
    EXPECT_EQ(d.events, (Events{"dropdown LIST_SERVER", "listsel LIST_SERVER"}));
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(combo.GetItemData(combo.GetCurSel()), 42);
    EXPECT_FALSE(view->isVisible());
}

TEST_F(SkinListsTest, KeysAndTheWheelChangeTheSelectionAndReportIt) {
    RecordingDialog &d = Load();
    CSkinDialogCombo &combo = Combo();
    Fill(combo, {"Alpha", "Bravo", "Charlie"});
    combo.SetCurSel(0);
    combo.setFocus();
    d.events.clear();
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(combo.GetCurSel(), 1);
    QTest::keyClick(&combo, Qt::Key_End);
    EXPECT_EQ(combo.GetCurSel(), 2);
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(d.events, (Events{"listsel LIST_SERVER", "listsel LIST_SERVER", "listsel LIST_SERVER"}));

    d.events.clear();
    QPointF at(30, 10);
    QWheelEvent down(at, combo.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(&combo, &down);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(d.events, (Events{"listsel LIST_SERVER"}));

    // A selection set by the program reports nothing.
    d.events.clear();
    combo.SetCurSel(0);
    combo.ResetContent();
    EXPECT_TRUE(d.events.empty());
    EXPECT_EQ(combo.GetCurSel(), -1);
}

// Every index from a caller is checked; the expected values are the list
// operations' documented results, worked out by hand.
TEST_F(SkinListsTest, ListOperationsCheckEveryIndex) {
    Load();
    CSkinDialogCombo &combo = Combo();
    CSkinDialogListBox &box = ListBox();
    struct Case {
        const char *what;
        std::function<int(CSkinDialogCombo &)> onCombo;
        std::function<int(CSkinDialogListBox &)> onBox;
        int expected;
    };
    // Both lists start as "apple", "Banana", "apricot" (kept in that order).
    const std::vector<Case> cases = {
        {"add gives the index", [](auto &c) { return c.AddString("cherry"); },
         [](auto &b) { return b.AddString("cherry"); }, 3},
        {"insert at the end", [](auto &c) { return c.InsertString(3, "x"); },
         [](auto &b) { return b.InsertString(3, "x"); }, 3},
        {"insert past the end", [](auto &c) { return c.InsertString(4, "x"); },
         [](auto &b) { return b.InsertString(4, "x"); }, kListError},
        {"insert before -1", [](auto &c) { return c.InsertString(-2, "x"); },
         [](auto &b) { return b.InsertString(-2, "x"); }, kListError},
        {"delete gives the count left", [](auto &c) { return c.DeleteString(0); },
         [](auto &b) { return b.DeleteString(0); }, 2},
        {"delete out of range", [](auto &c) { return c.DeleteString(3); },
         [](auto &b) { return b.DeleteString(3); }, kListError},
        {"delete -1", [](auto &c) { return c.DeleteString(-1); }, [](auto &b) { return b.DeleteString(-1); },
         kListError},
        {"select out of range", [](auto &c) { return c.SetCurSel(3); },
         [](auto &b) { return b.SetCurSel(3); }, kListError},
        {"select INT_MAX", [](auto &c) { return c.SetCurSel(INT_MAX); },
         [](auto &b) { return b.SetCurSel(INT_MAX); }, kListError},
        {"select", [](auto &c) { return c.SetCurSel(2); }, [](auto &b) { return b.SetCurSel(2); }, 2},
        {"data out of range", [](auto &c) { return c.SetItemData(5, 7); },
         [](auto &b) { return b.SetItemData(5, 7); }, kListError},
        {"data read out of range", [](auto &c) { return int(c.GetItemData(-3)); },
         [](auto &b) { return int(b.GetItemData(-3)); }, kListError},
        {"data set and read",
         [](auto &c) {
             c.SetItemData(1, -9);
             return int(c.GetItemData(1));
         },
         [](auto &b) {
             b.SetItemData(1, -9);
             return int(b.GetItemData(1));
         },
         -9},
        {"new items carry 0", [](auto &c) { return int(c.GetItemData(0)); },
         [](auto &b) { return int(b.GetItemData(0)); }, 0},
        {"prefix, either case", [](auto &c) { return c.FindString(-1, "BAN"); },
         [](auto &b) { return b.FindString(-1, "BAN"); }, 1},
        {"prefix after an item", [](auto &c) { return c.FindString(0, "ap"); },
         [](auto &b) { return b.FindString(0, "ap"); }, 2},
        {"prefix goes round", [](auto &c) { return c.FindString(2, "ap"); },
         [](auto &b) { return b.FindString(2, "ap"); }, 0},
        {"prefix from out of range", [](auto &c) { return c.FindString(99, "ap"); },
         [](auto &b) { return b.FindString(99, "ap"); }, 0},
        {"no prefix matches", [](auto &c) { return c.FindString(-1, "kiwi"); },
         [](auto &b) { return b.FindString(-1, "kiwi"); }, kListError},
        {"exact is whole", [](auto &c) { return c.FindStringExact(-1, "APP"); },
         [](auto &b) { return b.FindStringExact(-1, "APP"); }, kListError},
        {"exact, either case", [](auto &c) { return c.FindStringExact(-1, "APRICOT"); },
         [](auto &b) { return b.FindStringExact(-1, "APRICOT"); }, 2},
    };
    for (const Case &c : cases) {
        combo.ResetContent();
        box.ResetContent();
        for (const char *t : {"apple", "Banana", "apricot"}) {
            combo.AddString(t);
            box.AddString(t);
        }
        EXPECT_EQ(c.onCombo(combo), c.expected) << "list: " << c.what;
        EXPECT_EQ(c.onBox(box), c.expected) << "list box: " << c.what;
    }
    // Texts out of range are empty; a deleted selection leaves none.
    EXPECT_EQ(combo.GetLBText(3), "");
    EXPECT_EQ(box.GetText(-1), "");
    EXPECT_EQ(combo.GetLBText(1), "Banana");
    combo.SetCurSel(1);
    combo.DeleteString(1);
    EXPECT_EQ(combo.GetCurSel(), -1);
    combo.SetCurSel(1);
    combo.DeleteString(0);
    EXPECT_EQ(combo.GetCurSel(), 0);
    EXPECT_EQ(combo.GetLBText(combo.GetCurSel()), "apricot");
    box.SetCurSel(-1);
    EXPECT_EQ(box.GetCurSel(), -1);
}

TEST_F(SkinListsTest, TheListBoxReportsClicksDoubleClicksAndKeys) {
    RecordingDialog &d = Load();
    CSkinDialogListBox &box = ListBox();
    QWidget *viewport = box.viewport();
    // A double click on an empty list reports its two releases only.
    DoubleClick(viewport, QPoint(5, 5));
    EXPECT_EQ(d.events, (Events{"boxsel LIST_USER", "boxsel LIST_USER"}));
    EXPECT_EQ(box.GetCurSel(), -1);

    for (const char *t : {"one", "two", "three", "four", "five", "six"}) box.AddString(t);
    d.events.clear();
    QRect second = box.visualRect(box.model()->index(1, 0));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(box.GetCurSel(), 1);
    EXPECT_EQ(d.events, (Events{"boxsel LIST_USER"}));

    d.events.clear();
    DoubleClick(viewport, second.center());
    EXPECT_EQ(d.events, (Events{"boxsel LIST_USER", "boxdouble LIST_USER", "boxsel LIST_USER"}));

    // Keys held down move the selection at once and report once, after the
    // last of them.
    d.events.clear();
    box.setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyPress(&box, Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(box.GetCurSel(), 4);
    EXPECT_TRUE(d.events.empty());
    QTRY_COMPARE_WITH_TIMEOUT(d.events.size(), size_t{1}, 2000);
    EXPECT_EQ(d.events, (Events{"boxsel LIST_USER"}));
    QTest::qWait(3 * CSkinDialogListBox::kKeyReportMs);
    EXPECT_EQ(d.events.size(), 1u);
}

TEST_F(SkinListsTest, EnableTreesEnableTheListsButNotTheAddressField) {
    RecordingDialog &d = Load();
    std::vector<uint8_t> flags(71, 0);
    ASSERT_TRUE(d.ApplyEnableTrees(flags));
    EXPECT_FALSE(Combo().isEnabled());
    EXPECT_FALSE(ListBox().isEnabled());
    flags[4] = 1;
    ASSERT_TRUE(d.ApplyEnableTrees(flags));
    EXPECT_TRUE(Combo().isEnabled());
    EXPECT_TRUE(ListBox().isEnabled());
    // IP_TEST has no tree and needs none.
    EXPECT_TRUE(boxes.boxes().empty());

    // A list box without a tree ends the program at the refresh.
    Replace(skinDir / "skin.ena", "1=LIST_USER,(5)", "1=LIST_OTHER,(5)");
    d.LoadSkin();
    EXPECT_FALSE(d.ApplyEnableTrees(flags));
    EXPECT_EQ(boxes.boxes(), (std::vector<Box>{{"Can't find enable tree for LIST_USER", "ERROR"}}));
}

TEST_F(SkinListsTest, APanelShowsAndHidesTheControlsOfEveryKindOnIt) {
    Replace(skinDir / "skin.ini", "1=LIST_USER,MAIN,160,62,40,36", "1=LIST_USER,PANEL_A,60,36,40,22");
    Replace(skinDir / "skin.ini", "pa_2nd.bmp,NULL,T", "pa_2nd.bmp,NULL,F");
    RecordingDialog &d = Load();
    CSkinPanel &panel = *d.FindPanel("PANEL_A");
    auto *ip = d.ControlsOf<CSkinIPControl>().front();
    // Stored hidden: its controls are hidden after loading.
    EXPECT_FALSE(ip->isVisible());
    EXPECT_FALSE(ListBox().isVisible());
    EXPECT_TRUE(Combo().isVisible());
    panel.Show(true);
    EXPECT_TRUE(ip->isVisible());
    EXPECT_TRUE(ListBox().isVisible());
    EXPECT_EQ(ListBox().geometry(), QRect(160, 36, 40, 22));
    // The panel's own picture is not painted under its controls.
    EXPECT_EQ(PixelAt(d, QPoint(105, 45)), nwtest::kPanelMain);
    EXPECT_NE(PixelAt(d, QPoint(170, 40)), nwtest::kPanelMain);
    panel.Hide(true);
    EXPECT_FALSE(ip->isVisible());
}

// More than 50 panels of one rectangle are one set of pages all the same.
TEST_F(SkinListsTest, ManyPanelsOfOneRectangleStayOneSet) {
    std::string lines;
    for (int i = 2; i <= 60; ++i) {
        lines += std::to_string(i) + "=PAGE_" + std::to_string(i) +
                 ",100,0,100,60,0,pa_main.bmp,pa_down.bmp,"
                 "pa_over.bmp,pa_dis.bmp,pa_2nd.bmp,NULL,F\n";
    }
    Replace(skinDir / "skin.ini", "[BUTTONINFO]", lines + "\n[BUTTONINFO]");
    RecordingDialog &d = Load();
    CSkinPanel &first = *d.FindPanel("PANEL_A");
    EXPECT_EQ(first.sameRect.size(), 59u);
    d.FindPanel("PAGE_60")->Show(true);
    EXPECT_FALSE(first.visible);
    EXPECT_FALSE(d.FindButton("BUTTON_STOP")->isVisible());
    d.FindPanel("PAGE_60")->Hide(true);
    EXPECT_EQ(PixelAt(d, QPoint(150, 45)), nwtest::kMainGrey);
}

TEST_F(SkinListsTest, TheAddressFieldTakesFourPartsOfAtMost255) {
    Replace(skinDir / "skin.ini", "1=IP_TEST,PANEL_A,50,22,48,12,0", "1=IP_TEST,MAIN,10,0,120,18,0");
    RecordingDialog &d = Load();
    auto &ip = *d.ControlsOf<CSkinIPControl>().front();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_TRUE(ip.IsBlank());
    EXPECT_EQ(ip.GetAddressText(), "0.0.0.0");
    std::vector<std::pair<int, int>> changes;
    QObject::connect(&ip, &CSkinIPControl::FieldChanged, [&](int part, int value) {
        changes.push_back({part, value});
    });

    // Three digits move on to the next part, a dot after digits too; a part
    // typed above 255 becomes 255.
    ip.SetFieldFocus(0);
    ASSERT_EQ(QApplication::focusWidget(), ip.FieldEdit(0));
    Type("19216");
    EXPECT_EQ(QApplication::focusWidget(), ip.FieldEdit(1));
    Type(".9997");
    EXPECT_EQ(ip.GetAddressText(), "192.16.255.7");
    uint32_t address = 0;
    EXPECT_EQ(ip.GetAddress(address), 4);
    EXPECT_EQ(address, 0xC010FF07u);
    EXPECT_EQ(changes.front(), (std::pair<int, int>{0, 1}));
    EXPECT_EQ(changes.back(), (std::pair<int, int>{3, 7}));
    // Backspace at the start of a part goes back into the one before.
    Type("\b\b\b");
    EXPECT_EQ(ip.GetAddressText(), "192.16.25.0");
    EXPECT_EQ(ip.Part(3), -1);
    // Letters are refused.
    Type("x");
    EXPECT_EQ(ip.GetAddressText(), "192.16.25.0");

    struct Case {
        const char *text;
        bool taken;
        const char *after;
    };
    const Case cases[] = {
        {"10.0.0.1", true, "10.0.0.1"},
        {"255.255.255.255", true, "255.255.255.255"},
        {"1.2.3.4.5", false, "10.0.0.1"},
        {"1.2.3", false, "10.0.0.1"},
        {"1.2.3.256", false, "10.0.0.1"},
        {"1.2.3.99999999999", false, "10.0.0.1"},
        {"1..3.4", false, "10.0.0.1"},
        {"a.b.c.d", false, "10.0.0.1"},
        {"1.2.3.-4", false, "10.0.0.1"},
        {"0001.2.3.4", false, "10.0.0.1"},
        {"", true, "0.0.0.0"},
    };
    for (const Case &c : cases) {
        if (std::string(c.after) == "10.0.0.1") ip.SetAddressText("10.0.0.1");
        EXPECT_EQ(ip.SetAddressText(c.text), c.taken) << c.text;
        EXPECT_EQ(ip.GetAddressText(), c.after) << c.text;
    }
    EXPECT_TRUE(ip.IsBlank());
    ip.SetAddress(0x7F000001u);
    EXPECT_EQ(ip.GetAddressText(), "127.0.0.1");
    EXPECT_EQ(ip.Part(4), -1);
    EXPECT_EQ(ip.Part(-1), -1);
}

}  // namespace
}  // namespace nw

namespace nw {
namespace {

// The finders of every kind: the first of a name, null without a message when
// not required, the message (captioned with the program's title) when required.
TEST_F(SkinListsTest, EveryFinderFindsItsKind) {
    RecordingDialog &d = Load();
    EXPECT_EQ(d.FindList("LIST_SERVER"), &Combo());
    EXPECT_EQ(d.FindListBox("LIST_USER"), &ListBox());
    EXPECT_EQ(d.FindList("LIST_USER"), nullptr);
    EXPECT_EQ(d.FindListBox("LIST_SERVER"), nullptr);
    struct Finder {
        const char *kind;
        std::function<void *(const std::string &, bool)> find;
    };
    const std::vector<Finder> finders = {
        {"button", [&](auto &n, bool r) { return (void *)d.FindButton(n, r); }},
        {"trackbar", [&](auto &n, bool r) { return (void *)d.FindTrackbar(n, r); }},
        {"text", [&](auto &n, bool r) { return (void *)d.FindText(n, r); }},
        {"progress", [&](auto &n, bool r) { return (void *)d.FindProgress(n, r); }},
        {"list", [&](auto &n, bool r) { return (void *)d.FindList(n, r); }},
        {"wheel", [&](auto &n, bool r) { return (void *)d.FindWheel(n, r); }},
        {"time", [&](auto &n, bool r) { return (void *)d.FindTimeControl(n, r); }},
        {"calendar", [&](auto &n, bool r) { return (void *)d.FindCalendar(n, r); }},
        {"ruler", [&](auto &n, bool r) { return (void *)d.FindRuler(n, r); }},
        {"animation", [&](auto &n, bool r) { return (void *)d.FindAnimation(n, r); }},
        {"edit", [&](auto &n, bool r) { return (void *)d.FindEdit(n, r); }},
        {"list box", [&](auto &n, bool r) { return (void *)d.FindListBox(n, r); }},
        {"panel", [&](auto &n, bool r) { return (void *)d.FindPanel(n, r); }},
    };
    for (const Finder &f : finders) {
        boxes.clear();
        EXPECT_EQ(f.find("NONE_SUCH", false), nullptr) << f.kind;
        EXPECT_TRUE(boxes.boxes().empty()) << f.kind;
        EXPECT_EQ(f.find("NONE_SUCH", true), nullptr) << f.kind;
        EXPECT_EQ(boxes.boxes(),
                  (std::vector<Box>{{"ERROR: could not find NONE_SUCH in skin file", "Nightwarden"}}))
            << f.kind;
        EXPECT_EQ(boxes.endStatuses(), (std::vector<int>{kFatalExitStatus})) << f.kind;
    }
}

// The dialog's index forms name the control of that index; an index out of
// range names none.
TEST_F(SkinListsTest, ReportsByAnIndexOutOfRangeNameNothing) {
    RecordingDialog &d = Load();
    for (int index : {-1, 5, INT_MAX, INT_MIN}) {
        d.OnListDropDownByIndex(index);
        d.OnListSelChangeByIndex(index);
        d.OnListBoxSelChangeByIndex(index);
        d.OnListBoxDoubleClickedByIndex(index);
        d.OnButtonClickedByIndex(index);
        d.OnEditNotifyByIndex(index, 13);
    }
    EXPECT_TRUE(d.events.empty());
    d.OnListSelChangeByIndex(0);
    d.OnListBoxDoubleClickedByIndex(0);
    EXPECT_EQ(d.events, (Events{"listsel LIST_SERVER", "boxdouble LIST_USER"}));
}

}  // namespace
}  // namespace nw
