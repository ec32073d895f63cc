// Recording fakes for the interfaces the recordings side calls.
#pragma once

#include "recordings/recordings_observer.h"

namespace nwtest {

class CountingObserver : public nw::RecordingsObserver {
public:
    void LocalRecordingsChanged() override { ++changes; }
    int changes = 0;
};

}  // namespace nwtest
