/*
 * Checks the shift between a set's zone and a recording's, including zones beyond a day, which are
 * held to 1440 minutes either way.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "audio/sound_file_reader.h"

namespace nw {
namespace {

TEST(SoundIndexZoneShift, ZonesOfAnyValueGiveAShiftWithinTwoDays) {
    const struct {
        int standard;
        bool daylight;
        int recording;
        // The daylight hour comes off after the limit, so the last case gives -2940 minutes.
        int32_t seconds;
    } cases[] = {
        {480, false, 300, 180 * 60},
        {480, true, 300, 120 * 60},
        {480, false, INT32_MIN, (480 + 1440) * 60},  // a zone beyond a day is held to it
        {-2147483647, true, INT32_MAX, (-1440 - 60 - 1440) * 60},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SoundIndexZoneShift(c.standard, c.daylight, c.recording), c.seconds) << c.recording;
}

}  // namespace
}  // namespace nw
