// The controller's playlist operations: the "pl=word@token" commands of the pane, playlist
// play and the step from one entry to the next.

#include "controller/vdadmin.h"

#include "platform/platform.h"
#include "playlists/vdplaylists.h"

#include <map>

namespace vdp {

namespace {

// A token may be at most this long; the rest of the link is ignored.
constexpr size_t MaxTokenLength = 100;

// Keeps the controller's loading count raised while it lives, so player reports are ignored.
class TLoadingGuard {
public:
    // Counting instead of setting a flag lets guards nest: when an inner one ends, the count stays
    // raised for the outer one. The count is held by reference, so it must outlive the guard.
    explicit TLoadingGuard(int32_t& count) : FCount(count) { ++FCount; }
    ~TLoadingGuard() { --FCount; }
    TLoadingGuard(const TLoadingGuard&) = delete;
    TLoadingGuard& operator=(const TLoadingGuard&) = delete;

private:
    int32_t& FCount;
};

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
    // The cast drops nodes of another kind, and the parent test drops a playlist that hangs
    // anywhere but in the current settings' list. What passes can go to OpenPL, which stores a
    // position in that list.
    auto* playlist = dynamic_cast<TVdPlaylist*>(node);
    return playlist && playlist->Parent == admin.Setup->Playlists() ? playlist : nullptr;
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
    return *admin.Setup->Playlists();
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
    // This also forgets the playing playlist, so playback does not go on to its next entry after
    // this recording.
    admin.ClearMediaList();
    admin.NextMedia = media;
    admin.UpdateUI(uiButtons);
}

// Plays one entry; a playlist already playing stays the one that continues.
void OpPlayN(TVdAdmin& admin, TXMLNode* node) {
    TVdMedia* media = AsMedia(node);
    if (!media) return;
    TBusyGuard busy(admin);
    // With no playlist playing, the open one takes that part, so later steps have a list to walk.
    // If A plays while B is open, the entry plays and A still continues.
    if (!admin.PlayingPlaylist) {
        admin.PlayingPlaylist = admin.GetOpenPlaylist();
        Playlists(admin).OpenPL(admin.PlayingPlaylist);
    }
    admin.NextMedia = media;
    admin.PlaylistMedia = media;
    admin.Play();
    admin.UpdateUI(uiPlaylists);
    admin.UpdateUI(uiButtons);
}

void OpPlayAll(TVdAdmin& admin, TXMLNode* node) {
    TVdPlaylist* playlist = AsPlaylist(admin, node);
    if (!playlist) return;
    // Forgetting the old place and stepping by 0 starts at the playlist's first playable
    // recording. PlaylistNext stops playback when there is none.
    admin.PlaylistMedia = nullptr;
    TBusyGuard busy(admin);
    admin.PlayingPlaylist = playlist;
    admin.PlaylistNext(0);
}

void OpLoop(TVdAdmin& admin, TXMLNode*) {
    admin.Setup->SetLoopPlaylist(!admin.Setup->GetLoopPlaylist());
    admin.UpdateUI(uiPlaylists);
}

void OpFocus(TVdAdmin& admin, TXMLNode*) {
    admin.Setup->SetFocusPlaylist(!admin.Setup->GetFocusPlaylist());
    admin.UpdateUI(uiPlaylists);
}

void OpAdd(TVdAdmin& admin, TXMLNode* node) {
    if (TVdMedia* media = AsMedia(node)) admin.AddToPlaylist(media);
}

void OpRandom(TVdAdmin& admin, TXMLNode* node) {
    if (TVdPlaylist* playlist = AsPlaylist(admin, node))
        playlist->AddRandomSong(admin.Data->GetLocalMediaList());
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
    admin.Setup->SaveQuiet();
}

void OpDelete(TVdAdmin& admin, TXMLNode* node) {
    TVdPlaylist* playlist = AsPlaylist(admin, node);
    if (!playlist || !admin.Confirm("Delete this playlist?")) return;
    // The recording that plays goes on alone: nothing may point at the playlist once it is gone.
    if (playlist == admin.PlayingPlaylist) admin.ClearMediaList();
    playlist->DeleteNode();
    // The open playlist is stored as a position, and a deletion shifts those behind it. Closing
    // the list keeps an outdated position from opening a neighbour.
    Playlists(admin).OpenPL(nullptr);
    admin.Setup->SaveQuiet();
}

void OpRename(TVdAdmin& admin, TXMLNode* node) {
    TVdPlaylist* playlist = AsPlaylist(admin, node);
    if (playlist && playlist->Rename()) admin.Setup->SaveQuiet();
}

void OpUp(TVdAdmin& admin, TXMLNode* node) {
    if (TXMLNode* entry = AsEntry(admin, node)) entry->MoveUp();
}

void OpDown(TVdAdmin& admin, TXMLNode* node) {
    if (TXMLNode* entry = AsEntry(admin, node)) entry->MoveDown();
}

using TPlaylistOp = void (*)(TVdAdmin&, TXMLNode*);

// Built once, on the first call. Some words share a function: "new" opens an existing playlist
// just as "open" does, while "create" makes one, and "dn" equals "down".
const std::map<std::string, TPlaylistOp, std::less<>>& PlaylistOps() {
    static const std::map<std::string, TPlaylistOp, std::less<>> ops = {
        {"create", OpCreate}, {"open", OpOpen},     {"new", OpOpen},      {"close", OpClose},
        {"view", OpView},     {"play", OpPlay},     {"play_n", OpPlayN},  {"playall", OpPlayAll},
        {"loop", OpLoop},     {"focus", OpFocus},   {"add", OpAdd},       {"random", OpRandom},
        {"remove", OpRemove}, {"delete", OpDelete}, {"rename", OpRename}, {"up", OpUp},
        {"down", OpDown},     {"dn", OpDown},
    };
    return ops;
}

} // namespace

TVdPlaylist* TVdAdmin::GetOpenPlaylist() {
    return Setup->Playlists()->GetOpenPlaylist();
}

void TVdAdmin::AddToPlaylist(TVdMedia* media) {
    if (IsBusy()) return;
    if (!media) media = PlayingMedia;
    if (!media) return;
    TAddToPlaylistWindow window;
    window.Load(media, Setup->Playlists());
    Platform().ShowAddToPlaylist(window);
    UpdateUI(uiPlaylists);
}

// Gives a position in PlaylistItems, or -1 when nothing follows. The list is rebuilt from the
// playlist before each search, so edits count at once, and positions refer to playable recordings,
// not to entries. Direction 0, a list of one and a missing PlaylistMedia give 0, with looping on
// or off.
int TVdAdmin::FindNextPlaylistIndex(int direction) {
    if (!PlayingPlaylist) return -1;
    // With nothing playing there is no place to step from, so either direction means the first
    // recording.
    if (!PlayingMedia) direction = 0;
    PlayingPlaylist->LoadList(PlaylistItems);
    const int count = PlaylistItems.Count();
    if (count == 0) return -1;
    if (direction == 0 || count == 1 || !PlaylistMedia) return 0;
    const int at = PlaylistItems.IndexOf(PlaylistMedia);
    const bool loop = Setup->GetLoopPlaylist();
    // With three recordings and the last one playing, at is 2: a step forward gives 0 when looping
    // and -1 otherwise. A step back from 0 gives 2 or -1 in the same way.
    if (direction > 0) return at < count - 1 ? at + 1 : (loop ? 0 : -1);
    return at > 0 ? at - 1 : (loop ? count - 1 : -1);
}

TVdMedia* TVdAdmin::FindNextPlaylistMedia(int direction) {
    const int index = FindNextPlaylistIndex(direction);
    return index < 0 ? nullptr : dynamic_cast<TVdMedia*>(PlaylistItems.Get(index));
}

bool TVdAdmin::PlaylistNext(int direction) {
    TLoadingGuard loading(LoadingCount);
    TVdMedia* next = FindNextPlaylistMedia(direction);
    // Both are set even to nullptr. At the end of the list the old place is forgotten, and a later
    // step starts at the first recording.
    NextMedia = next;
    PlaylistMedia = next;
    if (next)
        Play();
    else
        Stop(true);
    UpdateUI(uiPlaylists);
    UpdateUI(uiButtons);
    return next != nullptr;
}

bool TVdAdmin::CanNaviPlaylist(int direction) {
    return !IsBusy() && PlayingPlaylist && FindNextPlaylistIndex(direction) >= 0;
}

void TVdAdmin::DoPlaylistOperation(const std::string& op) {
    const size_t at = op.find('@');
    // "up@abc" gives the word "up" and the token "abc". "close" has no '@', so substr takes the
    // whole text and the token stays empty.
    const std::string word = op.substr(0, at);
    const std::string token = at == std::string::npos ? std::string() : op.substr(at + 1, MaxTokenLength);
    const auto& ops = PlaylistOps();
    const auto found = ops.find(word);
    if (found == ops.end()) return;
    // No token means no target. Commands that need one then do nothing, while create, close, loop
    // and focus ignore it.
    TXMLNode* target = token.empty() ? nullptr : TXMLNode::Instance2TXMLNode(token);
    found->second(*this, target);
}

// Ends the playlist without touching the player: what plays goes on, and PlaylistNext then finds
// nothing to follow it.
void TVdAdmin::ClearMediaList() {
    PlaylistItems.Clear();
    PlaylistMedia = nullptr;
    PlayingPlaylist = nullptr;
}

std::string TVdAdmin::PlaylistHTMLA() {
    std::vector<std::string> lines;
    Setup->Playlists()->AddHTML(lines);
    std::string html;
    for (const std::string& line : lines)
        html += line + "\n";
    return html;
}

} // namespace vdp
