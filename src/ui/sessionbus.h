#pragma once
// The desktop's session bus, used only when one is there already.

namespace vdp {

// True when the environment names a session bus (none is started on the program's behalf).
bool SessionBusAnnounced();

} // namespace vdp
