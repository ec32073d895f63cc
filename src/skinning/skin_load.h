// What the creator of a control kind uses while a skin loads: the panel a line
// names, the control's place and shape, the pictures it cuts its looks from,
// control ids, tooltips and the dialog's lists. Every kind's creator is one
// function of the form
//
//   void CreateWheel(SkinLoad &load, const std::string &line);
//
// listed in skin_control_kinds.cpp for its skin.ini section.
#pragma once

#include <QImage>
#include <QRect>
#include <memory>
#include <string>

#include "skinning/skin_dialog.h"
#include "skinning/skin_file.h"

namespace nw {

class CSkinPanel;

class SkinLoad {
public:
    explicit SkinLoad(CSkinDialog &dialog) : dialog_(dialog) {}

    CSkinDialog &dialog() const { return dialog_; }

    // The panel a control line names. A missing one shows the finder's
    // message, ends the program and gives null: the line makes no control.
    CSkinPanel *Panel(const std::string &name);
    // Resolves the line's shape token into the pending control shape (taken
    // by the control that is created next) and gives the control's window
    // rectangle: the skin rectangle moved by the panel's origin, unless the
    // skin is of the disabled type. A control is never larger than the
    // window (whose size its pictures have): no larger part could be seen,
    // and its looks are cut at its size.
    QRect Place(const CSkinPanel &panel, const QRect &skinRect, const ShapeToken &shape);
    QRect WindowRect(const CSkinPanel &panel, const QRect &skinRect) const;

    // The pictures a control cuts its looks from: the dialog's on "MAIN" or
    // in a skin of the disabled type, else its panel's; with the rectangle to
    // cut at (the window rectangle, or the skin rectangle on a panel).
    struct Looks {
        QRect rect;
        const QImage &main, &over, &down, &disabled, &secondState;
    };
    Looks LooksOf(const CSkinPanel &panel, const QRect &skinRect) const;
    bool CutsFromDialog(const CSkinPanel &panel) const;
    bool disabledType() const { return dialog_.disabledType_; }

    // A picture named by a skin line, from the skin folder ("NULL": none).
    QImage LoadPicture(const std::string &value) { return dialog_.LoadScreenPicture(value); }
    std::string PicturePath(const std::string &value) const { return dialog_.PicturePath(value); }

    int NextControlId() { return dialog_.nextControlId_++; }
    // Registers the control's tooltip under the id its control id gives.
    void AddTool(QWidget &window, const std::string &text, int controlId) {
        dialog_.AddTool(window, text, controlId);
    }
    // Appends the control to its kind's list, its index being its place there.
    template <typename T>
    void Add(T *control) {
        control->index = static_cast<int>(dialog_.Controls(T::kKind).size());
        dialog_.AppendControl(control);
    }
    // A kind this toolkit does not build: its line is read and its panel
    // checked; it keeps its control id so later ids stay as the skin gives them.
    void Skip(const std::string &panelName);

    // Panels: the first is "MAIN"; each later one leaves the window region.
    CSkinPanel &MainPanel() const { return *dialog_.panels_.front(); }
    void AddPanel(std::unique_ptr<CSkinPanel> panel);
    int PanelCount() const { return static_cast<int>(dialog_.panels_.size()); }
    const QImage &ControlsMask() const { return dialog_.controlsMask_; }

private:
    QRect Sized(const QRect &skinRect) const;

    CSkinDialog &dialog_;
};

}  // namespace nw
