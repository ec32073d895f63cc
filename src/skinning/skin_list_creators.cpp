// Creation of drop-down lists, list boxes and IP address fields from their
// skin.ini lines.
#include <QColor>
#include <algorithm>

#include "skinning/region.h"
#include "skinning/skin_combo.h"
#include "skinning/skin_control_kinds.h"
#include "skinning/skin_font.h"
#include "skinning/skin_ip_control.h"
#include "skinning/skin_list_box.h"
#include "skinning/skin_load.h"
#include "skinning/skin_panel.h"

namespace nw {

namespace {
QColor ColourOf(ColourRef c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }
}  // namespace

// An unknown panel ends the function before a control id is used up or a shape is left pending, so
// the lines after it are not disturbed.
void CreateList(SkinLoad &load, const std::string &text) {
    ListLine line = ReadListLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    // Place leaves the line's shape pending for the next control created, so no other control may
    // be created between this call and the combo.
    QRect windowRect = load.Place(*panel, line.rect, line.region);
    auto *combo = new CSkinDialogCombo(&load.dialog(), &load.dialog(), windowRect, load.NextControlId(),
                                       line.itemHeight);
    combo->panel = panel;
    combo->itemFont = MakeSkinFont(line.face, line.bold, line.italic, line.cellHeight);
    combo->normalColour = ColourOf(line.colour);
    combo->selectedColour = ColourOf(line.selectedColour);
    combo->textIndent = std::clamp(line.textIndent, -kSkinCoordinateLimit, kSkinCoordinateLimit);
    // The looks are cut from the selection field down.
    SkinLoad::Looks looks = load.LooksOf(*panel, line.rect);
    // The field keeps the full height but starts fieldTop() lower: with looks.rect at top 40 and a
    // fieldTop() of 3 it starts at 43.
    QRect field(looks.rect.left(), looks.rect.top() + combo->fieldTop(), looks.rect.width(),
                looks.rect.height());
    combo->SetImages(field, looks.rect, looks.main, looks.over, load.LoadPicture(line.overlay),
                     looks.disabled);
    combo->name = line.name;
    load.AddTool(*combo, line.tooltip, combo->controlId);
    // Add sets the index from the number of lists already held, so the third drop-down list gets
    // index 2.
    load.Add(combo);
}

void CreateIpField(SkinLoad &load, const std::string &text) {
    IpLine line = ReadIpLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    // The shape that Place resolves has to be dropped again below, or the next control created
    // would take it.
    QRect windowRect = load.Place(*panel, line.rect, line.region);
    // The address field takes no shape.
    PendingShape().pending = false;
    auto *field = new CSkinIPControl(&load.dialog(), windowRect, load.NextControlId());
    field->panel = panel;
    field->name = line.name;
    load.Add(field);
}

void CreateListBox(SkinLoad &load, const std::string &text) {
    ListBoxLine line = ReadListBoxLine(text);
    CSkinPanel *panel = load.Panel(line.panel);
    if (panel == nullptr) return;
    // No shape is resolved here, so WindowRect does instead of Place. The dialog is passed twice:
    // it receives the reports and is the Qt parent that owns the list box.
    auto *list = new CSkinDialogListBox(&load.dialog(), &load.dialog(), load.WindowRect(*panel, line.rect),
                                        load.NextControlId());
    list->panel = panel;
    list->name = line.name;
    load.Add(list);
}

}  // namespace nw
