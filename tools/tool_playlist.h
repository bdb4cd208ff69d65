#pragma once
// vdp-tool playlist: the playlists of a data folder listed, written to M3U8 / M3U / XSPF files
// and made from them.

#include <string>
#include <vector>

namespace vdp {

class TXmlFile;

// Loads the document `path` (plain or compressed) into `doc`; a missing, unreadable or damaged
// file throws std::runtime_error saying which and why.
void LoadDocument(TXmlFile& doc, const std::string& path);

// Runs "playlist list|export|import ..." (`args` begins with the sub-command). Reports go to
// standard output. Wrong arguments throw std::invalid_argument; a missing or damaged file, a
// bad playlist file, nothing to import, or a data folder in use by the running program throw
// std::runtime_error, with nothing written.
void RunPlaylistTool(const std::vector<std::string>& args);

} // namespace vdp
