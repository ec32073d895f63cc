/*
 * Moves schedule tables between a camera display and the vectors the editor works on, and sends
 * them to the server as a plan tells. Both copying directions hold the entry count within
 * kMaxScheduleEntries. Sending stops at the first failure, so earlier steps may already have gone
 * out.
 */
#include "dialogs/schedule_send.h"

#include <algorithm>

#include "connection/action_packet.h"
#include "connection/schedule_wire.h"
#include "connection/timed_mutex.h"
#include "platform/byte_io.h"

namespace nw {

std::vector<ScheduleTable> ScheduleTablesOf(const CameraDisplay &d) {
    std::vector<ScheduleTable> tables(kMaxCameras);
    for (int j = 0; j < kMaxCameras; ++j) {
        const int n = std::clamp(d.scheduleCounts[j], 0, kMaxScheduleEntries);
        tables[j].assign(d.schedules[j].begin(), d.schedules[j].begin() + n);
    }
    return tables;
}

void StoreScheduleTables(CameraDisplay &d, const std::vector<ScheduleTable> &tables) {
    for (int j = 0; j < kMaxCameras && j < static_cast<int>(tables.size()); ++j) {
        const int n = std::min<int>(static_cast<int>(tables[j].size()), kMaxScheduleEntries);
        std::copy(tables[j].begin(), tables[j].begin() + n, d.schedules[j].begin());
        // Entries past n are left in place; the count is what ends the schedule.
        d.scheduleCounts[j] = n;
    }
}

bool SendSchedulePlan(CameraDisplay &d, const std::vector<ScheduleSendStep> &plan,
                      const std::vector<ScheduleTable> &tables, int32_t zoneShift) {
    // Held over the whole plan, so no other sender using this lock can get between an action and
    // its payload.
    TimedLock lock(d.commandMutex.get());
    for (const ScheduleSendStep &step : plan) {
        // A step whose table does not exist is skipped and does not count as a failure.
        if (step.table < 0 || step.table >= static_cast<int>(tables.size())) continue;
        const ScheduleTable &table = tables[step.table];
        if (!sendAction(d, 'C', subcommand::kRecordSchedule)) return false;
        if (step.withNumber) {
            ByteWriter w;
            w.i32(step.camera);
            const std::vector<uint8_t> bytes = w.take();
            if (!sendPayload(d, bytes.data(), bytes.size())) return false;
        }
        const int n = std::min<int>(static_cast<int>(table.size()), kMaxScheduleEntries);
        if (!SendRecordSchedule(d.socket.load(), table.data(), n, zoneShift)) return false;
    }
    return true;
}

}  // namespace nw
