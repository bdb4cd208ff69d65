// Playlists written to M3U8 / M3U / XSPF files and read back into new playlists.

#include "playlists/playlistfile.h"

#include "playlists/playlistfixture.h"

#include <gmock/gmock.h>
#include <pugixml.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>

namespace vdp {
namespace {

using test::PlaylistTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Turns playlists into file text with ExportPlaylist, writes that text or hand-made bytes to disk,
// and reads the file back with ReadPlaylistFile. Reading compares entries with the song database
// and sorts them into Matched recordings and Unmatched text, or sets Error when the file is
// refused. AddImportedPlaylist then makes a playlist from the matches and returns null when there
// are none. The tests share the fixture's song database and the Lengths map, which has to be
// filled before an export asks for lengths.
const std::string Dot = " \xC2\xB7 ";
// Recordings that are not downloaded are exported as an address under this prefix, for example
// song 4 as this text plus "0004/d.mp3".
const std::string Server = "http://127.0.0.1:8080/audio/";

class PlaylistFileTest : public PlaylistTest {
protected:
    TXMLNode* Songs() { return A->Data().Songs(); }

    // A playlist file in the test's own folder (not the media folder), with these bytes.
    std::string Write(const std::string& name, const std::string& bytes) {
        // Relative entries are resolved from this "lists" folder, which is why the tests reach the
        // media folder through "../home/".
        const std::string file = F.Home.File("lists/" + name);
        EXPECT_TRUE(StringToFile(bytes, Utf8ToUtf16(file)));
        return file;
    }

    std::string Export(TVdPlaylist* playlist, TPlaylistFormat format) {
        return ExportPlaylist(*playlist, Songs(), format, [this](const TVdMedia& media) -> int64_t {
            // Looks up with find, not with [], so asking for an unknown recording neither adds an
            // entry nor turns its length into 0, which would be exported as a real length.
            const auto it = Lengths.find(&media);
            return it == Lengths.end() ? -1 : it->second;
        });
    }

    TPlaylistRead Read(const std::string& file) { return ReadPlaylistFile(file, Songs()); }

    // A playlist whose entry for `media` stays after its file is gone: it is exported as its URL.
    void AddNotDownloaded(TVdPlaylist* playlist, TVdMedia* media) {
        // The entry is made first and the recording forgotten afterwards, which leaves an entry
        // that refers to a recording without a local file.
        Filled(playlist, {media});
        Forget(media);
    }

    // Each entry as "name=value".
    static std::vector<std::string> Entries(TVdPlaylist* playlist) {
        // The name tells the song and the value the recording: both recordings of song 1 are
        // called n0001 and differ only in the path, so comparing names alone would miss a mix-up.
        std::vector<std::string> entries;
        for (int i = 0; i < playlist->EntryCount(); ++i)
            entries.push_back(playlist->Entry(i)->Name() + "=" + std::string(playlist->Entry(i)->Value()));
        return entries;
    }

    std::map<const TVdMedia*, int64_t> Lengths; // what the length callback answers; -1 otherwise
};

// ---------------------------------------------------------------- formats

TEST(PlaylistFormat, ComesFromTheFileNamesEndingInAnyCase) {
    // Only the part after the last dot of the file name decides. "road.m3u.txt" is therefore no
    // playlist, a dot in a folder name does not count, and "m3u" without a dot is a plain name.
    const struct {
        const char* Name;
        TPlaylistFormat Format;
    } cases[] = {
        {"road.m3u8", pfM3U8},    {"/a/b/Road.M3U8", pfM3U8},
        {"road.m3u", pfM3U},      {"x.Xspf", pfXSPF},
        {"road.m3u.txt", pfNone}, {"m3u", pfNone},
        {"dir.m3u/file", pfNone}, {"", pfNone},
        {"road.", pfNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlaylistFormatOf(c.Name), c.Format) << c.Name;
}

// ---------------------------------------------------------------- export

TEST_F(PlaylistFileTest, M3UListsEachEntryWithItsLengthNumberLineAndSingerThenPathOrURL) {
    TVdPlaylist* road = Filled(Make(u"Road"), {Media(2), Media(3)});
    AddNotDownloaded(road, Media(4));
    // This entry must leave no trace in the expected text: neither a line of its own nor an
    // #EXTINF line without a path after it.
    road->MySongs()->AddNewNode("n0099", "/gone/0099_x.mp3"); // a song the database lacks
    // With an empty singer the separator in front of it has to go as well, so song 3's line ends
    // right after the title.
    Media(3)->FindNode("g", true)->SetValue("");              // no singer
    Lengths[Media(2)] = 183400;
    Lengths[Media(4)] = 5000; // not downloaded: its length is not asked for

    // 183400 ms become 183 seconds. Song 3 has no known length and gets -1; song 4 gets -1
    // although the map holds 5000 for it, because it is exported as an address.
    const std::string expected = "#EXTM3U\n"
                                 "#EXTINF:183,2" +
                                 Dot + "Bravo song" + Dot + "Marovian\n" + Path(Media(2)) +
                                 "\n"
                                 "#EXTINF:-1,3" +
                                 Dot + "Charlie song\n" + Path(Media(3)) +
                                 "\n"
                                 "#EXTINF:-1,4" +
                                 Dot + "Delta song" + Dot + "Marovian\n" + Server + "0004/d.mp3\n";
    EXPECT_EQ(Export(road, pfM3U8), expected);
    // Both formats produce the same bytes; only the file name's ending sets them apart.
    EXPECT_EQ(Export(road, pfM3U), expected);
    EXPECT_TRUE(Path(Media(2)).starts_with("/")) << "an absolute path";
}

TEST_F(PlaylistFileTest, M3USecondsAreTheLengthRounded) {
    TVdPlaylist* road = Filled(Make(u"Road"), {Media(2)});
    // Halves round up: 499 gives 0 and 500 gives 1, 183499 gives 183 and 183500 gives 184. The
    // unknown length -1 must pass through unchanged, since rounding it like the others would turn
    // it into 0, a real length.
    const struct {
        int64_t Ms;
        const char* Seconds;
    } cases[] = {{-1, "-1"}, {0, "0"}, {499, "0"}, {500, "1"}, {183499, "183"}, {183500, "184"}};
    for (const auto& c : cases) {
        Lengths[Media(2)] = c.Ms;
        // The text is matched from the colon to the song number after the comma, so an expected
        // "1" cannot be satisfied by the beginning of "183" or "184".
        EXPECT_THAT(Export(road, pfM3U8), HasSubstr("#EXTINF:" + std::string(c.Seconds) + ",2" + Dot))
            << c.Ms;
    }
}

TEST_F(PlaylistFileTest, XspfIsXmlWithFileURIsURLsTitlesCreatorsAndDurations) {
    // The title and the singer below hold characters that XML reserves. The test parses the export
    // and compares the decoded values, so it does not depend on which form of escaping is written.
    TVdPlaylist* road = Filled(Make(u"Rock & <Roll> \"1\""), {Media(2)});
    AddNotDownloaded(road, Media(4));
    Media(2)->FindNode("g", true)->SetValue("Sara & \"Tom\" <x>");
    Lengths[Media(2)] = 183400;

    const std::string text = Export(road, pfXSPF);
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")) << text;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(text.c_str())) << text;
    const pugi::xml_node playlist = doc.child("playlist");
    EXPECT_STREQ(playlist.attribute("version").value(), "1");
    EXPECT_STREQ(playlist.attribute("xmlns").value(), "http://xspf.org/ns/0/");
    EXPECT_EQ(std::string(playlist.child_value("title")), "Rock & <Roll> \"1\"");

    std::vector<std::string> tracks;
    // A child element that is absent reads as an empty string, so song 4, which has no duration,
    // ends in a bare separator.
    for (const pugi::xml_node track : playlist.child("trackList").children("track"))
        tracks.push_back(std::string(track.child_value("location")) + " | " + track.child_value("title") +
                         " | " + track.child_value("creator") + " | " + track.child_value("duration"));
    // The media folder's name holds a blank ("Veladrin Player"): percent-encoded in the URI.
    std::string uri = "file://" + Path(Media(2));
    // The 15 characters replaced are the folder name with its blank. If the name were not in the
    // path, replace would throw and the test would fail instead of comparing an unencoded URI.
    uri.replace(uri.find("Veladrin Player"), 15, "Veladrin%20Player");
    // Durations are whole milliseconds here, so 183400 stays as it is, where the M3U export rounds
    // it to seconds.
    EXPECT_THAT(tracks, ElementsAre(uri + " | 2" + Dot + "Bravo song | Sara & \"Tom\" <x> | 183400",
                                    Server + "0004/d.mp3 | 4" + Dot + "Delta song | Marovian | "));
}

// ---------------------------------------------------------------- round trip

TEST_F(PlaylistFileTest, AnExportedFileReadsBackAsTheSameEntriesInOrder) {
    TVdPlaylist* road = Filled(Make(u"Road"), {Media(3)});
    AddNotDownloaded(road, Media(2)); // "b.mp3" names song 1's recording first: its URL tells them apart
    // Song 1's second recording goes in before its first, and song 3 before song 2, so an import
    // that sorted the entries or picked a song's first recording would be noticed.
    Filled(road, {Media(1, 1), Media(1, 0)});
    const std::vector<std::string> original = Entries(road);

    const struct {
        const char* File;
        TPlaylistFormat Format;
        // M3U text carries no title, so the name comes from the file without its ending; XSPF
        // stores the playlist's own title, and that wins over the file name.
        const char* Title;
    } cases[] = {
        {"road trip.m3u8", pfM3U8, "road trip"},
        {"road trip.m3u", pfM3U, "road trip"},
        {"road trip.xspf", pfXSPF, "Road"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // Each round writes and reads its own file, and the expected order is that of the entries
        // in the list: 3, 2, 1/b, 1/a.
        const TPlaylistRead read = Read(Write(c.File, Export(road, c.Format)));
        ASSERT_EQ(read.Error, "");
        EXPECT_THAT(read.Matched, ElementsAre(Media(3), Media(2), Media(1, 1), Media(1, 0)));
        EXPECT_THAT(read.Unmatched, IsEmpty());
        EXPECT_EQ(read.Entries, 4);
        EXPECT_EQ(read.Title, c.Title);
        TVdPlaylist* back = AddImportedPlaylist(Lists(), u"Back", read);
        ASSERT_NE(back, nullptr);
        // Song 2 went into the file as its address, yet the rebuilt entry has the same value as
        // before the export. The rounds add lists with the same title, which is accepted.
        EXPECT_EQ(Entries(back), original);
    }
}

// ---------------------------------------------------------------- matching

TEST_F(PlaylistFileTest, EntriesMatchByURLThenPathThenFileName) {
    const std::string media = Utf16ToUtf8(A->DirMedia());
    // The replacements below search for this folder name, so the test stops here with a clear
    // failure if the media folder is called something else.
    ASSERT_NE(media.find("Veladrin Player"), std::string::npos);
    std::string encodedPath5 = Path(Media(5));
    encodedPath5.replace(encodedPath5.find("Veladrin Player"), 15, "Veladrin%20Player");
    // File names are the last resort, and both names of a recording count: the one in its address,
    // such as "c.mp3", and that of its local file, such as "0004_d.mp3", also after backslashes.
    // An address that ends in a slash has no file name and stays unmatched.
    const struct {
        std::string Entry;
        TVdMedia* Expected; // nullptr: no recording
    } cases[] = {
        {Server + "0003/c.mp3", Media(3)},
        {Server + "0002/b.mp3", Media(2)},                 // "b.mp3" is 1/b's name too: the URL decides
        {"https://mirror.example/songs/c.mp3", Media(3)},  // another server: the file name
        {Server + "0003/c.mp3?from=list#start", Media(3)}, // query and fragment left aside
        {"http://elsewhere.example/b.mp3", Media(1, 1)},   // two recordings' name: the first
        {Path(Media(4)), Media(4)},                        // not downloaded: never looked at
        {"../home/Veladrin Player/media/0001-0100/0005_e.mp3", Media(5)},       // beside the playlist file
        {"/home/someone/Veladrin Player/media/0001-0100/0005_e.mp3", Media(5)}, // another machine
        {"C:\\Users\\Someone\\Music\\0004_d.mp3", Media(4)},
        {"file://" + encodedPath5, Media(5)},
        {"file://localhost" + encodedPath5, Media(5)},
        {"file:///elsewhere/Some%20Thing/0002_B.MP3", Media(2)}, // decoded, any case
        {"file://otherhost/srv/0003_c.mp3", Media(3)},
        {"/etc/passwd", nullptr},
        {"passwd", nullptr},
        {"file:///etc/passwd", nullptr},
        {"http://127.0.0.1:8080/audio/0006/", nullptr},
        {"x.mp3", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry);
        // Written as another program might: CRLF line ends, #EXTINF lines that say anything.
        const TPlaylistRead read =
            Read(Write("one.m3u", "#EXTM3U\r\n#EXTINF:12,Bravo song\r\n" + c.Entry + "\r\n\r\n"));
        ASSERT_EQ(read.Error, "");
        // Comment lines and blank lines are not counted as entries, so the four lines written here
        // hold one.
        EXPECT_EQ(read.Entries, 1);
        if (c.Expected) {
            EXPECT_THAT(read.Matched, ElementsAre(c.Expected));
            EXPECT_THAT(read.Unmatched, IsEmpty());
        } else {
            EXPECT_THAT(read.Matched, IsEmpty());
            // The entry comes back without its carriage return. It also stays unmatched although
            // the #EXTINF line names "Bravo song", the title of song 2: that text plays no part in
            // matching.
            EXPECT_THAT(read.Unmatched, ElementsAre(c.Entry));
        }
    }
}

// Song 1's first recording comes from a server file named like song 2's local file: a path into the
// media folder is song 2's, the same name in another folder the name's first recording.
TEST_F(PlaylistFileTest, APathNamesItsOwnRecordingWhereAnEarlierOneHasItsFileName) {
    Media(1, 0)->FindNode("u")->SetValue(Server + "0001/0002_b.mp3");
    const std::string path = Path(Media(2));
    std::string uri = "file://" + path;
    // The same path in its URI form has to be decoded before it is compared with the recording's
    // path; otherwise only the file name would be left and song 1 would win.
    uri.replace(uri.find("Veladrin Player"), 15, "Veladrin%20Player");
    const struct {
        std::string Entry;
        TVdMedia* Expected;
    } cases[] = {
        {path, Media(2)},
        {uri, Media(2)},
        {"../home/Veladrin Player/media/0001-0100/0002_b.mp3", Media(2)}, // from the playlist's folder
        {Utf16ToUtf8(Media(2)->FileNameW(true)), Media(2)},               // the older folder scheme
        {"/elsewhere/0002_b.mp3", Media(1, 0)},
        {"0002_b.mp3", Media(1, 0)}, // beside the playlist file, which is not the media folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry);
        // The file consists of a single line without the #EXTM3U header, which is not required for
        // reading.
        const TPlaylistRead read = Read(Write("one.m3u8", c.Entry + "\n"));
        ASSERT_EQ(read.Error, "");
        EXPECT_THAT(read.Matched, ElementsAre(c.Expected));
    }
}

TEST_F(PlaylistFileTest, ARecordingMetTwiceIsMatchedOnceAndUnmatchedEntriesStayAsWritten) {
    // Besides the repeated address the file holds a comment line, an entry with blanks around it
    // and a bare name that fits no recording.
    const TPlaylistRead read =
        Read(Write("mixed.m3u8", "#EXTM3U\n" + Server + "0002/b.mp3\n /etc/passwd \n" + Path(Media(3)) +
                                     "\n# a comment\n" + Server + "0002/b.mp3\nNo Such Song.mp3\n"));
    ASSERT_EQ(read.Error, "");
    EXPECT_THAT(read.Matched, ElementsAre(Media(2), Media(3)));
    // Blanks around an entry are trimmed before it is reported; blanks inside it, as in "No Such
    // Song.mp3", remain.
    EXPECT_THAT(read.Unmatched, ElementsAre("/etc/passwd", "No Such Song.mp3"));
    // Repeats are counted here but listed nowhere else: two matched, two unmatched and one
    // repeated recording make five.
    EXPECT_EQ(read.Entries, 5);
    EXPECT_EQ(read.Title, "mixed");
}

TEST_F(PlaylistFileTest, XspfIsReadAsAnyXmlWriterMayWriteIt) {
    // Single quotes in the declaration and a comment before the root element are both valid XML
    // that the exporter itself need not produce.
    const std::string head = "<?xml version='1.0' encoding='UTF-8'?>\n<!-- made elsewhere -->\n";
    const struct {
        const char* Name;
        std::string Text;
        // A track yields at most one recording. In the second case the first location fits nothing
        // and the next one is song 5's, so the track counts as matched and its first location is
        // not reported.
        std::vector<TVdMedia*> Matched;
        // A track that fits nothing is reported by its location even if it has a title. Without a
        // location the title is used, behind a note that says so.
        std::vector<std::string> Unmatched;
        // "list" comes from the file name and is expected where the title element is absent or
        // holds only blanks.
        std::string Title;
    } cases[] = {
        {"prefixed elements, entities, CDATA",
         head +
             "<x:playlist version='1' xmlns:x='http://xspf.org/ns/0/'><x:title>A &amp; B&#33;</x:title>"
             "<x:trackList><x:track><x:location>" +
             Server +
             "0003/c&#46;mp3</x:location></x:track>"
             "<x:track><x:location><![CDATA[" +
             Server +
             "0004/d.mp3]]></x:location></x:track>"
             "</x:trackList></x:playlist>",
         {Media(3), Media(4)},
         {},
         "A & B!"},
        {"the first location that matches; extensions and links left aside",
         head +
             "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList><track>"
             "<location>http://nowhere.example/x.ogg</location><location>" +
             Server +
             "0005/e.mp3</location>"
             "<extension application=\"http://example.com\"><location>" +
             Server +
             "0002/b.mp3</location>"
             "</extension><link rel=\"http://example.com/r\">" +
             Server +
             "0003/c.mp3</link></track>"
             "<track><location>http://nowhere.example/y.ogg</location><title>Lost</title></track>"
             "<track><title>No place</title></track></trackList></playlist>",
         {Media(5)},
         {"http://nowhere.example/y.ogg", "(no location) No place"},
         "list"},
        {"relative and encoded locations",
         head + "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><title>  </title><trackList>"
                "<track><location>../home/Veladrin%20Player/media/0001-0100/0004_d.mp3</location></track>"
                "<track><location>Some%20Folder/0003_C.mp3</location></track></trackList></playlist>",
         {Media(4), Media(3)},
         {},
         "list"},
        {"no namespace",
         "<playlist><trackList><track><location>" + Server +
             "0002/b.mp3</location></track>"
             "</trackList></playlist>",
         {Media(2)},
         {},
         "list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The cases write to the same file name one after another, so each one replaces the text
        // of the case before it.
        const TPlaylistRead read = Read(Write("list.xspf", c.Text));
        ASSERT_EQ(read.Error, "");
        // Order is part of the check, and an empty array demands an empty result.
        EXPECT_THAT(read.Matched, ElementsAreArray(c.Matched));
        EXPECT_THAT(read.Unmatched, ElementsAreArray(c.Unmatched));
        EXPECT_EQ(read.Title, c.Title);
    }
}

// ---------------------------------------------------------------- files that are refused

// A file of `bytes` bytes that takes no room on the disk.
std::string Sparse(const std::string& file, off_t bytes) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    // Extending the file this way leaves a hole that reads as zero bytes, so a file of 1 GB can be
    // tested without writing 1 GB.
    EXPECT_EQ(::ftruncate(fd, bytes), 0);
    ::close(fd);
    // Returning the name lets a call stand directly in a table of cases, as Write does.
    return file;
}

TEST_F(PlaylistFileTest, BadFilesAreRefusedInWordsAndChangeNoPlaylist) {
    // Gives the existing playlist some content, so the comparisons at the end have something that
    // a wrong import could damage.
    Filled(Fav(), {Media(2)});
    const std::string setupBefore = FileToString(A->SetupFileName());
    // The stamp is kept besides the content, because a save that wrote identical bytes would not
    // show in the content alone.
    const TFileStamp stampBefore = StampOf(Utf16ToUtf8(A->SetupFileName()));
    const std::vector<std::string> titlesBefore = Titles(Lists());
    // The folder's name has a valid playlist ending, so the refusal has to come from its being a
    // folder and not from its name.
    std::filesystem::create_directories(F.Home.File("lists/folder.m3u"));
    // A valid entry for song 2 is put into several of the bad files; if reading went on past the
    // bad part, it would turn up in Matched.
    const std::string entry = Server + "0002/b.mp3\n";

    // Write and Sparse run while the table is being built, so the files exist before the first
    // case is read. Texts with zero bytes inside are given with an explicit length, since the
    // string would otherwise end at the first zero.
    const struct {
        std::string File;
        std::string Error; // what the refusal says after "<file>: "; empty: read, nothing matched
        // Empty by default, so a refused file needs no third value in the table and is still
        // checked for reporting no entries.
        std::vector<std::string> Unmatched = {};
    } cases[] = {
        {F.Home.File("lists/missing.m3u8"), "cannot be read: no such file"},
        {F.Home.File("lists/folder.m3u"), "is a folder"},
        {Sparse(F.Home.File("lists/huge.m3u"), int64_t(1) << 30), "is larger than 16 MB"},
        {Sparse(F.Home.File("lists/just over.m3u"), MaxPlaylistFileBytes + 1), "is larger than 16 MB"},
        {Write("utf16.m3u8", std::string("\xFF\xFE#\0E\0X\0", 8)),
         "is UTF-16 text; only UTF-8 playlists are read"},
        {Write("utf16be.m3u", std::string("\xFE\xFF\0#\0E", 6)),
         "is UTF-16 text; only UTF-8 playlists are read"},
        {Write("latin1.m3u", "#EXTM3U\n/music/caf\xE9.mp3\n"), "is not UTF-8 text (byte 19 is not)"},
        {Write("page.m3u8", "<!DOCTYPE html>\n<html><body>" + entry + "</body></html>\n"),
         "not a playlist (line 1"},
        {Write("binary.m3u", std::string("ID3\x03\0\0\0\0\x0f\x76", 10) + entry), "not a playlist (line 1"},
        {Write("long.m3u", "#EXTM3U\n" + entry + std::string(40000, 'x') + "\n"), "not a playlist (line 3"},
        {Write("notes.txt", entry), "not a playlist (its name does not end in .m3u8, .m3u or .xspf"},
        {Write("page.xspf", "<!DOCTYPE html><html><body/></html>"), "not a playlist (not XSPF, line 1"},
        {Write("other.xspf", "<playlist xmlns=\"http://example.com/other\"><trackList/></playlist>"),
         "not a playlist (not XSPF"},
        {Write("cut.xspf", "<playlist><trackList><track><location>" + entry), "not a playlist (not XSPF"},
        {Write("entity.xspf", "<playlist><title>&bogus;</title></playlist>"), "not a playlist (not XSPF"},
        {Write("laughs.xspf",
               "<?xml version=\"1.0\"?>\n<!DOCTYPE p [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;\">]>\n"
               "<playlist><title>&b;</title></playlist>"),
         "not a playlist (not XSPF, line 2: the DOCTYPE defines entities)"},
        {Write("mismatch.xspf", "<playlist><trackList></playlist></trackList>"), "not a playlist (not XSPF"},
        {Write("two roots.xspf", "<playlist/><playlist/>"), "not a playlist (not XSPF"},
        {Write("deep.xspf", "<playlist>" + std::string(100000, '<')), "not a playlist (not XSPF"},
        {Write("nested.xspf",
               [] {
                   std::string deep = "<playlist>";
                   // 5000 elements are opened and none is closed. The expected message names the
                   // depth and not the lack of end tags, so the nesting has to be noticed before
                   // the end of the text is reached.
                   for (int i = 0; i < 5000; ++i)
                       deep += "<a>";
                   return deep;
               }()),
         "not a playlist (not XSPF, line 1: elements are nested too deeply)"},
        {Write("empty.xspf", ""), "not a playlist (not XSPF"},
        {Write("outside.m3u8", "#EXTM3U\n/etc/passwd\n/root/.ssh/id_rsa\nfile:///etc/shadow\n"),
         "",
         {"/etc/passwd", "/root/.ssh/id_rsa", "file:///etc/shadow"}},
        {Write("empty.m3u8", "#EXTM3U\n"), ""},
        {Write("nothing.m3u", ""), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const TPlaylistRead read = Read(c.File);
        // The last three files are accepted: one lists only paths outside the song database and
        // two hold no entries at all.
        if (c.Error.empty()) {
            EXPECT_EQ(read.Error, "");
        } else {
            EXPECT_THAT(read.Error, HasSubstr(c.File + ": " + c.Error));
        }
        EXPECT_THAT(read.Matched, IsEmpty());
        EXPECT_THAT(read.Unmatched, ElementsAreArray(c.Unmatched));
        // Null is returned for a refused file and for one that was read but matched nothing, so an
        // import does not leave an empty playlist behind.
        EXPECT_EQ(AddImportedPlaylist(Lists(), u"Imported", read), nullptr);
    }
    // Compared once after the whole loop: one wrong import in any of the cases would be enough to
    // change the titles, the content or the stamp.
    EXPECT_EQ(Titles(Lists()), titlesBefore);
    EXPECT_EQ(FileToString(A->SetupFileName()), setupBefore);
    EXPECT_TRUE(StampOf(Utf16ToUtf8(A->SetupFileName())) == stampBefore) << "setup.db was written";
}

// ---------------------------------------------------------------- the new playlist

TEST_F(PlaylistFileTest, AnImportedPlaylistIsAddedSavedAndAnnouncedWithRecordingsNotYetDownloaded) {
    // Song 3 is made local while the two other recordings are not, so one import covers both
    // kinds.
    Local(3);
    TPlaylistRead read;
    // The result is filled in by hand without a file. Error stays empty, and the order given here
    // is the order the new entries must have.
    read.Matched = {Media(3), Media(4), Media(1, 1)}; // 4 and 1/b are not downloaded
    // Drops the notes from the setup above, so the check below sees only what the import
    // announces.
    F.Notes.clear();
    TVdPlaylist* imported = AddImportedPlaylist(Lists(), u"Imported \u00e9", read);
    ASSERT_NE(imported, nullptr);
    // The new playlist is added behind the one that was there already, at index 1.
    EXPECT_EQ(Lists().GetPlaylist(1), imported);
    // The title goes in as UTF-16 and comes out as UTF-8, where U+00E9 is the two bytes C3 A9.
    EXPECT_EQ(imported->Titles(), "Imported \xC3\xA9");
    // Recordings without a local file are entered with the path their file would have, not with
    // their address.
    EXPECT_THAT(Entries(imported), ElementsAre("n0003=" + Path(Media(3)), "n0004=" + Path(Media(4)),
                                               "n0001=" + Path(Media(1, 1))));
    EXPECT_EQ(F.Codes(), std::vector<TNoteKind>{uiPlaylists});
    const auto saved = SavedSetup();
    const TXMLNode* playlists = saved->FindNode("playlists");
    ASSERT_NE(playlists, nullptr);
    // Stops the test unless there are exactly two playlists, because the lines below read the one
    // at index 1.
    ASSERT_EQ(playlists->Count(), 2);
    EXPECT_EQ(playlists->Get(1)->Val("title", ""), "Imported \xC3\xA9");
    EXPECT_EQ(playlists->Get(1)->FindNode("songs")->Count(), 3);

    // The list is fetched anew after the restart and the earlier pointer is not used again. All
    // three entries must still be there, including the two whose files do not exist.
    Restart();
    ASSERT_EQ(Lists().Count(), 2);
    EXPECT_EQ(Lists().GetPlaylist(1)->EntryCount(), 3);
}

} // namespace
} // namespace vdp
