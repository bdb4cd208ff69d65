// The playlist records: titles, entries, the open playlist and the plain save of the settings.

#include "playlists/vdplaylists.h"

#include "platform/platform.h"
#include "songs/vddata.h"
#include "util/numbers.h"
#include "util/strutil.h"
#include "xmlstore/xmlfile.h"

#include <exception>

namespace vdp {

namespace {

// The song database's "songs", reached through the document that holds `node`.
TXMLNode* DatabaseSongs(TXMLNode* node) {
    // The host is sought only at the root of the tree. A playlist that hangs in no settings
    // document therefore finds no songs, and the lookups built on this give nullptr instead of
    // failing.
    auto* host = dynamic_cast<TPlaylistsHost*>(node->Root());
    return host ? host->AllSongs() : nullptr;
}

// The desktop of the document that holds `node`; nullptr outside one.
TPlatform* HostPlatform(TXMLNode* node) {
    auto* host = dynamic_cast<TPlaylistsHost*>(node->Root());
    return host ? &host->Platform() : nullptr;
}

TVdSong* DatabaseSong(TXMLNode* node, const std::string& name) {
    TXMLNode* songs = DatabaseSongs(node);
    return songs ? dynamic_cast<TVdSong*>(songs->ChildByName(name)) : nullptr;
}

// Playlists are saved plain: the nearest document above the node writes its text form.
// A failed write is not raised: the playlist stays in the tree for the next save, and the
// document that holds it tells the user.
void SavePlain(TXMLNode* node) {
    // The walk starts at the node itself and stops at the first document found, so one call writes
    // one file. A node outside a document is left unsaved without notice.
    for (TXMLNode* n = node; n; n = n->Parent()) {
        if (auto* file = dynamic_cast<TXmlFile*>(n)) {
            try {
                // The qualified name picks this class's Save even when the document's own class
                // has another one. A plain `file->Save()` could end in a derived form of saving.
                file->TXmlFile::Save();
            } catch (const std::exception& e) {
                if (auto* host = dynamic_cast<TPlaylistsHost*>(node->Root())) host->SaveFailed(e.what());
            }
            return;
        }
    }
}

// AddSong stores this text as the entry's value and ContainsMedia compares against it. Both must
// go through the same conversion, or a recording already listed would be added again.
std::string MediaPath(const TVdMedia& media) {
    return Utf16ToUtf8(media.FileNameW(false));
}

} // namespace

TVdPlaylist* PlaylistOfEntry(const TXMLNode* entry) {
    // An entry is known by its place alone: directly below a node named "songs" whose own parent
    // is a playlist. A song below some other "songs" node fails the cast and gives nullptr.
    if (!entry || !entry->Parent() || entry->Parent()->Name() != "songs") return nullptr;
    return dynamic_cast<TVdPlaylist*>(entry->Parent()->Parent());
}

// ---------------------------------------------------------------- TVdPlaylists

TXMLNode* TVdPlaylists::CreateNode(const std::string& name) {
    // The typed node is what lets the casts in CreatePlaylist and GetPlaylist succeed; a plain
    // node of that name would make both return nullptr.
    if (name == "playlist") return new TVdPlaylist(name);
    return TXMLNode::CreateNode(name);
}

TVdPlaylist* TVdPlaylists::CreatePlaylist(const std::u16string& title) {
    auto* playlist = dynamic_cast<TVdPlaylist*>(AddNewNode("playlist"));
    if (!playlist) return nullptr;
    // The title goes in before the save, so the file does not get a playlist without one.
    playlist->SetTitleW(title);
    Save();
    return playlist;
}

TVdPlaylist* TVdPlaylists::CreateNew() {
    std::string title;
    TPlatform* platform = HostPlatform(this);
    if (!platform || !platform->InputQuery("New playlist", "Title of new playlist:", title)) return nullptr;
    title = Trim(title);
    // A title of blanks only counts as cancelled, and no playlist is made.
    if (title.empty()) return nullptr;
    return CreatePlaylist(Utf8ToUtf16(title));
}

TVdPlaylist* TVdPlaylists::GetPlaylist(int index) {
    return dynamic_cast<TVdPlaylist*>(Get(index));
}

TVdPlaylist* TVdPlaylists::GetOpenPlaylist() {
    const std::string open = GetAttribute("open");
    int32_t index = -1;
    // The attribute is text that may be empty, not a number or too big for an int, and each of
    // these means that no playlist is open. With 3 playlists "2" opens the last one, while "3"
    // fails the range check below.
    if (!IsNumeric(open, false, false) || !TryStrToInt(open, index)) return nullptr;
    if (index < 0 || index >= Count()) return nullptr;
    return GetPlaylist(index);
}

void TVdPlaylists::OpenPL(TVdPlaylist* playlist) {
    // What is kept is the position, not the playlist, so it has to be set again when playlists
    // change places. nullptr, or a playlist that is not a child here, clears the attribute.
    // Nothing is saved at this point.
    const int index = playlist ? IndexOf(playlist) : -1;
    SetAttribute("open", index >= 0 ? std::to_string(index) : std::string());
}

void TVdPlaylists::Ensure1() {
    if (Count() == 0) CreatePlaylist(u"Favorites");
}

void TVdPlaylists::Save() {
    SavePlain(this);
}

// ---------------------------------------------------------------- TVdPlaylist

std::u16string TVdPlaylist::GetTitleW() const {
    return WVal("title", u"");
}

std::string TVdPlaylist::Titles() const {
    return Val("title", "");
}

void TVdPlaylist::SetTitleW(const std::u16string& title) {
    // Creates the node when it is missing and changes the tree only; saving is left to the caller,
    // as CreatePlaylist does.
    FindNode("title", true)->SetUnicode(title);
}

TXMLNode* TVdPlaylist::MySongs() {
    return FindNode("songs", true);
}

int TVdPlaylist::EntryCount() const {
    const TXMLNode* songs = ChildByName("songs");
    return songs ? songs->Count() : 0;
}

TXMLNode* TVdPlaylist::Entry(int index) const {
    const TXMLNode* songs = ChildByName("songs");
    return songs ? songs->Get(index) : nullptr;
}

TVdSong* TVdPlaylist::GetSong(int index) {
    const TXMLNode* entry = Entry(index);
    return entry ? DatabaseSong(this, entry->Name()) : nullptr;
}

bool TVdPlaylist::ContainsMedia(TVdMedia* media) {
    const TVdSong* song = media ? media->Song() : nullptr;
    if (!song) return false;
    const std::string path = MediaPath(*media);
    for (int i = 0; i < EntryCount(); ++i) {
        const TXMLNode* entry = Entry(i);
        // Song and path must both agree. Another recording of the same song does not count here,
        // though it does for ContainsSong.
        if (entry->Name() == song->Name() && entry->Value() == path) return true;
    }
    return false;
}

bool TVdPlaylist::ContainsSong(const std::string& songName) const {
    for (int i = 0; i < EntryCount(); ++i)
        if (Entry(i)->Name() == songName) return true;
    return false;
}

void TVdPlaylist::AddSong(TVdMedia* media) {
    const TVdSong* song = media ? media->Song() : nullptr;
    // A recording without a file is refused because the entry's value is its path. A refusal, also
    // for a duplicate, neither saves nor notifies the host.
    if (!song || ContainsMedia(media) || !media->HasFile()) return;
    MySongs()->AddNewNode(song->Name(), MediaPath(*media));
    Save();
    if (auto* host = dynamic_cast<TPlaylistsHost*>(Root())) host->PlaylistsChanged();
}

// The list is taken by value, so the deletions below leave the caller's list alone. Each round
// either ends the search or removes one candidate, so 3 candidates take at most 3 rounds.
bool TVdPlaylist::AddRandomSong(TXMLNodeList candidates) {
    TPlatform* platform = HostPlatform(this);
    while (candidates.Count() > 0) {
        // Without a desktop there is no random source, and the first candidate is tried.
        const int pick = candidates.Count() == 1 || !platform ? 0 : platform->Random(candidates.Count());
        auto* media = dynamic_cast<TVdMedia*>(candidates.Get(pick));
        TVdSong* song = media ? dynamic_cast<TVdSong*>(media->GetObjNode()) : nullptr;
        if (media && !song) song = media->Song();
        if (!song || ContainsSong(song->Name())) {
            candidates.Delete(pick);
            continue;
        }
        AddSong(media);
        return true;
    }
    return false;
}

void TVdPlaylist::LoadList(TXMLNodeList& list) {
    list.Clear();
    for (int i = 0; i < EntryCount(); ++i) {
        TXMLNode* entry = Entry(i);
        // The old link goes first, so an entry whose song or recording has vanished does not keep
        // pointing at it.
        entry->SetObjNode(nullptr);
        TVdSong* song = DatabaseSong(this, entry->Name());
        TVdMedia* media = song ? song->FindMedia(*entry) : nullptr;
        if (!media) continue;
        entry->SetObjNode(media);
        // Recordings without a file stay linked but are not listed, so positions in `list` and
        // among the entries can differ. When the second of 3 entries has no file, list position 1
        // is entry 2.
        if (media->HasFile()) list.Add(media);
    }
}

// Compares the links that LoadList sets, so LoadList has to run first. An entry made by AddSong
// carries no link until the next LoadList.
int TVdPlaylist::FindMediaIndex(const TVdMedia* media) {
    if (!media) return -1;
    for (int i = 0; i < EntryCount(); ++i)
        if (Entry(i)->GetObjNode() == media) return i;
    return -1;
}

bool TVdPlaylist::Rename() {
    const std::string current = Titles();
    std::string title = current;
    TPlatform* platform = HostPlatform(this);
    if (!platform || !platform->InputQuery("Rename playlist", "New playlist title", title)) return false;
    title = Trim(title);
    // False also when the title stays the same, so true means that the tree changed. The change is
    // not yet saved.
    if (title.empty() || title == current) return false;
    SetTitleW(Utf8ToUtf16(title));
    return true;
}

void TVdPlaylist::Save() {
    SavePlain(this);
}

} // namespace vdp
