/*
 * Builds a window from a skin folder and runs it. LoadSkin reads the pictures, creates the
 * controls section by section, lets the window react through OnSkinLoaded, attaches the enable
 * trees and works out which parts of the main picture stay visible as background. Each control
 * sits at the same position in two parallel lists of its kind, which serve the finders by name and
 * the notifications by index. While a control's handler runs, EventScope keeps a count that makes
 * deletion wait. OnInitDialog has to run before a skin is loaded, because the tooltip is created
 * there.
 */
#include "skinning/skin_dialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cstdio>
#include <fstream>

#include "skinning/message_boxes.h"
#include "skinning/picture.h"
#include "skinning/region.h"
#include "skinning/skin_button.h"
#include "skinning/skin_control_kinds.h"
#include "skinning/skin_load.h"
#include "skinning/skin_panel.h"
#include "skinning/skin_progress.h"
#include "skinning/skin_slider.h"
#include "skinning/skin_text.h"
#include "skinning/tooltip.h"

namespace nw {

namespace {

// One pointer for the whole program, shared by all dialogs; until SetKnobDragReleaser sets it,
// ReleaseKnobDrags does nothing.
void (*knobDragReleaser)() = nullptr;

constexpr ColourRef kWhite = MakeColourRef(255, 255, 255);

}  // namespace

// A count rather than a flag, so that scopes can nest: deletion stays deferred until the outermost
// one ends.
CSkinDialog::EventScope::EventScope(CSkinDialog *dialog) : dialog_(dialog) {
    if (dialog_) ++dialog_->eventDepth_;
}

// The QPointer turns null when the handler destroyed the dialog itself, and the count is then left
// alone.
CSkinDialog::EventScope::~EventScope() {
    if (dialog_) --dialog_->eventDepth_;
}

// Mouse tracking delivers moves with no button held, which mouseMoveEvent needs to report the
// pointer and to clear slider presses. The two attributes stop Qt from filling the background
// before paintEvent draws it.
CSkinDialog::CSkinDialog(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    tooltip_ = new CPPTooltip(this);
}

// A depth of zero makes DeleteControl delete at once instead of waiting for the event loop. The
// controls go here, while the dialog's members still exist, and not later with the children of the
// QWidget base.
CSkinDialog::~CSkinDialog() {
    eventDepth_ = 0;
    ClearControls();
}

// The tooltip comes first because creating controls may register tips through AddTool. A path that
// is empty or does not open leaves the dialog without a skin, and the result is true all the same.
bool CSkinDialog::OnInitDialog() {
    tooltip_->Create(this, true);
    if (!skinPath_.empty()) {
        std::ifstream in(skinPath_);
        if (in.is_open()) LoadSkin();
    }
    return true;
}

void CSkinDialog::ReleaseKnobDrags() {
    if (knobDragReleaser != nullptr) knobDragReleaser();
}

void CSkinDialog::SetKnobDragReleaser(void (*releaser)()) { knobDragReleaser = releaser; }

std::string CSkinDialog::PicturePath(const std::string &value) const {
    return skinFolder_ + SkinRelativePath(value);
}

// A value that means "no picture" gives a null image, which LoadSkin tests before it takes a size
// from it.
QImage CSkinDialog::LoadScreenPicture(const std::string &value) {
    QImage picture;
    if (!IsNoPicture(value)) LoadPictureFile(PicturePath(value), picture);
    return picture;
}

// The result is left in PendingShape(), where the control created next picks it up with
// TakePendingShapeFor. Shapes are kept in dialog coordinates: normally the panel's origin is
// added, while with disabledType_ the coordinates are used as they stand.
void CSkinDialog::ParseControlRegion(const ShapeToken &shape, const CSkinPanel &panel, const QRect &rect) {
    PendingControlShape &pending = PendingShape();
    QPoint offset = disabledType_ ? QPoint(0, 0) : panel.origin();
    switch (shape.kind) {
    case ShapeToken::Kind::None: pending.pending = false; return;
    case ShapeToken::Kind::Colour: {
        // A panel other than "MAIN" looks for the colour in its own mask, unless disabledType_
        // sends every lookup to the shared controls mask.
        const QImage &source = (disabledType_ || panel.name == "MAIN") ? controlsMask_ : panel.mask;
        std::optional<QRegion> region =
            BitmapToRegion(source, shape.colour, 0, &rect, offset.x(), offset.y(), true);
        // When no region comes back the shape is empty but still pending, unlike Kind::None, which
        // leaves nothing pending.
        pending.region = region ? *region : QRegion();
        pending.pending = true;
        return;
    }
    case ShapeToken::Kind::Rects: {
        QRegion region;
        // With a panel at (100, 50), a rectangle at (10, 5) of 20 by 20 lands at (110, 55); with
        // disabledType_ it stays at (10, 5).
        for (const QRect &r : shape.rects) region = region.united(r.translated(offset));
        pending.region = region;
        pending.pending = true;
        return;
    }
    }
}

// The tip is recorded twice under the same id: in tools_ for toolRegistrations(), and in the
// tooltip that shows it. The QPointer in tools_ turns null once the control is deleted.
void CSkinDialog::AddTool(QWidget &window, const std::string &text, int controlId) {
    tools_.push_back(SkinToolRegistration{QPointer<QWidget>(&window), text, SkinToolId(controlId)});
    tooltip_->AddTool(&window, text, nullptr, static_cast<uint32_t>(SkinToolId(controlId)));
}

// The order matters: skinFolder_ is set before any picture is looked up, disabledType_ before any
// shape is parsed, and the "MAIN" panel before any control section is read.
void CSkinDialog::LoadSkin() {
    ClearControls();
    IniReader ini(skinPath_);
    skinFolder_ = GetFileDirectory(skinPath_);
    SkinScreen screen = ReadScreenSection(ini);

    // The size of the last of Main and Mask that loads is the skin size.
    main_ = LoadScreenPicture(screen.main);
    if (!main_.isNull()) {
        skinWidth_ = main_.width();
        skinHeight_ = main_.height();
    }
    QImage maskPicture = LoadScreenPicture(screen.mask);
    if (!maskPicture.isNull()) {
        skinWidth_ = maskPicture.width();
        skinHeight_ = maskPicture.height();
    }
    // The size survives ClearControls, so on a reload without usable pictures the previous skin's
    // size stays; the widget's own size serves when there is no earlier one.
    if (skinWidth_ <= 0 || skinHeight_ <= 0) {
        skinWidth_ = width();
        skinHeight_ = height();
    }
    setGeometry(0, 0, skinWidth_, skinHeight_);
    raise();

    disabledType_ = screen.disabledType;
    over_ = LoadScreenPicture(screen.over);
    down_ = LoadScreenPicture(screen.down);
    disabled_ = LoadScreenPicture(screen.disabled);
    secondState_ = LoadScreenPicture(screen.secondState);
    if (!IsNoPicture(screen.controlsMask)) LoadBitmapFile(PicturePath(screen.controlsMask), controlsMask_);

    // A skin without a shape of its own leaves the window rectangular.
    windowShape_ = QRegion();
    // Drops the mask of the previous skin, which would otherwise go on clipping a new skin that
    // has none.
    clearMask();
    if (!IsNoPicture(screen.mask)) SetRegionFromBitmap(maskPicture);

    // Ids restart with each load, so "MAIN" takes 0 and whatever draws from the counter next gets
    // 1.
    nextControlId_ = 0;
    windowRegion_ = QRegion(0, 0, skinWidth_, skinHeight_);
    PendingShape().pending = false;
    panels_.push_back(std::make_unique<CSkinPanel>(*this, QRect(0, 0, skinWidth_, skinHeight_), true, "MAIN",
                                                   nextControlId_++, 0));

    for (SkinSection section : SkinSectionOrder()) {
        if (section == SkinSection::Calendar) {
            VideoInfo video = ReadVideoInfo(ini);
            hasVideoArea_ = video.present;
            videoArea_ = video.rect;
            videoColour_ = video.colour;
        }
        ReadControlSection(section, ini);
    }
    // A shape left over from the last line read must not pass to a control that the window creates
    // in OnSkinLoaded.
    PendingShape().pending = false;

    // OnSkinLoaded runs before the trees are read so that a button appended there is also matched
    // by name in skin.ena. It also still finds the pictures that are released below.
    OnSkinLoaded();
    ReadEnableTrees();

    // These pictures serve only while controls are being created. The main picture stays because
    // paintEvent draws from it.
    down_ = QImage();
    secondState_ = QImage();
    controlsMask_ = QImage();
    if (!disabledType_) disabled_ = QImage();
    update();
    skinLoaded_ = true;
    // Comes last because it subtracts the area of each listed control, including those appended in
    // OnSkinLoaded.
    BuildBackgroundRegion();
}

// One SkinLoad serves all lines of a section, and the next section starts with a new one.
void CSkinDialog::ReadControlSection(SkinSection section, const IniReader &ini) {
    SkinControlCreator create = CreatorOf(section);
    if (create == nullptr) return;
    SkinLoad load(*this);
    for (const std::string &line : ReadSectionLines(ini, SkinSectionName(section))) create(load, line);
}

namespace {
// The sections of skin.ena and the list each serves, in reading order.
struct EnableSection {
    const char *name;
    bool panels;
    // Not read when panels is set, so the Button given for PANELINFO has no effect.
    SkinKind kind;
};
// WHEELINFO and KNOBINFO fill the same list. KNOBINFO is read later, so its tree wins when a name
// appears in both.
constexpr EnableSection kEnableSections[] = {
    {"BUTTONINFO", false, SkinKind::Button},
    {"TRACKBARINFO", false, SkinKind::Slider},
    {"TEXTINFO", false, SkinKind::Text},
    {"LISTINFO", false, SkinKind::List},
    {"TIMEINFO", false, SkinKind::Time},
    {"CALENDARINFO", false, SkinKind::Calendar},
    {"RULERINFO", false, SkinKind::Ruler},
    {"WHEELINFO", false, SkinKind::Wheel},
    {"KNOBINFO", false, SkinKind::Wheel},
    {"PROGRESSINFO", false, SkinKind::Progress},
    {"ANIMATIONINFO", false, SkinKind::Animation},
    {"EDITINFO", false, SkinKind::Edit},
    {"IPINFO", false, SkinKind::Ip},
    {"LISTBOXINFO", false, SkinKind::ListBox},
    {"PANELINFO", true, SkinKind::Button},
};

// The kinds the main window's refresh enables and disables, in its order
// (panels follow); animations, edit fields and IP fields are left alone.
constexpr SkinKind kRefreshedKinds[] = {
    SkinKind::Button,  SkinKind::Slider, SkinKind::Text, SkinKind::Progress, SkinKind::List,
    SkinKind::ListBox, SkinKind::Wheel,  SkinKind::Time, SkinKind::Ruler,    SkinKind::Calendar,
};

// The kinds whose shape, when they took one, is their area in the background;
// the others always cover their window rectangle.
bool ShapeIsArea(SkinKind kind) {
    return kind != SkinKind::Animation && kind != SkinKind::ListBox && kind != SkinKind::Edit &&
           kind != SkinKind::Ip;
}
}  // namespace

// Each line holds a control name followed by its expression. Controls of one kind that share a
// name share one tree, and a later line for the same name replaces the earlier one. Trees are
// reset first, so a name absent from skin.ena ends up with none.
void CSkinDialog::ReadEnableTrees() {
    for (SkinControl *c : AllControls()) c->enableTree.reset();
    for (auto &p : panels_) p->enableTree.reset();
    // Joined without a separator, so a skinFolder_ that is not empty must end with one.
    IniReader ena(skinFolder_ + "skin.ena");
    for (const EnableSection &section : kEnableSections) {
        for (const std::string &text : ReadSectionLines(ena, section.name)) {
            SkinLine line(text);
            std::string controlName = line.NextToken();
            // A tree that matches no control is freed at once.
            std::shared_ptr<const EnableTreeNode> tree(ParseEnableTree(TrimWhite(line.rest())).release());
            if (section.panels) {
                for (auto &p : panels_) {
                    if (p->name == controlName) p->enableTree = tree;
                }
                continue;
            }
            for (SkinControl *c : controls_[Slot(section.kind)]) {
                if (c->name == controlName) c->enableTree = tree;
            }
        }
    }
}

// Stops at the first control or panel without a tree; those handled before it keep their new
// state.
bool CSkinDialog::ApplyEnableTrees(std::span<const uint8_t> flags) {
    auto missing = [](const std::string &name) {
        Messages().ShowMessage("Can't find enable tree for " + name, "ERROR");
        Messages().EndProgram(kFatalExitStatus);
        return false;
    };
    for (SkinKind kind : kRefreshedKinds) {
        for (SkinControl *c : controls_[Slot(kind)]) {
            if (!c->enableTree) return missing(c->name);
            c->widget().setEnabled(EvaluateEnableTree(c->enableTree.get(), flags));
        }
    }
    for (auto &p : panels_) {
        if (!p->enableTree) {
            // "MAIN" may go without a tree and is then left as it is; with one, it is shown or
            // hidden like the other panels.
            if (p->name == "MAIN") continue;
            return missing(p->name);
        }
        p->Show(EvaluateEnableTree(p->enableTree.get(), flags));
    }
    return true;
}

// Both lists grow together, so a position means the same control in each. The second keeps the
// address of the control's own class, which can differ from that of its SkinControl base; casting
// back from void is valid only for that address.
void CSkinDialog::AppendEntry(SkinKind kind, SkinControl *control, void *object) {
    controls_[Slot(kind)].push_back(control);
    objects_[Slot(kind)].push_back(object);
}

// A copy of the pointers taken now; they dangle once ClearControls has deleted the controls.
std::vector<SkinControl *> CSkinDialog::AllControls() const {
    std::vector<SkinControl *> all;
    for (const auto &list : controls_) all.insert(all.end(), list.begin(), list.end());
    return all;
}

std::vector<CSkinDialogButton *> CSkinDialog::buttons() const { return ControlsOf<CSkinDialogButton>(); }
std::vector<CSkinDialogSlider *> CSkinDialog::sliders() const { return ControlsOf<CSkinDialogSlider>(); }
std::vector<CSkinDialogText *> CSkinDialog::texts() const { return ControlsOf<CSkinDialogText>(); }
std::vector<CSkinDialogProgress *> CSkinDialog::progresses() const {
    return ControlsOf<CSkinDialogProgress>();
}

void CSkinDialog::SetRegionFromBitmap(const QImage &picture) {
    std::optional<QRegion> region = BitmapToRegion(picture, kWhite, 0, nullptr, 0, 0, false);
    if (region) {
        // Kept besides the window mask so that windowShape() can return it.
        windowShape_ = *region;
        ApplyWindowShape(*this, *region);
    } else {
        // No shape is applied here, so after LoadSkin's clearMask the window stays rectangular.
        Messages().ShowMessage("Error getting bitmap region from bitmap", "Hata");
    }
    update();
}

// A deferred control stays a child of the window until the event loop deletes it, so it is hidden
// at once to vanish from view together with the old skin.
void CSkinDialog::DeleteControl(QWidget *w) {
    if (eventDepth_ > 0) {
        // A control's own handler is still running: delete it afterwards.
        w->hide();
        w->deleteLater();
    } else {
        delete w;
    }
}

// The lists are emptied even when deletion is deferred, so no finder can return a control that is
// about to go. The skin path, size and window shape are kept.
void CSkinDialog::ClearControls() {
    main_ = over_ = down_ = disabled_ = secondState_ = QImage();
    controlsMask_ = QImage();
    for (size_t kind = 0; kind < kSkinKindCount; ++kind) {
        for (SkinControl *c : controls_[kind]) DeleteControl(&c->widget());
        controls_[kind].clear();
        objects_[kind].clear();
    }
    panels_.clear();
    tools_.clear();
    backgroundRects_.clear();
}

// Subtracts the controls from the window so that the main picture is not drawn beneath them. In a
// window of 400 by 300 with one rectangular button of 80 by 20, 120000 - 1600 = 118400 pixels
// remain. A button appended after loading is not subtracted until this runs again.
void CSkinDialog::BuildBackgroundRegion() {
    QRegion region = windowRegion_;
    for (size_t kind = 0; kind < kSkinKindCount; ++kind) {
        bool shapeIsArea = ShapeIsArea(static_cast<SkinKind>(kind));
        for (SkinControl *c : controls_[kind]) {
            region = region.subtracted(shapeIsArea ? c->area() : QRegion(c->widget().geometry()));
        }
    }
    // The main picture is not painted over the video area either.
    if (hasVideoArea_) region = region.subtracted(videoArea_);
    backgroundRects_ = RegionRects(region);
    for (auto &p : panels_) {
        if (p->name != "MAIN") p->BuildRegion();
    }
    // The animations on "MAIN" play from the start.
    for (SkinControl *c : controls_[Slot(SkinKind::Animation)]) {
        if (c->panel != nullptr && c->panel->name == "MAIN") c->widget().show();
    }
}

// Later steps cover earlier ones: what a window draws in OnSkinPaint lies over the main picture
// but under the panels. "MAIN" is skipped because the first blit has already drawn it.
void CSkinDialog::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    BlitRectList(painter, 0, 0, main_, backgroundRects_);
    OnSkinPaint(painter);
    for (auto &p : panels_) {
        if (p->name != "MAIN") p->Paint(painter);
    }
}

void CSkinDialog::mousePressEvent(QMouseEvent *event) {
    // A right click on the background does nothing.
    if (event->button() != Qt::LeftButton) return;
    // The whole window is dragged by any background point.
    if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
    // Reached when the platform does not take over the move; mouseMoveEvent then moves the window
    // itself.
    dragging_ = true;
    // Pressing at (500, 300) with the window at (420, 260) stores (80, 40); when the pointer
    // reaches (510, 300), the window moves to (430, 260).
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void CSkinDialog::mouseMoveEvent(QMouseEvent *event) {
    bool leftHeld = event->buttons() & Qt::LeftButton;
    // A move without the left button means that any press has ended, even if its release never
    // arrived here.
    if (!leftHeld) ClearSliderPresses();
    // Testing the button as well as dragging_ keeps the window from following the pointer after a
    // missed release.
    if (dragging_ && leftHeld) move(event->globalPosition().toPoint() - dragOffset_);
    QPoint p = event->position().toPoint();
    // The empty name stands for the background; the position is in dialog coordinates.
    OnControlMouseMove("", p.x(), p.y());
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    ClearSliderPresses();
    dragging_ = false;
    ReleaseKnobDrags();
}

void CSkinDialog::ClearSliderPresses() {
    for (CSkinDialogSlider *s : sliders()) s->ClearPress();
}

void CSkinDialog::showEvent(QShowEvent *event) {
    QWidget *active = QApplication::activeWindow();
    // If this window is already active, the one remembered earlier is kept, so that hideEvent does
    // not hand activation back to the window being hidden.
    if (active != this) previousActive_ = active;
    activateWindow();
    QWidget::showEvent(event);
}

void CSkinDialog::hideEvent(QHideEvent *event) {
    if (previousActive_) {
        previousActive_->activateWindow();
        // Cleared so that a second hide without a new show activates nothing.
        previousActive_ = nullptr;
    }
    QWidget::hideEvent(event);
}

void CSkinDialog::NotFound(const std::string &name) {
    Messages().ShowMessage("ERROR: could not find " + name + " in skin file", ApplicationTitle());
    Messages().EndProgram(kFatalExitStatus);
}

// Returns the first match, comparing names exactly; a later control with the same name can be
// reached only through its index or the lists. After NotFound the result is still null.
void *CSkinDialog::FindObject(SkinKind kind, const std::string &name, bool required) {
    const std::vector<SkinControl *> &list = controls_[Slot(kind)];
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->name == name) return objects_[Slot(kind)][i];
    }
    if (required) NotFound(name);
    return nullptr;
}

// The index is a position in the list of that kind, so a control's index field must agree with
// where it was appended. The pointer leads into the control and lives no longer than it does.
const std::string *CSkinDialog::NameAt(SkinKind kind, int index) const {
    const std::vector<SkinControl *> &list = controls_[Slot(kind)];
    if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<size_t>(index)]->name;
}

// The classes of the kinds are not all known here: the lists keep each
// control as its own class, so a finder only converts the pointer back.
#define NW_SKIN_FINDER(Type, Finder, Kind)                                      \
    Type *CSkinDialog::Finder(const std::string &name, bool required) {         \
        return static_cast<Type *>(FindObject(SkinKind::Kind, name, required)); \
    }
// The casts are unchecked: the kind named here must equal the class's own kKind, under which
// AppendControl filed the object.
NW_SKIN_FINDER(CSkinDialogButton, FindButton, Button)
NW_SKIN_FINDER(CSkinDialogSlider, FindTrackbar, Slider)
NW_SKIN_FINDER(CSkinDialogText, FindText, Text)
NW_SKIN_FINDER(CSkinDialogProgress, FindProgress, Progress)
NW_SKIN_FINDER(CSkinDialogCombo, FindList, List)
NW_SKIN_FINDER(CWheelScroller, FindWheel, Wheel)
NW_SKIN_FINDER(CSkinTimeControl, FindTimeControl, Time)
NW_SKIN_FINDER(CSkinCalendarControl, FindCalendar, Calendar)
NW_SKIN_FINDER(CRulerWnd, FindRuler, Ruler)
NW_SKIN_FINDER(CAnimatedPicture, FindAnimation, Animation)
NW_SKIN_FINDER(CSkinEdit, FindEdit, Edit)
NW_SKIN_FINDER(CSkinDialogListBox, FindListBox, ListBox)
#undef NW_SKIN_FINDER

CSkinPanel *CSkinDialog::FindPanel(const std::string &name, bool required) {
    for (auto &p : panels_) {
        if (p->name == name) return p.get();
    }
    if (required) NotFound(name);
    return nullptr;
}

CSkinDialogButton *CSkinDialog::AddSkinButton(const std::string &pictureFile, const std::string &name,
                                              const QRect &rect, QWidget *parent) {
    CSkinPanel *mainPanel = FindPanel("MAIN", true);
    // The button takes the given rectangle, not a shape left pending by something else.
    PendingShape().pending = false;
    auto *button = new CSkinDialogButton(this, parent != nullptr ? parent : this, rect, nextControlId_);
    button->panel = mainPanel;
    button->LoadImageStrip(pictureFile);
    button->name = name;
    // This is the position AppendButton will give it, so append each button before making the
    // next. With five buttons listed, two made in a row would both get index 5.
    button->index = static_cast<int>(Controls(SkinKind::Button).size());
    return button;
}

// Trees are attached only during LoadSkin, so a button appended later has none, and
// ApplyEnableTrees ends the program when it meets one. Appending in OnSkinLoaded avoids this if
// skin.ena names the button.
void CSkinDialog::AppendButton(CSkinDialogButton *button) { AppendControl(button); }

void CSkinDialog::OnSkinPaint(QPainter &) {}
void CSkinDialog::OnProgressChanged(const std::string &) {}
void CSkinDialog::OnSkinLoaded() {}
void CSkinDialog::OnProgressReleased(const std::string &) {}
void CSkinDialog::OnDropDown(const std::string &) {}
void CSkinDialog::OnListSelChange(const std::string &) {}
void CSkinDialog::OnEditChanged(const std::string &) {}
void CSkinDialog::OnListBoxSelChange(const std::string &) {}
void CSkinDialog::OnListBoxDoubleClicked(const std::string &) {}
void CSkinDialog::OnDateTimeChanged(const std::string &) {}
// An index outside the list is dropped without a message, as in the other index forms.
void CSkinDialog::OnEditNotifyByIndex(int index, int key) {
    if (const std::string *name = NameAt(SkinKind::Edit, index)) OnEditNotify(*name, key);
}
void CSkinDialog::OnEditNotify(const std::string &, int) {}
void CSkinDialog::OnRulerTimeSelected(const std::string &, int, int) {}
void CSkinDialog::OnButtonDoubleClicked(const std::string &) {}
void CSkinDialog::OnButtonClicked(const std::string &) {}
void CSkinDialog::OnTrackbarChanged(const std::string &, int, int) {}
void CSkinDialog::OnTextClicked(const std::string &) {}
void CSkinDialog::OnControlMouseMove(const std::string &, int, int) {}

// The handler receives a reference to the name inside the control. If it reloads the skin, that
// name survives the call only while an EventScope is held.
void CSkinDialog::OnButtonClickedByIndex(int index) {
    if (const std::string *name = NameAt(SkinKind::Button, index)) OnButtonClicked(*name);
}

void CSkinDialog::OnTrackbarChangedByIndex(int index, int code, int position) {
    if (const std::string *name = NameAt(SkinKind::Slider, index)) OnTrackbarChanged(*name, code, position);
}

void CSkinDialog::OnTextClickedByIndex(int index) {
    if (const std::string *name = NameAt(SkinKind::Text, index)) OnTextClicked(*name);
}

void CSkinDialog::OnProgressChangedByIndex(int index) {
    if (const std::string *name = NameAt(SkinKind::Progress, index)) OnProgressChanged(*name);
}

void CSkinDialog::OnListDropDownByIndex(int index) {
    if (const std::string *name = NameAt(SkinKind::List, index)) OnDropDown(*name);
}

void CSkinDialog::OnListSelChangeByIndex(int index) {
    if (const std::string *name = NameAt(SkinKind::List, index)) OnListSelChange(*name);
}

// List boxes are numbered apart from drop-down lists: index 0 here and index 0 in
// OnListSelChangeByIndex are different controls.
void CSkinDialog::OnListBoxSelChangeByIndex(int index) {
    if (const std::string *name = NameAt(SkinKind::ListBox, index)) OnListBoxSelChange(*name);
}

void CSkinDialog::OnListBoxDoubleClickedByIndex(int index) {
    if (const std::string *name = NameAt(SkinKind::ListBox, index)) OnListBoxDoubleClicked(*name);
}

}  // namespace nw
