/*
 * Turns mouse input, menu commands and level bar values into edits of one region set, with whole
 * copies of the set as history. A press hit-tests the point and settles what the drag will do,
 * Move carries it out step by step, and the release closes it with a snapshot. hitRect_ and
 * anchor_ carry the drag between these calls. PushUndoSnapshot is the common end of completed
 * edits, while Undo and Redo only step through the copies.
 */
#include "dialogs/motion_editor_model.h"

#include <algorithm>

namespace nw {
namespace {

bool ValidRef(const MotionRegionSet &set, RectRef r) {
    return r.region >= 0 && r.region < static_cast<int>(set.regions.size()) && r.rect >= 0 &&
           r.rect < static_cast<int>(set.regions[r.region].rects.size());
}

}  // namespace

const MotionRegion *MotionEditorModel::selectedRegion() const {
    const int s = set_.selected;
    return s >= 0 && s < static_cast<int>(set_.regions.size()) ? &set_.regions[s] : nullptr;
}

void MotionEditorModel::ReceiveSet(MotionRegionSet set) {
    set_ = std::move(set);
    hitRect_ = {};
    // The received set becomes a history step of its own, without a preview request. The snapshot
    // sets modified_, so the flag must be cleared after it.
    PushUndoSnapshot(false);
    modified_ = false;
}

void MotionEditorModel::ResetDrag() {
    dragging_ = resizing_ = movingRegion_ = movingRect_ = rectMoved_ = false;
    hitRect_ = {};
    lastDrag_ = {-1, -1};
}

void MotionEditorModel::LeftDown(int32_t x, int32_t y) {
    dragging_ = true;
    anchor_ = {x, y};
    lastDrag_ = {-1, -1};
    // The hit test replaces the selection and snaps anchor_ to the corner or edge hit, which
    // ResizeRect needs to tell the dragged sides.
    const int hit = HitTestRegions(x, y, set_, &anchor_, &hitRect_);
    resizing_ = movingRegion_ = false;
    if (hit != kHitNothing && ValidRef(set_, hitRect_)) {
        startRect_ = set_.regions[hitRect_.region].rects[hitRect_.rect];
        resizing_ = true;
    } else if (set_.selected >= 0) {
        // The point lies inside a region, away from corners and edges. With no selection either,
        // both flags stay false and the drag draws a new rectangle.
        movingRegion_ = true;
    }
}

MotionCursor MotionEditorModel::Move(int32_t x, int32_t y, bool leftHeld, bool rightHeld) {
    // A move without the button also ends the drag; a LeftUp that comes later finds dragging_
    // false and adds no second snapshot.
    if (!leftHeld) {
        resizing_ = movingRegion_ = false;
        if (dragging_) {
            PushUndoSnapshot(true);
            dragging_ = false;
        }
    }
    if (!rightHeld) {
        if (movingRect_) PushUndoSnapshot(true);
        movingRect_ = rectMoved_ = false;
    } else if (movingRect_ && (x != anchor_.x || y != anchor_.y)) {
        // MoveRect steps from the present position, so anchor_ follows the pointer. Merging may
        // renumber regions, so hitRect_ must take the returned place.
        hitRect_ = MoveRect(set_, hitRect_, x - anchor_.x, y - anchor_.y);
        rectMoved_ = true;
        anchor_ = {x, y};
    }

    MotionCursor cursor = MotionCursor::Arrow;
    switch (HitTestRegions(x, y, set_, nullptr, nullptr)) {
    case kHitHorizontalEdge: cursor = MotionCursor::SizeNorthSouth; break;
    case kHitVerticalEdge: cursor = MotionCursor::SizeWestEast; break;
    case kHitCornerFalling: cursor = MotionCursor::SizeFalling; break;
    case kHitCornerRising: cursor = MotionCursor::SizeRising; break;
    default: cursor = RegionAt(set_, x, y) >= 0 ? MotionCursor::Inside : MotionCursor::Arrow; break;
    }

    if (dragging_) {
        if (movingRegion_) {
            MoveRegion(set_, set_.selected, x - anchor_.x, y - anchor_.y);
            anchor_ = {x, y};
        } else if (resizing_) {
            // Works from startRect_ and the anchor of the press, so anchor_ is not advanced here;
            // ResizeRect changes both itself when the rectangle flips.
            hitRect_ = ResizeRect(set_, hitRect_, startRect_, anchor_, x, y);
        } else {
            lastDrag_ = {x, y};
        }
    }
    return cursor;
}

void MotionEditorModel::LeftUp() {
    // Both coordinates must differ from the anchor, so a click or a straight line makes no region.
    // Anchor (50, 40) and last point (20, 90) give left 20, top 40, width 30, height 50.
    if (dragging_ && !resizing_ && !movingRegion_ && lastDrag_ != CanvasPoint{-1, -1} &&
        lastDrag_.x != anchor_.x && lastDrag_.y != anchor_.y) {
        const int32_t left = std::min(anchor_.x, lastDrag_.x);
        const int32_t top = std::min(anchor_.y, lastDrag_.y);
        const int32_t width = std::max(anchor_.x, lastDrag_.x) - left;
        const int32_t height = std::max(anchor_.y, lastDrag_.y) - top;
        // A full set takes no further region: the rectangle is dropped.
        AddRegion(set_, NewRegion(left, top, width, height, static_cast<uint8_t>(sensitivityBar_), sizeBar_));
        ComputeAllOutlines(set_);
    }
    if (dragging_) PushUndoSnapshot(true);
    dragging_ = movingRegion_ = resizing_ = false;
    lastDrag_ = {-1, -1};
}

void MotionEditorModel::RightDown(int32_t x, int32_t y) {
    HitTestRegions(x, y, set_, &anchor_, &hitRect_);
    if (set_.selected >= 0 && ValidRef(set_, hitRect_)) {
        movingRect_ = true;
        rectMoved_ = false;
    }
}

bool MotionEditorModel::RightUp() {
    bool moved = rectMoved_;
    if (movingRect_) {
        if (rectMoved_) PushUndoSnapshot(true);
        movingRect_ = false;
    }
    rectMoved_ = false;
    return !moved && selectedRegion() != nullptr;
}

std::optional<CanvasRect> MotionEditorModel::dragFrame() const {
    if (!dragging_ || resizing_ || movingRegion_ || lastDrag_ == CanvasPoint{-1, -1}) return std::nullopt;
    return CanvasRect{std::min(anchor_.x, lastDrag_.x), std::min(anchor_.y, lastDrag_.y),
                      std::max(anchor_.x, lastDrag_.x), std::max(anchor_.y, lastDrag_.y)};
}

void MotionEditorModel::MenuCommand(int command) {
    const int selected = set_.selected;
    if (selectedRegion() == nullptr) return;
    switch (command) {
    case kMenuDeleteRegion:
        RemoveRegionAt(set_, selected);
        set_.selected = -1;
        ComputeAllOutlines(set_);
        break;
    case kMenuDeleteRectangle:
        // The argument refers into the set itself, which works because DeleteRect finishes
        // comparing before it erases.
        if (ValidRef(set_, hitRect_)) DeleteRect(set_, set_.regions[hitRect_.region].rects[hitRect_.rect]);
        break;
    case kMenuLockRegion: set_.regions[selected].locked = true; break;
    case kMenuMoveToTop:
        // Taking the region out first frees its room under the caps that AddRegion checks.
        if (std::optional<MotionRegion> r = RemoveRegionAt(set_, selected)) AddRegion(set_, std::move(*r));
        ComputeAllOutlines(set_);
        break;
    case kMenuMoveToBottom:
        if (std::optional<MotionRegion> r = RemoveRegionAt(set_, selected)) {
            set_.regions.insert(set_.regions.begin(), std::move(*r));
            set_.selected = 0;
        }
        ComputeAllOutlines(set_);
        break;
    default: return;
    }
    hitRect_ = {};
    PushUndoSnapshot(true);
}

void MotionEditorModel::SensitivityChanged(int value) {
    // Moving the bar changes the region at once but records nothing; LevelBarReleased stores the
    // whole slide as one step.
    sensitivityBar_ = std::clamp(value, 0, 255);
    if (set_.selected >= 0 && set_.selected < static_cast<int>(set_.regions.size()))
        set_.regions[set_.selected].sensitivity = static_cast<uint8_t>(sensitivityBar_);
}

void MotionEditorModel::SizeChanged(int value) {
    sizeBar_ = std::max(value, 0);
    if (set_.selected >= 0 && set_.selected < static_cast<int>(set_.regions.size()))
        set_.regions[set_.selected].size = sizeBar_;
}

void MotionEditorModel::PushUndoSnapshot(bool mark) {
    modified_ = true;
    // position_ counts the snapshots up to the current one, so this drops what Redo could still
    // reach. With 5 snapshots and position_ 3, two go and the new one becomes the fourth.
    history_.resize(static_cast<size_t>(position_));
    history_.push_back(CopyRegionSet(set_));
    if (static_cast<int>(history_.size()) > kMotionHistorySteps) history_.erase(history_.begin());
    position_ = static_cast<int>(history_.size());
    if (const MotionRegion *r = selectedRegion()) {
        sizeBar_ = std::max(r->size, 0);
        sensitivityBar_ = r->sensitivity;
    }
    if (mark) previewRequested_ = true;
}

void MotionEditorModel::Undo() {
    if (position_ <= 1) return;
    modified_ = true;
    // The current snapshot is at position_ - 1, the one before it at position_ - 2: from position_
    // 3, history_[1] returns and position_ becomes 2.
    set_ = history_[static_cast<size_t>(position_ - 2)];
    --position_;
    hitRect_ = {};
}

void MotionEditorModel::Redo() {
    if (position_ >= static_cast<int>(history_.size())) return;
    modified_ = true;
    set_ = history_[static_cast<size_t>(position_)];
    ++position_;
    hitRect_ = {};
}

void MotionEditorModel::ClearHistory() {
    history_.clear();
    // Must fall to zero with the list, or the next snapshot's resize would fill history_ with
    // empty sets.
    position_ = 0;
}

bool MotionEditorModel::TakePreviewRequest() {
    const bool r = previewRequested_;
    previewRequested_ = false;
    return r;
}

}  // namespace nw
