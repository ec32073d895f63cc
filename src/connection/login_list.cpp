/*
 * Reads login records from a socket into a local list until an empty name ends it, then replaces
 * the caller's list in one move.
 */
#include "connection/login_list.h"

#include "connection/wire_fields.h"

namespace nw {

bool ReceiveLoginList(SocketHandle s, int32_t zoneShift, std::vector<LoginRecord> &list) {
    FieldReader r(s);
    std::vector<LoginRecord> out;
    for (;;) {
        LoginRecord rec;
        if (!r.text(rec.name, sizeof rec.name)) return false;
        if (rec.name[0] == 0) break;
        rec.a = r.i32();
        rec.loginTime = ShiftSeconds(r.i32(), zoneShift);
        rec.b = r.i32();
        if (!r.ok()) return false;
        // Checked before the push, so exactly kMaxLoginRecords records pass and one more fails the
        // read.
        if (static_cast<int>(out.size()) >= kMaxLoginRecords) return false;
        if (out.size() == out.capacity()) out.reserve(out.size() + 100);
        out.push_back(rec);
    }
    list = std::move(out);
    return true;
}

}  // namespace nw
