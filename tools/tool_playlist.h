#pragma once
// vdp-tool playlist: the playlists of a data folder listed, written to M3U8 / M3U / XSPF files
// and made from them.

#include <string>
#include <vector>

namespace vdp {

// Runs "playlist list|export|import ..." (`args` begins with the sub-command). Reports go to
// standard output. Wrong arguments throw std::invalid_argument; a missing or damaged file, a
// bad playlist file, nothing to import, or a data folder in use by the running program throw
// std::runtime_error, with nothing written.
void RunPlaylistTool(const std::vector<std::string>& args);

} // namespace vdp
