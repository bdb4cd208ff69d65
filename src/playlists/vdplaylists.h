#pragma once
// Playlists inside the settings document: "playlists" (attribute "open" = position of the open
// playlist) > "playlist" > "title" and "songs" > entries named like the song ("n0042") whose
// value is the recording's local file path.

#include "xmlstore/xmlnode.h"

#include <string>
#include <vector>

namespace vdp {

class TVdMedia;
class TVdSong;
class TVdPlaylist;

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
    void AddHTML(std::vector<std::string>& lines);
    // The add-to-playlist window's page for `media`.
    void AddToPlaylistHTML(std::vector<std::string>& lines, TVdMedia* media);

private:
    void AddListHTML(std::vector<std::string>& lines);
    void AddSwitchesHTML(std::vector<std::string>& lines);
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
    void AddRandomSong(TXMLNodeList candidates);
    void LoadList(TXMLNodeList& list);
    int FindMediaIndex(TVdMedia* media);
    bool Rename();
    void Save();
    void AddHTML(std::vector<std::string>& lines);

private:
    void AddEntryHTML(std::vector<std::string>& lines, int index);
};

// The playlist that holds `entry` below its "songs"; nullptr for any other node.
TVdPlaylist* PlaylistOfEntry(const TXMLNode* entry);

// What the "Add song to playlist" window shows and does, without the window itself: the
// desktop shows Html() in an HTML view and hands each link click to HVClick.
class TAddToPlaylistWindow {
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
    std::string Html() const;
    // A link click: a playlist's token adds the recording to it. True: close the window.
    bool HVClick(const std::string& target);
    // True when the key closes the window (Escape), without change.
    bool ShortCut(int key) const { return key == EscapeKey; }

private:
    TVdMedia* FMedia = nullptr;
    TVdPlaylists* FPlaylists = nullptr;
    std::vector<std::string> FLines;
};

} // namespace vdp
