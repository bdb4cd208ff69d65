// The "Add song to playlist" window's page and clicks; the desktop only shows it.

#include "playlists/vdplaylists.h"

namespace vdp {

void TAddToPlaylistWindow::Load(TVdMedia* media, TVdPlaylists* playlists) {
    FMedia = media;
    FPlaylists = playlists;
    FLines.clear();
    if (playlists) playlists->AddToPlaylistHTML(FLines, media);
}

std::string TAddToPlaylistWindow::Html() const {
    std::string html;
    for (const std::string& line : FLines)
        html += line + "\n";
    return html;
}

bool TAddToPlaylistWindow::HVClick(const std::string& target) {
    if (target == "cancel") return true;
    // A playlist made here (its title asked for) takes the recording at once.
    if (target == "new") {
        if (FPlaylists && FMedia)
            if (TVdPlaylist* created = FPlaylists->CreateNew()) created->AddSong(FMedia);
        return true;
    }
    // Only a playlist of the settings the page was built from takes the recording.
    auto* playlist = dynamic_cast<TVdPlaylist*>(TXMLNode::Instance2TXMLNode(target));
    if (playlist && FPlaylists && playlist->Parent() == FPlaylists) playlist->AddSong(FMedia);
    return true;
}

} // namespace vdp
