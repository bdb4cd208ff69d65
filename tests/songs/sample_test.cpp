/*
 * Checks that the generated sample database is repeatable, has the shapes and odd cases the
 * program must handle, and can be searched and repaired. The suite shares one database as built,
 * Db, and a second copy, Repaired, whose songs have been through FixStuff. Tests walk the songs by
 * index or through helpers that visit their recordings, and some compare the same index in both
 * copies. Db must therefore keep its songs unchanged, or later tests would see the difference.
 * Tests that skip unsuitable songs count the ones they tried, so they cannot pass by skipping
 * everything.
 */
#include "sample_db.h"
#include "songs/normalize.h"
#include "songs/search.h"
#include "songs/vddata.h"
#include "tools/respell.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vdp {
namespace {

// The letters the repairs decompose, and those the normaliser drops with their base letter.
const std::u16string Precomposed = u"\u00C1\u00DA\u00E1\u00E9\u00FA\u0144\u0155\u015A\u015B\u1E3F\u1E4B";
// Capital and small a, i and u with macron, then d, n and t with dot below. They are counted apart
// from the acute accents.
const std::u16string MacronsAndDots =
    u"\u0100\u0101\u012A\u012B\u016A\u016B\u1E0C\u1E0D\u1E46\u1E47\u1E6C\u1E6D";

// Stops at the first null, so GetSong has to return null for the index after the last song. The
// pointers refer to songs inside db.
std::vector<TVdSong*> AllSongs(TVdData& db) {
    std::vector<TVdSong*> songs;
    for (int i = 0; TVdSong* song = db.GetSong(i); ++i)
        songs.push_back(song);
    return songs;
}

bool Has(const TVdSong& song, const char* field) {
    return song.ChildByName(field) != nullptr;
}

bool Contains(const TXMLNodeList& list, const TXMLNode* node) {
    return list.IndexOf(node) >= 0;
}

// Visits every recording node of every song.
void ForEachRecording(TVdData& db, const std::function<void(TVdSong&, TXMLNode&)>& visit) {
    // Songs without an mm node are passed over. The visitor gets the children of mm whatever their
    // name, so both mf and mf2 entries reach it.
    for (TVdSong* song : AllSongs(db))
        if (const TXMLNode* mm = song->ChildByName("mm"))
            for (TXMLNode* media : mm->Items())
                visit(*song, *media);
}

// A song without an mm node gives 0, just like one whose mm node is empty; the case table tests
// that difference separately.
int MediaNodes(const TVdSong& song, const char* name) {
    const TXMLNode* mm = song.ChildByName("mm");
    int count = 0;
    if (mm)
        for (const TXMLNode* media : mm->Items())
            count += media->Name() == name;
    return count;
}

// The test receives the whole recording node, not just its singer, so the case table also uses
// this for addresses and attributes. Without an mm node the answer is false.
bool AnySinger(const TVdSong& song, const std::function<bool(const TXMLNode&)>& test) {
    const TXMLNode* mm = song.ChildByName("mm");
    if (!mm) return false;
    for (const TXMLNode* media : mm->Items())
        if (test(*media)) return true;
    return false;
}

bool AnyOf(const std::u16string& text, const std::u16string& letters) {
    return text.find_first_of(letters) != std::u16string::npos;
}

class SampleDatabase : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, because building the database for every test
    // would repeat the same large job.
    static void SetUpTestSuite() {
        Db = std::make_unique<TVdData>();
        BuildSampleDatabase(*Db);
    }
    static void TearDownTestSuite() { Db.reset(); }

    // A second copy with every song repaired, built on first use.
    static TVdData& Repaired() {
        // The lambda runs on the first call only, and later calls return the same database.
        // TearDownTestSuite does not release it; it lasts until the program ends.
        static std::unique_ptr<TVdData> repaired = [] {
            auto db = std::make_unique<TVdData>();
            BuildSampleDatabase(*db);
            for (TVdSong* song : AllSongs(*db))
                song->FixStuff();
            return db;
        }();
        return *repaired;
    }

    static std::unique_ptr<TVdData> Db;
};

std::unique_ptr<TVdData> SampleDatabase::Db;

TEST_F(SampleDatabase, IsTheSameAtEveryBuild) {
    TVdData again;
    BuildSampleDatabase(again);
    const std::string text = Db->IndentedText2("\t");
    // Guards the comparison below: two builds that both came out nearly empty would also be equal.
    EXPECT_GT(text.size(), 5'000'000u);
    EXPECT_TRUE(again.IndentedText2("\t") == text); // not EXPECT_EQ: a diff of megabytes helps nobody
}

TEST_F(SampleDatabase, HoldsEverySongInOrder) {
    EXPECT_EQ(Db->Name(), "vd");
    ASSERT_EQ(Db->Songs()->Count(), SampleSongCount);
    // Starting at 0 makes the first revision at least 1.
    int lastRevision = 0;
    std::string lastDate;
    for (int i = 0; i < SampleSongCount; ++i) {
        TVdSong* song = Db->GetSong(i);
        ASSERT_NE(song, nullptr) << i;
        // Index 0 gives n0001. Names have at least four digits, padded with zeros, and the buffer
        // leaves room for more.
        char name[16];
        std::snprintf(name, sizeof name, "n%04d", i + 1);
        ASSERT_EQ(song->Name(), name);
        EXPECT_TRUE(ValidName(song->Name()));
        EXPECT_EQ(song->Number(), i + 1);

        // A missing revision reads as -1 and fails the comparison. Revisions must rise strictly,
        // whereas the dates below may repeat.
        const int revision = song->IVal("rn", -1);
        EXPECT_GT(revision, lastRevision) << name;
        lastRevision = revision;
        const std::string date = song->Val("date", "");
        ASSERT_EQ(date.size(), 19u) << name;
        // Picks out the separators at positions 4, 7, 10, 13 and 16. The form YYYY-MM-DD hh:mm:ss
        // gives two hyphens, a blank and two colons.
        EXPECT_EQ(date.substr(4, 1) + date.substr(7, 1) + date.substr(10, 1) + date.substr(13, 1) +
                      date.substr(16, 1),
                  "-- ::")
            << date;
        // Comparing the strings orders them by time, because the fields have fixed widths and run
        // from year down to second.
        EXPECT_GE(date, lastDate) << name;
        lastDate = date;
    }
}

TEST_F(SampleDatabase, TextsHaveTheShapesOfTheCollection) {
    int withLyrics = 0, longKeys = 0, purports = 0, accents = 0, rareMarks = 0;
    for (TVdSong* song : AllSongs(*Db)) {
        for (const char* field : {"r", "r2", "e", "e2", "o", "n", "n2"}) {
            const std::string value = song->Val(field, "");
            // Looks at every line feed in the value. The test for lf > 0 comes first, so a line
            // feed at the very start fails without reading the character before it.
            for (size_t lf = value.find('\n'); lf != std::string::npos; lf = value.find('\n', lf + 1))
                ASSERT_TRUE(lf > 0 && value[lf - 1] == '\r') << song->Name() << " " << field;
        }
        // Native text may hold only ASCII and the Bengali block, U+0980 to U+09FF.
        for (const char* field : {"n", "n2"})
            for (char16_t c : song->WVal(field, u""))
                ASSERT_TRUE(c < 0x80 || (c >= 0x0980 && c <= 0x09FF)) << song->Name() << " " << int(c);
        EXPECT_FALSE(song->Titles().empty()) << song->Name();
        purports += Has(*song, "o");
        // Purports are counted before this line, so songs without primary lyrics still count there
        // but not in the lyrics figures below.
        if (!Has(*song, "r")) continue;
        const std::u16string lyrics = song->WVal("r", u"");
        ++withLyrics;
        longKeys += NormalizeRomanW2A(lyrics).size() >= 100;
        for (char16_t c : lyrics) {
            // An accented letter counts once in either form: as one precomposed character, or by
            // its combining mark, since the base letter before the mark adds nothing.
            accents += c == u'\u0301' || Precomposed.find(c) != std::u16string::npos;
            rareMarks += MacronsAndDots.find(c) != std::u16string::npos;
        }
    }
    // The share is taken in whole numbers: with 1000 songs that have lyrics, more than 900 need a
    // key of 100 characters or longer.
    EXPECT_GT(longKeys, withLyrics * 9 / 10);
    EXPECT_GT(purports, SampleSongCount / 4);
    EXPECT_LT(purports, SampleSongCount * 2 / 5);
    EXPECT_GT(rareMarks, 0);
    EXPECT_GT(accents, rareMarks * 5); // mostly acute accents, macrons and dots only now and then
}

TEST_F(SampleDatabase, RecordingsPointAtTheLocalAudioServer) {
    const std::string audio = "http://127.0.0.1:8080/audio/";
    int recordings = 0, odd = 0;
    ForEachRecording(*Db, [&](TVdSong& song, TXMLNode& media) {
        ++recordings;
        const std::string url = media.Val("u", "");
        // The folder is the song's name without its first letter, so a recording of n0007 must lie
        // under audio/0007/. An address in another song's folder falls to the other branch and
        // fails there unless it is short or a picture.
        if (StartsWith(url, audio + song.Name().substr(1) + "/")) {
            // The prefix just matched is longer than four characters, so the subtraction cannot
            // wrap.
            const std::string ext = url.substr(url.size() - 4);
            EXPECT_TRUE(ext == ".mp3" || ext == ".MP3") << url;
            EXPECT_EQ(url.find(' '), std::string::npos) << url;
        } else {
            ++odd; // the broken entries the repairs drop
            EXPECT_TRUE(url.size() < 10 || url.find("/images/") != std::string::npos) << url;
        }
    });
    EXPECT_GT(recordings, SampleSongCount);
    // Whole-number division again: 3000 recordings allow at most 29 odd ones.
    EXPECT_LT(odd, recordings / 100);
}

TEST_F(SampleDatabase, HasEveryCaseTheProgramMustHandle) {
    using TTest = std::function<bool(const TVdSong&)>;
    // Builds a test for one singer code. A recording without a singer reads as "?", so singer("?")
    // finds those. The pointer is kept, not the text, which is fine for the string literals passed
    // below.
    auto singer = [](const char* code) {
        return [code](const TVdSong& s) {
            return AnySinger(s, [code](const TXMLNode& m) { return m.Val("g", "?") == code; });
        };
    };
    // The letters are captured by value, because the argument is often a temporary that is gone
    // before the test runs.
    auto lyricsHave = [](const std::u16string& letters) {
        return [letters](const TVdSong& s) { return AnyOf(s.WVal("r", u""), letters); };
    };
    // A find that fails gives npos, the largest size_t. In the double-blank case, lyrics without a
    // double blank therefore fail the comparison, while a single line that has one passes even
    // without a line end.
    struct Case {
        const char* name;
        TTest test;
    } cases[] = {
        {"only secondary lyrics", [](const TVdSong& s) { return !Has(s, "r") && Has(s, "r2"); }},
        {"both lyrics", [](const TVdSong& s) { return Has(s, "r") && Has(s, "r2"); }},
        {"only a secondary translation", [](const TVdSong& s) { return !Has(s, "e") && Has(s, "e2"); }},
        {"secondary purport", [](const TVdSong& s) { return Has(s, "o2"); }},
        {"secondary native lyrics", [](const TVdSong& s) { return Has(s, "n2"); }},
        {"t2", [](const TVdSong& s) { return Has(s, "t2"); }},
        {"t2 beside m2", [](const TVdSong& s) { return Has(s, "t2") && Has(s, "m2"); }},
        {"only a secondary date", [](const TVdSong& s) { return !Has(s, "d") && Has(s, "d2"); }},
        {"only a secondary place", [](const TVdSong& s) { return !Has(s, "p") && Has(s, "p2"); }},
        {"both information lines", [](const TVdSong& s) { return Has(s, "i") && Has(s, "i2"); }},
        {"only the secondary information", [](const TVdSong& s) { return !Has(s, "i") && Has(s, "i2"); }},
        {"no wiki page", [](const TVdSong& s) { return !Has(s, "u"); }},
        {"short first line", [](const TVdSong& s) { return s.Titles().find(" / ") != std::string::npos; }},
        {"double blank in the title line",
         [](const TVdSong& s) { return s.Val("r", "").find("  ") < s.Val("r", "").find('\r'); }},
        {"no mm node", [](const TVdSong& s) { return !Has(s, "mm"); }},
        {"empty mm node", [](const TVdSong& s) { return Has(s, "mm") && s.ChildByName("mm")->Count() == 0; }},
        {"one recording", [](const TVdSong& s) { return MediaNodes(s, "mf") == 1; }},
        {"four recordings", [](const TVdSong& s) { return MediaNodes(s, "mf") == 4; }},
        {"secondary recording", [](const TVdSong& s) { return Has(s, "r") && MediaNodes(s, "mf2") > 0; }},
        {"primary recording without primary lyrics",
         [](const TVdSong& s) { return !Has(s, "r") && MediaNodes(s, "mf") > 0; }},
        {"singer P", singer("P")},
        {"singer PC", singer("PC")},
        {"singer KD", singer("KD")},
        {"singer an ensemble", singer("an ensemble")},
        {"singer by name", singer("Ramesh")},
        {"no singer", singer("?")},
        {"italics in the translation",
         [](const TVdSong& s) { return s.Val("e", "").find("&#91;i&#93;") != std::string::npos; }},
        {"precomposed accents", lyricsHave(Precomposed)},
        {"combining acute", lyricsHave(u"\u0301")},
        {"macron", lyricsHave(u"\u0101\u012B\u016B")},
        {"dot below", lyricsHave(u"\u1E6D\u1E0D\u1E47")},
        {"o go", [](const TVdSong& s) { return s.Val("r", "").find(" o go ") != std::string::npos; }},
        {"ogo", [](const TVdSong& s) { return s.Val("r", "").find("Ogo ") != std::string::npos; }},
        {"hyphen", [](const TVdSong& s) { return s.Val("r", "").find('-') != std::string::npos; }},
        {"recording twice",
         [](const TVdSong& s) {
             const TXMLNode* mm = s.ChildByName("mm");
             // More than one entry is required, since with a single recording the first and last
             // are the same node and would match. Only these two are compared, so a repeat between
             // other positions is not noticed.
             return mm && mm->Count() > 1 &&
                    mm->Get(mm->Count() - 1)->Val("u", "") == mm->Get(0)->Val("u", "");
         }},
        {"picture instead of a recording",
         [](const TVdSong& s) {
             return AnySinger(
                 s, [](const TXMLNode& m) { return m.Val("u", "").find("/images/") != std::string::npos; });
         }},
        {"too short a URL",
         [](const TVdSong& s) {
             // A recording with no address at all reads as empty and counts here too.
             return AnySinger(s, [](const TXMLNode& m) { return m.Val("u", "").size() < 10; });
         }},
        {"recording with attributes",
         [](const TVdSong& s) {
             return AnySinger(s, [](const TXMLNode& m) { return m.AttributeCount() > 0; });
         }},
    };
    std::vector<TVdSong*> songs = AllSongs(*Db);
    for (const Case& c : cases) {
        int count = 0;
        for (const TVdSong* song : songs)
            count += c.test(*song);
        // Every case must occur in some song but not in all of them. The upper limit also catches
        // a test that is true for whatever it is given.
        EXPECT_GT(count, 0) << c.name;
        EXPECT_LT(count, SampleSongCount) << c.name;
    }
}

TEST_F(SampleDatabase, SearchFindsASongByARespelledLine) {
    int tried = 0;
    // Takes every 97th song, which spreads the searches over the whole database at a small part of
    // the cost.
    for (int i = 0; i < SampleSongCount; i += 97) {
        TVdSong* song = Db->GetSong(i);
        const std::optional<test::TRespelled> respelled = test::RespellSomeLine(song->Val("r", ""));
        if (!respelled) continue;
        ++tried;
        SCOPED_TRACE(song->Name() + ": \"" + respelled->Line + "\" typed as \"" + respelled->Query + "\"");
        // An unchanged line would be found without any tolerance for spelling and prove nothing.
        EXPECT_NE(respelled->Query, respelled->Line);
        EXPECT_TRUE(Contains(Db->Search(respelled->Query), song));
    }
    EXPECT_GE(tried, 10);
}

// Where a respelled line matched lies on the song's text, on whole characters, and on the line,
// its accented letters precomposed (as delivered) or decomposed (as repaired).
TEST_F(SampleDatabase, MatchesOfARespelledLineLieOnTheLine) {
    int tried = 0;
    // The same songs are tried in both copies, which is why the minimum at the end is 20, twice
    // that of the search test.
    for (TVdData* db : {Db.get(), &Repaired()}) {
        for (int i = 0; i < SampleSongCount; i += 97) {
            const TVdSong* song = db->GetSong(i);
            const std::optional<test::TRespelled> respelled = test::RespellSomeLine(song->Val("r", ""));
            if (!respelled) continue;
            ++tried;
            SCOPED_TRACE(song->Name() + ": \"" + respelled->Line + "\" typed as \"" + respelled->Query +
                         "\"");
            const std::string lyrics = song->Val("r", "");
            // The position is in bytes of the UTF-8 value, the same measure as the Start and
            // Length of the matches it is compared with.
            const size_t line = lyrics.find(respelled->Line);
            ASSERT_NE(line, std::string::npos);
            const std::vector<TSearchMatch> matches = SearchMatches(*song, respelled->Query);
            ASSERT_FALSE(matches.empty());
            bool onTheLine = false;
            for (const TSearchMatch& match : matches) {
                const std::string text = song->Val(match.Field, "");
                // Has to stop the test on failure, because the edges are used as indexes into the
                // text just below.
                ASSERT_LE(match.Start + match.Length, text.size());
                ASSERT_GT(match.Length, 0u);
                // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 gives 0x80
                // for them. In C3 A1, a with acute, an edge at A1 would cut the letter in two and
                // fails. An edge at the end of the text has no byte to look at.
                for (size_t edge : {match.Start, match.Start + match.Length})
                    EXPECT_TRUE(edge == text.size() || (text[edge] & 0xC0) != 0x80) << edge;
                // Matches may also lie in other fields or on other lines. One that falls wholly
                // within the respelled line is enough.
                onTheLine = onTheLine || (match.Field == "r" && match.Start >= line &&
                                          match.Start + match.Length <= line + respelled->Line.size());
            }
            EXPECT_TRUE(onTheLine);
        }
    }
    EXPECT_GE(tried, 20);
}

TEST_F(SampleDatabase, EverySongSurvivesTheRepairs) {
    TVdData& db = Repaired();
    ASSERT_EQ(db.Songs()->Count(), SampleSongCount);
    for (TVdSong* song : AllSongs(db)) {
        SCOPED_TRACE(song->Name());
        EXPECT_FALSE(song->TitleW().empty());
        EXPECT_FALSE(Has(*song, "t2"));
        // Only the letters in Precomposed must be gone; macrons and dots below may remain.
        EXPECT_FALSE(AnyOf(song->WVal("r", u""), Precomposed));
        EXPECT_FALSE(AnyOf(song->WVal("r2", u""), Precomposed));
        EXPECT_EQ(song->Val("e", "").find("&#91;"), std::string::npos);
        // Without primary lyrics the recordings must no longer be called mf, as the repair renames
        // them to mf2.
        if (!song->HasPrimaryLyrics()) {
            EXPECT_EQ(MediaNodes(*song, "mf"), 0);
        }
    }
    ForEachRecording(db, [](TVdSong& song, TXMLNode& media) {
        const std::string url = media.Val("u", "");
        EXPECT_GE(url.size(), 10u) << song.Name();
        EXPECT_EQ(url.find("/images/"), std::string::npos) << song.Name();
        EXPECT_EQ(media.AttributeCount(), 0) << song.Name();
    });
}

// A line typed without accents finds its song whether its accented letters are precomposed (as
// delivered) or a base letter and a combining mark (as the repairs store them).
TEST_F(SampleDatabase, LinesWithPrecomposedLettersAreFoundRepairedOrNot) {
    // Gives what a user without accents would type. The plain letters stand in the same order as
    // those in Precomposed, so one index serves both: r with acute is at 6, and so is r. Changing
    // one string means changing the other. The combining acute becomes nothing, and other
    // characters pass unchanged.
    auto base = [](char16_t c) -> std::u16string {
        const size_t at = Precomposed.find(c);
        if (at != std::u16string::npos) return std::u16string(1, u"AUaeunrSsmn"[at]);
        if (c == u'\u0301') return u"";
        return std::u16string(1, c);
    };
    int tried = 0;
    // Ends after ten lines have been tried, or when the songs run out.
    for (int i = 0; i < SampleSongCount && tried < 10; i += 13) {
        TVdSong* song = Db->GetSong(i);
        const std::u16string lyrics = song->WVal("r", u"");
        if (NormalizeRomanW2A(lyrics).size() < 100) continue;
        for (const std::u16string& line : test::respell::Lines(song->Val("r", ""))) {
            // An r-acute or m-acute: a consonant only its decomposition keeps in the key.
            if (line.size() < 20 || !AnyOf(line, u"\u0155\u1E3F")) continue;
            // Cleared by a character that is neither ASCII nor one that base can reduce, such as a
            // macron letter. The typed line would still carry that mark, so it is not used.
            bool plain = true;
            std::u16string typed;
            for (char16_t c : line) {
                plain = plain && (c < 0x80 || c == u'\u0301' || Precomposed.find(c) != std::u16string::npos);
                typed += base(c);
            }
            if (!plain) continue;
            const std::string query = Utf16ToUtf8(test::respell::TrimEnd(typed));
            SCOPED_TRACE(song->Name() + ": " + query);
            EXPECT_TRUE(Contains(Db->Search(query), song));
            // The repaired copy has its own nodes, so the song to look for must come from that
            // copy by the same index, not from Db.
            EXPECT_TRUE(Contains(Repaired().Search(query), Repaired().GetSong(i)));
            ++tried;
            // One line per song, so the ten tries come from ten different songs.
            break;
        }
    }
    EXPECT_GE(tried, 5);
}

} // namespace
} // namespace vdp
