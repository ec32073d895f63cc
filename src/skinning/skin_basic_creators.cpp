// Creation of panels, buttons, texts, sliders and level bars from their
// skin.ini lines.
#include <QColor>

#include "skinning/picture.h"
#include "skinning/skin_button.h"
#include "skinning/skin_control_kinds.h"
#include "skinning/skin_font.h"
#include "skinning/skin_load.h"
#include "skinning/skin_panel.h"
#include "skinning/skin_progress.h"
#include "skinning/skin_slider.h"
#include "skinning/skin_text.h"

namespace nw {

// Registers a panel that later skin lines name through load.Panel; the creators below give up when
// that lookup returns null, so a panel's line has to be handled before those of its controls.
void CreatePanel(SkinLoad &load, const std::string &text) {
    PanelLine line = ReadPanelLine(text);
    // A panel's rectangle and shape are in window coordinates.
    load.Place(load.MainPanel(), line.rect, line.region);
    // PanelCount is read before AddPanel runs, so the number handed to the panel does not include
    // the panel itself.
    auto panel = std::make_unique<CSkinPanel>(load.dialog(), line.rect, line.shown, line.name,
                                              load.NextControlId(), load.PanelCount());
    // With disabledType set the panel is still added, only without pictures and mask, so controls
    // that name it can still find it.
    if (!load.disabledType()) {
        panel->main = load.LoadPicture(line.normal);
        panel->down = load.LoadPicture(line.down);
        panel->over = load.LoadPicture(line.over);
        panel->disabled = load.LoadPicture(line.disabled);
        panel->secondState = load.LoadPicture(line.secondState);
        if (!IsNoPicture(line.controlsMask)) LoadBitmapFile(load.PicturePath(line.controlsMask), panel->mask);
    }
    load.AddPanel(std::move(panel));
}

// A line naming an unknown panel is dropped before a control id is taken or a widget made. The
// dialog is passed as the widget's Qt parent, which owns it.
void CreateButton(SkinLoad &load, const std::string &text) {
    ButtonLine line = ReadButtonLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    // Place has to come before the constructor: it yields the window rectangle, and the
    // constructor picks up the pending shape for the new widget.
    QRect windowRect = load.Place(*panel, line.rect, line.region);
    auto *button = new CSkinDialogButton(&load.dialog(), &load.dialog(), windowRect, load.NextControlId());
    button->panel = panel;
    SkinLoad::Looks looks = load.LooksOf(*panel, line.rect);
    button->SetImages(looks.rect, looks.main, looks.over, looks.down, looks.disabled);
    // On a panel only a button with the second-state flag takes that look.
    if (load.CutsFromDialog(*panel) || line.secondStateFlag)
        button->SetSecondStateImage(looks.rect, looks.secondState);
    // SetSecondStateImage turns secondStateFlag on as a side effect, so the line's own value must
    // be written after it. A button cut from the dialog with the flag off thus keeps its
    // second-state picture but ends with the flag false.
    button->secondStateFlag = line.secondStateFlag;
    button->toggle = line.toggle;
    button->steady = line.steady;
    button->clickBlocked = line.clickBlocked;
    // The panel name is looked up now, not at the click; "false" or "FALSE" means no link.
    button->SetLinkedPanel(line.linkedPanel);
    button->name = line.name;
    load.AddTool(*button, line.tooltip, button->controlId);
    load.Add(button);
}

void CreateText(SkinLoad &load, const std::string &text) {
    TextLine line = ReadTextLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    QRect windowRect = load.Place(*panel, line.rect, line.region);
    auto *label = new CSkinDialogText(&load.dialog(), &load.dialog(), windowRect, load.NextControlId());
    label->panel = panel;
    // The looks are asked for with line.rect, the rectangle on the panel, and cut at looks.rect;
    // windowRect only positions the widget.
    SkinLoad::Looks looks = load.LooksOf(*panel, line.rect);
    label->SetImage(looks.rect, looks.main);
    label->textColour = QColor(RedOf(line.colour), GreenOf(line.colour), BlueOf(line.colour));
    label->SetFont(MakeSkinFont(line.face, line.bold, line.italic, line.cellHeight));
    label->SetText(line.text);
    label->name = line.name;
    load.Add(label);
}

void CreateTrackbar(SkinLoad &load, const std::string &text) {
    TrackbarLine line = ReadTrackbarLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    QRect windowRect = load.Place(*panel, line.rect, line.region);
    auto *slider = new CSkinDialogSlider(&load.dialog(), &load.dialog(), windowRect, load.NextControlId());
    slider->panel = panel;
    slider->setOrientation(line.horizontal ? Qt::Horizontal : Qt::Vertical);
    SkinLoad::Looks looks = load.LooksOf(*panel, line.rect);
    // The background comes as a loaded picture, while both thumbs are handed over as file paths.
    slider->SetImages(looks.rect, looks.main, load.PicturePath(line.thumb),
                      load.PicturePath(line.pressedThumb));
    // The range goes in before the position because a Qt slider bounds a new value to its current
    // range; under the default 0 to 99, a position of 150 would become 99.
    slider->SetSkinRange(line.minimum, line.maximum);
    slider->setValue(line.position);
    slider->name = line.name;
    load.Add(slider);
}

void CreateProgress(SkinLoad &load, const std::string &text) {
    ProgressLine line = ReadProgressLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    QRect windowRect = load.Place(*panel, line.rect, line.region);
    auto *bar = new CSkinDialogProgress(&load.dialog(), &load.dialog(), windowRect, load.NextControlId());
    bar->panel = panel;
    SkinLoad::Looks looks = load.LooksOf(*panel, line.rect);
    // A level bar uses just two of the looks, main and down.
    bar->SetImages(looks.rect, looks.main, looks.down);
    bar->vertical = line.vertical;
    bar->SetMaxValue(line.maxValue);
    bar->name = line.name;
    load.AddTool(*bar, line.tooltip, bar->controlId);
    load.Add(bar);
}

}  // namespace nw
