/*
 * Stores list items as rows in column 0 of a Qt model, with the text under the display role and
 * the caller's number under kDataRole. Nothing is cached, so each call reads the model as it
 * stands. The model is held by reference and must outlive this object.
 */
#include "skinning/skin_item_list.h"

#include <QAbstractItemModel>
#include <QString>

namespace nw {

namespace {
constexpr int kDataRole = Qt::UserRole;
}  // namespace

int SkinItemList::Count() const { return model_.rowCount(); }

int SkinItemList::Add(const std::string &text) { return Insert(-1, text); }

int SkinItemList::Insert(int index, const std::string &text) {
    int count = Count();
    if (index == -1) index = count;
    if (index < 0 || index > count) return kListError;
    if (!model_.insertRow(index)) return kListError;
    QModelIndex at = model_.index(index, 0);
    model_.setData(at, QString::fromStdString(text), Qt::DisplayRole);
    // A new item's data is set to 0, so Data gives 0 until SetData is called.
    model_.setData(at, QVariant::fromValue<qlonglong>(0), kDataRole);
    return index;
}

int SkinItemList::Delete(int index) {
    if (!Valid(index)) return kListError;
    model_.removeRow(index);
    return Count();
}

void SkinItemList::Reset() {
    if (Count() > 0) model_.removeRows(0, Count());
}

std::string SkinItemList::Text(int index) const {
    if (!Valid(index)) return {};
    return model_.index(index, 0).data(Qt::DisplayRole).toString().toStdString();
}

int SkinItemList::SetData(int index, intptr_t data) {
    if (!Valid(index)) return kListError;
    model_.setData(model_.index(index, 0), QVariant::fromValue<qlonglong>(data), kDataRole);
    return 0;
}

intptr_t SkinItemList::Data(int index) const {
    // A stored value of -1 reads the same as this error; callers who need to tell them apart can
    // ask Valid first.
    if (!Valid(index)) return kListError;
    return static_cast<intptr_t>(model_.index(index, 0).data(kDataRole).toLongLong());
}

int SkinItemList::Find(int startAfter, const std::string &text, bool exact) const {
    int count = Count();
    if (count == 0) return kListError;
    // Starting after the last item makes the first step wrap to index 0.
    if (startAfter < 0 || startAfter >= count) startAfter = count - 1;
    QString wanted = QString::fromStdString(text);
    for (int step = 1; step <= count; ++step) {
        // The start item is tried last: with four items and startAfter 2 the order is 3, 0, 1, 2.
        int i = (startAfter + step) % count;
        QString item = model_.index(i, 0).data(Qt::DisplayRole).toString();
        bool match = exact ? item.compare(wanted, Qt::CaseInsensitive) == 0
                           : item.startsWith(wanted, Qt::CaseInsensitive);
        if (match) return i;
    }
    return kListError;
}

}  // namespace nw
