// Local calendar conversions the recorder's schedule evaluation needs: the
// platform's local time by default, any other zone (or a fake) in tests.
#pragma once

#include <cstdint>
#include <ctime>

namespace nw {

class LocalCalendar {
public:
    virtual ~LocalCalendar() = default;
    // Seconds since 1970 to local calendar fields.
    virtual std::tm Break(int64_t seconds) const = 0;
    // Local calendar fields (tm_isdst -1: let the zone decide) to seconds.
    virtual int64_t Make(std::tm fields) const = 0;
};

// The machine's own time zone (localtime_r / mktime).
class SystemLocalCalendar : public LocalCalendar {
public:
    std::tm Break(int64_t seconds) const override;
    int64_t Make(std::tm fields) const override;
};

// Coordinated universal time (gmtime_r / timegm).
class UtcCalendar : public LocalCalendar {
public:
    std::tm Break(int64_t seconds) const override;
    int64_t Make(std::tm fields) const override;
};

}  // namespace nw
