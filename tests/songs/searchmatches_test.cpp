#include "songs/search.h"
#include "songs/vddata.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

namespace vdp {
namespace {

// The matched text of each match as "field:text", "|" between them.
std::string Matched(const TVdSong& song, const std::string& query) {
    std::string out;
    for (const TSearchMatch& match : SearchMatches(song, query))
        out += (out.empty() ? "" : "|") + match.Field + ":" +
               song.Val(match.Field, "").substr(match.Start, match.Length);
    return out;
}

TEST(SearchMatches, LeadBackToTheTextTheQueryMatched) {
    struct Case {
        const char* r;
        const char* r2;
        const char* e;
        const char* query;
        const char* matched;
    } cases[] = {
        // accents written either way, marks kept with their letters
        {"Amar b\u00E1dal ba\u0301je\r\nchole", "", "", "badal baje", "r:b\u00E1dal ba\u0301je"},
        {"\u0986\u09AE\u09BF s\u0101ms\u0101r", "", "", "samsar", "r:s\u0101ms\u0101r"},
        // doubled letters and the h of bh, ph, ch
        {"Ami kaachhe esho", "", "", "kache", "r:kaachhe"},
        {"amar bhalobasa phuler", "", "", "valobasa fuler", "r:bhalobasa phuler"},
        // across a line break
        {"Ami boli\r\nO go kache esho", "", "", "boli o go", "r:boli\r\nO go"},
        // the translation, and every place in both
        {"Ami boli", "", "The dark night asks nothing more", "NIGHT asks", "e:night asks"},
        {"ami tumi ami", "", "ami, I said", "ami", "r:ami|r:ami|e:ami"},
        {"", "", "A cafe\u0301 at night", "cafe", "e:cafe\u0301"},
        // the secondary lyrics when the search keys come from them
        {"Chhoto kotha", "Ekti lamba gaan, anek kotha", "", "anek kotha", "r2:anek kotha"},
        // the consonants when nothing else matched
        {"amar gaan", "", "", "amr", "r:mar"},
        // lyrics that are not UTF-8 are read as Latin-1, a byte a letter
        {"caf\xE9 ami", "", "", "cafe ami", "r:caf\xE9 ami"},
        // each word wherever it stands: out of order, a slip away, the last one begun
        {"Amar praner bhalobasa\r\nchole jay", "", "", "bhalobasa amar", "r:Amar|r:bhalobasa"},
        {"Amar praner bhalobasa", "", "", "bhalobsa", "r:bhalobasa"},
        {"Amar praner bhalobasa", "", "", "amar bhalo", "r:Amar|r:bhalobasa"},
        {"Ami boli", "", "The night asks nothing", "asks night", "e:night|e:asks"},
        // nothing for a number, a query without letters, or a song the query does not find
        {"phuler mala", "", "", "12", ""},
        {"phuler mala", "", "", "...", ""},
        {"phuler mala", "", "", "gaan", ""},
    };
    for (const auto& c : cases) {
        TVdData db;
        auto* song = dynamic_cast<TVdSong*>(db.Songs()->AddNewNode("n0001"));
        for (auto [field, value] : {std::pair{"r", c.r}, {"r2", c.r2}, {"e", c.e}})
            if (*value) song->AddNewNode(field, value);
        EXPECT_EQ(Matched(*song, c.query), c.matched) << c.query << " in " << c.r << c.r2 << c.e;
    }
}

// Native-script lyrics are marked word by word in their canonical form; the page opens at the
// phrase, or else at the line holding most of the query's words.
TEST(SearchMatches, MarkNativeWordsAndTellWhereTheQueryStandsBest) {
    TVdData db;
    auto* song = dynamic_cast<TVdSong*>(db.Songs()->AddNewNode("n0001"));
    song->AddNewNode("r", "Ami boli ekhane\r\nnadi bahe ami\r\nboli nadi");
    // "bara" with rra as one character; the query types it as dda and nukta
    song->AddNewNode("n", "\u0986\u09AE\u09BF \u09AC\u09DC");
    const std::string bara = Utf16ToUtf8(u"\u09AC\u09A1\u09BC");
    EXPECT_EQ(Matched(*song, bara), "n:\u09AC\u09DC");

    const std::vector<TSearchMatch> apart = SearchMatches(*song, "nadi ami");
    std::string strong;
    for (const TSearchMatch& m : apart)
        if (m.Strong) strong += song->Val(m.Field, "").substr(m.Start, m.Length) + "|";
    EXPECT_EQ(strong, "nadi|ami|") << "the second line holds both words";
    const std::vector<TSearchMatch> phrase = SearchMatches(*song, "boli nadi");
    ASSERT_EQ(phrase.size(), 3u); // each word alone, then the phrase in the last line
    EXPECT_FALSE(phrase[0].Strong);
    EXPECT_FALSE(phrase[1].Strong);
    EXPECT_TRUE(phrase[2].Strong);
}

} // namespace
} // namespace vdp
