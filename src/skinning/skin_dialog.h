// The base of every window drawn from a skin: it reads skin.ini and skin.ena,
// creates and owns the controls, paints the background, takes the skin's
// shape, lets the user drag the window by its background and turns every
// control event into one of its virtual operations, naming the control by its
// skin name. A window derives from it, overrides the operations it needs and
// finds its controls by name in OnSkinLoaded:
//
//   class AboutWindow : public CSkinDialog {
//       void OnSkinLoaded() override { version_ = FindText("LABEL_VERSION", true); }
//       void OnButtonClicked(const std::string &name) override {
//           if (name == "BUTTON_OK") hide();
//       }
//       CSkinDialogText *version_ = nullptr;
//   };
//   window.SetSkinFile("skin/about/skin.ini");
//   window.OnInitDialog();  // loads the skin
//   window.show();
//
// Controls are created, owned and deleted by the dialog; a reload replaces
// them all, so pointers found in OnSkinLoaded are found again there.
#pragma once

#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "skinning/colour_ref.h"
#include "skinning/skin_file.h"
#include "skinning/skin_kinds.h"

class QPainter;

namespace nw {

class CSkinDialogButton;
class CSkinDialogSlider;
class CSkinDialogText;
class CSkinDialogProgress;
class CSkinDialogCombo;
class CWheelScroller;
class CSkinTimeControl;
class CSkinCalendarControl;
class CRulerWnd;
class CAnimatedPicture;
class CSkinEdit;
class CSkinIPControl;
class CSkinDialogListBox;
class CSkinPanel;
class CPPTooltip;
class SkinControl;
class SkinLoad;

// A tooltip a control asks for, registered for the dialog's rich tooltip.
struct SkinToolRegistration {
    QPointer<QWidget> window;
    std::string text;
    int id = 0;
};

class CSkinDialog : public QWidget {
    Q_OBJECT
public:
    explicit CSkinDialog(QWidget *parent = nullptr);
    ~CSkinDialog() override;

    void SetSkinFile(const std::string &path) { skinPath_ = path; }
    const std::string &skinFile() const { return skinPath_; }
    // Loads the skin when its path is set and the file opens. Returns true.
    virtual bool OnInitDialog();

    // Builds the dialog from its skin, replacing every control.
    virtual void LoadSkin();
    // Shapes the window by the picture's pixels that are not white.
    virtual void SetRegionFromBitmap(const QImage &picture);

    // While set, the skinned controls draw nothing.
    void SetRefreshing(bool on) { refreshing_ = on; }
    bool refreshing() const { return refreshing_; }
    bool skinLoaded() const { return skinLoaded_; }

    // Finders: the first control of that name, or null. When required and
    // missing: "ERROR: could not find <name> in skin file" (the application's
    // title as caption) and the program ends. There is none for IP fields.
    CSkinDialogButton *FindButton(const std::string &name, bool required = false);
    CSkinDialogSlider *FindTrackbar(const std::string &name, bool required = false);
    CSkinDialogText *FindText(const std::string &name, bool required = false);
    CSkinDialogProgress *FindProgress(const std::string &name, bool required = false);
    CSkinDialogCombo *FindList(const std::string &name, bool required = false);
    // Wheels and knobs share one list.
    CWheelScroller *FindWheel(const std::string &name, bool required = false);
    CSkinTimeControl *FindTimeControl(const std::string &name, bool required = false);
    CSkinCalendarControl *FindCalendar(const std::string &name, bool required = false);
    CRulerWnd *FindRuler(const std::string &name, bool required = false);
    CAnimatedPicture *FindAnimation(const std::string &name, bool required = false);
    CSkinEdit *FindEdit(const std::string &name, bool required = false);
    CSkinDialogListBox *FindListBox(const std::string &name, bool required = false);
    CSkinPanel *FindPanel(const std::string &name, bool required = false);

    // A push button made at run time on "MAIN" from a three-column picture, at
    // rect in window coordinates (a child of parent, the dialog by default);
    // the caller appends it with AppendButton.
    CSkinDialogButton *AddSkinButton(const std::string &pictureFile, const std::string &name,
                                     const QRect &rect, QWidget *parent = nullptr);
    void AppendButton(CSkinDialogButton *button);

    void ClearControls();
    void BuildBackgroundRegion();

    // The main window's refresh: enables or disables each control and shows or
    // hides each panel by its enable tree over the state flags. A control
    // without a tree: "Can't find enable tree for <name>" and the program ends
    // (returns false).
    bool ApplyEnableTrees(std::span<const uint8_t> flags);

    // Clears the pressed look of every slider (with repaint).
    void ClearSliderPresses();

    // The controls of one kind in creation order; the dialog owns them.
    const std::vector<SkinControl *> &Controls(SkinKind kind) const { return controls_[Slot(kind)]; }
    // The same list as the kind's own class (T is complete where this is used).
    template <typename T>
    std::vector<T *> ControlsOf() const {
        std::vector<T *> list;
        for (void *object : objects_[Slot(T::kKind)]) list.push_back(static_cast<T *>(object));
        return list;
    }
    std::vector<CSkinDialogButton *> buttons() const;
    std::vector<CSkinDialogSlider *> sliders() const;
    std::vector<CSkinDialogText *> texts() const;
    std::vector<CSkinDialogProgress *> progresses() const;
    const std::vector<std::unique_ptr<CSkinPanel>> &panels() const { return panels_; }
    // Every control of every kind, panels excluded, list by list.
    std::vector<SkinControl *> AllControls() const;
    // Appends a control to the list of its kind; the dialog owns it from then.
    // Its index is left as the caller set it.
    template <typename T>
    void AppendControl(T *control) {
        AppendEntry(T::kKind, control, control);
    }

    const std::vector<SkinToolRegistration> &toolRegistrations() const { return tools_; }
    // The dialog's rich tooltip: every control's tip is registered there and
    // the window's events reach it once OnInitDialog ran.
    CPPTooltip &tooltip() const { return *tooltip_; }
    const std::vector<QRect> &backgroundRects() const { return backgroundRects_; }
    const QRegion &windowShape() const { return windowShape_; }
    bool disabledType() const { return disabledType_; }
    QSize skinSize() const { return QSize(skinWidth_, skinHeight_); }
    bool hasVideoArea() const { return hasVideoArea_; }
    const QRect &videoArea() const { return videoArea_; }
    ColourRef videoAreaColour() const { return videoColour_; }
    const QImage &mainPicture() const { return main_; }
    const QImage &overPicture() const { return over_; }
    const QImage &disabledPicture() const { return disabled_; }
    int controlIdCounter() const { return nextControlId_; }

    // Notifications, by index (first) and by name. Defaults do nothing, the
    // index forms call the name forms.
    virtual void OnSkinPaint(QPainter &painter);
    virtual void OnProgressChanged(const std::string &name);
    virtual void OnSkinLoaded();
    virtual void OnProgressReleased(const std::string &name);
    virtual void OnDropDown(const std::string &name);
    virtual void OnListSelChange(const std::string &name);
    virtual void OnEditChanged(const std::string &name);
    virtual void OnListBoxSelChange(const std::string &name);
    virtual void OnListBoxDoubleClicked(const std::string &name);
    virtual void OnDateTimeChanged(const std::string &name);
    virtual void OnEditNotifyByIndex(int index, int key);
    virtual void OnEditNotify(const std::string &name, int key);
    virtual void OnRulerTimeSelected(const std::string &name, int seconds, int microseconds);
    virtual void OnButtonDoubleClicked(const std::string &name);
    virtual void OnButtonClicked(const std::string &name);
    virtual void OnButtonClickedByIndex(int index);
    virtual void OnTrackbarChanged(const std::string &name, int code, int position);
    virtual void OnTrackbarChangedByIndex(int index, int code, int position);
    virtual void OnTextClicked(const std::string &name);
    virtual void OnTextClickedByIndex(int index);
    virtual void OnControlMouseMove(const std::string &name, int x, int y);
    void OnProgressChangedByIndex(int index);

    // Drop-down lists and list boxes report by their index in their list;
    // these call the name forms above.
    virtual void OnListDropDownByIndex(int index);
    virtual void OnListSelChangeByIndex(int index);
    virtual void OnListBoxSelChangeByIndex(int index);
    virtual void OnListBoxDoubleClickedByIndex(int index);

    // Ends knob and wheel drags of the program's main window; every control
    // calls it after a left-button release.
    static void ReleaseKnobDrags();
    static void SetKnobDragReleaser(void (*releaser)());

    // Held by a control while it handles an event: controls the handler
    // replaces (a skin reloaded from a click) are deleted only afterwards.
    class EventScope {
    public:
        explicit EventScope(CSkinDialog *dialog);
        ~EventScope();
        EventScope(const EventScope &) = delete;
        EventScope &operator=(const EventScope &) = delete;

    private:
        QPointer<CSkinDialog> dialog_;
    };

    // Trackbar codes reported by sliders.
    static constexpr int kThumbPosition = 4;
    static constexpr int kEndTrack = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    friend class SkinLoad;
    static constexpr size_t Slot(SkinKind kind) { return static_cast<size_t>(kind); }
    void AppendEntry(SkinKind kind, SkinControl *control, void *object);
    void *FindObject(SkinKind kind, const std::string &name, bool required);
    const std::string *NameAt(SkinKind kind, int index) const;
    std::string PicturePath(const std::string &value) const;
    QImage LoadScreenPicture(const std::string &value);
    // Resolves a shape token into the pending control shape.
    void ParseControlRegion(const ShapeToken &shape, const CSkinPanel &panel, const QRect &rect);
    void ReadControlSection(SkinSection section, const IniReader &ini);
    void ReadEnableTrees();
    void AddTool(QWidget &window, const std::string &text, int controlId);
    void NotFound(const std::string &name);
    void DeleteControl(QWidget *w);

    bool refreshing_ = false;
    // One list per kind, as controls and as their own classes.
    std::array<std::vector<SkinControl *>, kSkinKindCount> controls_;
    std::array<std::vector<void *>, kSkinKindCount> objects_;
    std::vector<std::unique_ptr<CSkinPanel>> panels_;
    std::vector<SkinToolRegistration> tools_;
    CPPTooltip *tooltip_ = nullptr;  // a child top-level window
    bool disabledType_ = false;
    int skinWidth_ = 0;
    int skinHeight_ = 0;
    int nextControlId_ = 0;
    QImage main_, over_, down_, disabled_, secondState_;
    QImage controlsMask_;
    ColourRef videoColour_ = 0;
    bool hasVideoArea_ = false;
    QPointer<QWidget> previousActive_;
    bool skinLoaded_ = false;
    QRegion windowRegion_;
    QRect videoArea_;
    std::vector<QRect> backgroundRects_;
    std::string skinPath_;
    std::string skinFolder_;
    QRegion windowShape_;
    int eventDepth_ = 0;
    bool dragging_ = false;
    QPoint dragOffset_;
};

}  // namespace nw
