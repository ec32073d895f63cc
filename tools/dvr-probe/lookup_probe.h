// The probe's name lookup (--lookup NAME [--lookup-port P]): no DVR; the
// name is asked of the lookup servers of NameServer.dat in the current
// folder, the first one first and the second when the first gives no
// address. Prints "address A.B.C.D" and "ports P1 P2", or "error TEXT".
// Exits 0 when an address was found, 1 when the service answered without
// one, 3 when no lookup server could be asked.
#pragma once

namespace nwprobe {

bool WantsLookup(int argc, char **argv);
int RunLookupProbe(int argc, char **argv);

}  // namespace nwprobe
