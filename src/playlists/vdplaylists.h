#pragma once
// Playlists inside the settings document: "playlists" (attribute "open" = position of the open
// playlist) > "playlist" > "title" and "songs" > entries named like the song ("n0042") whose
// value is the recording's local file path.

#include "platform/platform.h"
#include "xmlstore/xmlnode.h"

#include <functional>
#include <string>
#include <vector>

namespace vdp {

class TVdMedia;
class TVdSong;
class TVdPlaylist;

// The document that holds the playlists: it finds the songs their entries name and hears when
// an entry is added.
class TPlaylistsHost {
public:
    virtual ~TPlaylistsHost() = default;
    // The song database's "songs" node; nullptr when there is none.
    virtual TXMLNode* AllSongs() = 0;
    virtual void PlaylistsChanged() {}
    // A save of the playlists failed; `reason` says why (the playlists stay in the tree).
    virtual void SaveFailed(const std::string& reason) {}
    // The desktop that asks for playlist titles and picks the random songs.
    virtual TPlatform& Platform() = 0;
};

// What the playlist pane shows besides the playlists: what plays, and the two switches.
struct TPlaylistPaneState {
    const TVdPlaylist* PlayingPlaylist = nullptr;
    const TVdMedia* PlayingMedia = nullptr;
    // The playing recording plays or is paused.
    bool Playing = false;
    bool Loop = false;
    bool Shuffle = false;
    bool RepeatOne = false;
    bool Focus = true;
    // Why a recording could not be played the last time it was tried (empty: it could).
    std::function<std::string(const TVdMedia*)> PlayFailure;
};

class TVdPlaylists : public TXMLNode {
public:
    using TXMLNode::TXMLNode;

    TXMLNode* CreateNode(const std::string& name) override;
    TVdPlaylist* CreatePlaylist(const std::u16string& title);
    // Asks for a title; nullptr when cancelled or blank.
    TVdPlaylist* CreateNew();
    TVdPlaylist* GetPlaylist(int index);
    TVdPlaylist* GetOpenPlaylist();
    void OpenPL(TVdPlaylist* playlist);
    void Ensure1();
    // Saves the settings document in its plain form.
    void Save();
    // The playlist pane.
    void AddHTML(std::vector<std::string>& lines, const TPlaylistPaneState& state = {});
    // The add-to-playlist window's page for `media`.
    void AddToPlaylistHTML(std::vector<std::string>& lines, TVdMedia* media);

private:
    void AddListHTML(std::vector<std::string>& lines, const TPlaylistPaneState& state);
    void AddSwitchesHTML(std::vector<std::string>& lines, const TPlaylistPaneState& state);
};

class TVdPlaylist : public TXMLNode {
public:
    using TXMLNode::TXMLNode;

    std::u16string GetTitleW() const;
    std::string Titles() const;
    void SetTitleW(const std::u16string& title);
    TXMLNode* MySongs();
    // Entries without creating "songs" on the way.
    int EntryCount() const;
    TXMLNode* Entry(int index) const;
    TVdSong* GetSong(int index);
    bool ContainsMedia(TVdMedia* media);
    // An entry of any recording of the song named `songName`.
    bool ContainsSong(const std::string& songName) const;
    void AddSong(TVdMedia* media);
    // False when no candidate's song could be added (none given, or all in the playlist already).
    bool AddRandomSong(TXMLNodeList candidates);
    void LoadList(TXMLNodeList& list);
    int FindMediaIndex(const TVdMedia* media);
    bool Rename();
    void Save();
    void AddHTML(std::vector<std::string>& lines, const TPlaylistPaneState& state = {});

private:
    void AddEntryHTML(std::vector<std::string>& lines, int index, const TPlaylistPaneState& state);
};

// The playlist that holds `entry` below its "songs"; nullptr for any other node.
TVdPlaylist* PlaylistOfEntry(const TXMLNode* entry);

// What the "Add song to playlist" window shows and does, without the window itself: the
// desktop shows Html() in an HTML view and hands each link click to HVClick.
class TAddToPlaylistWindow : public TPageWindow {
public:
    static constexpr const char* Caption = "Add song to playlist";
    static constexpr int DesignWidth = 430;
    static constexpr int DesignHeight = 374;
    static constexpr int Margin = 20; // of the HTML view, both ways
    static constexpr int EscapeKey = 27;

    // Keeps the recording and builds the page for it.
    void Load(TVdMedia* media, TVdPlaylists* playlists);
    TVdMedia* Media() const { return FMedia; }
    const std::vector<std::string>& Lines() const { return FLines; }
    // The page: the lines, each followed by a line feed.
    std::string Html() const override;
    // A link click: a playlist's token adds the recording to it. True: close the window.
    bool HVClick(const std::string& target) override;
    // True when the key closes the window (Escape), without change.
    bool ShortCut(int key) const { return key == EscapeKey; }

private:
    TVdMedia* FMedia = nullptr;
    TVdPlaylists* FPlaylists = nullptr;
    std::vector<std::string> FLines;
};

} // namespace vdp
