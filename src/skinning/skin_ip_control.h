// An IPINFO address field of a skinned dialog: the platform's look of four
// decimal parts of 0 to 255 with dots between. Typing a third digit or a dot
// moves on to the next part; backspace and the arrow keys cross the parts;
// a part typed above 255 becomes 255. It reports nothing to the dialog; its
// own FieldChanged signal tells of a part the user changed.
#pragma once

#include <QLineEdit>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "skinning/skin_control.h"

namespace nw {

// "a.b.c.d": exactly four parts of one to three decimal digits, each 0-255.
std::optional<std::array<uint8_t, 4>> ParseIpAddress(const std::string &text);

class CSkinIPControl : public QWidget, public SkinControl {
    Q_OBJECT
public:
    static constexpr SkinKind kKind = SkinKind::Ip;
    static constexpr int kParts = 4;

    CSkinIPControl(QWidget *parent, const QRect &rect, int id);

    QWidget &widget() override { return *this; }

    void SetAddress(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
    // The address as one number, its first part in the highest byte.
    void SetAddress(uint32_t address);
    // The parts (a blank one reads 0); returns how many parts are not blank.
    int GetAddress(uint8_t &a, uint8_t &b, uint8_t &c, uint8_t &d) const;
    int GetAddress(uint32_t &address) const;
    void ClearAddress();
    bool IsBlank() const;
    // "a.b.c.d", blank parts as 0.
    std::string GetAddressText() const;
    // Takes a dotted address (ParseIpAddress), or clears the field for "".
    // Any other text changes nothing and gives false.
    bool SetAddressText(const std::string &text);
    // A part's value, -1 when blank; -1 for a part out of range.
    int Part(int part) const;
    // Gives a part the keyboard focus with its text selected.
    void SetFieldFocus(int part);
    QLineEdit *FieldEdit(int part) const;

signals:
    // A part the user changed: its new value, -1 when blank.
    void FieldChanged(int part, int value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int PartOf(QObject *edit) const;
    void Edited(int part);
    // A part above 255 becomes 255.
    void Bound(int part);
    void LayOut();

    std::array<QLineEdit *, kParts> edits_{};
};

}  // namespace nw
