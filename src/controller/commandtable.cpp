// The command table and its handlers.

#include "controller/commandtable.h"

#include "controller/vdadmin.h"
#include "platform/platform.h"
#include "playlists/vdplaylists.h"
#include "util/buildconfig.h"
#include "util/numbers.h"
#include "util/strutil.h"

#include <algorithm>
#include <array>

namespace vdp {

// What the handlers need of the controller beyond its public face.
struct TCommandAccess {
    static TViewRelay& View(TVdAdmin& admin) { return admin.FView; }
};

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

// --- targets named by a link's token. A link may outlive its node or name a node of another
// kind; each answers nullptr then and the command does nothing.

TXMLNode* Target(const TCommandCall& call) {
    return call.Value.empty() ? nullptr : TXMLNode::Instance2TXMLNode(call.Value.substr(0, MaxTokenLength));
}

TVdMedia* AsMedia(const TCommandCall& call) {
    return dynamic_cast<TVdMedia*>(Target(call));
}

TVdSong* AsSong(const TCommandCall& call) {
    return dynamic_cast<TVdSong*>(Target(call));
}

TVdPlaylists& Playlists(TVdAdmin& admin) {
    return *admin.Setup().Playlists();
}

TVdPlaylist* AsPlaylist(const TCommandCall& call) {
    auto* playlist = dynamic_cast<TVdPlaylist*>(Target(call));
    return playlist && playlist->Parent() == call.Admin.Setup().Playlists() ? playlist : nullptr;
}

TXMLNode* AsEntry(const TCommandCall& call) {
    TXMLNode* node = Target(call);
    TXMLNode* playlist = PlaylistOfEntry(node);
    return playlist && playlist->Parent() == call.Admin.Setup().Playlists() ? node : nullptr;
}

// --- the program's own pages

void ReloadSong(const TCommandCall& call) {
    call.Admin.ViewSong(call.Admin.LastSong());
}

void Export(const TCommandCall& call) {
    call.Admin.ExportToFile(call.Value);
}

void Email(const TCommandCall& call) {
    TPlatform& platform = call.Admin.Platform();
    platform.SetClipboardText(config::SupportEmail);
    platform.ShowMessage(std::string("For your convenience, I have put the email address:\n\n") +
                         config::SupportEmail + "\n\nin the clipboard");
}

void UpgradeNow(const TCommandCall& call) {
    TCommandAccess::View(call.Admin).UpgradeNow();
}

void Update(const TCommandCall& call) {
    // Ctrl+Shift on the link asks the local test server.
    call.Admin.Server().UseTestServer = call.Keys.Ctrl && call.Keys.Shift;
    call.Admin.DoUpdate(call.Value);
}

void StopUpdate(const TCommandCall& call) {
    if (call.Admin.AppStatus() == asUpdating) call.Admin.SetAppStatus(asStopUpdate);
}

// A song by its number, as the update's result page lists them.
void Song(const TCommandCall& call) {
    const std::string& value = call.Value;
    if (IsNumeric(value, false, false) && value.size() <= 4)
        if (TVdSong* song = call.Admin.FindSong("n" + ZFill(int(StrToInt64(value, 0)), 4)))
            call.Admin.ViewSong(song);
}

// --- recordings

// Ctrl opens the recording's address in the browser instead.
void Download(const TCommandCall& call) {
    if (TVdMedia* media = AsMedia(call)) call.Admin.DownloadSong(media, call.Keys.Ctrl);
}

void Play(const TCommandCall& call) {
    if (TVdMedia* media = AsMedia(call)) call.Admin.Playback().PlayAlone(media);
}

// --- the song page's layout

void Layout(const TCommandCall& call) {
    call.Admin.Setup().LayoutOperation(call.Value);
    TCommandAccess::View(call.Admin).SongPageChanged();
}

// --- playlists (DoCmd redraws the pane after each: cfRedrawsPlaylists)

// A word the pane does not know: nothing but the redraw.
void Nothing(const TCommandCall&) {}

void PlCreate(const TCommandCall& call) {
    if (TVdPlaylist* playlist = Playlists(call.Admin).CreateNew()) Playlists(call.Admin).OpenPL(playlist);
}

void PlOpen(const TCommandCall& call) {
    if (TVdPlaylist* playlist = AsPlaylist(call)) Playlists(call.Admin).OpenPL(playlist);
}

void PlClose(const TCommandCall& call) {
    Playlists(call.Admin).OpenPL(nullptr);
}

void PlView(const TCommandCall& call) {
    if (TVdSong* song = AsSong(call)) call.Admin.ViewSong(song);
}

// Chooses the recording that plays next, outside any playlist; does not start it.
void PlPlay(const TCommandCall& call) {
    if (TVdMedia* media = AsMedia(call)) call.Admin.Playback().ChooseNext(media);
}

// Plays one entry; a playlist already playing stays the one that continues.
void PlPlayN(const TCommandCall& call) {
    if (TVdMedia* media = AsMedia(call)) {
        TBusyGuard busy(call.Admin);
        TVdPlaylist* open = nullptr;
        if (!call.Admin.Playback().PlayingPlaylist()) {
            open = Playlists(call.Admin).GetOpenPlaylist();
            Playlists(call.Admin).OpenPL(open);
        }
        call.Admin.Playback().PlayEntry(media, open);
    }
}

void PlPlayAll(const TCommandCall& call) {
    if (TVdPlaylist* playlist = AsPlaylist(call)) {
        TBusyGuard busy(call.Admin);
        call.Admin.Playback().PlayAll(playlist);
    }
}

// The pane's switches.
template <bool (TVdSetup::*Get)() const, void (TVdSetup::*Set)(bool)>
void PlSwitch(const TCommandCall& call) {
    TVdSetup& setup = call.Admin.Setup();
    (setup.*Set)(!(setup.*Get)());
    setup.PlaylistsChanged();
}

void PlAdd(const TCommandCall& call) {
    if (TVdMedia* media = AsMedia(call)) call.Admin.AddToPlaylist(media);
}

void PlAddOpen(const TCommandCall& call) {
    if (TVdMedia* media = AsMedia(call)) call.Admin.AddToOpenPlaylist(media);
}

// Says why when nothing could be added: silence would look like a broken link.
void PlRandom(const TCommandCall& call) {
    if (TVdPlaylist* playlist = AsPlaylist(call)) {
        TXMLNodeList downloaded = call.Admin.Data().GetLocalMediaList();
        const bool none = downloaded.Count() == 0;
        if (!playlist->AddRandomSong(std::move(downloaded)))
            call.Admin.Notice(
                none
                    ? "No song was added: a random song is taken from the downloaded recordings, and none is "
                      "downloaded yet."
                    : "No song was added: the song of every downloaded recording is in this playlist "
                      "already.");
    }
}

void PlRemove(const TCommandCall& call) {
    TXMLNode* entry = AsEntry(call);
    // An entry whose song left the database cannot be named in the question; it stays.
    const TVdSong* song = entry ? PlaylistOfEntry(entry)->GetSong(entry->MyIndex()) : nullptr;
    if (song && call.Admin.Confirm(entry->Name().substr(1, 4) + " - " + song->Titles() +
                                   "\r\n\r\nRemove from playlist?")) {
        entry->DeleteNode();
        call.Admin.Setup().SaveQuiet();
    }
}

void PlDelete(const TCommandCall& call) {
    TVdPlaylist* playlist = AsPlaylist(call);
    if (playlist && call.Admin.Confirm("Delete this playlist?")) {
        // The recording that plays goes on alone: nothing may point at the playlist once it is gone.
        if (playlist == call.Admin.Playback().PlayingPlaylist()) call.Admin.Playback().ClearMediaList();
        playlist->DeleteNode();
        Playlists(call.Admin).OpenPL(nullptr);
        call.Admin.Setup().SaveQuiet();
    }
}

void PlRename(const TCommandCall& call) {
    TVdPlaylist* playlist = AsPlaylist(call);
    if (playlist && playlist->Rename()) call.Admin.Setup().SaveQuiet();
}

void PlUp(const TCommandCall& call) {
    if (TXMLNode* entry = AsEntry(call)) entry->MoveUp();
}

void PlDown(const TCommandCall& call) {
    if (TXMLNode* entry = AsEntry(call)) entry->MoveDown();
}

constexpr unsigned Program = 0; // only on the pages the program writes whole
constexpr unsigned Pane = cfPlaylists;
constexpr unsigned Pl = cfPlaylists | cfRedrawsPlaylists;

const std::array Table{
    TCommand{"reload_song", "", omAnyValue, ReloadSong, Program},
    TCommand{"export", "", omAnyValue, Export, Program},
    TCommand{"email", "", omAnyValue, Email, Program},
    TCommand{"upgrade_now", "", omAnyValue, UpgradeNow, Program},
    TCommand{"update", "", omAnyValue, Update, Program},
    TCommand{"stop_update", "", omAnyValue, StopUpdate, cfEverywhere | cfWhileBusy},
    TCommand{"song", "", omAnyValue, Song, Pane},
    TCommand{"Download", "", omAnyValue, Download, cfSongHead},
    TCommand{"Play", "", omAnyValue, Play, cfSongHead | Pane},
    TCommand{"layout", "toggle", omPrefix, Layout, cfSongBody},
    TCommand{"layout", "font", omPrefix, Layout, cfSongBody},
    TCommand{"layout", "style", omPrefix, Layout, cfSongBody},
    TCommand{"layout", "line_h", omPrefix, Layout, cfSongBody},
    TCommand{"layout", "", omPrefix, Layout, cfSongBody}, // a field's moves: "r.up", "o.hide" ...
    TCommand{"pl", "create", omExact, PlCreate, Pl},
    TCommand{"pl", "open", omExact, PlOpen, Pl},
    TCommand{"pl", "new", omExact, PlOpen, Pl},
    TCommand{"pl", "close", omExact, PlClose, Pl},
    TCommand{"pl", "view", omExact, PlView, Pl},
    TCommand{"pl", "play", omExact, PlPlay, Pl},
    TCommand{"pl", "play_n", omExact, PlPlayN, Pl},
    TCommand{"pl", "playall", omExact, PlPlayAll, Pl},
    TCommand{"pl", "loop", omExact, PlSwitch<&TVdSetup::GetLoopPlaylist, &TVdSetup::SetLoopPlaylist>, Pl},
    TCommand{"pl", "shuffle", omExact, PlSwitch<&TVdSetup::GetShufflePlaylist, &TVdSetup::SetShufflePlaylist>,
             Pl},
    TCommand{"pl", "repeat1", omExact, PlSwitch<&TVdSetup::GetRepeatOne, &TVdSetup::SetRepeatOne>, Pl},
    TCommand{"pl", "focus", omExact, PlSwitch<&TVdSetup::GetFocusPlaylist, &TVdSetup::SetFocusPlaylist>, Pl},
    TCommand{"pl", "add", omExact, PlAdd, cfSongHead | Pl},
    TCommand{"pl", "addopen", omExact, PlAddOpen, Pl},
    TCommand{"pl", "random", omExact, PlRandom, Pl},
    TCommand{"pl", "remove", omExact, PlRemove, Pl},
    TCommand{"pl", "delete", omExact, PlDelete, Pl},
    TCommand{"pl", "rename", omExact, PlRename, Pl},
    TCommand{"pl", "up", omExact, PlUp, Pl},
    TCommand{"pl", "down", omExact, PlDown, Pl},
    TCommand{"pl", "dn", omExact, PlDown, Pl},
    TCommand{"pl", "", omPrefix, Nothing, Pl},
};

} // namespace

bool TCommand::OfferedOn(TLinkPage page) const {
    switch (page) {
    case lpProgram:
        return true;
    case lpSongHead:
        return Flags & cfSongHead;
    case lpSongBody:
        return Flags & cfSongBody;
    case lpPlaylists:
        return Flags & cfPlaylists;
    }
    return false;
}

std::string TCommand::Link(std::string_view value) const {
    switch (Match) {
    case omAnyValue:
        return CommandHref(Word, value);
    case omExact:
        return CommandHref(Word, Op, value);
    case omPrefix:
        return CommandHref(Word, std::string(Op) + std::string(value));
    }
    return CommandHref(Word, value);
}

std::span<const TCommand> Commands() {
    return Table;
}

const TCommand* FindCommand(std::string_view word, std::string_view value) {
    const std::string_view op = value.substr(0, value.find('@'));
    const auto found = std::find_if(Table.begin(), Table.end(), [&](const TCommand& c) {
        if (word != c.Word) return false;
        switch (c.Match) {
        case omAnyValue:
            return true;
        case omExact:
            return op == c.Op;
        case omPrefix:
            return StartsWith(value, c.Op);
        }
        return false;
    });
    return found == Table.end() ? nullptr : &*found;
}

} // namespace vdp
