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
#include "skinning/skin_font.h"
#include "skinning/skin_panel.h"
#include "skinning/skin_progress.h"
#include "skinning/skin_slider.h"
#include "skinning/skin_text.h"

namespace nw {

namespace {

void (*knobDragReleaser)() = nullptr;

constexpr ColourRef kWhite = MakeColourRef(255, 255, 255);

template <typename T>
T *FindByName(const std::vector<T *> &list, const std::string &name) {
    for (T *c : list) {
        if (c->name == name) return c;
    }
    return nullptr;
}

}  // namespace

CSkinDialog::EventScope::EventScope(CSkinDialog *dialog) : dialog_(dialog) {
    if (dialog_) ++dialog_->eventDepth_;
}

CSkinDialog::EventScope::~EventScope() {
    if (dialog_) --dialog_->eventDepth_;
}

CSkinDialog::CSkinDialog(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
}

CSkinDialog::~CSkinDialog() {
    eventDepth_ = 0;
    ClearControls();
}

bool CSkinDialog::OnInitDialog() {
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

QImage CSkinDialog::LoadScreenPicture(const std::string &value) {
    QImage picture;
    if (!IsNoPicture(value)) LoadPictureFile(PicturePath(value), picture);
    return picture;
}

bool CSkinDialog::OnMain(const CSkinPanel &panel) const { return panel.name == "MAIN"; }

QRect CSkinDialog::WindowRect(const CSkinPanel &panel, const QRect &rect) const {
    return disabledType_ ? rect : rect.translated(panel.origin());
}

void CSkinDialog::ParseControlRegion(const ShapeToken &shape, const CSkinPanel &panel, const QRect &rect) {
    PendingControlShape &pending = PendingShape();
    QPoint offset = disabledType_ ? QPoint(0, 0) : panel.origin();
    switch (shape.kind) {
    case ShapeToken::Kind::None:
        pending.pending = false;
        return;
    case ShapeToken::Kind::Colour: {
        const QImage &source = (disabledType_ || OnMain(panel)) ? controlsMask_ : panel.mask;
        std::optional<QRegion> region =
            BitmapToRegion(source, shape.colour, 0, &rect, offset.x(), offset.y(), true);
        pending.region = region ? *region : QRegion();
        pending.pending = true;
        return;
    }
    case ShapeToken::Kind::Rects: {
        QRegion region;
        for (const QRect &r : shape.rects) region = region.united(r.translated(offset));
        pending.region = region;
        pending.pending = true;
        return;
    }
    }
}

void CSkinDialog::AddTool(QWidget &window, const std::string &text, int controlId) {
    tools_.push_back(SkinToolRegistration{QPointer<QWidget>(&window), text, SkinToolId(controlId)});
}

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
    clearMask();
    if (!IsNoPicture(screen.mask)) SetRegionFromBitmap(maskPicture);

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
    PendingShape().pending = false;

    OnSkinLoaded();
    ReadEnableTrees();

    down_ = QImage();
    secondState_ = QImage();
    controlsMask_ = QImage();
    if (!disabledType_) disabled_ = QImage();
    update();
    skinLoaded_ = true;
    BuildBackgroundRegion();
}

void CSkinDialog::ReadControlSection(SkinSection section, const IniReader &ini) {
    for (const std::string &line : ReadSectionLines(ini, SkinSectionName(section))) {
        switch (section) {
        case SkinSection::Panel: CreatePanel(line); break;
        case SkinSection::Button: CreateButton(line); break;
        case SkinSection::Text: CreateText(line); break;
        case SkinSection::Trackbar: CreateTrackbar(line); break;
        case SkinSection::Progress: CreateProgress(line); break;
        case SkinSection::List: SkipControl(ReadListLine(line).panel); break;
        case SkinSection::Wheel: SkipControl(ReadWheelLine(line).panel); break;
        case SkinSection::Knob: SkipControl(ReadKnobLine(line).panel); break;
        case SkinSection::Time: SkipControl(ReadTimeLine(line).panel); break;
        case SkinSection::Ruler: SkipControl(ReadRulerLine(line).panel); break;
        case SkinSection::Calendar: SkipControl(ReadCalendarLine(line).panel); break;
        case SkinSection::Animated: SkipControl(ReadAnimatedLine(line).panel); break;
        case SkinSection::Edit: SkipControl(ReadEditLine(line).panel); break;
        case SkinSection::Ip: SkipControl(ReadIpLine(line).panel); break;
        case SkinSection::ListBox: SkipControl(ReadListBoxLine(line).panel); break;
        }
    }
}

void CSkinDialog::SkipControl(const std::string &panelName) {
    if (FindPanel(panelName, true) == nullptr) return;
    PendingShape().pending = false;
    ++nextControlId_;
}

void CSkinDialog::CreatePanel(const std::string &text) {
    PanelLine line = ReadPanelLine(text);
    ParseControlRegion(line.region, *panels_.front(), line.rect);
    auto panel = std::make_unique<CSkinPanel>(*this, line.rect, line.shown, line.name, nextControlId_++,
                                              static_cast<int>(panels_.size()));
    if (!disabledType_) {
        panel->main = LoadScreenPicture(line.normal);
        panel->down = LoadScreenPicture(line.down);
        panel->over = LoadScreenPicture(line.over);
        panel->disabled = LoadScreenPicture(line.disabled);
        panel->secondState = LoadScreenPicture(line.secondState);
        if (!IsNoPicture(line.controlsMask)) LoadBitmapFile(PicturePath(line.controlsMask), panel->mask);
    }
    if (panel->hasShape()) {
        for (const QRect &r : panel->shapeRects()) windowRegion_ = windowRegion_.subtracted(r);
    } else {
        windowRegion_ = windowRegion_.subtracted(panel->rect);
    }
    panels_.push_back(std::move(panel));
}

void CSkinDialog::CreateButton(const std::string &text) {
    ButtonLine line = ReadButtonLine(text);
    CSkinPanel *panel = FindPanel(line.panel, true);
    if (panel == nullptr) return;
    ParseControlRegion(line.region, *panel, line.rect);
    QRect windowRect = WindowRect(*panel, line.rect);
    auto *button = new CSkinDialogButton(this, this, windowRect, nextControlId_++);
    button->panel = panel;
    if (OnMain(*panel) || disabledType_) {
        button->SetImages(windowRect, main_, over_, down_, disabled_);
        button->SetSecondStateImage(windowRect, secondState_);
    } else {
        button->SetImages(line.rect, panel->main, panel->over, panel->down, panel->disabled);
        if (line.secondStateFlag) button->SetSecondStateImage(line.rect, panel->secondState);
    }
    button->secondStateFlag = line.secondStateFlag;
    button->toggle = line.toggle;
    button->steady = line.steady;
    button->clickBlocked = line.clickBlocked;
    button->SetLinkedPanel(line.linkedPanel);
    button->name = line.name;
    button->index = static_cast<int>(buttons_.size());
    AddTool(*button, line.tooltip, button->controlId);
    buttons_.push_back(button);
}

void CSkinDialog::CreateText(const std::string &text) {
    TextLine line = ReadTextLine(text);
    CSkinPanel *panel = FindPanel(line.panel, true);
    if (panel == nullptr) return;
    ParseControlRegion(line.region, *panel, line.rect);
    QRect windowRect = WindowRect(*panel, line.rect);
    auto *label = new CSkinDialogText(this, this, windowRect, nextControlId_++);
    label->panel = panel;
    if (OnMain(*panel) || disabledType_) {
        label->SetImage(windowRect, main_);
    } else {
        label->SetImage(line.rect, panel->main);
    }
    label->textColour = QColor(RedOf(line.colour), GreenOf(line.colour), BlueOf(line.colour));
    label->SetFont(MakeSkinFont(line.face, line.bold, line.italic, line.cellHeight));
    label->SetText(line.text);
    label->name = line.name;
    label->index = static_cast<int>(texts_.size());
    texts_.push_back(label);
}

void CSkinDialog::CreateTrackbar(const std::string &text) {
    TrackbarLine line = ReadTrackbarLine(text);
    CSkinPanel *panel = FindPanel(line.panel, true);
    if (panel == nullptr) return;
    ParseControlRegion(line.region, *panel, line.rect);
    QRect windowRect = WindowRect(*panel, line.rect);
    auto *slider = new CSkinDialogSlider(this, this, windowRect, nextControlId_++);
    slider->panel = panel;
    slider->setOrientation(line.horizontal ? Qt::Horizontal : Qt::Vertical);
    bool onMain = OnMain(*panel) || disabledType_;
    slider->SetImages(onMain ? windowRect : line.rect, onMain ? main_ : panel->main, PicturePath(line.thumb),
                      PicturePath(line.pressedThumb));
    slider->SetSkinRange(line.minimum, line.maximum);
    slider->setValue(line.position);
    slider->name = line.name;
    slider->index = static_cast<int>(sliders_.size());
    sliders_.push_back(slider);
}

void CSkinDialog::CreateProgress(const std::string &text) {
    ProgressLine line = ReadProgressLine(text);
    CSkinPanel *panel = FindPanel(line.panel, true);
    if (panel == nullptr) return;
    ParseControlRegion(line.region, *panel, line.rect);
    QRect windowRect = WindowRect(*panel, line.rect);
    auto *bar = new CSkinDialogProgress(this, this, windowRect, nextControlId_++);
    bar->panel = panel;
    if (OnMain(*panel) || disabledType_) {
        bar->SetImages(windowRect, main_, down_);
    } else {
        bar->SetImages(line.rect, panel->main, panel->down);
    }
    bar->vertical = line.vertical;
    bar->SetMaxValue(line.maxValue);
    bar->name = line.name;
    bar->index = static_cast<int>(progresses_.size());
    AddTool(*bar, line.tooltip, bar->controlId);
    progresses_.push_back(bar);
}

void CSkinDialog::ReadEnableTrees() {
    for (SkinControl *c : AllControls()) c->enableTree.reset();
    for (auto &p : panels_) p->enableTree.reset();
    IniReader ena(skinFolder_ + "skin.ena");
    static const char *const kSections[] = {"BUTTONINFO", "TRACKBARINFO", "TEXTINFO", "LISTINFO", "TIMEINFO",
                                            "CALENDARINFO", "RULERINFO", "WHEELINFO", "KNOBINFO",
                                            "PROGRESSINFO", "ANIMATIONINFO", "EDITINFO", "IPINFO",
                                            "LISTBOXINFO", "PANELINFO"};
    for (const char *section : kSections) {
        std::string name = section;
        for (const std::string &text : ReadSectionLines(ena, section)) {
            SkinLine line(text);
            std::string controlName = line.NextToken();
            std::shared_ptr<const EnableTreeNode> tree(ParseEnableTree(TrimWhite(line.rest())).release());
            auto attach = [&](auto &list) {
                for (auto *c : list) {
                    if (c->name == controlName) c->enableTree = tree;
                }
            };
            if (name == "BUTTONINFO") attach(buttons_);
            else if (name == "TRACKBARINFO") attach(sliders_);
            else if (name == "TEXTINFO") attach(texts_);
            else if (name == "PROGRESSINFO") attach(progresses_);
            else if (name == "PANELINFO") {
                for (auto &p : panels_) {
                    if (p->name == controlName) p->enableTree = tree;
                }
            }
            // Lines of kinds without controls here free their tree at once.
        }
    }
}

bool CSkinDialog::ApplyEnableTrees(std::span<const uint8_t> flags) {
    auto missing = [](const std::string &name) {
        Messages().ShowMessage("Can't find enable tree for " + name, "ERROR");
        Messages().EndProgram(kFatalExitStatus);
        return false;
    };
    for (SkinControl *c : AllControls()) {
        if (!c->enableTree) return missing(c->name);
        c->widget().setEnabled(EvaluateEnableTree(c->enableTree.get(), flags));
    }
    for (auto &p : panels_) {
        if (!p->enableTree) {
            if (p->name == "MAIN") continue;
            return missing(p->name);
        }
        p->Show(EvaluateEnableTree(p->enableTree.get(), flags));
    }
    return true;
}

std::vector<SkinControl *> CSkinDialog::AllControls() const {
    std::vector<SkinControl *> all;
    all.insert(all.end(), buttons_.begin(), buttons_.end());
    all.insert(all.end(), sliders_.begin(), sliders_.end());
    all.insert(all.end(), texts_.begin(), texts_.end());
    all.insert(all.end(), progresses_.begin(), progresses_.end());
    return all;
}

void CSkinDialog::SetRegionFromBitmap(const QImage &picture) {
    std::optional<QRegion> region = BitmapToRegion(picture, kWhite, 0, nullptr, 0, 0, false);
    if (region) {
        windowShape_ = *region;
        ApplyWindowShape(*this, *region);
    } else {
        Messages().ShowMessage("Error getting bitmap region from bitmap", "Hata");
    }
    update();
}

void CSkinDialog::DeleteControl(QWidget *w) {
    if (eventDepth_ > 0) {
        // A control's own handler is still running: delete it afterwards.
        w->hide();
        w->deleteLater();
    } else {
        delete w;
    }
}

void CSkinDialog::ClearControls() {
    main_ = over_ = down_ = disabled_ = secondState_ = QImage();
    controlsMask_ = QImage();
    for (auto *c : buttons_) DeleteControl(c);
    buttons_.clear();
    for (auto *c : sliders_) DeleteControl(c);
    sliders_.clear();
    for (auto *c : texts_) DeleteControl(c);
    texts_.clear();
    for (auto *c : progresses_) DeleteControl(c);
    progresses_.clear();
    panels_.clear();
    tools_.clear();
    backgroundRects_.clear();
}

void CSkinDialog::BuildBackgroundRegion() {
    QRegion region = windowRegion_;
    // Buttons, sliders, texts and level bars, in this order, after the kinds
    // built elsewhere.
    for (SkinControl *c : AllControls()) region = region.subtracted(c->area());
    if (hasVideoArea_) region = region.subtracted(videoArea_);
    backgroundRects_ = RegionRects(region);
    for (auto &p : panels_) {
        if (p->name != "MAIN") p->BuildRegion();
    }
}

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
    dragging_ = true;
    dragOffset_ = event->globalPosition().toPoint() - pos();
}

void CSkinDialog::mouseMoveEvent(QMouseEvent *event) {
    bool leftHeld = event->buttons() & Qt::LeftButton;
    if (!leftHeld) ClearSliderPresses();
    if (dragging_ && leftHeld) move(event->globalPosition().toPoint() - dragOffset_);
    QPoint p = event->position().toPoint();
    OnControlMouseMove("", p.x(), p.y());
}

void CSkinDialog::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    ClearSliderPresses();
    dragging_ = false;
    ReleaseKnobDrags();
}

void CSkinDialog::ClearSliderPresses() {
    for (auto *s : sliders_) s->ClearPress();
}

void CSkinDialog::showEvent(QShowEvent *event) {
    QWidget *active = QApplication::activeWindow();
    if (active != this) previousActive_ = active;
    activateWindow();
    QWidget::showEvent(event);
}

void CSkinDialog::hideEvent(QHideEvent *event) {
    if (previousActive_) {
        previousActive_->activateWindow();
        previousActive_ = nullptr;
    }
    QWidget::hideEvent(event);
}

void CSkinDialog::NotFound(const std::string &name) {
    std::string caption = QGuiApplication::applicationDisplayName().toStdString();
    Messages().ShowMessage("ERROR: could not find " + name + " in skin file", caption);
    Messages().EndProgram(kFatalExitStatus);
}

CSkinDialogButton *CSkinDialog::FindButton(const std::string &name, bool required) {
    CSkinDialogButton *c = FindByName(buttons_, name);
    if (c == nullptr && required) NotFound(name);
    return c;
}

CSkinDialogSlider *CSkinDialog::FindTrackbar(const std::string &name, bool required) {
    CSkinDialogSlider *c = FindByName(sliders_, name);
    if (c == nullptr && required) NotFound(name);
    return c;
}

CSkinDialogText *CSkinDialog::FindText(const std::string &name, bool required) {
    CSkinDialogText *c = FindByName(texts_, name);
    if (c == nullptr && required) NotFound(name);
    return c;
}

CSkinDialogProgress *CSkinDialog::FindProgress(const std::string &name, bool required) {
    CSkinDialogProgress *c = FindByName(progresses_, name);
    if (c == nullptr && required) NotFound(name);
    return c;
}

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
    PendingShape().pending = false;
    auto *button = new CSkinDialogButton(this, parent != nullptr ? parent : this, rect, nextControlId_);
    button->panel = mainPanel;
    button->LoadImageStrip(pictureFile);
    button->name = name;
    button->index = static_cast<int>(buttons_.size());
    return button;
}

void CSkinDialog::AppendButton(CSkinDialogButton *button) { buttons_.push_back(button); }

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
// Edit fields are not part of this toolkit yet: there is no edit to name.
void CSkinDialog::OnEditNotifyByIndex(int, int) {}
void CSkinDialog::OnEditNotify(const std::string &, int) {}
void CSkinDialog::OnRulerTimeSelected(const std::string &, int, int) {}
void CSkinDialog::OnButtonDoubleClicked(const std::string &) {}
void CSkinDialog::OnButtonClicked(const std::string &) {}
void CSkinDialog::OnTrackbarChanged(const std::string &, int, int) {}
void CSkinDialog::OnTextClicked(const std::string &) {}
void CSkinDialog::OnControlMouseMove(const std::string &, int, int) {}

void CSkinDialog::OnButtonClickedByIndex(int index) {
    if (index >= 0 && static_cast<size_t>(index) < buttons_.size()) OnButtonClicked(buttons_[index]->name);
}

void CSkinDialog::OnTrackbarChangedByIndex(int index, int code, int position) {
    if (index >= 0 && static_cast<size_t>(index) < sliders_.size()) {
        OnTrackbarChanged(sliders_[index]->name, code, position);
    }
}

void CSkinDialog::OnTextClickedByIndex(int index) {
    if (index >= 0 && static_cast<size_t>(index) < texts_.size()) OnTextClicked(texts_[index]->name);
}

void CSkinDialog::OnProgressChangedByIndex(int index) {
    if (index >= 0 && static_cast<size_t>(index) < progresses_.size()) {
        OnProgressChanged(progresses_[index]->name);
    }
}

}  // namespace nw
