// What the motion region editor does with the mouse, its menu, its level
// bars and its history, kept apart from the widgets: the region set being
// edited, 100 steps of undo and redo, and the drag in progress. The canvas
// feeds it presses, moves and releases in canvas pixels and paints what it
// holds; every completed change asks for a preview upload.
#pragma once

#include <optional>
#include <vector>

#include "dialogs/motion_region_geometry.h"

namespace nw {

constexpr int kMotionHistorySteps = 100;
constexpr int kDefaultSensitivity = 128;
constexpr int kDefaultRegionSize = 8;

// The context menu's commands.
enum MotionMenuCommand : int {
    kMenuDeleteRegion = 4000,
    kMenuDeleteRectangle = 4001,
    kMenuLockRegion = 4002,
    kMenuMoveToTop = 4003,
    kMenuMoveToBottom = 4004,
};

enum class MotionCursor { Arrow, Inside, SizeNorthSouth, SizeWestEast, SizeFalling, SizeRising };

struct CanvasRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const CanvasRect &, const CanvasRect &) = default;
};

class MotionEditorModel {
public:
    const MotionRegionSet &set() const { return set_; }
    // A selected region, or null.
    const MotionRegion *selectedRegion() const;

    // The set the DVR sent replaces the one being edited.
    void ReceiveSet(MotionRegionSet set);

    // The mouse, in canvas pixels.
    void LeftDown(int32_t x, int32_t y);
    MotionCursor Move(int32_t x, int32_t y, bool leftHeld, bool rightHeld);
    void LeftUp();
    void RightDown(int32_t x, int32_t y);
    // True when the context menu should open (the press moved nothing and a
    // region is selected).
    bool RightUp();
    // The frame of a new rectangle being dragged (anchor to last point).
    std::optional<CanvasRect> dragFrame() const;
    bool dragging() const { return dragging_; }

    void MenuCommand(int command);

    // The level bars: their values, used for new regions and, while a region
    // is selected, for it.
    int sensitivityBar() const { return sensitivityBar_; }
    int sizeBar() const { return sizeBar_; }
    void SensitivityChanged(int value);
    void SizeChanged(int value);
    void LevelBarReleased() { PushUndoSnapshot(true); }

    // History.
    void PushUndoSnapshot(bool mark);
    void Undo();
    void Redo();
    void ClearHistory();
    bool canUndo() const { return position_ > 1; }
    bool canApply() const { return position_ > 1; }
    bool canRedo() const { return position_ < static_cast<int>(history_.size()); }
    int historyCount() const { return static_cast<int>(history_.size()); }
    int historyPosition() const { return position_; }

    bool modified() const { return modified_; }
    void setModified(bool on) { modified_ = on; }
    // A completed change asks for a preview upload once; this takes the ask.
    bool TakePreviewRequest();
    // Clears the drag state (when the editor opens).
    void ResetDrag();

private:
    MotionRegionSet set_;
    std::vector<MotionRegionSet> history_;
    int position_ = 0;
    bool modified_ = false;
    bool previewRequested_ = false;
    int sensitivityBar_ = kDefaultSensitivity;
    int sizeBar_ = kDefaultRegionSize;

    bool dragging_ = false;
    bool resizing_ = false;
    bool movingRegion_ = false;
    bool movingRect_ = false;
    bool rectMoved_ = false;
    MotionRect startRect_;
    RectRef hitRect_;
    CanvasPoint anchor_;
    CanvasPoint lastDrag_{-1, -1};
};

}  // namespace nw
