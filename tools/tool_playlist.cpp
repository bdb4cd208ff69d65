/*
 * Lists, exports and imports the playlists of a data folder from the command line. RunPlaylistTool
 * has ReadArgs check the arguments, then hands them to List, Export or Import, which load what
 * they need through TDocuments. The two that write hold TWriteLocks until they return. Failures
 * travel as exceptions: invalid_argument for a wrong call, runtime_error for most trouble with
 * files or data. Import is the only one that saves the settings, and does so as its last step
 * before reporting success.
 */
#include "tool_playlist.h"

#include "audio/mp3length.h"
#include "playlists/playlistfile.h"
#include "settings/vdsetup.h"
#include "songs/vddata.h"
#include "util/filelock.h"
#include "util/files.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlfile.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace vdp {
namespace {

namespace fs = std::filesystem;

// Writes by length and without a format string, so a "%" in a title is printed as it is.
void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// A title or entry on one line of the report.
std::string OneLine(std::string text) {
    // The cast matters where char is signed: bytes of UTF-8 letters would be negative there, count
    // as below 0x20 and turn into blanks.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

// MediaDir stays empty when no "--media" was given, and MediaFolder then picks the default.
struct TArgsRead {
    std::string Command, DataDir, MediaDir;
    std::vector<std::string> Rest; // what follows DATA_DIR
};

// Takes "--media" and its folder out wherever they stand, then checks the remaining arguments by
// position. With "import D --media M F", the positional ones are import, D and F. If "--media" is
// repeated, the last folder counts.
TArgsRead ReadArgs(const std::vector<std::string>& args) {
    TArgsRead read;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--media") {
            positional.push_back(args[i]);
            continue;
        }
        if (i + 1 >= args.size() || args[i + 1].empty())
            throw std::invalid_argument("\"--media\" needs a folder");
        // The ++ skips the folder, which would otherwise be taken as a positional argument in the
        // next round.
        read.MediaDir = args[++i];
    }
    if (positional.empty()) throw std::invalid_argument("playlist needs list, export or import");
    read.Command = positional[0];
    struct TShape {
        const char* Command;
        size_t Least, Most; // arguments after the sub-command
        const char* Usage;
    };
    // The counts include DATA_DIR: "import D F T" has three arguments after the sub-command, the
    // most allowed. A new command needs a row here and a branch in RunPlaylistTool.
    static const TShape Shapes[] = {
        {"list", 1, 1, "playlist list takes DATA_DIR"},
        {"export", 3, 3, "playlist export takes DATA_DIR TITLE FILE"},
        {"import", 2, 3, "playlist import takes DATA_DIR FILE and at most a TITLE"},
    };
    const TShape* shape = nullptr;
    for (const TShape& s : Shapes)
        if (read.Command == s.Command) shape = &s;
    if (!shape)
        throw std::invalid_argument("unknown playlist command \"" + read.Command +
                                    "\" (list, export, import)");
    const size_t count = positional.size() - 1;
    if (count < shape->Least || count > shape->Most) throw std::invalid_argument(shape->Usage);
    if (read.Command == "list" && !read.MediaDir.empty())
        throw std::invalid_argument("playlist list takes no \"--media\"");
    // There is a positional[1] because each shape asks for at least one argument.
    read.DataDir = positional[1];
    read.Rest.assign(positional.begin() + 2, positional.end());
    if (read.DataDir.empty()) throw std::invalid_argument("the data folder's name is empty");
    for (const std::string& arg : read.Rest)
        if (arg.empty()) throw std::invalid_argument("an empty argument: a file name or title is needed");
    return read;
}

// The data folder with a trailing "/"; it must exist (a tool never makes one).
std::string DataFolder(const std::string& dir) {
    // The error_code forms do not throw, so a folder that cannot be examined ends in the message
    // below too.
    std::error_code error;
    if (!fs::is_directory(dir, error))
        throw std::runtime_error(dir + (fs::exists(dir, error) ? ": is not a folder" : ": no such folder"));
    // back() needs a non-empty name, which ReadArgs has made sure of.
    return dir.back() == '/' ? dir : dir + "/";
}

// The recordings' folder: as the program has it, "media" beside the data folder, unless given.
std::string MediaFolder(const std::string& dataDir, const std::string& given) {
    // Without a given folder, "/srv/data/" loses its trailing slash first and then its last name,
    // which gives "/srv/media/". If the slash stayed, parent_path() would only remove that and the
    // result would be "/srv/data/media/". A given "/mnt/rec" comes back as "/mnt/rec/".
    fs::path dir = fs::absolute(given.empty() ? fs::path(dataDir) : fs::path(given)).lexically_normal();
    if (!dir.has_filename()) dir = dir.parent_path();
    if (given.empty()) dir = dir.parent_path() / "media";
    return dir.string() + "/";
}

// The data folder's documents as the program loads them: the songs, and the settings with
// their playlists (a folder without setup.db has one "Favorites", as at the program's first
// start). The settings are never saved unless the caller gives them their file name again.
struct TDocuments {
    // Declared before Setup, so it is destroyed after it: Setup holds a function that reads the
    // songs from here.
    TVdData Db;
    TVdSetup Setup;
    std::string SetupFile;

    TDocuments(const std::string& data, bool songs) : SetupFile(data + "setup.db") {
        if (songs) LoadDocument(Db, data + "vd.db");
        std::error_code error;
        if (fs::exists(SetupFile, error)) LoadDocument(Setup, SetupFile);
        // Loading comes first, then the name is cleared; Import sets it again just before its
        // save.
        Setup.FileName.clear();
        Setup.SetName("VdpSetup");
        // Captures this, so a TDocuments must stay where it was made; a copy or a moved one would
        // still point to the old object.
        Setup.SongsSource = [this] { return Db.Songs(); };
        Setup.Playlists()->Ensure1();
    }
};

// The locks of a tool writing `file` (see vdp-tool --help): the file's own, waited for, and its
// folder's, shared, which the running program holds exclusively for its data folder.
struct TWriteLocks {
    // Held for as long as this object lives, so it has to be a named local that outlasts the
    // write.
    std::unique_ptr<TFileLock> Own, Folder;

    explicit TWriteLocks(const std::string& file) {
        try {
            Own = std::make_unique<TFileLock>(file + ".lock", TFileLock::lwBlock);
            Folder = std::make_unique<TFileLock>(FolderLockFile(file), TFileLock::lwTry, true);
        } catch (const std::exception& e) {
            throw std::runtime_error(file + ": cannot write (" + e.what() + ")");
        }
        // The try above does not wait, so a folder in use shows up here as a lock not held.
        // Throwing from the constructor destroys both members, Own included.
        if (!Folder->Held())
            throw std::runtime_error(file +
                                     ": its folder is in use by a running Veladrin Player; close the program "
                                     "first (nothing was written)");
    }
};

void List(const TArgsRead& args) {
    // The songs are not loaded, since titles and entry counts come from the settings alone.
    TDocuments docs(DataFolder(args.DataDir), false);
    TVdPlaylists& playlists = *docs.Setup.Playlists();
    std::string rows;
    // Numbers follow the position in the settings, so a position without a playlist leaves a gap
    // in them. OneLine keeps a tab or line break in a title from breaking up the row.
    for (int i = 0; i < playlists.Count(); ++i)
        if (TVdPlaylist* playlist = playlists.GetPlaylist(i))
            rows += std::to_string(i + 1) + "\t" + OneLine(playlist->Titles()) + "\t" +
                    std::to_string(playlist->EntryCount()) + "\n";
    Print(rows);
}

// The entries ExportPlaylist leaves out: their song is gone, or no recording of it has their file.
int EntriesWithoutRecording(TVdPlaylist& playlist, TVdData& db) {
    int gone = 0;
    for (int i = 0; i < playlist.EntryCount(); ++i) {
        const TXMLNode* entry = playlist.Entry(i);
        // An entry's node name is the name of its song's node. The cast gives null both for a
        // missing song and for a node of another type, and either counts as gone.
        auto* song = dynamic_cast<TVdSong*>(db.Songs()->ChildByName(entry->Name()));
        gone += !song || !song->FindMedia(*entry);
    }
    return gone;
}

void Export(const TArgsRead& args) {
    const std::string& title = args.Rest[0];
    const std::string& file = args.Rest[1];
    // The format comes from the file name alone, so a wrong ending is refused before any document
    // is loaded.
    const TPlaylistFormat format = PlaylistFormatOf(file);
    if (format == pfNone)
        throw std::invalid_argument(file + ": the file name must end in .m3u8, .m3u or .xspf (its format)");
    const std::string data = DataFolder(args.DataDir);
    TDocuments docs(data, true);
    docs.Db.SetMediaDir(Utf8ToUtf16(MediaFolder(data, args.MediaDir)));
    TVdPlaylists& playlists = *docs.Setup.Playlists();
    TVdPlaylist* playlist = nullptr;
    // The title must match exactly, letter case included; of several playlists with the same title
    // the first is taken.
    for (int i = 0; i < playlists.Count() && !playlist; ++i)
        if (TVdPlaylist* p = playlists.GetPlaylist(i); p && p->Titles() == title) playlist = p;
    if (!playlist)
        throw std::runtime_error(docs.SetupFile + ": no playlist is titled \"" + title +
                                 "\" (vdp-tool playlist list shows them); nothing was written");

    const fs::path folder = fs::path(file).parent_path();
    std::error_code error;
    // Checked before the locks, whose own file is named after the output file, so that a missing
    // folder gets this plainer message.
    if (!folder.empty() && !fs::is_directory(folder, error))
        throw std::runtime_error(file + ": cannot write (no such folder " + folder.string() + ")");
    const TWriteLocks locks(file);
    TMp3Lengths lengths;
    // The whole text is built before the output file is replaced, so a failure while building it
    // leaves an existing file as it was. The media folder must be set by now, because the lengths
    // are looked up by the recordings' file names.
    const std::string text =
        ExportPlaylist(*playlist, docs.Db.Songs(), format, [&lengths](const TVdMedia& media) {
            return lengths.LengthMs(Utf16ToUtf8(media.FileNameW(false)));
        });
    try {
        ReplaceFile(Utf8ToUtf16(file), u"", [&text](TStream& out) { out.WriteString(text); });
    } catch (const EFileStreamError& e) {
        throw std::runtime_error(file + ": cannot write (" + e.what() + ")");
    }
    // Entries are paths below the media folder: all of them left out usually means another folder.
    if (const int gone = EntriesWithoutRecording(*playlist, docs.Db))
        std::fprintf(stderr,
                     "vdp-tool: %d of the %d entries name no recording of the collection in %s; left out\n",
                     gone, playlist->EntryCount(), Utf16ToUtf8(docs.Db.MediaDir()).c_str());
}

void Import(const TArgsRead& args) {
    const std::string& file = args.Rest[0];
    // A blank title is refused before any lock is taken or document read.
    if (args.Rest.size() > 1 && Trim(args.Rest[1]).empty())
        throw std::invalid_argument("the playlist title is blank");
    const std::string data = DataFolder(args.DataDir);
    // Taken before anything is read: what is saved is what this tool read, whole.
    const TWriteLocks locks(data + "setup.db");
    TDocuments docs(data, true);
    docs.Db.SetMediaDir(Utf8ToUtf16(MediaFolder(data, args.MediaDir)));

    // Matching needs the loaded songs: entries that fit a recording end up in Matched, the others
    // in Unmatched.
    const TPlaylistRead read = ReadPlaylistFile(file, docs.Db.Songs());
    if (!read.Error.empty()) throw std::runtime_error(read.Error + "; no playlist was made");
    std::string report;
    for (const std::string& entry : read.Unmatched)
        report += "not in the collection: " + OneLine(entry) + "\n";
    // Printed before the check below, so the user sees which entries failed even when none matched
    // and the import stops.
    Print(report);
    if (read.Matched.empty())
        throw std::runtime_error(file +
                                 (read.Entries == 0
                                      ? std::string(": holds no entries")
                                      : ": none of its entries is a recording of the collection") +
                                 "; no playlist was made");

    // OneLine runs first so that control characters at the ends become blanks, which Trim then
    // removes. A title from the command line goes before the one in the file.
    const std::string title = Trim(OneLine(args.Rest.size() > 1 ? args.Rest[1] : read.Title));
    TVdPlaylist* playlist = AddImportedPlaylist(*docs.Setup.Playlists(), Utf8ToUtf16(title), read);
    if (!playlist) throw std::runtime_error(file + ": no playlist was made");
    // Set only after the playlist was added, so the failures above leave setup.db untouched.
    docs.Setup.FileName = Utf8ToUtf16(docs.SetupFile);
    std::string reason;
    if (!docs.Setup.TrySave(reason))
        throw std::runtime_error(docs.SetupFile + ": cannot write (" + reason + "); no playlist was made");
    Print("added " + std::to_string(playlist->EntryCount()) + " of " + std::to_string(read.Entries) +
          " entries to \"" + title + "\"\n");
}

} // namespace

// Turns the reader's different exceptions into one runtime_error that names the file, so callers
// need a single kind of handling.
void LoadDocument(TXmlFile& doc, const std::string& path) {
    const std::u16string name = Utf8ToUtf16(path);
    if (!FileExists_W(name)) throw std::runtime_error(path + ": no such file");
    try {
        doc.Load(name);
        // Load can leave an error noted in the document instead of throwing; without this call a
        // partly read document would pass as whole.
        doc.ThrowIfReadError();
    } catch (const EDocumentDamaged& e) {
        throw std::runtime_error(path + ": damaged compressed data (" + e.what() + ")");
    } catch (const EXmlReadError& e) {
        throw std::runtime_error(path + ": damaged document (" + e.what() + ")");
    } catch (const EFileStreamError& e) {
        throw std::runtime_error(path + ": cannot read (" + e.what() + ")");
    }
}

void RunPlaylistTool(const std::vector<std::string>& args) {
    const TArgsRead read = ReadArgs(args);
    if (read.Command == "list")
        List(read);
    else if (read.Command == "export")
        Export(read);
    else
        Import(read);
}

} // namespace vdp
