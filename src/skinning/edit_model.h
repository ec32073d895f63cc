// The text, caret, selection and segment rules of a skinned edit field,
// without a window: one segment for text and passwords, four segments of three
// digits for IP addresses. Widths come from a measuring function, so the rules
// are the same for any font.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace nw {

struct EditSegment {
    QString text;
    // x of each character boundary; positions[0] is where the text starts.
    std::vector<int> positions;
    int segCaret = 0;
    int maxChars = 30;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool centred = false;
};

// What an operation asks the field to tell its dialog.
struct EditOutcome {
    bool handled = false;
    int changedCount = 0;  // one "changed" report per inserted character or backspace
    int notifyKey = 0;     // 9 for Tab, 13 for Enter, 0 for none
    bool repaint = false;
};

class EditModel {
public:
    using MeasureFn = std::function<int(const QString &)>;

    static constexpr int kGap = 8;
    static constexpr int kDefaultMaxChars = 30;
    static constexpr int kIpMaxChars = 3;
    static constexpr int kMaxSegments = 4;

    EditModel();

    // Four segments of three digits, centred, with dots between them.
    void SetIPMode();
    // Places the segments over a client area of the given size and puts the
    // caret at the start.
    void Layout(int width, int height, int leftMargin);
    void SetMeasure(MeasureFn measure) { measure_ = std::move(measure); }

    // The current segment's text.
    void SetText(const QString &text);
    QString GetText() const;
    void SetIPAddress(int a, int b, int c, int d);
    // The four segment texts joined with dots, an empty one counting as "0".
    QString GetIPAddress() const;

    // A typed character: refused by the filters and the limits.
    EditOutcome InsertChar(QChar c);
    EditOutcome Backspace();
    EditOutcome Tab();
    EditOutcome Enter();
    // Arrow keys: Left and Right move one character (across segments), Up
    // goes to the start and Down to the end of the segment. With extend
    // (Shift) the selection grows from the caret.
    EditOutcome Left(bool extend);
    EditOutcome Right(bool extend);
    EditOutcome ToStart(bool extend);
    EditOutcome ToEnd(bool extend);
    // The selected characters of the current segment (empty for a password
    // field, which never gives its text away).
    QString SelectedText() const;
    EditOutcome DeleteSelection();
    // The clipboard's text, up to its first line end, one character at a time.
    EditOutcome Paste(const QString &text);

    // Mouse: a press picks the segment under x and the nearest boundary; a
    // drag moves the other end of the selection; a double click selects the
    // segment's whole text.
    void PressAt(int x);
    void DragTo(int x);
    void SelectSegment();
    // Losing the focus drops the selection.
    void ClearSelection();

    bool Accepts(QChar c) const;
    bool HasSelection() const;

    int segmentCount() const { return segmentCount_; }
    int currentSegment() const { return current_; }
    const EditSegment &segment(int i) const { return segments_[i]; }
    int caretIndex() const { return caretIndex_; }
    int anchor() const { return anchor_; }
    int rightLimit() const { return rightLimit_; }
    // x of the caret in the current segment.
    int CaretX() const;
    // The shown form: one "*" per character for a password.
    QString Shown(const QString &text) const;

    bool digitsOnly = false;
    bool phoneChars = false;
    bool restrictedChars = true;
    bool ipMode = false;
    bool password = false;

private:
    EditSegment &Current() { return segments_[current_]; }
    const EditSegment &Current() const { return segments_[current_]; }
    bool IsLast() const { return current_ >= segmentCount_ - 1; }
    void Remeasure(EditSegment &s);
    void MoveCaret(int k);
    void PlaceCaret(int k);
    void ExtendFrom(bool extend);
    // Removes the selected characters; false when there is no selection.
    bool RemoveSelection();
    int NearestBoundary(const EditSegment &s, int x) const;

    std::vector<EditSegment> segments_;
    int segmentCount_ = 1;
    int current_ = 0;
    int caretIndex_ = 0;
    int anchor_ = -1;
    int rightLimit_ = 0;
    MeasureFn measure_;
};

}  // namespace nw
