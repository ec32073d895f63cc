// The "Motion Detection Dialog": the DVR's motion regions of one pane's
// camera drawn over its live picture. The canvas turns the mouse into the
// editor model's steps; each completed change goes to the DVR as a preview
// after the next frame, Apply and OK ask it to apply the set.
//
// Threads: the GUI thread edits; the display's session thread hands over
// the set the DVR sent, sends the set, and (from the display pipeline)
// gives every decoded frame as the background. The set is guarded by the
// editor's own region lock, taken before the display's command lock; the
// background has a lock of its own and reaches the canvas through a queued
// repaint.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "connection/motion_wire.h"
#include "dialogs/dialog_prompts.h"
#include "dialogs/motion_editor_model.h"
#include "display/pipeline_hooks.h"
#include "skinning/masked_bitmap.h"
#include "skinning/skin_dialog.h"

namespace nw {

struct CameraDisplay;
class CMotionDetectionDlg;
class CTitleMenu;

// What the editor needs of the main window (called on the GUI thread).
class MotionEditorHost {
public:
    virtual ~MotionEditorHost() = default;
    // Runs use with the pane's display while the pane is connected (null
    // otherwise), holding the lock under which a display is not released;
    // false (use not run) when that lock could not be had.
    virtual bool WithDisplay(int pane, const std::function<void(CameraDisplay *)> &use) = 0;
    // BUTTON_SHOW_MOTION of the main window.
    virtual bool showMotionChecked() = 0;
    virtual void setShowMotionChecked(bool on) = 0;
    // Switches the DVR's motion display of the display on or off.
    virtual void toggleMotionDisplay(CameraDisplay &display) = 0;
};

constexpr char kMotionEditorTitle[] = "Motion Detection Dialog";
constexpr char kMotionSkinFile[] = "skin/motion/skin.ini";

class CMotionCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CMotionCanvas(CMotionDetectionDlg &dialog, QWidget *parent);
    CTitleMenu &menu() { return *menu_; }
    // The cursor shown for a kind.
    static Qt::CursorShape CursorFor(MotionCursor kind);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    CMotionDetectionDlg &dialog_;
    CTitleMenu *menu_;
};

class CMotionDetectionDlg : public CSkinDialog, public MotionEditorSink {
    Q_OBJECT
public:
    // startFolder: where the skin folder is ("" the working folder).
    CMotionDetectionDlg(MotionEditorHost &host, std::string startFolder, QWidget *parent = nullptr,
                        DialogPrompts *prompts = nullptr);
    ~CMotionDetectionDlg() override;

    bool OnInitDialog() override;
    void OnSkinLoaded() override;
    void OnButtonClicked(const std::string &name) override;
    void OnProgressChanged(const std::string &name) override;
    void OnProgressReleased(const std::string &name) override;

    // From BUTTON_MOTION for a pane; CloseMotionEditor from the buttons.
    void OpenMotionEditor(int pane);
    void CloseMotionEditor(bool apply);

    // Session thread: the set the DVR sent for the display (kept only while
    // the editor edits that display).
    void ReceiveMotionRegions(CameraDisplay &display, const WireMotionRegionSet &set);
    // Session thread, when the display's motionEditPending is set: 'C' 23.0
    // (preview) or 12.0 (apply), then the set. False when a send failed.
    bool UploadMotionRegions(CameraDisplay &display);

    // MotionEditorSink: the display pipeline, on the session thread.
    bool isOpenFor(const CameraDisplay &display) const override;
    void setBackgroundFrame(const uint8_t *pixels, int width, int height, int bytesPerPixel, bool rgbOrder,
                            const MotionBlob *blobs, int blobCount) override;

    bool shown() const { return shown_.load(); }
    int displayIndex() const { return displayIndex_; }
    // A copy of the editor's state, taken under the region lock.
    MotionEditorModel model() const;
    QRect canvasRect() const { return canvasRect_; }
    CMotionCanvas *canvas() const { return canvas_; }
    bool showingValues() const { return showValues_; }
    // The background as the canvas shows it (a copy, under its lock).
    QImage background() const;
    // Who runs the context menu at a screen point and gives the chosen id
    // (0 none); the canvas's own menu by default.
    void SetMenuRunner(std::function<int(const QPoint &)> runner) { menuRunner_ = std::move(runner); }

private:
    friend class CMotionCanvas;
    // Runs a step of the model under the region lock, then follows it: the
    // preview request, the level bars and history buttons, a repaint.
    void Edit(const std::function<void(MotionEditorModel &)> &step);
    void AfterEdit();
    void UpdateHistoryButtons();
    void ShowValuesForAWhile();
    void CheckDisplay();
    void Paint(QPainter &p);
    enum class Found { Display, None, Unknown };
    // Runs use with the edited display under the host's lock.
    Found WithEditedDisplay(const std::function<void(CameraDisplay &)> &use);

    MotionEditorHost &host_;
    std::string startFolder_;
    DialogPrompts &prompts_;
    CMotionCanvas *canvas_ = nullptr;
    QRect canvasRect_;

    mutable std::mutex regionLock_;  // the region lock: before the command lock
    MotionEditorModel model_;
    // The display being edited (compared, never followed, off the GUI thread).
    std::atomic<const CameraDisplay *> display_{nullptr};
    std::atomic<bool> shown_{false};
    int displayIndex_ = -1;
    bool motionSwitchedOn_ = false;
    bool showValues_ = false;

    mutable std::mutex frameLock_;
    std::vector<uint8_t> frame_;  // 24-bit, red first, top-down
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    std::atomic<int> blobCount_{0};
    std::atomic<bool> repaintPosted_{false};
    // Lives as long as the dialog: posted calls check it before touching the dialog.
    std::shared_ptr<std::atomic<bool>> alive_;

    CMaskedBitmap sensitivityOn_;
    CMaskedBitmap sensitivityOff_;
    std::function<int(const QPoint &)> menuRunner_;
    QTimer closeCheck_;   // timer 1
    QTimer valuesTimer_;  // timer 2
};

}  // namespace nw
