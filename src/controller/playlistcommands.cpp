// Adding a recording to a playlist: through the add-to-playlist window, or at once to the open one.

#include "controller/vdadmin.h"

#include "platform/platform.h"
#include "playlists/vdplaylists.h"

namespace vdp {

void TVdAdmin::AddToPlaylist(TVdMedia* media) {
    if (IsBusy()) return;
    if (!media) media = FPlayback->PlayingMedia();
    if (!media) return;
    TAddToPlaylistWindow window;
    window.Load(media, FSetup->Playlists());
    FPlatform.ShowAddToPlaylist(window);
    FView.PlaylistsChanged();
}

// One step, no window: to the open playlist, else to the first (Favorites), saying what was done.
void TVdAdmin::AddToOpenPlaylist(TVdMedia* media) {
    if (IsBusy()) return;
    if (!media) media = FPlayback->PlayingMedia();
    const TVdSong* song = media ? media->Song() : nullptr;
    if (!song) return;
    TVdPlaylists& playlists = *FSetup->Playlists();
    TVdPlaylist* playlist = playlists.GetOpenPlaylist();
    if (!playlist) playlist = playlists.GetPlaylist(0);
    if (!playlist) return;
    const std::string what =
        "Song " + std::to_string(song->Number()) + ", recording #" + std::to_string(media->MyIndex() + 1);
    const std::string title = "\u201C" + playlist->Titles() + "\u201D";
    if (playlist->ContainsMedia(media))
        Notice(what + " is in " + title + " already.");
    else if (!media->HasFile())
        Notice(what + " is not downloaded: playlists hold downloaded recordings. Download it first.");
    else {
        playlist->AddSong(media);
        Notice(what + " was added to " + title + ".");
    }
}

} // namespace vdp
