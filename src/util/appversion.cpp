/*
 * Passes on the file version set in the build configuration.
 */
#include "util/appversion.h"

#include "util/buildconfig.h"

namespace vdp {

std::string AppVersion() {
    return config::FileVersion;
}

} // namespace vdp
