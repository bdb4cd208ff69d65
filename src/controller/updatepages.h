#pragma once
// Pieces of the update command's pages.

#include "util/commandlink.h"

#include <string>

namespace vdp {

// The heading: 1 translations, 2 software version, 3 software download.
std::string MsgTitle(int kind);

// Back from an update's page to the song shown before.
inline std::string BackLink(const char* caption = "Back to the player") {
    return "<h3>" + CommandAnchor(CommandHref("reload_song"), caption) + "</h3>";
}

} // namespace vdp
