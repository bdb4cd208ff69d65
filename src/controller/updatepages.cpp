/*
 * Builds the heading; kind indexes the table directly, so it must be 0 to 3.
 */
#include "controller/updatepages.h"

namespace vdp {

std::string MsgTitle(int kind) {
    static const char* const what[] = {"", "translations", "software version", "software download"};
    return std::string("<font size=+2><h2>Updating: ") + what[kind] + "</h2>";
}

} // namespace vdp
