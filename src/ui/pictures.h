#pragma once
// The program's own pictures (compiled-in resources) as Qt pixmaps and icons.

#include <QIcon>
#include <QPixmap>

namespace vdp {

// The resource `name` ("STOP_PNG"); a null pixmap when missing.
QPixmap ResPixmap(const char* name);

// The desktop icon theme's `themeName` when `fromTheme` and the theme has it, else the resource
// `fallback`; either way with a disabled look that is plainly faded.
QIcon CommandIcon(const char* themeName, const char* fallback, bool fromTheme);

} // namespace vdp
