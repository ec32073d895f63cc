/*
 * Draws a drop-down list from skin pictures while QComboBox keeps the items, the selection and the
 * popup. The closed field and the rows of the opened list both go through DrawItem, the first from
 * paintEvent and the others from the item delegate. Text and data calls go to items_, which works
 * on the combo's own model, and selection is corrected where Qt would pick an item by itself. The
 * dialog version sets the item height before its pictures are cut, since the cuts depend on it,
 * and reports opening and choices to the dialog.
 */
#include "skinning/skin_combo.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "skinning/picture.h"
#include "skinning/region.h"
#include "skinning/skin_dialog.h"
#include "skinning/skin_file.h"

namespace nw {

namespace {
// The overlay's transparent key and its tolerance in each component.
constexpr ColourRef kOverlayKey = MakeColourRef(0, 0, 245);
constexpr ColourRef kOverlayTolerance = MakeColourRef(10, 10, 10);
// The selection field is the closed control narrowed by this at both sides.
constexpr int kFieldInset = 3;

// Draws the opened list's items as the closed field draws its selection.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    // The combo is also the delegate's QObject parent and deletes it, so the reference does not
    // outlive its target.
    explicit ComboItemDelegate(CSkinComboBox &combo) : QStyledItemDelegate(&combo), combo_(combo) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        int clientWidth = combo_.view() != nullptr ? combo_.view()->viewport()->width() : option.rect.width();
        painter->save();
        // DrawItem paints from the left edge of the device and not from the item's rectangle, so
        // the clip keeps a row from painting over its neighbours.
        painter->setClipRect(option.rect);
        combo_.DrawItem(*painter, option.rect, index.row(), option.state & QStyle::State_Selected,
                        option.state & QStyle::State_HasFocus, clientWidth);
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return QSize(option.rect.width(), combo_.itemHeight());
    }

private:
    CSkinComboBox &combo_;
};

// The platform's focus frame: a dotted rectangle that inverts what it covers.
void DrawFocusFrame(QPainter &painter, const QRect &r) {
    if (r.width() <= 0 || r.height() <= 0) return;
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 1, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    painter.restore();
}
}  // namespace

CSkinComboBox::CSkinComboBox(CSkinDialog *dialog, QWidget *parent, const QRect &rect)
    : QComboBox(parent), dialog_(dialog), items_(*model()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new ComboItemDelegate(*this));
    setGeometry(rect);
    show();
}

bool CSkinComboBox::Refreshing() const { return dialog_ != nullptr && dialog_->refreshing(); }

int CSkinComboBox::AddString(const std::string &text) { return InsertString(-1, text); }

// Qt selects the first item put into an empty, non-editable combo. The selection is therefore read
// before the insertion, to tell that case from a selection that was already there.
int CSkinComboBox::InsertString(int index, const std::string &text) {
    int selection = currentIndex();
    int at = items_.Insert(index, text);
    // A list without a selection keeps none when items arrive.
    if (at != kListError && selection == -1 && currentIndex() != -1) setCurrentIndex(-1);
    return at;
}

int CSkinComboBox::DeleteString(int index) {
    // This is compared before the deletion, as Qt moves the selection to another item when the
    // current one goes. The test for -1 keeps a bad index from matching a list with no selection.
    bool selected = index != -1 && index == currentIndex();
    int left = items_.Delete(index);
    // Deleting the selected item leaves no selection.
    if (left != kListError && selected) setCurrentIndex(-1);
    return left;
}

void CSkinComboBox::ResetContent() {
    items_.Reset();
    setCurrentIndex(-1);
}

std::string CSkinComboBox::GetLBText(int index) const { return items_.Text(index); }
int CSkinComboBox::SetItemData(int index, intptr_t data) { return items_.SetData(index, data); }
intptr_t CSkinComboBox::GetItemData(int index) const { return items_.Data(index); }
int CSkinComboBox::FindString(int startAfter, const std::string &text) const {
    return items_.Find(startAfter, text, false);
}
int CSkinComboBox::FindStringExact(int startAfter, const std::string &text) const {
    return items_.Find(startAfter, text, true);
}

int CSkinComboBox::SetCurSel(int index) {
    if (!items_.Valid(index)) {
        setCurrentIndex(-1);
        return kListError;
    }
    // setCurrentIndex does not emit activated, the signal the dialog version listens to, so a
    // selection made by the program is not reported as a user's choice.
    setCurrentIndex(index);
    return index;
}

// The lower bound also protects the division. Height 24 shows 200 / 24 = 8 rows; a height above
// 200 would give 0 and is raised to 1.
void CSkinComboBox::SetItemHeight(int height) {
    itemHeight_ = std::clamp(height, 1, kSkinCoordinateLimit);
    setMaxVisibleItems(std::max(1, kDropHeight / itemHeight_));
    update();
}

// The result is negative when items are taller than the control: height 20 with items of 24 gives
// -2, which centres the field and cuts it at both edges.
int CSkinComboBox::fieldTop() const { return (height() - itemHeight_) / 2; }

void CSkinComboBox::DrawItem(QPainter &painter, const QRect &itemRect, int item, bool selected, bool focused,
                             int clientWidth) const {
    if (Refreshing()) return;
    QRect textRect = itemRect;
    // A real item's indent counts from the device's left edge, an empty field's from its own
    // rectangle. With the closed field at x 3 and an indent of 5, text starts at 5, not 8. setLeft
    // moves the left edge alone, so the right edge stays.
    textRect.setLeft((item == -1 ? itemRect.left() : 0) + textIndent);
    // The disabled look wins over the selected one. A null picture is skipped below, leaving what
    // was already painted.
    const QImage &look = !isEnabled() ? disabledImage : selected ? selectedItem : normalItem;
    if (!look.isNull()) {
        painter.drawImage(QPoint(0, itemRect.top()), look, QRect(0, 0, clientWidth, itemRect.height()));
    }
    if (item >= 0) {
        painter.setFont(itemFont);
        painter.setPen(selected ? selectedColour : normalColour);
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QString::fromStdString(items_.Text(item)));
    }
    // Taking the indent off again starts the frame at the edge the text was indented from.
    if (selected && focused) DrawFocusFrame(painter, textRect.adjusted(-textIndent, 0, 0, 0));
}

// The order matters: background, then field, then overlay on top. The field is drawn as unselected
// and unfocused, so the closed control shows no selected look or focus frame.
void CSkinComboBox::paintEvent(QPaintEvent *) {
    if (Refreshing()) return;
    QPainter painter(this);
    if (!background.isNull()) painter.drawImage(QPoint(0, 0), background);
    QRect field(kFieldInset, fieldTop(), width() - 2 * kFieldInset, itemHeight_);
    DrawItem(painter, field, currentIndex(), false, false, width());
    for (const QRect &r : overlayShape) painter.drawImage(r.topLeft(), overlay, r);
}

void CSkinComboBox::focusInEvent(QFocusEvent *event) {
    QComboBox::focusInEvent(event);
    update();
}

void CSkinComboBox::focusOutEvent(QFocusEvent *) { update(); }

void CSkinComboBox::showPopup() {
    // This runs before Qt opens the list, so a handler can still change the items that will be
    // shown.
    AboutToDropDown();
    QComboBox::showPopup();
    // The opened list is as wide as the control and kDropHeight tall.
    if (view() == nullptr) return;
    QWidget *popup = view()->window();
    // The view's window is the popup only while the list has a window of its own; without this
    // test the resize below could hit the window holding the combo.
    if (popup == nullptr || popup == window()) return;
    popup->setGeometry(QRect(popup->geometry().topLeft(), QSize(width(), kDropHeight)));
}

CSkinDialogCombo::CSkinDialogCombo(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id,
                                   int itemHeight)
    : CSkinComboBox(dialog, parent, rect) {
    controlId = id;
    TakePendingShapeFor(*this);
    // This must precede SetImages, which cuts the item pictures itemHeight_ rows high.
    SetItemHeight(itemHeight);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { Chosen(); });
}

void CSkinDialogCombo::SetImages(const QRect &fieldRect, const QRect &controlRect, const QImage &normalSource,
                                 const QImage &selectedSource, const QImage &overlayPicture,
                                 const QImage &wholeSource) {
    // The old looks are dropped first so that none is left over from an earlier skin.
    normalItem = selectedItem = disabledImage = background = QImage();
    int left = fieldRect.left(), top = fieldRect.top();
    int right = left + fieldRect.width(), bottom = top + fieldRect.height();
    CutBitmap(disabledImage, wholeSource, left, top, right, bottom);
    // Item looks take only the top rows of the field's place: top 40, height 30 and item height 20
    // cut rows 40 to 59, while the disabled look above takes 40 to 69.
    CutBitmap(normalItem, normalSource, left, top, right, top + itemHeight_);
    CutBitmap(selectedItem, selectedSource, left, top, right, top + itemHeight_);
    CutBitmap(background, normalSource, controlRect.left(), controlRect.top(),
              controlRect.left() + controlRect.width(), controlRect.top() + controlRect.height());
    overlay = overlayPicture;
    // If no region comes back, the list stays empty and paintEvent draws no overlay.
    overlayShape.clear();
    if (std::optional<QRegion> shape =
            BitmapToRegion(overlay, kOverlayKey, kOverlayTolerance, nullptr, 0, 0, false)) {
        overlayShape = RegionRects(*shape);
    }
    update();
}

void CSkinDialogCombo::AboutToDropDown() {
    if (dialog_ == nullptr) return;
    CSkinDialog::EventScope scope(dialog_);
    dialog_->OnListDropDownByIndex(index);
}

void CSkinDialogCombo::Chosen() {
    if (dialog_ != nullptr) {
        CSkinDialog::EventScope scope(dialog_);
        dialog_->OnListSelChangeByIndex(index);
    }
    update();
}

void CSkinDialogCombo::mouseReleaseEvent(QMouseEvent *event) {
    CSkinDialog::EventScope scope(dialog_);
    QComboBox::mouseReleaseEvent(event);
    // Qt handles the release first. The knob call is static and needs no dialog, so it also works
    // when dialog_ is null.
    if (event->button() == Qt::LeftButton) CSkinDialog::ReleaseKnobDrags();
}

}  // namespace nw
