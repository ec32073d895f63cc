// The turning rules of knobs and wheels, without a window: a knob turns by
// whole frames around a centre and is held at its first and last frame; a
// wheel steps through its frames cyclically as it is dragged sideways.
#pragma once

#include <string>

namespace nw {

// Degrees per radian as a single-precision value.
inline constexpr float kDegreesPerRadian = 57.295826f;
// Horizontal pixels per wheel step (a move must exceed it).
inline constexpr int kWheelStepPixels = 4;
inline constexpr int kWheelFrameCount = 4;
// The most frames a knob may have: one per degree.
inline constexpr int kMaxKnobFrames = 360;
// The knob's report period is held within these bounds.
inline constexpr int kMinKnobPeriodMs = 10;
inline constexpr int kMaxKnobPeriodMs = 60000;

// The angle of (x, y) around (cx, cy) in degrees, in [0, 360).
float PointAngle(int x, int y, int cx, int cy);

struct KnobMotion {
    int frameCount = 1;
    int restFrame = 0;  // from 0
    int currentFrame = 0;
    // 0 when the skin gave no usable value: the knob then does not turn.
    float degreesPerFrame = 0;
    float angle = 0;  // reference angle of the drag
};
// The settings of a knob line held to usable values: the frame count within
// 1..kMaxKnobFrames, the rest frame (given from 1) within the frames, the
// degrees per frame positive and finite (else 0), the period within bounds.
struct KnobSettings {
    int frameCount = 1;
    int restFrame = 0;  // from 0
    float degreesPerFrame = 0;
    int periodMs = kMinKnobPeriodMs;
};
KnobSettings BoundKnobSettings(int frameCount, int restFrameFromOne, double degreesPerFrame, int periodMs);

// A move of the drag to a point at pointAngle: turns by the whole frames the
// angle passed, held within the frames; the reference angle follows by the
// frames actually turned. Returns true when the frame changed.
bool TurnKnob(KnobMotion &knob, float pointAngle);

struct WheelMotion {
    int frameCount = kWheelFrameCount;
    int currentFrame = 0;
    int lastX = 0;
    int lastY = 0;
};
// A move of the drag to (x, y): the whole steps of kWheelStepPixels passed
// (0 when the move is not more than one step's pixels); the frame wraps.
int DragWheel(WheelMotion &wheel, int x, int y);

// The frame pictures of a knob picture: false when the file name has no
// extension (no frames can be named).
bool KnobPictureHasExtension(const std::string &path);

}  // namespace nw
