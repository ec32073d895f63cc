// A LISTBOXINFO list box of a skinned dialog: the platform's own list box
// (its look is not skinned) whose selection changes, double clicks and
// keyboard moves are reported to the dialog by index, then by name. A held
// key reports once, a moment after its last repeat.
#pragma once

#include <QBasicTimer>
#include <QListView>
#include <cstdint>
#include <string>

#include "skinning/skin_control.h"
#include "skinning/skin_item_list.h"

class QStandardItemModel;

namespace nw {

class CSkinDialogListBox : public QListView, public SkinControl {
    Q_OBJECT
public:
    static constexpr SkinKind kKind = SkinKind::ListBox;
    // The quiet time after a key before the selection change is reported.
    static constexpr int kKeyReportMs = 100;

    // A visible child of parent at rect, with a border and a vertical scroll
    // bar. dialog may be null (no reports).
    CSkinDialogListBox(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id);

    QWidget &widget() override { return *this; }

    // The list's strings and data; indexes are checked (kListError).
    int AddString(const std::string &text);
    int InsertString(int index, const std::string &text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    std::string GetText(int index) const;
    int SetItemData(int index, intptr_t data);
    intptr_t GetItemData(int index) const;
    int FindString(int startAfter, const std::string &text) const;
    int FindStringExact(int startAfter, const std::string &text) const;
    // The selected item, -1 for none. SetCurSel(-1) clears the selection; an
    // index out of range clears it too and gives kListError. Nothing is
    // reported for a selection set by a caller.
    int GetCurSel() const;
    int SetCurSel(int index);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void ReportSelection();

    CSkinDialog *dialog_;
    QStandardItemModel *model_;
    SkinItemList items_;
    QBasicTimer keyTimer_;
};

}  // namespace nw
