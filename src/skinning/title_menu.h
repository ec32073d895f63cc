// A popup menu whose first item is a title drawn like a window caption: bold
// text on a horizontal gradient from the left colour to the right colour.
// Items carry command ids; positions count the title (position 0 once a
// title is added) and separators, so a caller can address an item either way.
//
//   CTitleMenu menu;
//   menu.AddTitle("Server Options");
//   menu.SetTitleColours(MakeColourRef(255, 0, 0), MakeColourRef(187, 0, 0));
//   menu.AppendItem(2500, "Disconnect");
//   int chosen = menu.Track(QCursor::pos());  // 0 when nothing was chosen
#pragma once

#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QSize>
#include <cstdint>
#include <string>
#include <vector>

#include "skinning/colour_ref.h"

class QPainter;

namespace nw {

class CTitleMenu : public QMenu {
    Q_OBJECT
public:
    // The width the platform gives a menu check mark.
    static constexpr int kCheckMarkWidth = 15;
    // Caption colours of the classic desktop: navy fading to light blue, white text.
    static constexpr ColourRef kDefaultLeft = MakeColourRef(0, 0, 128);
    static constexpr ColourRef kDefaultRight = MakeColourRef(166, 202, 240);
    static constexpr ColourRef kDefaultText = MakeColourRef(255, 255, 255);

    explicit CTitleMenu(QWidget *parent = nullptr);
    ~CTitleMenu() override;

    // Stores the title and puts the (disabled) title item at position 0;
    // a second call replaces the text.
    void AddTitle(const std::string &text);
    const std::string &title() const { return title_; }
    void SetTitleColours(ColourRef left, ColourRef right);
    void SetTitleTextColour(ColourRef colour);
    ColourRef leftColour() const { return left_; }
    ColourRef rightColour() const { return right_; }
    const QFont &titleFont() const { return titleFont_; }

    // The title item's size: check mark + text width + 10 by text height + 2.
    QSize MeasureItem() const;
    // Paints the title item into rect.
    void DrawItem(QPainter &painter, const QRect &rect) const;

    // Appends an item with a command id (any value but 0).
    QAction *AppendItem(int id, const std::string &text, bool checked = false);
    void AppendSeparator();
    // Checks or unchecks the first item of the id; false when there is none.
    bool SetItemChecked(int id, bool checked);
    bool IsItemChecked(int id) const;

    int ItemCount() const;
    // The id (0 for the title and separators) and text of a position.
    int ItemId(int position) const;
    std::string ItemText(int position) const;
    // The position of the first item with that text or id, or -1.
    int FindItemByText(const std::string &text) const;
    int FindItemById(int id) const;
    bool RemoveItemAt(int position);
    // Removes every item, the title's too.
    void RemoveAllItems();

    // Shows the menu at a screen point and waits for the choice: the chosen
    // item's id, or 0.
    int Track(const QPoint &screenPoint);

signals:
    void CommandChosen(int id);

private:
    std::string title_;
    QFont titleFont_;
    ColourRef left_ = kDefaultLeft;
    ColourRef right_ = kDefaultRight;
    ColourRef text_ = kDefaultText;
    QPointer<QAction> titleAction_;
};

// Command ids of a range given out and taken back, so a menu whose items come
// and go never runs out of ids while fewer items than the range holds are live.
class MenuIdPool {
public:
    MenuIdPool(int first, int count);
    // The lowest free id of the range, or -1 when every id is in use.
    int Take();
    // Frees an id of the range (others are ignored).
    void Give(int id);
    bool Contains(int id) const {
        return id >= first_ && int64_t{id} - first_ < static_cast<int64_t>(used_.size());
    }
    int first() const { return first_; }
    int count() const { return static_cast<int>(used_.size()); }

private:
    int first_;
    std::vector<bool> used_;
};

}  // namespace nw
