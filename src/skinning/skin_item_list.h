// The strings of a drop-down list or a list box, each with a number of the
// caller's (its item data), kept in the order they are added (neither list
// sorts). Every index comes from a caller or a skin and is checked: an index
// out of range changes nothing and gives kListError.
#pragma once

#include <cstdint>
#include <string>

class QAbstractItemModel;

namespace nw {

inline constexpr int kListError = -1;

class SkinItemList {
public:
    explicit SkinItemList(QAbstractItemModel &model) : model_(model) {}

    int Count() const;
    // The new item's index.
    int Add(const std::string &text);
    // Before index; -1 appends. An index above the count: kListError.
    int Insert(int index, const std::string &text);
    // The number of items left.
    int Delete(int index);
    void Reset();
    // The item's text; empty for an index out of range.
    std::string Text(int index) const;
    // 0 when set.
    int SetData(int index, intptr_t data);
    // The item's data; kListError for an index out of range.
    intptr_t Data(int index) const;
    // The first item after startAfter, going round to the top, whose text
    // begins with text (or, exact, is text), letters of either case matching;
    // startAfter -1 (or out of range) searches from the top. kListError when
    // none matches.
    int Find(int startAfter, const std::string &text, bool exact) const;

    bool Valid(int index) const { return index >= 0 && index < Count(); }

private:
    QAbstractItemModel &model_;
};

}  // namespace nw
