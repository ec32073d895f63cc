/*
 * Shows a single-selection list on a one-column model and tells the dialog when the user picks a
 * row. The string calls go to items_, which works on the same model that the view displays, so
 * changes appear without further steps. A left mouse release reports at once, while keys go
 * through keyTimer_, which each key press restarts, so a quick run of keys gives one report after
 * the last. SetCurSel changes the selection without calling ReportSelection.
 */
#include "skinning/skin_list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTimerEvent>

#include "skinning/skin_dialog.h"

namespace nw {

namespace {
// One column of items.
QStandardItemModel *NewModel(QObject *owner) { return new QStandardItemModel(0, 1, owner); }
}  // namespace

// The model is a child of this view and is deleted with it. items_ refers to *model_, so model_
// must be initialised before it.
CSkinDialogListBox::CSkinDialogListBox(CSkinDialog *dialog, QWidget *parent, const QRect &rect, int id)
    : QListView(parent), dialog_(dialog), model_(NewModel(this)), items_(*model_) {
    controlId = id;
    setModel(model_);
    setFrameShape(QFrame::StyledPanel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(rect);
    show();
}

int CSkinDialogListBox::AddString(const std::string &text) { return items_.Add(text); }
int CSkinDialogListBox::InsertString(int index, const std::string &text) {
    return items_.Insert(index, text);
}
int CSkinDialogListBox::DeleteString(int index) { return items_.Delete(index); }
void CSkinDialogListBox::ResetContent() { items_.Reset(); }
int CSkinDialogListBox::GetCount() const { return items_.Count(); }
std::string CSkinDialogListBox::GetText(int index) const { return items_.Text(index); }
int CSkinDialogListBox::SetItemData(int index, intptr_t data) { return items_.SetData(index, data); }
intptr_t CSkinDialogListBox::GetItemData(int index) const { return items_.Data(index); }
int CSkinDialogListBox::FindString(int startAfter, const std::string &text) const {
    return items_.Find(startAfter, text, false);
}
int CSkinDialogListBox::FindStringExact(int startAfter, const std::string &text) const {
    return items_.Find(startAfter, text, true);
}

int CSkinDialogListBox::GetCurSel() const {
    // Asks for selected rows because the view's current index can remain set when nothing is
    // selected.
    QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

int CSkinDialogListBox::SetCurSel(int index) {
    // An index out of range, -1 included, clears the selection; the result is -1 either way
    // because kListError has that value.
    if (!items_.Valid(index)) {
        selectionModel()->clearSelection();
        return index == -1 ? -1 : kListError;
    }
    QModelIndex at = model_->index(index, 0);
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    scrollTo(at);
    return index;
}

void CSkinDialogListBox::ReportSelection() {
    if (dialog_ == nullptr) return;
    CSkinDialog::EventScope scope(dialog_);
    dialog_->OnListBoxSelChangeByIndex(index);
}

void CSkinDialogListBox::mouseReleaseEvent(QMouseEvent *event) {
    CSkinDialog::EventScope scope(dialog_);
    // The press has made the selection already.
    if (event->button() == Qt::LeftButton) ReportSelection();
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) CSkinDialog::ReleaseKnobDrags();
}

void CSkinDialogListBox::mouseDoubleClickEvent(QMouseEvent *event) {
    CSkinDialog::EventScope scope(dialog_);
    QListView::mouseDoubleClickEvent(event);
    // With no row selected a double click reports nothing.
    if (event->button() == Qt::LeftButton && GetCurSel() >= 0 && dialog_ != nullptr) {
        dialog_->OnListBoxDoubleClickedByIndex(index);
    }
}

void CSkinDialogListBox::keyPressEvent(QKeyEvent *event) {
    // Starting a running QBasicTimer restarts it, so the wait counts from the latest key press.
    keyTimer_.start(kKeyReportMs, this);
    QListView::keyPressEvent(event);
}

void CSkinDialogListBox::timerEvent(QTimerEvent *event) {
    // QListView runs timers of its own on this object, and their events must be passed on to it.
    if (event->timerId() != keyTimer_.timerId()) {
        QListView::timerEvent(event);
        return;
    }
    // A QBasicTimer repeats until stopped; stopping it first gives one report per run of keys.
    keyTimer_.stop();
    ReportSelection();
}

}  // namespace nw
