// Sets the process time zone (TZ) for one test and puts the old one back.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace nwtest {

class ZoneScope {
public:
    explicit ZoneScope(const char *tz) {
        if (const char *old = std::getenv("TZ")) {
            had_ = true;
            old_ = old;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneScope() {
        if (had_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope &) = delete;
    ZoneScope &operator=(const ZoneScope &) = delete;

private:
    bool had_ = false;
    std::string old_;
};

}  // namespace nwtest
