// The editor's region set to and from the form the DVR exchanges.
#pragma once

#include "connection/motion_wire.h"
#include "dialogs/motion_region_geometry.h"

namespace nw {

// The set as the DVR sent it: nothing is merged, the outlines are computed.
// At most 100 regions and 1000 rectangles are kept, coordinates are held
// within the coordinate bound and a selected index naming no region is -1.
MotionRegionSet RegionSetFromWire(const WireMotionRegionSet &wire);
WireMotionRegionSet RegionSetToWire(const MotionRegionSet &set);

}  // namespace nw
