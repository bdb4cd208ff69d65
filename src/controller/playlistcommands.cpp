// The "pl=word@token" commands of the playlist pane and the add-to-playlist window.

#include "controller/vdadmin.h"

#include "platform/platform.h"
#include "playlists/vdplaylists.h"

#include <map>

namespace vdp {

namespace {

// A token may be at most this long; the rest of the link is ignored.
constexpr size_t MaxTokenLength = 100;

// Busy for as long as it lives.
class TBusyGuard {
public:
    explicit TBusyGuard(TVdAdmin& admin) : FAdmin(admin) { FAdmin.Busy(true); }
    ~TBusyGuard() { FAdmin.Busy(false); }
    TBusyGuard(const TBusyGuard&) = delete;
    TBusyGuard& operator=(const TBusyGuard&) = delete;

private:
    TVdAdmin& FAdmin;
};

// Targets of the commands. A link may outlive its node or name a node of another kind;
// each answers nullptr then and the command does nothing.
TVdPlaylist* AsPlaylist(TVdAdmin& admin, TXMLNode* node) {
    auto* playlist = dynamic_cast<TVdPlaylist*>(node);
    return playlist && playlist->Parent == admin.Setup().Playlists() ? playlist : nullptr;
}

TXMLNode* AsEntry(TVdAdmin& admin, TXMLNode* node) {
    return AsPlaylist(admin, PlaylistOfEntry(node)) ? node : nullptr;
}

TVdMedia* AsMedia(TXMLNode* node) {
    return dynamic_cast<TVdMedia*>(node);
}
TVdSong* AsSong(TXMLNode* node) {
    return dynamic_cast<TVdSong*>(node);
}

TVdPlaylists& Playlists(TVdAdmin& admin) {
    return *admin.Setup().Playlists();
}

void OpCreate(TVdAdmin& admin, TXMLNode*) {
    if (TVdPlaylist* playlist = Playlists(admin).CreateNew()) Playlists(admin).OpenPL(playlist);
}

void OpOpen(TVdAdmin& admin, TXMLNode* node) {
    if (TVdPlaylist* playlist = AsPlaylist(admin, node)) Playlists(admin).OpenPL(playlist);
}

void OpClose(TVdAdmin& admin, TXMLNode*) {
    Playlists(admin).OpenPL(nullptr);
}

void OpView(TVdAdmin& admin, TXMLNode* node) {
    if (TVdSong* song = AsSong(node)) admin.ViewSong(song);
}

// Chooses the recording that plays next, outside any playlist; does not start it.
void OpPlay(TVdAdmin& admin, TXMLNode* node) {
    TVdMedia* media = AsMedia(node);
    if (!media) return;
    admin.Playback().ChooseNext(media);
}

// Plays one entry; a playlist already playing stays the one that continues.
void OpPlayN(TVdAdmin& admin, TXMLNode* node) {
    TVdMedia* media = AsMedia(node);
    if (!media) return;
    TBusyGuard busy(admin);
    TVdPlaylist* open = nullptr;
    if (!admin.Playback().PlayingPlaylist()) {
        open = Playlists(admin).GetOpenPlaylist();
        Playlists(admin).OpenPL(open);
    }
    admin.Playback().PlayEntry(media, open);
}

void OpPlayAll(TVdAdmin& admin, TXMLNode* node) {
    TVdPlaylist* playlist = AsPlaylist(admin, node);
    if (!playlist) return;
    TBusyGuard busy(admin);
    admin.Playback().PlayAll(playlist);
}

void OpLoop(TVdAdmin& admin, TXMLNode*) {
    admin.Setup().SetLoopPlaylist(!admin.Setup().GetLoopPlaylist());
    admin.Setup().PlaylistsChanged();
}

void OpShuffle(TVdAdmin& admin, TXMLNode*) {
    admin.Setup().SetShufflePlaylist(!admin.Setup().GetShufflePlaylist());
    admin.Setup().PlaylistsChanged();
}

void OpRepeatOne(TVdAdmin& admin, TXMLNode*) {
    admin.Setup().SetRepeatOne(!admin.Setup().GetRepeatOne());
    admin.Setup().PlaylistsChanged();
}

void OpFocus(TVdAdmin& admin, TXMLNode*) {
    admin.Setup().SetFocusPlaylist(!admin.Setup().GetFocusPlaylist());
    admin.Setup().PlaylistsChanged();
}

void OpAdd(TVdAdmin& admin, TXMLNode* node) {
    if (TVdMedia* media = AsMedia(node)) admin.AddToPlaylist(media);
}

void OpAddOpen(TVdAdmin& admin, TXMLNode* node) {
    if (TVdMedia* media = AsMedia(node)) admin.AddToOpenPlaylist(media);
}

// Says why when nothing could be added: silence would look like a broken link.
void OpRandom(TVdAdmin& admin, TXMLNode* node) {
    TVdPlaylist* playlist = AsPlaylist(admin, node);
    if (!playlist) return;
    TXMLNodeList downloaded = admin.Data().GetLocalMediaList();
    const bool none = downloaded.Count() == 0;
    if (playlist->AddRandomSong(std::move(downloaded))) return;
    admin.Notice(
        none ? "No song was added: a random song is taken from the downloaded recordings, and none is "
               "downloaded yet."
             : "No song was added: the song of every downloaded recording is in this playlist already.");
}

void OpRemove(TVdAdmin& admin, TXMLNode* node) {
    TXMLNode* entry = AsEntry(admin, node);
    if (!entry) return;
    // An entry whose song left the database cannot be named in the question; it stays.
    const TVdSong* song = PlaylistOfEntry(entry)->GetSong(entry->MyIndex());
    if (!song) return;
    if (!admin.Confirm(entry->Name.substr(1, 4) + " - " + song->Titles() + "\r\n\r\nRemove from playlist?"))
        return;
    entry->DeleteNode();
    admin.Setup().SaveQuiet();
}

void OpDelete(TVdAdmin& admin, TXMLNode* node) {
    TVdPlaylist* playlist = AsPlaylist(admin, node);
    if (!playlist || !admin.Confirm("Delete this playlist?")) return;
    // The recording that plays goes on alone: nothing may point at the playlist once it is gone.
    if (playlist == admin.Playback().PlayingPlaylist()) admin.Playback().ClearMediaList();
    playlist->DeleteNode();
    Playlists(admin).OpenPL(nullptr);
    admin.Setup().SaveQuiet();
}

void OpRename(TVdAdmin& admin, TXMLNode* node) {
    TVdPlaylist* playlist = AsPlaylist(admin, node);
    if (playlist && playlist->Rename()) admin.Setup().SaveQuiet();
}

void OpUp(TVdAdmin& admin, TXMLNode* node) {
    if (TXMLNode* entry = AsEntry(admin, node)) entry->MoveUp();
}

void OpDown(TVdAdmin& admin, TXMLNode* node) {
    if (TXMLNode* entry = AsEntry(admin, node)) entry->MoveDown();
}

using TPlaylistOp = void (*)(TVdAdmin&, TXMLNode*);

const std::map<std::string, TPlaylistOp, std::less<>>& PlaylistOps() {
    static const std::map<std::string, TPlaylistOp, std::less<>> ops = {
        {"create", OpCreate}, {"open", OpOpen},       {"new", OpOpen},
        {"close", OpClose},   {"view", OpView},       {"play", OpPlay},
        {"play_n", OpPlayN},  {"playall", OpPlayAll}, {"loop", OpLoop},
        {"focus", OpFocus},   {"add", OpAdd},         {"addopen", OpAddOpen},
        {"random", OpRandom}, {"remove", OpRemove},   {"delete", OpDelete},
        {"rename", OpRename}, {"up", OpUp},           {"down", OpDown},
        {"dn", OpDown},       {"shuffle", OpShuffle}, {"repeat1", OpRepeatOne},
    };
    return ops;
}

} // namespace

void TVdAdmin::AddToPlaylist(TVdMedia* media) {
    if (IsBusy()) return;
    if (!media) media = FPlayback->PlayingMedia();
    if (!media) return;
    TAddToPlaylistWindow window;
    window.Load(media, FSetup->Playlists());
    Platform().ShowAddToPlaylist(window);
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

void TVdAdmin::DoPlaylistOperation(const std::string& op) {
    const size_t at = op.find('@');
    const std::string word = op.substr(0, at);
    const std::string token = at == std::string::npos ? std::string() : op.substr(at + 1, MaxTokenLength);
    const auto& ops = PlaylistOps();
    const auto found = ops.find(word);
    if (found == ops.end()) return;
    TXMLNode* target = token.empty() ? nullptr : TXMLNode::Instance2TXMLNode(token);
    found->second(*this, target);
}

} // namespace vdp
