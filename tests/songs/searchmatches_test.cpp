#include "songs/search.h"
#include "songs/vddata.h"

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

} // namespace
} // namespace vdp
