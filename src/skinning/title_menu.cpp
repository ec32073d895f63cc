/*
 * Builds a popup menu around a title item that is itself an action, so titles, separators and
 * commands share one list of positions. The title's widget holds no content of its own: it asks
 * the menu for its size and lets the menu paint it. Command ids travel in each action's data,
 * where a missing value reads as 0, and that is why 0 cannot be a command. MenuIdPool is
 * independent of the menu and hands out ids from a fixed range.
 */
#include "skinning/title_menu.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QWidgetAction>
#include <algorithm>

namespace nw {

namespace {

QColor ToColour(ColourRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

// The title item's widget: it paints itself through its menu.
class TitleItem : public QWidget {
public:
    // Created without a parent because the QWidgetAction that receives it takes ownership. The
    // action is a child of the menu, so the menu reference stays valid.
    explicit TitleItem(CTitleMenu &menu) : QWidget(nullptr), menu_(menu) {
        // DrawItem fills the whole rectangle in both of its branches, as this attribute demands.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QSize sizeHint() const override { return menu_.MeasureItem(); }
    QSize minimumSizeHint() const override { return menu_.MeasureItem(); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        menu_.DrawItem(painter, rect());
    }

private:
    CTitleMenu &menu_;
};

}  // namespace

CTitleMenu::CTitleMenu(QWidget *parent) : QMenu(parent), titleFont_(QApplication::font()) {
    titleFont_.setWeight(QFont::Bold);
    connect(this, &QMenu::triggered, this, [this](QAction *action) {
        int id = action->data().toInt();
        // Actions without data, such as the title, read as 0 and are not announced.
        if (id != 0) emit CommandChosen(id);
    });
}

CTitleMenu::~CTitleMenu() = default;

void CTitleMenu::AddTitle(const std::string &text) {
    title_ = text;
    if (titleAction_ == nullptr) {
        auto *action = new QWidgetAction(this);
        action->setDefaultWidget(new TitleItem(*this));
        action->setEnabled(false);
        action->setText(QString::fromStdString(text));
        QList<QAction *> all = actions();
        // Inserting before a null action appends, so an empty menu also ends up with the title at
        // position 0.
        insertAction(all.isEmpty() ? nullptr : all.front(), action);
        titleAction_ = action;
    } else {
        titleAction_->setText(QString::fromStdString(text));
        // The cast holds because titleAction_ is only ever given the QWidgetAction made above.
        if (auto *w = static_cast<QWidgetAction *>(titleAction_.data())->defaultWidget()) {
            // The item's width follows the text, so the layout must ask for the size again.
            w->updateGeometry();
            w->update();
        }
    }
}

void CTitleMenu::SetTitleColours(ColourRef left, ColourRef right) {
    left_ = left;
    right_ = right;
}

void CTitleMenu::SetTitleTextColour(ColourRef colour) { text_ = colour; }

QSize CTitleMenu::MeasureItem() const {
    QFontMetrics metrics(titleFont_);
    QString text = QString::fromStdString(title_);
    // A title 80 pixels wide in a font 16 pixels high measures 105 by 18.
    return QSize(kCheckMarkWidth + metrics.horizontalAdvance(text) + 10, metrics.height() + 2);
}

void CTitleMenu::DrawItem(QPainter &painter, const QRect &rect) const {
    painter.save();
    if (left_ != right_) {
        // The gradient stops one pixel short at the right and bottom; the plain fill beneath it
        // shows there in the left colour.
        QRect area = rect.adjusted(0, 0, -1, -1);
        QLinearGradient gradient(area.left(), 0, area.left() + area.width(), 0);
        gradient.setColorAt(0, ToColour(left_));
        gradient.setColorAt(1, ToColour(right_));
        painter.fillRect(rect, ToColour(left_));
        painter.fillRect(area, gradient);
    } else {
        painter.fillRect(rect, ToColour(left_));
    }
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setPen(ToColour(text_));
    painter.setFont(titleFont_);
    // The text starts 23 pixels in, which leaves 2 of the 10 spare pixels from MeasureItem on its
    // right.
    QRect textRect = rect.adjusted(kCheckMarkWidth + 8, 0, 0, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromStdString(title_));
    painter.restore();
}

QAction *CTitleMenu::AppendItem(int id, const std::string &text, bool checked) {
    QAction *action = addAction(QString::fromStdString(text));
    action->setData(id);
    // Other items stay uncheckable, since Qt toggles a checkable action each time it is chosen.
    if (checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

void CTitleMenu::AppendSeparator() { addSeparator(); }

bool CTitleMenu::SetItemChecked(int id, bool checked) {
    int position = FindItemById(id);
    if (position < 0) return false;
    QAction *action = actions().at(position);
    action->setCheckable(true);
    action->setChecked(checked);
    return true;
}

bool CTitleMenu::IsItemChecked(int id) const {
    int position = FindItemById(id);
    return position >= 0 && actions().at(position)->isChecked();
}

int CTitleMenu::ItemCount() const { return static_cast<int>(actions().size()); }

int CTitleMenu::ItemId(int position) const {
    QList<QAction *> all = actions();
    if (position < 0 || position >= all.size()) return 0;
    return all.at(position)->data().toInt();
}

std::string CTitleMenu::ItemText(int position) const {
    QList<QAction *> all = actions();
    if (position < 0 || position >= all.size() || all.at(position)->isSeparator()) return {};
    return all.at(position)->text().toStdString();
}

int CTitleMenu::FindItemByText(const std::string &text) const {
    QList<QAction *> all = actions();
    QString wanted = QString::fromStdString(text);
    for (int i = 0; i < all.size(); ++i) {
        if (!all.at(i)->isSeparator() && all.at(i)->text() == wanted) return i;
    }
    return -1;
}

int CTitleMenu::FindItemById(int id) const {
    // The title and separators also read as 0, so a search for 0 is refused outright.
    if (id == 0) return -1;
    QList<QAction *> all = actions();
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i) != titleAction_ && !all.at(i)->isSeparator() && all.at(i)->data().toInt() == id)
            return i;
    }
    return -1;
}

bool CTitleMenu::RemoveItemAt(int position) {
    QList<QAction *> all = actions();
    if (position < 0 || position >= all.size()) return false;
    QAction *action = all.at(position);
    // This only detaches the action, and the items after it move up one position.
    removeAction(action);
    if (action == titleAction_) {
        titleAction_ = nullptr;
        title_.clear();
    }
    // Items made by this menu are its children and are deleted; an action owned elsewhere
    // survives.
    if (action->parent() == this) delete action;
    return true;
}

void CTitleMenu::RemoveAllItems() {
    while (ItemCount() > 0) RemoveItemAt(0);
}

// The choice also goes out through CommandChosen, so a caller that acts on both the signal and the
// result would run the command twice.
int CTitleMenu::Track(const QPoint &screenPoint) {
    QAction *chosen = exec(screenPoint);
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

// A negative count makes an empty pool, whose Take returns -1.
MenuIdPool::MenuIdPool(int first, int count)
    : first_(first), used_(static_cast<size_t>(std::max(count, 0)), false) {}

// Searches from the bottom, so a freed id is reused first: with ids 100 to 102, after taking 100
// and 101 and giving back 100, the next two calls return 100 and 102.
int MenuIdPool::Take() {
    for (size_t i = 0; i < used_.size(); ++i) {
        if (!used_[i]) {
            used_[i] = true;
            return first_ + static_cast<int>(i);
        }
    }
    return -1;
}

void MenuIdPool::Give(int id) {
    if (Contains(id)) used_[static_cast<size_t>(id - first_)] = false;
}

}  // namespace nw
