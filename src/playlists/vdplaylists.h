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
};

class TVdPlaylist : public TXMLNode {
public:
    using TXMLNode::TXMLNode;

    std::u16string GetTitleW() const;
    std::string Titles() const;
    void SetTitleW(const std::u16string& title);
    TXMLNode* MySongs();
    TVdSong* GetSong(int index);
    bool ContainsMedia(TVdMedia* media);
    void AddSong(TVdMedia* media);
    void AddRandomSong(TXMLNodeList candidates);
    void LoadList(TXMLNodeList& list);
    int FindMediaIndex(TVdMedia* media);
    bool Rename();
    void Save();
    void AddHTML(std::vector<std::string>& lines);
};

} // namespace vdp
