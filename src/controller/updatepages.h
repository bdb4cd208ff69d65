#pragma once
// Pieces of the update command's pages.

#include <string>

namespace vdp {

// The heading: 1 translations, 2 software version, 3 software download.
std::string MsgTitle(int kind);

inline constexpr char BackLink[] = "<h3><a href=\"cmd:reload_song\">Back to the player</a></h3>";

} // namespace vdp
