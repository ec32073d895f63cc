// The record schedules going to the DVR, and the tables of a display as the
// scheduler dialog edits them.
#pragma once

#include <vector>

#include "connection/camera_display.h"
#include "dialogs/schedule_edit_model.h"

namespace nw {

// The display's schedule tables, one per camera.
std::vector<ScheduleTable> ScheduleTablesOf(const CameraDisplay &d);
// Writes the tables back into the display (at most 1000 entries each).
void StoreScheduleTables(CameraDisplay &d, const std::vector<ScheduleTable> &tables);

// Sends each step of the plan under the display's command lock: 'C' 26.0,
// the camera number as int32 when the step says so, then the schedule with
// every non-zero seconds value moved into the DVR's time by -zoneShift.
// False when a send failed (the rest is not sent).
bool SendSchedulePlan(CameraDisplay &d, const std::vector<ScheduleSendStep> &plan,
                      const std::vector<ScheduleTable> &tables, int32_t zoneShift);

}  // namespace nw
