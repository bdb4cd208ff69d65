#pragma once
// The heading of the update command's pages.

#include <string>

namespace vdp {

// 1: translations, 2: software version, 3: software download.
std::string MsgTitle(int kind);

} // namespace vdp
