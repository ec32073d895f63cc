/*
 * Holds the text, caret and selection of one to four segments and maps between character indexes
 * and x positions. Changes of text or geometry end in Remeasure, which rebuilds the boundary
 * positions that mouse hits, CaretX and the width check in InsertChar read. The selection lies
 * between caretIndex_ and anchor_ within the current segment, and an anchor of -1 means none.
 * SetIPMode and SetMeasure do not measure anything themselves, so Layout has to follow them;
 * before the first Layout the right limit is 0 and typed characters are refused.
 */
#include "skinning/edit_model.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace nw {

namespace {

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool IsAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool InSet(QChar c, const char *set) {
    for (const char *p = set; *p != '\0'; ++p) {
        if (c == QLatin1Char(*p)) return true;
    }
    return false;
}

// Skin margins and client sizes are held to what a screen can show.
constexpr int kCoordinateLimit = 100000;

int Bounded(int64_t v) {
    // Takes a 64-bit sum and cuts it to the limit, so later int arithmetic on coordinates has room
    // to spare.
    return static_cast<int>(std::clamp<int64_t>(v, -kCoordinateLimit, kCoordinateLimit));
}

}  // namespace

EditModel::EditModel() : segments_(kMaxSegments) {
    // Each segment starts with one boundary, because positions.back() is read without a check for
    // an empty vector.
    for (EditSegment &s : segments_) s.positions.assign(1, kGap / 2);
}

void EditModel::SetIPMode() {
    segmentCount_ = kMaxSegments;
    digitsOnly = true;
    ipMode = true;
    for (EditSegment &s : segments_) {
        s.maxChars = kIpMaxChars;
        s.centred = true;
    }
}

void EditModel::Layout(int width, int height, int leftMargin) {
    int64_t w = std::clamp(width, 0, kCoordinateLimit);
    int64_t h = std::clamp(height, 0, kCoordinateLimit);
    int64_t margin = std::clamp(leftMargin, -kCoordinateLimit, kCoordinateLimit);
    rightLimit_ = static_cast<int>(w);
    for (int i = 0; i < segmentCount_; ++i) {
        EditSegment &s = segments_[i];
        // Multiplying before dividing spreads the remainder: a width of 402 in four segments gives
        // lefts of 0, 100, 201 and 301 from the margin, each segment being 100 wide.
        s.left = Bounded(margin + (i * w) / segmentCount_);
        s.right = Bounded(s.left + w / segmentCount_);
        s.top = 0;
        s.bottom = static_cast<int>(h);
        s.segCaret = 0;
        Remeasure(s);
    }
    current_ = 0;
    anchor_ = -1;
    PlaceCaret(0);
}

QString EditModel::Shown(const QString &text) const {
    return password ? QString(text.size(), QLatin1Char('*')) : text;
}

// Needs left and right to be set already. There is one more boundary than there are characters,
// and without a measuring function they all fall on the same x.
void EditModel::Remeasure(EditSegment &s) {
    QString shown = Shown(s.text);
    s.positions.assign(static_cast<size_t>(s.text.size()) + 1, 0);
    int start = s.left + kGap / 2;
    s.positions[0] = start;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        // Whole prefixes are measured, not single characters, so spacing between neighbouring
        // characters is included.
        int advance = measure_ ? measure_(shown.left(i + 1)) : 0;
        s.positions[static_cast<size_t>(i) + 1] = Bounded(int64_t{start} + advance);
    }
    if (s.centred) {
        // For a segment from 0 to 100 and a text 40 wide, start is 4 and the shift (100 - 40) / 2
        // = 30, so the text runs from 34 to 74.
        int whole = s.positions.back() - start;
        int shift = Bounded((int64_t{s.right} - s.left - whole) / 2);
        for (int &p : s.positions) p = Bounded(int64_t{p} + shift);
    }
}

// Works on the current segment, so current_ must be changed before the call.
void EditModel::PlaceCaret(int k) {
    EditSegment &s = Current();
    k = std::clamp(k, 0, static_cast<int>(s.text.size()));
    s.segCaret = k;
    caretIndex_ = k;
}

// Stepping out of a segment enters its neighbour with that segment's whole text selected: to the
// left the caret lands at the end with the anchor at 0, to the right the other way round. This
// replaces the anchor that ExtendFrom has set. At the outer ends of the field the caret stays put.
void EditModel::MoveCaret(int k) {
    if (k < 0 && current_ > 0) {
        --current_;
        k = static_cast<int>(Current().text.size());
        anchor_ = 0;
    } else if ((k > Current().text.size() || k > Current().maxChars) && !IsLast()) {
        ++current_;
        k = 0;
        anchor_ = static_cast<int>(Current().text.size());
    } else if (k > Current().maxChars) {
        return;
    }
    if (k >= 0 && k <= Current().text.size()) PlaceCaret(k);
}

// Must run before the caret moves, since it takes the old caret as the fixed end. An anchor
// already set is kept, so repeated extended moves grow from the same place.
void EditModel::ExtendFrom(bool extend) {
    if (!extend) {
        anchor_ = -1;
    } else if (anchor_ < 0) {
        anchor_ = caretIndex_;
    }
}

bool EditModel::HasSelection() const { return anchor_ >= 0 && caretIndex_ >= 0 && anchor_ != caretIndex_; }

void EditModel::ClearSelection() { anchor_ = -1; }

bool EditModel::RemoveSelection() {
    if (!HasSelection()) return false;
    EditSegment &s = Current();
    int len = static_cast<int>(s.text.size());
    // Caret and anchor may be in either order: caret 2 and anchor 5 remove characters 2 to 4 and
    // leave the caret at 2.
    int lo = std::clamp(std::min(caretIndex_, anchor_), 0, len);
    int hi = std::clamp(std::max(caretIndex_, anchor_), 0, len);
    s.text.remove(lo, hi - lo);
    Remeasure(s);
    anchor_ = -1;
    PlaceCaret(lo);
    return true;
}

// Neither the character filters nor maxChars apply here. The caret keeps its index, or goes to the
// end if the new text is shorter.
void EditModel::SetText(const QString &text) {
    EditSegment &s = Current();
    s.text = text;
    Remeasure(s);
    if (anchor_ > s.text.size()) anchor_ = -1;
    PlaceCaret(caretIndex_);
}

QString EditModel::GetText() const { return Current().text; }

void EditModel::SetIPAddress(int a, int b, int c, int d) {
    int values[kMaxSegments] = {a, b, c, d};
    int saved = current_;
    // SetText works on the current segment and clamps the shared caret to each text in turn, so a
    // caret at 3 would be lost after a one-digit part; both values are put back at the end.
    int savedCaret = caretIndex_;
    for (int i = 0; i < segmentCount_; ++i) {
        // An address part is a byte.
        int v = ipMode ? std::clamp(values[i], 0, 255) : values[i];
        current_ = i;
        SetText(QString::number(v));
    }
    current_ = saved;
    anchor_ = -1;
    PlaceCaret(savedCaret);
}

QString EditModel::GetIPAddress() const {
    QStringList parts;
    for (int i = 0; i < segmentCount_; ++i) {
        const QString &t = segments_[i].text;
        parts << (t.isEmpty() ? QStringLiteral("0") : t);
    }
    return parts.join(QLatin1Char('.'));
}

bool EditModel::Accepts(QChar c) const {
    // Control characters are keys, never text.
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    // The first filter that is on decides alone, so digitsOnly overrides restrictedChars, which is
    // on by default.
    if (digitsOnly) return IsAsciiDigit(c);
    if (phoneChars) return IsAsciiDigit(c) || InSet(c, "-),*");
    if (restrictedChars) return IsAsciiLetter(c) || IsAsciiDigit(c) || InSet(c, " @#(),._");
    return true;
}

EditOutcome EditModel::InsertChar(QChar c) {
    EditOutcome out;
    // A refused character still counts as handled, but reports no change and no repaint.
    out.handled = true;
    if (!Accepts(c)) return out;
    EditSegment &s = Current();
    if (s.positions.back() >= rightLimit_) return out;
    // A full segment still takes a character that replaces a selection.
    if (s.text.size() >= s.maxChars && !HasSelection()) return out;
    // This moves the caret to the start of the removed text, so the insert position is read only
    // afterwards.
    RemoveSelection();
    anchor_ = -1;
    EditSegment &t = Current();
    int at = std::clamp(caretIndex_, 0, static_cast<int>(t.text.size()));
    t.text.insert(at, c);
    Remeasure(t);
    PlaceCaret(at + 1);
    // The third digit of an address part moves on to the next part and selects its text, so the
    // next digit typed replaces it.
    if (caretIndex_ >= t.maxChars && !IsLast()) {
        ++current_;
        PlaceCaret(0);
        anchor_ = static_cast<int>(Current().text.size());
    }
    out.changedCount = 1;
    out.repaint = true;
    return out;
}

EditOutcome EditModel::Backspace() {
    EditOutcome out;
    out.handled = true;
    if (!RemoveSelection()) {
        EditSegment &s = Current();
        // At the start of a segment nothing is removed and the caret does not cross into the one
        // before.
        if (caretIndex_ > 0 && caretIndex_ <= s.text.size()) {
            s.text.remove(caretIndex_ - 1, 1);
            Remeasure(s);
            PlaceCaret(caretIndex_ - 1);
        }
    }
    anchor_ = -1;
    out.changedCount = 1;
    out.repaint = true;
    return out;
}

EditOutcome EditModel::Tab() {
    EditOutcome out;
    out.handled = true;
    if (!IsLast()) {
        ++current_;
        PlaceCaret(0);
        anchor_ = static_cast<int>(Current().text.size());
        out.repaint = true;
    }
    out.notifyKey = 9;
    return out;
}

EditOutcome EditModel::Enter() {
    EditOutcome out;
    out.handled = true;
    out.notifyKey = 13;
    return out;
}

EditOutcome EditModel::Left(bool extend) {
    ExtendFrom(extend);
    MoveCaret(caretIndex_ - 1);
    return EditOutcome{true, 0, 0, true};
}

EditOutcome EditModel::Right(bool extend) {
    ExtendFrom(extend);
    MoveCaret(caretIndex_ + 1);
    return EditOutcome{true, 0, 0, true};
}

EditOutcome EditModel::ToStart(bool extend) {
    ExtendFrom(extend);
    MoveCaret(0);
    return EditOutcome{true, 0, 0, true};
}

EditOutcome EditModel::ToEnd(bool extend) {
    ExtendFrom(extend);
    MoveCaret(static_cast<int>(Current().text.size()));
    return EditOutcome{true, 0, 0, true};
}

QString EditModel::SelectedText() const {
    if (password || !HasSelection()) return QString();
    const EditSegment &s = Current();
    int len = static_cast<int>(s.text.size());
    int lo = std::clamp(std::min(caretIndex_, anchor_), 0, len);
    int hi = std::clamp(std::max(caretIndex_, anchor_), 0, len);
    return s.text.mid(lo, hi - lo);
}

EditOutcome EditModel::DeleteSelection() {
    EditOutcome out;
    out.handled = true;
    out.repaint = RemoveSelection();
    return out;
}

EditOutcome EditModel::Paste(const QString &text) {
    EditOutcome out;
    out.handled = true;
    for (QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) break;
        // Each character passes the same filters and limits as typing: 1a2 pasted into an empty
        // digit field leaves 12. The first accepted one replaces a selection.
        EditOutcome one = InsertChar(c);
        out.changedCount += one.changedCount;
        out.repaint = out.repaint || one.repaint;
    }
    return out;
}

int EditModel::NearestBoundary(const EditSegment &s, int x) const {
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < s.positions.size(); ++i) {
        int64_t distance = std::llabs(int64_t{s.positions[i]} - x);
        // On a tie the lower index wins: between boundaries at 4 and 12, x = 8 gives the first.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

void EditModel::PressAt(int x) {
    anchor_ = -1;
    // Stays the last segment when x is to the right of them all. An x on a shared edge goes to the
    // left segment, as the right side is inclusive.
    int picked = segmentCount_ - 1;
    if (x < segments_[0].left) {
        picked = 0;
    } else {
        for (int i = 0; i < segmentCount_; ++i) {
            if (x >= segments_[i].left && x <= segments_[i].right) {
                picked = i;
                break;
            }
        }
    }
    current_ = picked;
    PlaceCaret(NearestBoundary(Current(), x));
}

// The caret stays where the press put it and the anchor follows the mouse, without leaving the
// current segment.
void EditModel::DragTo(int x) { anchor_ = NearestBoundary(Current(), x); }

void EditModel::SelectSegment() {
    PlaceCaret(0);
    anchor_ = static_cast<int>(Current().text.size());
}

int EditModel::CaretX() const {
    const EditSegment &s = Current();
    return s.positions[static_cast<size_t>(std::clamp(caretIndex_, 0, static_cast<int>(s.text.size())))];
}

}  // namespace nw
