/*
 * Turns pointer positions into frame numbers for knobs and wheels, working only on the values and
 * structs passed in. TurnKnob takes an angle of the kind PointAngle returns and stops at the end
 * frames, while DragWheel takes pixels and wraps round. Both move their reference only by the
 * steps counted, so a remainder carries over to the next move.
 */
#include "skinning/skin_knob.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace nw {

float PointAngle(int x, int y, int cx, int cy) {
    float dy = static_cast<float>(static_cast<int64_t>(y) - cy);
    float dx = static_cast<float>(static_cast<int64_t>(x) - cx);
    float a = std::atan2(dy, dx) * kDegreesPerRadian;
    if (a < 0) a += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

KnobSettings BoundKnobSettings(int frameCount, int restFrameFromOne, double degreesPerFrame, int periodMs) {
    KnobSettings s;
    s.frameCount = std::clamp(frameCount, 1, kMaxKnobFrames);
    // The frame is given from 1 and kept from 0: with four frames, 3 becomes 2 and 9 becomes 3.
    s.restFrame = std::clamp(restFrameFromOne, 1, s.frameCount) - 1;
    bool usable = std::isfinite(degreesPerFrame) && degreesPerFrame > 0 && degreesPerFrame <= 360.0;
    s.degreesPerFrame = usable ? static_cast<float>(degreesPerFrame) : 0.0f;
    s.periodMs = std::clamp(periodMs, kMinKnobPeriodMs, kMaxKnobPeriodMs);
    return s;
}

bool TurnKnob(KnobMotion &knob, float pointAngle) {
    // Written as a negation so that NaN is refused too.
    if (!(knob.degreesPerFrame > 0)) return false;
    float d = pointAngle - knob.angle;
    // Takes the short way round: from 350 to 10 degrees the difference is -340, which becomes 20.
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d < -180.0f) {
        d += 360.0f;
    }
    if (std::fabs(d) <= knob.degreesPerFrame) return false;
    // No turn passes more frames than a knob has; bound before converting.
    float whole = std::trunc(d / knob.degreesPerFrame);
    whole = std::clamp(whole, -static_cast<float>(kMaxKnobFrames), static_cast<float>(kMaxKnobFrames));
    int steps = static_cast<int>(whole);
    int before = knob.currentFrame;
    int target = std::clamp(before + steps, 0, knob.frameCount - 1);
    steps = target - before;
    knob.currentFrame = target;
    // At 10 degrees per frame a move of 25 turns two frames and advances the reference by 20,
    // leaving 5 for later.
    knob.angle += static_cast<float>(steps) * knob.degreesPerFrame;
    if (knob.angle > 360.0f) {
        knob.angle -= 360.0f;
    } else if (knob.angle < 0.0f) {
        knob.angle += 360.0f;
    }
    return target != before;
}

int DragWheel(WheelMotion &wheel, int x, int y) {
    int64_t dx = static_cast<int64_t>(x) - wheel.lastX;
    if (dx <= kWheelStepPixels && dx >= -kWheelStepPixels) return 0;
    int64_t steps = dx / kWheelStepPixels;
    int count = std::max(1, wheel.frameCount);
    int64_t frame = (wheel.currentFrame + steps) % count;
    // The remainder of a negative number is negative in C++: one step back from frame 0 of 4 gives
    // -1, then 3.
    if (frame < 0) frame += count;
    wheel.currentFrame = static_cast<int>(frame);
    wheel.lastX = static_cast<int>(wheel.lastX + steps * kWheelStepPixels);
    wheel.lastY = y;
    return static_cast<int>(steps);
}

bool KnobPictureHasExtension(const std::string &path) {
    // Only the file name is searched, so the dot in "a.b/knob" does not count.
    size_t slash = path.find_last_of("/\\");
    return path.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

}  // namespace nw
