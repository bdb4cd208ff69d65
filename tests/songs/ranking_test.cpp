// The ranked list of a search, on songs written for it: which song comes first for which query,
// and why; the native script in its canonical form; queries without Latin letters; the word
// index answering the key passes exactly as the scan of the keys does.

#include "sample_db.h"
#include "songs/nativescript.h"
#include "songs/ranking.h"
#include "songs/vddata.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace vdp {
namespace {

struct TSong {
    const char* Name;
    const char* Lyrics;
    const char* English;
    const char* Native;
};

// Lyrics, translations and Bengali lyrics with shared words in different places.
const TSong Songs[] = {
    {"n0001", "Amar praner bhalobasa\r\nchole jay dure", "My heart's love\r\ngoes far away", ""},
    {"n0002", "Praner katha bolo\r\nbhalobasa nei\r\namar gaan", "Tell the heart's word", ""},
    {"n0003", "Ei praner bhalobasa amar\r\ngeye jai", "This love of my heart", ""},
    // Bengali lyrics with khanda ta (U+09CE) and rra written as one character (U+09DC)
    {"n0004", "Sandhya tara jvale\r\nnadir kule", "The evening star shines\r\nby the river's bank",
     "\u09B8\u09A8\u09CD\u09A7\u09CD\u09AF\u09BE \u09A4\u09BE\u09B0\u09BE \u099C\u09CD\u09AC\u09B2\u09C7\r\n"
     "\u09B9\u09A0\u09BE\u09CE \u09AC\u09DC \u0986\u09B2\u09CB"},
    {"n0005", "Krishna nama gao\r\nsandhya tara", "Sing the name\r\nthe evening star shines", ""},
    {"n0006", "Bhalobasar gaan gai\r\no go sundara", "A song of love", ""},
    {"n0007", "Nadi bahe", "The star of evening shines on the river", ""},
    {"n0008", "Amar praner bhalobasa\r\nchole jay dure", "My heart's love\r\ngoes far away", ""},
};

struct RankingTest : ::testing::Test {
    TVdData db;
    void SetUp() override {
        for (const TSong& s : Songs) {
            TXMLNode* song = db.Songs()->AddNewNode(s.Name);
            song->AddNewNode("r", s.Lyrics);
            song->AddNewNode("e", s.English);
            if (*s.Native) song->AddNewNode("n", s.Native);
        }
    }
    // The songs listed, as their numbers' last digit or two: "1 3 2".
    std::string Listed(const std::string& query) {
        std::string out;
        for (const TRankedSong& ranked : db.SearchRanked(query).Songs)
            out += (out.empty() ? "" : " ") + std::to_string(ranked.Number);
        return out;
    }
    TFitKind KindOf(const std::string& query, int number) {
        for (const TRankedSong& ranked : db.SearchRanked(query).Songs)
            if (ranked.Number == number) return ranked.Kind;
        ADD_FAILURE() << "song " << number << " not listed for " << query;
        return fkSome;
    }
};

std::string Bengali(const char16_t* text) {
    return Utf16ToUtf8(text);
}

TEST_F(RankingTest, TheBestFittingSongsComeFirst) {
    struct Case {
        std::string query;
        const char* listed;
        const char* why;
    } cases[] = {
        // The phrase in one line first (ties by number), then the same words apart.
        {"praner bhalobasa", "1 3 8 2", "phrase in a line before the words apart"},
        // Out of order: the songs holding every word in one line, then the one holding them apart.
        {"bhalobasa amar praner", "1 3 8 2", "in one line (as fit as each other: by number), then apart"},
        // One slip: the word the slip came from, before a longer word two slips away.
        {"bhalobsa", "1 3 8 2 6", "a letter dropped; the first line weighs more"},
        {"bhaloabsa", "1 3 8 2 6", "two letters swapped"},
        // The word being typed: the whole word before the longer word it begins.
        {"bhalobasa", "1 3 8 2 6", "BHALOBASA whole, then BHALOBASAR begun"},
        // Translation phrases: the first line weighs more than the second.
        {"evening star shines", "4 5 7", "the phrase, first line first; then all words in one line"},
        {"shines star evening the", "7 4 5", "all words in one line; a short translation weighs more"},
        // All but one of four words.
        {"amar praner bhalobasa xyzzy", "1 3 8 2", "three of four words, in one line first"},
        // "o go" written apart and typed as one word, and the other way.
        {"ogo sundara", "6", "the key joins o go"},
        {"o go sundara", "6", "typed as written"},
        {"sundara o", "6", "the words of a joined key, out of order"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Listed(c.query), c.listed) << c.query << ": " << c.why;
    EXPECT_EQ(KindOf("praner bhalobasa", 2), fkWords);
    EXPECT_EQ(KindOf("praner bhalobasa", 1), fkPhrase);
    EXPECT_EQ(KindOf("bhalobsa", 1), fkConsonants) << "the consonants' pass of the key search";
    EXPECT_EQ(KindOf("shines star evening the", 7), fkWords);
    EXPECT_EQ(KindOf("amar praner bhalobasa xyzzy", 2), fkMostWords);
}

TEST_F(RankingTest, SaysWhatMatchedAndWhere) {
    const TRanking ranking = db.SearchRanked("bhalobasa amar praner", true);
    ASSERT_FALSE(ranking.Songs.empty());
    const TRankedSong& first = ranking.Songs.front();
    EXPECT_EQ(first.Kind, fkWords);
    EXPECT_EQ(first.Together, 1);
    ASSERT_EQ(first.Why.size(), 3u);
    EXPECT_EQ(first.Why[0].Query, "bhalobasa");
    EXPECT_EQ(first.Why[0].Word, "BALOBASA");
    EXPECT_EQ(first.Why[0].Text, stLyrics);
    EXPECT_EQ(first.Why[0].Line, 0u);
    const TRanking slips = db.SearchRanked("tara jvlae", true);
    ASSERT_FALSE(slips.Songs.empty());
    const TRankedSong& slip = slips.Songs.front();
    EXPECT_EQ(slip.Number, 4);
    EXPECT_EQ(slip.Kind, fkConsonants); // a swap of vowels keeps the consonants
    ASSERT_EQ(slip.Why.size(), 2u);
    EXPECT_EQ(slip.Why[1].Word, "JBALE");
    EXPECT_EQ(slip.Why[1].Slips, 1);
    const TRanking begun = db.SearchRanked("chole ja", true);
    ASSERT_FALSE(begun.Songs.empty());
    EXPECT_TRUE(begun.Songs.front().Why.back().Prefix);
    EXPECT_EQ(begun.Songs.front().Why.back().Line, 1u);
}

TEST_F(RankingTest, BengaliScriptMatchesItsCanonicalForm) {
    const std::string dusk = Bengali(u"\u09B8\u09A8\u09CD\u09A7\u09CD\u09AF\u09BE \u09A4\u09BE\u09B0\u09BE");
    EXPECT_EQ(Listed(dusk), "4");
    EXPECT_EQ(KindOf(dusk, 4), fkPhrase);
    // Khanda ta typed as ta with virama (and the old ZWJ form), rra as ra-dda with nukta.
    EXPECT_EQ(Listed(Bengali(u"\u09B9\u09A0\u09BE\u09A4\u09CD")), "4");
    EXPECT_EQ(Listed(Bengali(u"\u09B9\u09A0\u09BE\u09A4\u09CD\u200D")), "4");
    EXPECT_EQ(Listed(Bengali(u"\u09AC\u09A1\u09BC \u0986\u09B2\u09CB")), "4");
    // Words in another order, and a mixed query using both scripts.
    EXPECT_EQ(Listed(Bengali(u"\u0986\u09B2\u09CB \u09B9\u09A0\u09BE\u09CE")), "4");
    EXPECT_EQ(Listed("sandhya " + Bengali(u"\u09A4\u09BE\u09B0\u09BE")), "4 5");
    EXPECT_EQ(CanonicalNativeW(u"\u09A1\u09BC"), CanonicalNativeW(u"\u09DC"));
    EXPECT_EQ(CanonicalNativeW(u"\u0995\u200C\u09CE"), u"\u0995\u09A4\u09CD");
}

// Only an empty box lists every song: punctuation alone, or native script that no song holds,
// finds nothing, in the ranked list and in TVdData::Search alike.
TEST_F(RankingTest, AQueryWithoutLettersNeverListsEverySong) {
    for (const std::string& query : {std::string("..."), std::string("?!"), std::string("#"),
                                     Bengali(u"\u0995\u09C7\u0989"), Bengali(u"\u0964")}) {
        const TRanking ranking = db.SearchRanked(query);
        EXPECT_EQ(ranking.Order, TRanking::roRanked) << query;
        EXPECT_TRUE(ranking.Songs.empty()) << query;
        EXPECT_EQ(db.Search(query).Count(), 0) << query;
    }
    EXPECT_EQ(db.SearchRanked("  ").Order, TRanking::roAll);
    EXPECT_EQ(db.SearchRanked("  ").Songs.size(), std::size(Songs));
    EXPECT_EQ(db.Search(Bengali(u"\u09A4\u09BE\u09B0\u09BE")).Count(), 1);
}

TEST_F(RankingTest, NumbersStillNameOneSong) {
    for (const std::string& query :
         {std::string("4"), std::string("4."), std::string("No. 4"), Bengali(u"\u09EA")}) {
        const TRanking ranking = db.SearchRanked(query);
        EXPECT_EQ(ranking.Order, TRanking::roNumber) << query;
        ASSERT_EQ(ranking.Songs.size(), 1u) << query;
        EXPECT_EQ(ranking.Songs[0].Number, 4) << query;
    }
}

// Every song TVdData::Search finds is listed, and the ranked list keeps nothing of Search's
// order: Search stays in database order.
TEST_F(RankingTest, TheListHoldsEverySongTheKeySearchFinds) {
    for (const char* query : {"amar", "praner bhalobasa", "the", "amr", "nadi", "a"}) {
        const TXMLNodeList found = db.Search(query);
        const TRanking ranking = db.SearchRanked(query);
        for (TXMLNode* node : found.Items())
            EXPECT_TRUE(std::any_of(ranking.Songs.begin(), ranking.Songs.end(),
                                    [&](const TRankedSong& r) { return r.Song == node; }))
                << node->Name() << " for " << query;
        for (int i = 1; i < found.Count(); ++i)
            EXPECT_LT(found.Items()[size_t(i) - 1]->Name(), found.Items()[size_t(i)]->Name()) << query;
    }
}

// Songs added after the index was built (a song-data update) are listed at the next search.
TEST_F(RankingTest, NewSongsAreListed) {
    while (!db.PrepareSearch(2)) {
    }
    EXPECT_EQ(Listed("jharna"), "");
    TXMLNode* song = db.Songs()->AddNewNode("n0009");
    song->AddNewNode("r", "Jharna bahe\r\npahar theke");
    EXPECT_EQ(Listed("bahe jharna"), "9");
    EXPECT_EQ(Listed("nadi"), "7 4") << "the others stay: the word before the word it begins";
}

// The word index answers the key passes (phrase, then consonants) exactly as scanning the keys
// does, on the sample songs with queries cut from their lyrics at any letter.
TEST(WordIndexTest, FindsWhatScanningTheKeysFinds) {
    auto sample = [] {
        auto db = std::make_unique<TVdData>();
        BuildSampleDatabase(*db, 600);
        for (TXMLNode* node : db->Songs()->Items())
            static_cast<TVdSong*>(node)->FixStuff();
        return db;
    };
    auto scanned = sample(), indexed = sample();
    while (!indexed->PrepareSearch(INT_MAX)) {
    }
    ASSERT_TRUE(indexed->WordIndex().Complete());
    std::mt19937 rng(7);
    int compared = 0, found = 0;
    for (int i = 0; i < 400; ++i) {
        auto* song = static_cast<TVdSong*>(indexed->Songs()->Items()[rng() % 600]);
        const std::string text = song->Val(rng() % 3 ? "r" : "e", "");
        if (text.size() < 4) continue;
        // A piece of the text cut anywhere, a few letters to a few words long, maybe without vowels.
        const size_t start = rng() % (text.size() - 3), length = 2 + rng() % 24;
        std::string query = text.substr(start, length);
        if (rng() % 4 == 0)
            query.erase(std::remove_if(query.begin(), query.end(),
                                       [](char c) {
                                           return std::string_view("aeiou").find(c) != std::string_view::npos;
                                       }),
                        query.end());
        std::u16string units;
        // Whole characters with a Latin letter (a query without one builds the index at once).
        if (!TryUtf8ToUtf16(query, units) || TSearchQuery(query).English.empty()) continue;
        std::vector<std::string> a, b;
        const TXMLNodeList byScan = scanned->Search(query), byIndex = indexed->Search(query);
        for (TXMLNode* n : byScan.Items())
            a.push_back(n->Name());
        for (TXMLNode* n : byIndex.Items())
            b.push_back(n->Name());
        EXPECT_EQ(a, b) << "\"" << query << "\"";
        ++compared;
        found += !a.empty();
    }
    EXPECT_GT(compared, 300);
    EXPECT_GT(found, compared / 2);
    EXPECT_FALSE(scanned->WordIndex().Songs().empty()); // built only now, after the comparison
}

} // namespace
} // namespace vdp
