#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "skinning/skin_knob.h"

namespace nw {
namespace {

TEST(KnobRules, AnglesRunClockwiseFromTheRightWithYDown) {
    EXPECT_NEAR(PointAngle(10, 0, 0, 0), 0.0f, 1e-3);
    EXPECT_NEAR(PointAngle(0, 10, 0, 0), 90.0f, 1e-3);
    EXPECT_NEAR(PointAngle(-10, 0, 0, 0), 180.0f, 1e-3);
    EXPECT_NEAR(PointAngle(0, -10, 0, 0), 270.0f, 1e-3);
    EXPECT_NEAR(PointAngle(30, 30, 20, 20), 45.0f, 1e-4);
    float far = PointAngle(INT_MAX, INT_MIN, INT_MIN, INT_MAX);
    EXPECT_GE(far, 0.0f);
    EXPECT_LT(far, 360.0f);
}

TEST(KnobRules, TurnsByWholeFramesHeldAtTheEnds) {
    struct Turn {
        int frames, current;
        float angle, to;
        int frameAfter;
        float angleAfter;
        bool changed;
    } turns[] = {
        {16, 8, 100, 140, 10, 130, true},  // 40 degrees at 15 a frame: 2 frames, 30 degrees
        {16, 8, 100, 60, 6, 70, true},     // and back
        {16, 8, 100, 115, 8, 100, false},  // exactly one frame's degrees is not enough
        {16, 8, 350, 20, 10, 20, true},    // across 0 degrees
        {16, 8, 10, 340, 6, 340, true},    // back across 0 degrees
        {4, 3, 100, 140, 3, 100, false},   // already on the last frame
        {4, 2, 100, 150, 3, 115, true},    // 3 frames asked, 1 left: the angle moves by 1
        {4, 0, 100, 40, 0, 100, false},    // held at the first frame
    };
    for (const Turn &t : turns) {
        KnobMotion k;
        k.frameCount = t.frames;
        k.currentFrame = t.current;
        k.degreesPerFrame = 15;
        k.angle = t.angle;
        EXPECT_EQ(TurnKnob(k, t.to), t.changed) << t.angle << " -> " << t.to;
        EXPECT_EQ(k.currentFrame, t.frameAfter) << t.angle << " -> " << t.to;
        EXPECT_NEAR(k.angle, t.angleAfter, 1e-3) << t.angle << " -> " << t.to;
    }
}

TEST(KnobRules, SkinSettingsAreHeldToUsableValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int frames, rest;
        double degrees;
        int period;
        KnobSettings want;
    } cases[] = {
        {16, 8, 22.5, 120, {16, 7, 22.5f, 120}},
        {0, 0, 0, 0, {1, 0, 0, kMinKnobPeriodMs}},
        {INT_MAX, INT_MAX, 1e300, INT_MAX, {kMaxKnobFrames, kMaxKnobFrames - 1, 0, kMaxKnobPeriodMs}},
        {INT_MIN, INT_MIN, -15, INT_MIN, {1, 0, 0, kMinKnobPeriodMs}},
        {5, 9, nan, 200, {5, 4, 0, 200}},
    };
    for (const Case &c : cases) {
        KnobSettings s = BoundKnobSettings(c.frames, c.rest, c.degrees, c.period);
        EXPECT_EQ(s.frameCount, c.want.frameCount) << c.frames;
        EXPECT_EQ(s.restFrame, c.want.restFrame) << c.rest;
        EXPECT_EQ(s.degreesPerFrame, c.want.degreesPerFrame) << c.degrees;
        EXPECT_EQ(s.periodMs, c.want.periodMs) << c.period;
    }
    // A knob without usable degrees never turns; a tiny one turns to its end.
    KnobMotion still;
    still.frameCount = 8;
    EXPECT_FALSE(TurnKnob(still, 170));
    KnobMotion tiny;
    tiny.frameCount = 8;
    tiny.degreesPerFrame = 1e-30f;
    EXPECT_TRUE(TurnKnob(tiny, 170));
    EXPECT_EQ(tiny.currentFrame, 7);
}

TEST(WheelRules, StepsEveryFourPixelsAndWraps) {
    WheelMotion w;
    EXPECT_EQ(DragWheel(w, 4, 0), 0);  // not more than four pixels
    EXPECT_EQ(DragWheel(w, 9, 3), 2);  // two steps, one pixel kept
    EXPECT_EQ(w.currentFrame, 2);
    EXPECT_EQ(w.lastX, 8);
    EXPECT_EQ(w.lastY, 3);
    EXPECT_EQ(DragWheel(w, 13, 0), 1);  // the kept pixel counts
    EXPECT_EQ(w.currentFrame, 3);
    EXPECT_EQ(DragWheel(w, 13, 50), 0);  // vertical moves do nothing
    WheelMotion left;
    EXPECT_EQ(DragWheel(left, -5, 0), -1);
    EXPECT_EQ(left.currentFrame, 3);  // left from frame 0
    EXPECT_EQ(DragWheel(left, -25, 0), -5);
    EXPECT_EQ(left.currentFrame, 2);
    WheelMotion far;
    far.lastX = INT_MIN;
    EXPECT_EQ(DragWheel(far, INT_MAX, 0), (int64_t{INT_MAX} - INT_MIN) / 4);
    EXPECT_GE(far.currentFrame, 0);
    EXPECT_LT(far.currentFrame, 4);
}

}  // namespace
}  // namespace nw
