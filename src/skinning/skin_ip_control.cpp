/*
 * Edits a dotted IPv4 address in four line edits laid side by side, with the dots painted by the
 * widget around them. The edits' text is the only copy of the address: reading parses it through
 * Part, and the setters write it with setText, which does not raise textEdited, so an address set
 * by the program emits no FieldChanged. User typing runs through Edited, which bounds the part,
 * reports it and may move the focus on. Key presses pass eventFilter before the edit sees them,
 * which is how the focus crosses between parts.
 */
#include "skinning/skin_ip_control.h"

#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>

namespace nw {

namespace {
constexpr int kMaxDigits = 3;
constexpr int kMaxPart = 255;

// One to three digits.
std::optional<int> PartValue(std::string_view text) {
    // The length limit also keeps the sum below at 999 or less, so it cannot overflow. "007" gives
    // 7; an empty text and "1234" give no value. Values of 256 to 999 do pass, and the callers
    // deal with them.
    if (text.empty() || text.size() > static_cast<size_t>(kMaxDigits)) return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}
}  // namespace

std::optional<std::array<uint8_t, 4>> ParseIpAddress(const std::string &text) {
    std::array<uint8_t, 4> parts{};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t dot = text.find('.', start);
        bool last = i == 3;
        // The first three parts must end at a dot and the fourth must not. "1.2.3" fails at the
        // third part, which has no dot after it, and "1.2.3.4.5" fails at the fourth, which has
        // one.
        if (last != (dot == std::string::npos)) return std::nullopt;  // not exactly four parts
        std::string_view part = std::string_view(text).substr(start, last ? std::string::npos : dot - start);
        std::optional<int> v = PartValue(part);
        // A part such as 256 is refused here, while Bound turns the same typed value into 255.
        if (!v || *v > kMaxPart) return std::nullopt;
        parts[static_cast<size_t>(i)] = static_cast<uint8_t>(*v);
        // After the fourth part dot is npos and this sum wraps to 0, but the loop ends before
        // start is used again.
        start = dot + 1;
    }
    return parts;
}

CSkinIPControl::CSkinIPControl(QWidget *parent, const QRect &rect, int id) : QWidget(parent) {
    controlId = id;
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setFocusPolicy(Qt::NoFocus);
    // One validator, owned by this widget, serves all four edits. It limits characters, not the
    // value: "999" passes and is left to Bound. Allowing zero digits lets a part be emptied.
    auto *digits = new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), this);
    for (int i = 0; i < kParts; ++i) {
        auto *edit = new QLineEdit(this);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        edit->setMaxLength(kMaxDigits);
        edit->setValidator(digits);
        edit->installEventFilter(this);
        // textEdited is raised by the user's changes only, so the setText calls in Bound and
        // SetAddress do not come back into Edited.
        connect(edit, &QLineEdit::textEdited, this, [this, i](const QString &) { Edited(i); });
        connect(edit, &QLineEdit::editingFinished, this, [this, i] { Bound(i); });
        edits_[static_cast<size_t>(i)] = edit;
    }
    for (int i = 0; i + 1 < kParts; ++i)
        setTabOrder(edits_[static_cast<size_t>(i)], edits_[static_cast<size_t>(i + 1)]);
    setGeometry(rect);
    // Qt holds back resize events while a widget is hidden, so the parts are laid out directly
    // here.
    LayOut();
    show();
}

void CSkinIPControl::LayOut() {
    // Four equal parts with a dot's room between them.
    int w = width(), h = height();
    for (int i = 0; i < kParts; ++i) {
        // Each edge is computed from the full width, so rounding does not add up and the last edge
        // falls exactly on w. A width of 102 gives the edges 0, 25, 51, 76 and 102.
        int left = w * i / kParts, right = w * (i + 1) / kParts;
        // The dot gets a quarter of the part, at most 6 pixels; the last part has no dot. A part
        // 25 pixels wide leaves 19 for its edit.
        int dotRoom = i + 1 < kParts ? std::min(6, (right - left) / 4) : 0;
        edits_[static_cast<size_t>(i)]->setGeometry(left, 0, std::max(0, right - left - dotRoom), h);
    }
    update();
}

void CSkinIPControl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    for (int i = 0; i + 1 < kParts; ++i) {
        QRect field = edits_[static_cast<size_t>(i)]->geometry();
        // QRect::right() is the last pixel inside the field, so the gap begins one further on. An
        // edit 19 pixels wide in a part of 25 ends at 18, and its dot is centred in the 6 pixels
        // from 19.
        int right = width() * (i + 1) / kParts;
        painter.drawText(QRect(field.right() + 1, 0, right - field.right() - 1, height()), Qt::AlignCenter,
                         QStringLiteral("."));
    }
}

void CSkinIPControl::resizeEvent(QResizeEvent *) { LayOut(); }

QLineEdit *CSkinIPControl::FieldEdit(int part) const {
    if (part < 0 || part >= kParts) return nullptr;
    return edits_[static_cast<size_t>(part)];
}

int CSkinIPControl::Part(int part) const {
    QLineEdit *edit = FieldEdit(part);
    if (edit == nullptr) return -1;
    std::optional<int> v = PartValue(edit->text().toStdString());
    // Text above 255 reads as 255 even if Bound has not rewritten it.
    return v ? std::min(*v, kMaxPart) : -1;
}

void CSkinIPControl::SetAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t parts[kParts] = {a, b, c, d};
    for (int i = 0; i < kParts; ++i) edits_[static_cast<size_t>(i)]->setText(QString::number(parts[i]));
}

void CSkinIPControl::SetAddress(uint32_t address) {
    // Each cast keeps the low eight bits of the shifted number, so 0xC0A80001 becomes 192.168.0.1.
    SetAddress(static_cast<uint8_t>(address >> 24), static_cast<uint8_t>(address >> 16),
               static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address));
}

int CSkinIPControl::GetAddress(uint8_t &a, uint8_t &b, uint8_t &c, uint8_t &d) const {
    uint8_t *out[kParts] = {&a, &b, &c, &d};
    // A blank part and a typed 0 both come out as 0; only this count tells them apart.
    int filled = 0;
    for (int i = 0; i < kParts; ++i) {
        int v = Part(i);
        *out[i] = static_cast<uint8_t>(v < 0 ? 0 : v);
        if (v >= 0) ++filled;
    }
    return filled;
}

int CSkinIPControl::GetAddress(uint32_t &address) const {
    uint8_t a, b, c, d;
    int filled = GetAddress(a, b, c, d);
    // Each byte is widened to unsigned before the shift; as a promoted int, a first part of 128 or
    // more would reach the sign bit.
    address = (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | uint32_t{d};
    return filled;
}

void CSkinIPControl::ClearAddress() {
    for (QLineEdit *edit : edits_) edit->clear();
}

bool CSkinIPControl::IsBlank() const {
    for (int i = 0; i < kParts; ++i) {
        if (Part(i) >= 0) return false;
    }
    return true;
}

std::string CSkinIPControl::GetAddressText() const {
    // These need no initial values because GetAddress writes all four, blank parts included.
    uint8_t a, b, c, d;
    GetAddress(a, b, c, d);
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

bool CSkinIPControl::SetAddressText(const std::string &text) {
    if (text.empty()) {
        ClearAddress();
        return true;
    }
    std::optional<std::array<uint8_t, 4>> parts = ParseIpAddress(text);
    if (!parts) return false;
    SetAddress((*parts)[0], (*parts)[1], (*parts)[2], (*parts)[3]);
    return true;
}

void CSkinIPControl::SetFieldFocus(int part) {
    QLineEdit *edit = FieldEdit(part);
    if (edit == nullptr) return;
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

int CSkinIPControl::PartOf(QObject *edit) const {
    for (int i = 0; i < kParts; ++i) {
        if (edits_[static_cast<size_t>(i)] == edit) return i;
    }
    return -1;
}

// The part must be within 0 to 3, since the edit is used without a null check; the callers pass
// indexes fixed in the constructor.
void CSkinIPControl::Bound(int part) {
    QLineEdit *edit = FieldEdit(part);
    std::optional<int> v = PartValue(edit->text().toStdString());
    if (v && *v > kMaxPart) {
        edit->setText(QString::number(kMaxPart));
        emit FieldChanged(part, kMaxPart);
    }
}

// The part is bounded before it is reported, so listeners never receive more than 255 from here.
// The cursor must also stand after the third digit for the focus to move: typing 1 in front of
// "23" gives "123" but stays in the part.
void CSkinIPControl::Edited(int part) {
    QLineEdit *edit = FieldEdit(part);
    Bound(part);
    emit FieldChanged(part, Part(part));
    // A third digit moves on to the next part.
    if (edit->text().size() >= kMaxDigits && edit->cursorPosition() >= kMaxDigits && part + 1 < kParts) {
        SetFieldFocus(part + 1);
    }
}

// Returning true swallows the key; returning false lets the line edit handle it as usual.
bool CSkinIPControl::eventFilter(QObject *watched, QEvent *event) {
    int part = PartOf(watched);
    if (part < 0 || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    QLineEdit *edit = edits_[static_cast<size_t>(part)];
    // With text selected neither end counts as reached, so Backspace and the arrows act on the
    // selection inside the part.
    bool atStart = edit->cursorPosition() == 0 && !edit->hasSelectedText();
    bool atEnd = edit->cursorPosition() == edit->text().size() && !edit->hasSelectedText();
    switch (key->key()) {
    case Qt::Key_Period:
    case Qt::Key_Space:
        // A dot after digits moves on; on an empty part it does nothing.
        if (!edit->text().isEmpty() && !edit->hasSelectedText() && part + 1 < kParts) SetFieldFocus(part + 1);
        // The key is swallowed even when the focus stays, so neither character reaches the edit.
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Left:
        if (atStart && part > 0) {
            QLineEdit *previous = edits_[static_cast<size_t>(part - 1)];
            previous->setFocus(Qt::OtherFocusReason);
            // The cursor lands after the last digit with nothing selected. This Backspace deletes
            // nothing itself; the next one removes that digit.
            previous->end(false);
            return true;
        }
        return false;
    case Qt::Key_Right:
        if (atEnd && part + 1 < kParts) {
            QLineEdit *next = edits_[static_cast<size_t>(part + 1)];
            next->setFocus(Qt::OtherFocusReason);
            next->home(false);
            return true;
        }
        return false;
    default: return false;
    }
}

}  // namespace nw
