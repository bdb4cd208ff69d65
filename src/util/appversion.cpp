#include "util/appversion.h"

#ifndef VDP_FILE_VERSION
#define VDP_FILE_VERSION "N/A"
#endif

namespace vdp {

std::string AppVersion() { return VDP_FILE_VERSION; }

} // namespace vdp
