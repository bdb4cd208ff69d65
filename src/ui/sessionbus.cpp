/*
 * Looks for the bus address in the environment first, then for a bus socket in the runtime folder.
 */
#include "ui/sessionbus.h"

#include <QFileInfo>
#include <QString>

namespace vdp {

bool SessionBusAnnounced() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + "/bus");
}

} // namespace vdp
