#pragma once
// The running program's version: four numbers separated by ".".

#include <string>

namespace vdp {

std::string AppVersion();

} // namespace vdp
