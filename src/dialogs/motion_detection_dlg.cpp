/*
 * Shows and edits the motion regions of one camera over its live picture. Mouse, button and level
 * bar input on the GUI thread becomes steps of the model under regionLock_, and completed changes
 * mark the display's motionEditPending, which UploadMotionRegions reads on the session thread to
 * choose between preview and apply. Sets and frames from the session thread are stored under their
 * locks and followed by a call posted to the GUI thread, since widgets may be touched only there.
 * OpenMotionEditor must have found a display before edits can reach a DVR; CloseMotionEditor hides
 * the window and keeps the dialog for the next opening.
 */
#include "dialogs/motion_detection_dlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "connection/action_packet.h"
#include "connection/camera_display.h"
#include "connection/timed_mutex.h"
#include "dialogs/motion_region_wire.h"
#include "skinning/gui_thread.h"
#include "skinning/skin_button.h"
#include "skinning/skin_progress.h"
#include "skinning/title_menu.h"

namespace nw {
namespace {

constexpr int kCloseCheckMs = 500;
constexpr int kShowValuesMs = 5000;
// Bounds the copy kept in frame_: at most 4000 x 4000 x 3 = 48,000,000 bytes.
constexpr int kMaxBackgroundSide = 4000;
constexpr ColourRef kSensitivityKey = 0x0000FF;  // pure red
constexpr char kExitQuestion[] =
    "Update the server motion detection properties with the changes you've made?";
constexpr char kExitCaption[] = "Save Changes?";

}  // namespace

// ---------------------------------------------------------------------------
// The canvas.

CMotionCanvas::CMotionCanvas(CMotionDetectionDlg &dialog, QWidget *parent)
    : QWidget(parent), dialog_(dialog), menu_(new CTitleMenu(this)) {
    setObjectName("CMotionCanvas");
    // Without tracking, Qt sends move events only while a button is held, and the cursor would not
    // follow the regions under a free mouse.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    setAutoFillBackground(false);
    menu_->AddTitle("Edit Motion Region");
    menu_->AppendItem(kMenuDeleteRegion, "Delete Region");
    menu_->AppendItem(kMenuDeleteRectangle, "Delete Rectangle");
    menu_->AppendItem(kMenuLockRegion, "Lock Region");
    menu_->AppendItem(kMenuMoveToTop, "Move To Top");
    menu_->AppendItem(kMenuMoveToBottom, "Move To Bottom");
}

Qt::CursorShape CMotionCanvas::CursorFor(MotionCursor kind) {
    switch (kind) {
    case MotionCursor::Inside: return Qt::SizeAllCursor;
    case MotionCursor::SizeNorthSouth: return Qt::SizeVerCursor;
    case MotionCursor::SizeWestEast: return Qt::SizeHorCursor;
    // Qt's FDiag cursor runs from top left to bottom right, BDiag from bottom left to top right.
    case MotionCursor::SizeFalling: return Qt::SizeFDiagCursor;
    case MotionCursor::SizeRising: return Qt::SizeBDiagCursor;
    case MotionCursor::Arrow: break;
    }
    return Qt::ArrowCursor;
}

void CMotionCanvas::paintEvent(QPaintEvent *) {
    QPainter p(this);
    dialog_.Paint(p);
}

void CMotionCanvas::mousePressEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        dialog_.Edit([&](MotionEditorModel &m) { m.LeftDown(at.x(), at.y()); });
    else if (event->button() == Qt::RightButton)
        dialog_.Edit([&](MotionEditorModel &m) { m.RightDown(at.x(), at.y()); });
    QWidget::mousePressEvent(event);
}

void CMotionCanvas::mouseMoveEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    const bool left = (event->buttons() & Qt::LeftButton) != 0;
    const bool right = (event->buttons() & Qt::RightButton) != 0;
    MotionCursor kind = MotionCursor::Arrow;
    // Edit runs the step before it returns, so kind is set when the cursor is chosen below.
    dialog_.Edit([&](MotionEditorModel &m) { kind = m.Move(at.x(), at.y(), left, right); });
    setCursor(CursorFor(kind));
    QWidget::mouseMoveEvent(event);
}

void CMotionCanvas::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton) {
        dialog_.Edit([](MotionEditorModel &m) { m.LeftUp(); });
    } else if (event->button() == Qt::RightButton) {
        bool menu = false;
        dialog_.Edit([&](MotionEditorModel &m) { menu = m.RightUp(); });
        update();
        if (menu) {
            // The menu runs between two Edit calls, not inside one, so regionLock_ is free while
            // it is open and the session thread can still deliver or send a set.
            const int id = dialog_.menuRunner_ ? dialog_.menuRunner_(event->globalPosition().toPoint())
                                               : menu_->Track(event->globalPosition().toPoint());
            if (id != 0) dialog_.Edit([id](MotionEditorModel &m) { m.MenuCommand(id); });
            update();
        }
    }
    QWidget::mouseReleaseEvent(event);
}

// ---------------------------------------------------------------------------
// The dialog.

CMotionDetectionDlg::CMotionDetectionDlg(MotionEditorHost &host, std::string startFolder, QWidget *parent,
                                         DialogPrompts *prompts)
    : CSkinDialog(parent),
      host_(host),
      startFolder_(std::move(startFolder)),
      prompts_(PromptsOr(prompts)),
      alive_(std::make_shared<std::atomic<bool>>(true)) {
    // Makes the dialog a window of its own even when it has a parent.
    setWindowFlag(Qt::Window);
    setWindowTitle(kMotionEditorTitle);
    closeCheck_.setInterval(kCloseCheckMs);
    connect(&closeCheck_, &QTimer::timeout, this, [this] { CheckDisplay(); });
    valuesTimer_.setSingleShot(true);
    connect(&valuesTimer_, &QTimer::timeout, this, [this] {
        showValues_ = false;
        if (canvas_) canvas_->update();
    });
}

// Posted calls hold their own share of the flag, so they can still read it after the dialog is
// gone and then leave the dialog alone. They run on the GUI thread, where widgets are also
// destroyed, so the check and the destruction cannot overlap.
CMotionDetectionDlg::~CMotionDetectionDlg() { alive_->store(false); }

bool CMotionDetectionDlg::OnInitDialog() {
    setWindowTitle(kMotionEditorTitle);
    // An empty start folder must not add a slash, which would turn the relative skin path into one
    // from the root.
    const std::string base = startFolder_.empty() ? std::string() : startFolder_ + "/";
    SetSkinFile(base + kMotionSkinFile);
    CSkinDialog::OnInitDialog();
    const std::string folder = base + "skin/motion/";
    sensitivityOn_.Load(folder + "sensitivityOn.bmp", kSensitivityKey);
    sensitivityOff_.Load(folder + "sensitivityOff.bmp", kSensitivityKey);
    canvasRect_ = videoArea();
    canvas_ = new CMotionCanvas(*this, this);
    canvas_->setGeometry(canvasRect_);
    canvas_->show();
    return true;
}

void CMotionDetectionDlg::OnSkinLoaded() {
    FindButton("BUTTON_OK", true);
    FindButton("BUTTON_CANCEL", true);
    FindButton("BUTTON_APPLY", true);
    if (CSkinDialogProgress *p = FindProgress("PROGRESS_SENSITIVITY", true)) {
        // The same 0 to 255 scale by which Paint divides a region's sensitivity.
        p->SetMaxValue(255);
        p->SetValue(kDefaultSensitivity);
    }
    if (CSkinDialogProgress *p = FindProgress("PROGRESS_SIZE", true)) p->SetValue(kDefaultRegionSize);
    // canvas_ is still null if the skin loads before OnInitDialog has created it.
    if (canvas_) canvas_->raise();
}

// Tells a missing display from one that could not be looked up: None for a negative index or an
// unconnected pane, Unknown when the host's lock was not obtained. CheckDisplay depends on the
// difference. The callback runs under the host's lock, so it should stay short.
CMotionDetectionDlg::Found CMotionDetectionDlg::WithEditedDisplay(
    const std::function<void(CameraDisplay &)> &use) {
    if (displayIndex_ < 0) return Found::None;
    bool found = false;
    const bool locked = host_.WithDisplay(displayIndex_, [&](CameraDisplay *d) {
        if (d == nullptr) return;
        found = true;
        use(*d);
    });
    return !locked ? Found::Unknown : found ? Found::Display : Found::None;
}

// The step runs with regionLock_ held, and std::mutex is not recursive, so a step must not call
// back into dialog methods that take the lock, such as model() or AfterEdit. The lock is released
// before WithEditedDisplay asks for the host's lock, so a wait for the display does not hold up
// the session thread's work on the set.
void CMotionDetectionDlg::Edit(const std::function<void(MotionEditorModel &)> &step) {
    bool preview = false;
    {
        std::lock_guard<std::mutex> lock(regionLock_);
        step(model_);
        preview = model_.TakePreviewRequest();
    }
    // A completed change goes to the DVR after the next frame; an apply
    // already asked for is not turned into a preview.
    if (preview)
        WithEditedDisplay([](CameraDisplay &d) {
            // UploadMotionRegions sends 2 as a preview and any other value as an apply.
            if (d.motionEditPending.load() != 1) d.motionEditPending.store(2);
        });
    AfterEdit();
}

// Copies the levels under the lock and sets the bars after releasing it, so that a handler
// reacting to a bar can take regionLock_ itself.
void CMotionDetectionDlg::AfterEdit() {
    int sensitivity, size;
    {
        std::lock_guard<std::mutex> lock(regionLock_);
        sensitivity = model_.sensitivityBar();
        size = model_.sizeBar();
    }
    if (CSkinDialogProgress *p = FindProgress("PROGRESS_SENSITIVITY")) p->SetValue(sensitivity);
    if (CSkinDialogProgress *p = FindProgress("PROGRESS_SIZE")) p->SetValue(size);
    UpdateHistoryButtons();
    if (canvas_) canvas_->update();
}

void CMotionDetectionDlg::UpdateHistoryButtons() {
    bool undo, redo;
    {
        std::lock_guard<std::mutex> lock(regionLock_);
        undo = model_.canUndo();
        redo = model_.canRedo();
    }
    // Apply shares Undo's condition: both are disabled while there is no step to undo.
    if (CSkinDialogButton *b = FindButton("BUTTON_APPLY")) b->setEnabled(undo);
    if (CSkinDialogButton *b = FindButton("BUTTON_UNDO")) b->setEnabled(undo);
    if (CSkinDialogButton *b = FindButton("BUTTON_REDO")) b->setEnabled(redo);
}

void CMotionDetectionDlg::ShowValuesForAWhile() {
    showValues_ = true;
    // Starting a running timer begins its time anew: a second call after 3 seconds keeps the
    // values up until 8 seconds after the first.
    valuesTimer_.start(kShowValuesMs);
    if (canvas_) canvas_->update();
}

void CMotionDetectionDlg::OpenMotionEditor(int pane) {
    if (!skinLoaded()) OnInitDialog();
    {
        std::lock_guard<std::mutex> lock(regionLock_);
        model_.setModified(false);
    }
    displayIndex_ = pane;
    {
        std::lock_guard<std::mutex> lock(frameLock_);
        // A zero size makes Paint and background() skip the picture, so the last pane's frame is
        // not shown under the new pane's regions.
        frameWidth_ = frameHeight_ = 0;
    }
    const Found opened = WithEditedDisplay([this](CameraDisplay &d) {
        // Motion display that was already on is left alone; motionSwitchedOn_ records that the
        // editor itself turned it on.
        if (host_.showMotionChecked()) {
            motionSwitchedOn_ = false;
        } else {
            host_.setShowMotionChecked(true);
            host_.toggleMotionDisplay(d);
            motionSwitchedOn_ = true;
        }
        // display_ is set before shown_ because isOpenFor tests shown_ first; in the other order,
        // a newly opened editor could be compared with the previous display.
        display_.store(&d);
        // Frames decoded from here on are the background.
        shown_.store(true);
        TimedLock lock(d.commandMutex.get());
        sendAction(d, 'C', subcommand::kMotionEditOpen);
        sendAction(d, 'C', subcommand::kMotionEditMode);
    });
    // Without a display the window is not shown and the periodic check is not started.
    if (opened != Found::Display) return;
    {
        std::lock_guard<std::mutex> lock(regionLock_);
        model_.ResetDrag();
    }
    canvasRect_ = videoArea();
    if (canvas_) canvas_->setGeometry(canvasRect_);
    UpdateHistoryButtons();
    show();
    raise();
    update();
    closeCheck_.start();
}

void CMotionDetectionDlg::CloseMotionEditor(bool apply) {
    // From here isOpenFor answers false, before the slower steps of closing.
    shown_.store(false);
    bool modified;
    {
        std::lock_guard<std::mutex> lock(regionLock_);
        model_.ClearHistory();
        modified = model_.modified();
    }
    closeCheck_.stop();
    WithEditedDisplay([&](CameraDisplay &d) {
        // This only leaves a request; the session thread sends the set later. display_ therefore
        // keeps its value after closing, because UploadMotionRegions sends nothing for a display
        // that does not match it.
        if (apply) d.motionEditPending.store(1);
        {
            TimedLock lock(d.commandMutex.get());
            sendAction(d, 'C', subcommand::kMotionEditMode);
            sendAction(d, 'C', subcommand::kMotionEditClose);
        }
        if (modified && motionSwitchedOn_) {
            host_.toggleMotionDisplay(d);
            host_.setShowMotionChecked(false);
            motionSwitchedOn_ = false;
        }
    });
    hide();
}

// Runs on each tick of closeCheck_. The empty callback only asks whether the display is there;
// once it is gone the editor closes without an apply, as there is nothing left to receive one.
void CMotionDetectionDlg::CheckDisplay() {
    // A lock that could not be had says nothing about the display.
    if (displayIndex_ == -1 || WithEditedDisplay([](CameraDisplay &) {}) == Found::None)
        CloseMotionEditor(false);
}

void CMotionDetectionDlg::OnButtonClicked(const std::string &name) {
    if (name == "BUTTON_OK") {
        CloseMotionEditor(true);
    } else if (name == "BUTTON_CANCEL") {
        CloseMotionEditor(false);
    } else if (name == "BUTTON_APPLY") {
        WithEditedDisplay([](CameraDisplay &d) { d.motionEditPending.store(1); });
        std::lock_guard<std::mutex> lock(regionLock_);
        // The window stays open after Apply, and BUTTON_EXIT does not ask again until the model
        // counts as modified once more.
        model_.setModified(false);
    } else if (name == "BUTTON_UNDO" || name == "BUTTON_REDO") {
        const bool undo = name == "BUTTON_UNDO";
        Edit([undo](MotionEditorModel &m) { undo ? m.Undo() : m.Redo(); });
        ShowValuesForAWhile();
    } else if (name == "BUTTON_EXIT") {
        bool modified;
        {
            std::lock_guard<std::mutex> lock(regionLock_);
            modified = model_.modified();
        }
        if (!modified) {
            // Closing with true also replaces a preview still pending with an apply.
            CloseMotionEditor(true);
            return;
        }
        // The question is asked after regionLock_ was released, since the session thread would
        // otherwise wait for the user's answer. Cancel leaves the editor open and unchanged.
        switch (prompts_.AskYesNoCancel(this, kExitQuestion, kExitCaption)) {
        case DialogPrompts::Answer::Yes: CloseMotionEditor(true); break;
        case DialogPrompts::Answer::No: CloseMotionEditor(false); break;
        case DialogPrompts::Answer::Cancel: break;
        }
    }
}

// Follows a bar while it moves. It changes the model without going through Edit, which is where
// preview requests are picked up; OnProgressReleased does that when the bar is let go.
void CMotionDetectionDlg::OnProgressChanged(const std::string &name) {
    CSkinDialogProgress *bar = FindProgress(name);
    if (bar == nullptr) return;
    const int value = bar->value();
    bool selected = false;
    {
        std::lock_guard<std::mutex> lock(regionLock_);
        if (name == "PROGRESS_SIZE") model_.SizeChanged(value);
        if (name == "PROGRESS_SENSITIVITY") model_.SensitivityChanged(value);
        selected = model_.selectedRegion() != nullptr;
    }
    // Paint draws the values for the selected region, so without one there is nothing to show.
    if (selected) ShowValuesForAWhile();
}

void CMotionDetectionDlg::OnProgressReleased(const std::string &name) {
    if (name != "PROGRESS_SIZE" && name != "PROGRESS_SENSITIVITY") return;
    Edit([](MotionEditorModel &m) { m.LevelBarReleased(); });
}

void CMotionDetectionDlg::ReceiveMotionRegions(CameraDisplay &display, const WireMotionRegionSet &set) {
    if (display_.load() != &display) return;
    // Converted before the lock is taken, which keeps the GUI thread's wait short.
    MotionRegionSet received = RegionSetFromWire(set);
    {
        std::lock_guard<std::mutex> lock(regionLock_);
        model_.ReceiveSet(std::move(received));
    }
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    // This runs on the session thread, so the bars, buttons and canvas are updated by a posted
    // call.
    PostToGuiThread([this, alive] {
        if (alive->load()) AfterEdit();
    });
}

bool CMotionDetectionDlg::UploadMotionRegions(CameraDisplay &display) {
    // A display that is not being edited is no send failure, so the answer is true.
    if (display_.load() != &display) return true;
    // The region lock comes first and the command lock second; taking them the other way round
    // elsewhere could deadlock.
    std::lock_guard<std::mutex> regions(regionLock_);
    const std::vector<uint8_t> bytes = EncodeRegionSet(RegionSetToWire(model_.set()));
    const double argument = display.motionEditPending.load() == 2 ? subcommand::kPreviewMotionRegions
                                                                  : subcommand::kApplyMotionRegions;
    TimedLock commands(display.commandMutex.get());
    // The payload belongs to the command before it, so it is not sent when the command failed.
    if (!sendAction(display, 'C', argument)) return false;
    return sendPayload(display, bytes.data(), bytes.size());
}

// Reads two atomics and takes no lock, so the display pipeline can ask without waiting for the GUI
// thread.
bool CMotionDetectionDlg::isOpenFor(const CameraDisplay &display) const {
    return shown_.load() && display_.load() == &display;
}

void CMotionDetectionDlg::setBackgroundFrame(const uint8_t *pixels, int width, int height, int bytesPerPixel,
                                             bool rgbOrder, const MotionBlob *, int blobCount) {
    if (pixels == nullptr || width <= 0 || height <= 0 || width > kMaxBackgroundSide ||
        height > kMaxBackgroundSide || bytesPerPixel < 3 || bytesPerPixel > 4)
        return;
    {
        std::lock_guard<std::mutex> lock(frameLock_);
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        // Rows are stored without padding, three bytes a pixel: 640 x 480 gives 921,600 bytes. The
        // fourth byte of a 4-byte pixel is dropped.
        frame_.resize(count * 3);
        uint8_t *out = frame_.data();
        const uint8_t *in = pixels;
        // Kept red first; a picture without the mark comes blue first.
        for (size_t i = 0; i < count; ++i, in += bytesPerPixel, out += 3) {
            out[0] = rgbOrder ? in[0] : in[2];
            out[1] = in[1];
            out[2] = rgbOrder ? in[2] : in[0];
        }
        frameWidth_ = width;
        frameHeight_ = height;
    }
    blobCount_.store(blobCount);
    // At most one repaint is queued at a time. Frames arriving before it runs just replace the
    // stored picture, so a busy GUI thread does not collect a backlog.
    if (repaintPosted_.exchange(true)) return;
    std::shared_ptr<std::atomic<bool>> alive = alive_;
    PostToGuiThread([this, alive] {
        if (!alive->load()) return;
        // Cleared before the update, so a frame that arrives from now on posts its own repaint.
        repaintPosted_.store(false);
        if (CSkinDialogButton *b = FindButton("BUTTON_ALARM")) b->SetChecked(blobCount_.load() > 0 ? 1 : 0);
        if (canvas_) canvas_->update();
    });
}

QImage CMotionDetectionDlg::background() const {
    std::lock_guard<std::mutex> lock(frameLock_);
    if (frameWidth_ == 0 || frameHeight_ == 0) return {};
    // The row length is passed because QImage otherwise expects rows padded to 4 bytes: a width of
    // 321 has rows of 963 bytes here, not 964. The image only points into frame_, so copy()
    // detaches it before the lock is released and the next frame overwrites the buffer.
    return QImage(frame_.data(), frameWidth_, frameHeight_, frameWidth_ * 3, QImage::Format_RGB888).copy();
}

MotionEditorModel CMotionDetectionDlg::model() const {
    std::lock_guard<std::mutex> lock(regionLock_);
    return model_;
}

void CMotionDetectionDlg::Paint(QPainter &p) {
    const QRect area(0, 0, canvasRect_.width(), canvasRect_.height());
    // Fills the area first, as there may be no picture yet.
    p.fillRect(area, palette().button());
    {
        std::lock_guard<std::mutex> lock(frameLock_);
        if (frameWidth_ > 0 && frameHeight_ > 0) {
            // Wraps frame_ without copying, which is why the drawing stays inside the lock.
            const QImage picture(frame_.data(), frameWidth_, frameHeight_, frameWidth_ * 3,
                                 QImage::Format_RGB888);
            p.drawImage(area, picture);
        }
    }
    MotionRegionSet set;
    std::optional<CanvasRect> frame;
    {
        std::lock_guard<std::mutex> lock(regionLock_);
        // The set is copied so that the drawing below does not hold regionLock_ and delay the
        // session thread.
        set = model_.set();
        frame = model_.dragFrame();
    }
    if (frame) {
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(frame->left, frame->top), QPoint(frame->right, frame->bottom)));
    }
    for (int i = 0; i < static_cast<int>(set.regions.size()); ++i) {
        const MotionRegion &region = set.regions[i];
        const bool selected = i == set.selected;
        p.setPen(selected ? QPen(QColor(200, 0, 0), 1, Qt::SolidLine)
                          : QPen(QColor(0, 200, 0), 1, Qt::DashLine));
        // Edges are horizontal or vertical: position is the fixed coordinate, from and to run
        // along the edge.
        for (const OutlineEdge &e : region.edges) {
            if (e.vertical)
                p.drawLine(e.position, e.from, e.position, e.to);
            else
                p.drawLine(e.from, e.position, e.to, e.position);
        }
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 255));
        for (const OutlineEdge &e : region.edges) {
            const auto dot = [&](int32_t along) {
                const QPoint c = e.vertical ? QPoint(e.position, along) : QPoint(along, e.position);
                p.drawEllipse(QRect(c.x() - 3, c.y() - 3, 6, 6));
            };
            // Only ends marked as corners get a dot; the box starts 3 pixels before the point, so
            // a corner at 100 starts at 97.
            if (e.startCorner) dot(e.from);
            if (e.endCorner) dot(e.to);
        }
        p.restore();
    }
    if (showValues_ && set.selected >= 0 && set.selected < static_cast<int>(set.regions.size())) {
        const MotionRegion &region = set.regions[set.selected];
        const RegionBox box = RegionBoundingBox(region);
        const int w = sensitivityOn_.width();
        const int h = sensitivityOn_.height();
        // Adding in 64 bits keeps the sum of two large coordinates from overflowing.
        const int centre = static_cast<int>((int64_t{box.left} + box.right) / 2);
        const int left = centre - w / 2;
        // The lit share of the bar: sensitivity 128 on a 100 pixel wide bitmap gives 12800 / 255 =
        // 50, so the first 50 columns come from the lit bitmap and the other 50 from the unlit
        // one.
        const int lit = region.sensitivity * w / 255;
        if (w > 0 && h > 0) {
            sensitivityOn_.DrawTransparent(p, left, box.top, lit, h, 0, 0);
            sensitivityOff_.DrawTransparent(p, left + lit, box.top, w - lit, h, lit, 0);
        }
        // The circle grows with the region size: 0 gives 2 pixels, 10 gives 22, and the clamp
        // stops it at 2002.
        const int diameter = 2 * (std::clamp(region.size, 0, 1000) + 1);
        p.setPen(QPen(QColor(0, 0, 255), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(centre - diameter / 2, box.top + h + 2, diameter, diameter));
    }
}

}  // namespace nw
