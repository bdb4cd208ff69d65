#pragma once
// The running program's version and its name on the desktop.

#include <string>

namespace vdp {

// Four numbers separated by ".".
std::string AppVersion();

// The program's id on the desktop: its desktop entry's name and the root of its bus names.
inline constexpr char AppId[] = "org.veladrin.Player";

} // namespace vdp
