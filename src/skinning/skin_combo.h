// Skinned drop-down lists: a closed field and an opened list whose items are
// drawn over backgrounds cut from the skin's pictures, in the skin's font and
// colours, with an overlay picture drawn over the closed field through its
// shape. The list keeps its strings in the order they are added.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

#include "skinning/skin_control.h"
#include "skinning/skin_item_list.h"

class QPainter;

namespace nw {

class CSkinComboBox : public QComboBox {
    Q_OBJECT
public:
    // A visible child of parent at rect (parent coordinates): the closed
    // list. dialog may be null (no refresh flag, no reports).
    CSkinComboBox(CSkinDialog *dialog, QWidget *parent, const QRect &rect);

    // The list's strings and data; indexes are checked (kListError).
    int AddString(const std::string &text);
    int InsertString(int index, const std::string &text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return count(); }
    std::string GetLBText(int index) const;
    int SetItemData(int index, intptr_t data);
    intptr_t GetItemData(int index) const;
    int FindString(int startAfter, const std::string &text) const;
    int FindStringExact(int startAfter, const std::string &text) const;
    // The selection, -1 for none. SetCurSel(-1) clears it; an index out of
    // range clears it too and gives kListError. Setting it reports nothing.
    int GetCurSel() const { return currentIndex(); }
    int SetCurSel(int index);

    // The height of every item and of the selection field (at least 1).
    void SetItemHeight(int height);
    int itemHeight() const { return itemHeight_; }
    // Top of the selection field: (control height - item height) / 2.
    int fieldTop() const;
    // The height of the opened list.
    static constexpr int kDropHeight = 200;

    // Draws item (-1: none) in itemRect of a device clientWidth wide: its
    // background, its text and, when selected and focused, a focus frame.
    void DrawItem(QPainter &painter, const QRect &itemRect, int item, bool selected, bool focused,
                  int clientWidth) const;

    QImage normalItem;     // an unselected item's background
    QImage selectedItem;   // the selected item's background
    QImage disabledImage;  // the whole control, disabled
    QImage background;     // the whole closed control, behind the field
    QImage overlay;
    std::vector<QRect> overlayShape;  // the overlay's pixels that are drawn
    QFont itemFont;
    QColor normalColour;
    QColor selectedColour;
    int textIndent = 0;

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    bool Refreshing() const;
    // Called before the list opens.
    virtual void AboutToDropDown() {}

    CSkinDialog *dialog_;
    SkinItemList items_;
    int itemHeight_ = 1;
};

// A LISTINFO drop-down list of a skinned dialog: reports the list opening and
// the user's choices by index (then by name) to the dialog.
class CSkinDialogCombo : public CSkinComboBox, public SkinControl {
    Q_OBJECT
public:
    static constexpr SkinKind kKind = SkinKind::List;

    CSkinDialogCombo(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id, int itemHeight);

    QWidget &widget() override { return *this; }

    // Cuts the looks at fieldRect (whose top edge is the selection field's):
    // the item backgrounds from its top item-height rows of the normal and
    // selected sources, the disabled look from the whole-control source; the
    // background behind the field from the normal source at the control's
    // place. The overlay's shape is its pixels outside the key colour.
    void SetImages(const QRect &fieldRect, const QRect &controlRect, const QImage &normalSource,
                   const QImage &selectedSource, const QImage &overlayPicture, const QImage &wholeSource);

protected:
    void AboutToDropDown() override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void Chosen();
};

}  // namespace nw
