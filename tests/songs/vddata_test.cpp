/*
 * Builds small song databases in memory and checks what songs and their media report about
 * themselves: type, number, title, fields, singers and file paths. Songs go in under db.Songs(),
 * where the node's name decides its class, and the children added afterwards supply the values the
 * accessors read. Media hang below a song's MM() node and take the number and folder in their file
 * names from that song. The last two tests also touch the disk, so they point the database at a
 * temporary folder before asking for any path.
 */
#include "songs/vddata.h"
#include "support/tempdir.h"
#include "util/files.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

namespace vdp {
namespace {

// The media folder and file names are UTF-16, while the temporary folder and the expected names
// are UTF-8.
std::u16string W(const std::string& s) {
    return Utf8ToUtf16(s);
}

// Gives nullptr if the name does not make a song. Callers use the result unchecked, so pass "n"
// and digits.
TVdSong* AddSong(TVdData& db, const std::string& name) {
    return dynamic_cast<TVdSong*>(db.Songs()->AddNewNode(name));
}

TEST(VdData, FactoryTypesTheNodes) {
    TVdData db;
    TXMLNode* song = db.Songs()->AddNewNode("n0042");
    EXPECT_NE(dynamic_cast<TVdSong*>(song), nullptr);
    EXPECT_EQ(dynamic_cast<TVdSong*>(song->AddNewNode("n")), nullptr);
    EXPECT_EQ(dynamic_cast<TVdSong*>(db.AddNewNode("nabc")), nullptr);
    // One digit is enough for the factory, while "nabc" above stays a plain node.
    EXPECT_NE(dynamic_cast<TVdSong*>(db.FOCN("x > n7", "")), nullptr); // anywhere in the database
    EXPECT_NE(dynamic_cast<TVdMedia*>(song->FOCN("mm > mf", "")), nullptr);
    EXPECT_NE(dynamic_cast<TVdMedia*>(song->FOCN("mm > mf2", "")), nullptr);
    EXPECT_EQ(db.GetSong(0), song);
    // The index is a position among Songs(), not a song number: n0042 stands at 0, and neither
    // "nabc" nor the n7 below "x" counts, as both were added outside that list.
    EXPECT_EQ(db.GetSong(1), nullptr);
    EXPECT_EQ(db.GetSong(-1), nullptr);

    // Loading types the nodes the same way.
    TVdData back;
    // The text carries names and values but no classes, so parsing has to choose each class again
    // from the name.
    back.SetSource(db.IndentedText2("\t"));
    EXPECT_NE(back.GetSong(0), nullptr);
    EXPECT_NE(back.GetSong(0)->GetMedia(0), nullptr);
}

TEST(VdData, NamesAndNumbers) {
    EXPECT_TRUE(ValidName("n0042"));
    for (const char* bad : {"n042", "n00420", "m0042", "n00a2", ""})
        EXPECT_FALSE(ValidName(bad)) << bad;
    EXPECT_TRUE(IsNumeric2("0123"));
    EXPECT_FALSE(IsNumeric2(""));
    EXPECT_FALSE(IsNumeric2("-1"));
}

// A first line shorter than nine UTF-16 units takes the second with it, joined by " / ": "Ei ki"
// has five, so "Tumi eso" follows and "third" is left out. "Amar praner" has eleven and stands
// alone. A tab also turns into " / ", and a run of blanks into one.
TEST(VdSong, TitlesFromTheFirstLines) {
    TVdData db;
    struct Case {
        const char* r;
        const char* r2;
        const char* title;
    } cases[] = {
        {"Ei ki\r\nTumi eso\r\nthird", "", "Ei ki / Tumi eso"},
        {"Amar praner\r\nsecond", "", "Amar praner"}, // nine or more: cut at its own line end
        {"", "Only secondary\r\nx", "Only secondary"},
        {"a\tb  c", "", "a / b c"},
        {"", "", ""},
        // Nine characters, not bytes: a line of six letters in nine bytes takes the next with it.
        {"\xc3\x81m\xc3\xa1r \xc3\xa1\r\nnext\r\nthird", "", "\xc3\x81m\xc3\xa1r \xc3\xa1 / next"},
        // A letter beyond the first plane counts two: 4 x 2 + 1 reaches nine, 3 x 2 + 1 does not.
        {"\xf0\x9d\x84\x9e\xf0\x9d\x84\x9e\xf0\x9d\x84\x9e\xf0\x9d\x84\x9ex\r\nrest", "",
         "\xf0\x9d\x84\x9e\xf0\x9d\x84\x9e\xf0\x9d\x84\x9e\xf0\x9d\x84\x9ex"},
        {"\xf0\x9d\x84\x9e\xf0\x9d\x84\x9e\xf0\x9d\x84\x9ex\r\nrest", "",
         "\xf0\x9d\x84\x9e\xf0\x9d\x84\x9e\xf0\x9d\x84\x9ex / rest"},
        // Not UTF-8 in the first line: the text is read as Latin-1.
        {"Amar praner \xff\r\nnext", "", "Amar praner \xc3\xbf"},
        // A bad byte in a later line leaves the first line's letters as they are written.
        {"Amar pr\xc3\xa1ner\r\nbad \xff", "", "Amar pr\xc3\xa1ner"},
    };
    for (const auto& c : cases) {
        TVdSong* s = AddSong(db, "n0001");
        s->AddNewNode("r", c.r);
        s->AddNewNode("r2", c.r2);
        EXPECT_EQ(s->Titles(), c.title) << c.r;
        s->DeleteNode();
    }
}

// The child with the "2" counts only where the plain one gives nothing: "d" and "i" are absent
// here, so "d2" and "i2" answer, but "p" wins over "p2".
TEST(VdSong, FieldsWithFallbacks) {
    TVdData db;
    TVdSong* s = AddSong(db, "n1234");
    s->AddNewNode("d2", "1921");
    s->AddNewNode("p", "Here");
    s->AddNewNode("p2", "There");
    s->AddNewNode("i2", "Rec. 1982");
    EXPECT_EQ(s->Number(), 1234);
    EXPECT_EQ(s->Date(), "1921");
    EXPECT_EQ(s->Place(), "Here");
    EXPECT_EQ(s->Info(), "Rec. 1982");
    EXPECT_FALSE(s->HasPrimaryLyrics());
    // An "r" child without text does not count as lyrics.
    s->AddNewNode("r");
    EXPECT_FALSE(s->HasPrimaryLyrics());
    s->FindNode("r")->SetValue("x");
    EXPECT_TRUE(s->HasPrimaryLyrics());
}

TEST(VdSong, StorageFolders) {
    TVdData db;
    struct Case {
        const char* name;
        const char* current;
    } cases[] = {{"n0001", "0001-0100"}, {"n0100", "0001-0100"}, {"n0101", "0101-0200"},
                 {"n4999", "4901-5018"}, {"n5000", "4901-5018"}, {"n5001", "5001-5100"}};
    // Folders start at 1, 101, 201 and so on, so n0100 closes the first and n0101 opens the
    // second. The name alone does not tell which songs are inside: n5001 lies between 4901 and
    // 5018 but goes to 5001-5100.
    for (const auto& c : cases) {
        TVdSong* s = AddSong(db, c.name);
        EXPECT_EQ(s->sHard(false), c.current) << c.name;
        // The older scheme uses the last two digits: "01" for n0001, "00" for n0100.
        EXPECT_EQ(s->sHard(true), std::string(c.name).substr(3)) << c.name;
    }
}

TEST(VdMedia, SingersAndExtras) {
    TVdData db;
    TVdSong* s = AddSong(db, "n0001");
    struct Case {
        const char* g; // nullptr: absent
        const char* shown;
        // Not the same as having a text to show: "0" is shown as it stands but names no singer.
        bool hasSinger;
    } cases[] = {{nullptr, "Unknown", false},
                 {"P", "Marovian", true},
                 {"PC", "Marovian and chorus", true},
                 {"KD", "Selvanne", true},
                 {"an ensemble", "ensemble", true},
                 {"A choir of two", "choir of two", true},
                 {"0", "0", false},
                 {"Anna", "Anna", true}};
    for (const auto& c : cases) {
        TXMLNode* m = s->MM()->AddNewNode("mf");
        if (c.g) m->AddNewNode("g", c.g);
        auto* media = dynamic_cast<TVdMedia*>(m);
        EXPECT_EQ(media->Singers(), c.shown) << (c.g ? c.g : "(none)");
        EXPECT_EQ(media->HasSinger(), c.hasSinger);
    }
    auto* extra = dynamic_cast<TVdMedia*>(s->MM()->AddNewNode("mf2"));
    // The answer is worked out at each call: the same node becomes an extra once the song has
    // primary lyrics.
    EXPECT_FALSE(extra->IsExtra()); // no primary lyrics yet
    s->AddNewNode("r", "lyrics");
    EXPECT_TRUE(extra->IsExtra());
    EXPECT_FALSE(s->GetMedia(0)->IsExtra());
}

// Escapes are decoded before the name is cut at its last slash or backslash:
// "%2e%2e%2f%2e%2e%2fetc" becomes "../../etc", which leaves "etc". What remains is lower-cased,
// blanks, "+" and a zero byte become "_", and the song's number goes in front, so a bare ".." ends
// up as the file name "0042_..".
TEST(VdMedia, LocalFileNamesStayInTheMediaFolder) {
    test::TTempDir dir;
    TVdData db;
    db.SetMediaDir(W(dir.Dir()));
    TVdSong* s = AddSong(db, "n0042");
    struct Case {
        const char* url;
        const char* file;
    } cases[] = {
        {"http://h/Audio/Song%20One.MP3", "0001-0100/0042_song_one.mp3"},
        {"http://h/a/b+c.mp3", "0001-0100/0042_b_c.mp3"},
        {"http://h/x/..", "0001-0100/0042_.."},
        {"http://h/x/%2e%2e%2f%2e%2e%2fetc", "0001-0100/0042_etc"},
        {"http://h/x/a%5c..%5cb", "0001-0100/0042_b"},
        {"http://h/x/nul%00byte", "0001-0100/0042_nul_byte"},
        {"noseparator", "0001-0100/0042_noseparator"},
    };
    for (const auto& c : cases) {
        auto* m = dynamic_cast<TVdMedia*>(s->MM()->AddNewNode("mf"));
        m->AddNewNode("u", c.url);
        // The name is joined straight to Dir(), which therefore has to end in a separator.
        EXPECT_EQ(m->FileNameW(false), W(dir.Dir() + c.file)) << c.url;
    }
}

TEST(VdMedia, OlderFolderSchemeIsCopiedOver) {
    test::TTempDir dir;
    TVdData db;
    db.SetMediaDir(W(dir.Dir()));
    TVdSong* s = AddSong(db, "n0042");
    auto* m = dynamic_cast<TVdMedia*>(s->MM()->AddNewNode("mf"));
    m->AddNewNode("u", "http://h/a/Tune.mp3");
    // Asked while neither folder holds the tune, so that the later true can come only from the
    // file written next.
    EXPECT_FALSE(m->HasFile());
    ASSERT_TRUE(StringToFile("mp3", W(dir.Dir() + "42/0042_tune.mp3")));
    EXPECT_EQ(m->FileNameW(true), W(dir.Dir() + "42/0042_tune.mp3"));
    EXPECT_TRUE(m->HasFile());
    // Nothing in the test writes here itself; the calls above brought the contents over from
    // folder 42.
    EXPECT_EQ(FileToString(W(dir.Dir() + "0001-0100/0042_tune.mp3")), "mp3");
    EXPECT_TRUE(FileExists_W(W(dir.Dir() + "42/0042_tune.mp3"))); // the older file stays

    TXMLNodeList local = db.GetLocalMediaList();
    ASSERT_EQ(local.Count(), 1);
    EXPECT_EQ(local.Get(0), m);
    // The parent of m is the MM() node, so this climbs past it to the song.
    EXPECT_EQ(m->GetObjNode(), s);
    TXMLNode entry("item");
    // The entry holds the path in the older folder, and the song still recognises its media by it.
    entry.AssignValue(Utf16ToUtf8(m->FileNameW(true)));
    EXPECT_EQ(s->FindMedia(entry), m);
    entry.AssignValue("/elsewhere.mp3");
    EXPECT_EQ(s->FindMedia(entry), nullptr);
}

} // namespace
} // namespace vdp
