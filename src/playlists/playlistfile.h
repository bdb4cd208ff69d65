#pragma once
// Playlists that leave the program and come back: M3U8 / M3U (UTF-8, "#EXTM3U" with "#EXTINF"
// lines) and XSPF written from a playlist, and read back into a new playlist by matching each
// entry to the collection's recordings by URL or by file name.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vdp {

class TXMLNode;
class TVdMedia;
class TVdPlaylist;
class TVdPlaylists;

enum TPlaylistFormat { pfNone, pfM3U8, pfM3U, pfXSPF };

// The format a file's extension names (".m3u8", ".m3u", ".xspf", any case); pfNone otherwise.
TPlaylistFormat PlaylistFormatOf(const std::string& fileName);

// A recording's length in milliseconds, or -1 when it is not known (no file, unreadable).
using TMediaLength = std::function<int64_t(const TVdMedia& media)>;

// The file's text for `playlist`, whose entries name songs of `songs` (the database's "songs").
// Each entry: its downloaded file's absolute path, else the recording's URL; its line of text is
// "song number · first line · singer". Entries whose song or recording is gone are left out.
// `length` is asked only about downloaded recordings; M3U gives it in whole seconds, rounded.
std::string ExportPlaylist(TVdPlaylist& playlist, TXMLNode* songs, TPlaylistFormat format,
                           const TMediaLength& length);

// The biggest playlist file read; a larger one is refused unread.
constexpr int64_t MaxPlaylistFileBytes = 16 * 1024 * 1024;

// What reading a playlist file found.
struct TPlaylistRead {
    // Empty when the file could be read as a playlist; else why not, in words for the user.
    std::string Error;
    // The recordings the entries stand for, in the file's order (a recording met twice once).
    std::vector<TVdMedia*> Matched;
    // The entries (as written in the file) that stand for no recording of the collection.
    std::vector<std::string> Unmatched;
    // The title the file gives itself (XSPF's <title>), else the file's name without extension.
    std::string Title;
    // How many entries the file lists (M3U lines naming a file or URL, XSPF tracks).
    int Entries = 0;
};

// Reads the playlist file `fileName` (format from its extension; an unknown extension is read
// as M3U when its text starts "#EXTM3U") and matches its entries against `songs`. Touches no
// playlist. An entry names a recording by its URL, exactly; else by a path (absolute, relative to
// the file's folder, or a file:// URI) that is the recording's local file; else by its file name
// alone (percent-decoded, in any case): the first recording in database order with that name, as
// its URL's last segment or its local file. What an entry names is never opened.
TPlaylistRead ReadPlaylistFile(const std::string& fileName, TXMLNode* songs);

// A new playlist titled `title` holding `read.Matched` (entries are written even for recordings
// not downloaded: they play once downloaded), saved; nullptr when nothing matched.
TVdPlaylist* AddImportedPlaylist(TVdPlaylists& playlists, const std::u16string& title,
                                 const TPlaylistRead& read);

} // namespace vdp
