#include "songs/vddata.h"

#include <gtest/gtest.h>

#include <vector>

namespace vdp {
namespace {

struct SearchTest : ::testing::Test {
    TVdData db;
    void SetUp() override {
        Add("n0001", "Amar praner bhalobasa\r\nchole jay", "My heart's love goes");
        Add("n0002", "Ogo tumi kotha\r\nami ekhane", "O where are you, I am here");
        Add("n0012", "Phuler mala\r\ngeye jai", "Garland of flowers");
        Add("n0003", "", "");
        db.Songs()->FindNode("n0003")->AddNewNode("r2", "Sudhu amar gaan");
    }
    // Lyrics whose key is shorter than 100 letters give way to longer secondary lyrics, so the
    // primary ones get a long refrain.
    static void Add(TVdData& db, const char* name, const char* r, const char* e) {
        TXMLNode* s = db.Songs()->AddNewNode(name);
        std::string lyrics = r;
        if (!lyrics.empty())
            for (int i = 0; i < 4; ++i)
                lyrics += "\r\nei gan gai sara din dhore";
        s->AddNewNode("r", lyrics);
        s->AddNewNode("e", e);
    }
    void Add(const char* name, const char* r, const char* e) { Add(db, name, r, e); }
    static std::string Hits(TVdData& db, const std::string& query) {
        std::string out;
        TXMLNodeList list = db.Search(query);
        for (TXMLNode* n : list.Items())
            out += n->Name() + " ";
        return out;
    }
    std::string Hits(const std::string& query) { return Hits(db, query); }
    // Each query with the songs it must find, in database order.
    struct QueryHits {
        const char* query;
        const char* hits;
    };
    void ExpectHits(std::initializer_list<QueryHits> cases) {
        for (const QueryHits& c : cases)
            EXPECT_EQ(Hits(c.query), c.hits) << c.query;
    }
    // Each query must find its lyrics in a database of two: n0101 with the lyrics and, so that
    // the first pass finds something and the consonants are never tried, n0102 with the query
    // itself.
    struct LyricsQuery {
        const char* lyrics;
        const char* query;
    };
    static void ExpectFoundBesideItsTwin(std::initializer_list<LyricsQuery> cases) {
        for (const LyricsQuery& c : cases) {
            TVdData twins;
            Add(twins, "n0101", c.lyrics, "");
            Add(twins, "n0102", c.query, "");
            EXPECT_EQ(Hits(twins, c.query), "n0101 n0102 ") << c.query;
        }
    }
};

TEST_F(SearchTest, NumbersFindOneSong) {
    ExpectHits({{"12", "n0012 "},
                {"0012", "n0012 "},
                {"0", ""},
                {"5019", ""},
                {"-12", ""},
                {"-", ""},
                {"01234", ""},
                {"00012", ""}});
    EXPECT_EQ(db.Songs()->Count(), 4); // no stray nodes from the refused numbers

    EXPECT_EQ(Hits("5018"), "n5018 "); // missing: created empty
    EXPECT_EQ(db.Songs()->Count(), 5);
    EXPECT_NE(dynamic_cast<TVdSong*>(db.Songs()->FindNode("n5018")), nullptr);
}

// Blanks around a number, and a "#" or "No." before it, still name one song.
TEST_F(SearchTest, NumbersAsPeopleWriteThem) {
    ExpectHits({{"12 ", "n0012 "},
                {" 12\t", "n0012 "},
                {"#12", "n0012 "},
                {"# 0012", "n0012 "},
                {"No. 12", "n0012 "},
                {"no.12", "n0012 "},
                {"No 12 ", "n0012 "},
                {"NO. 12", "n0012 "},
                {"#5019", ""},
                {"No. -12", ""},
                {"#01234", ""}});
    EXPECT_EQ(db.Songs()->Count(), 4);
    EXPECT_EQ(Hits("#"), ""); // no digits, no letters: nothing to look for
}

TEST_F(SearchTest, TextFindsRespellingsInDatabaseOrder) {
    ExpectHits({
        {"", "n0001 n0002 n0012 n0003 "},    // every song
        {"...", ""},                         // no letters: nothing matches (only an empty box lists all)
        {"   ", "n0001 n0002 n0012 n0003 "}, // blanks are an empty box
        {"valobasa", "n0001 "},              // v for bh
        {"Bhalo-basha", ""},                 // hyphen splits the key, sh is S+H
        {"praner  valobasa", "n0001 "},
        {"amar", "n0001 n0003 "}, // r2 when r gives a short key
        {"ogo tumi", "n0002 "},
        {"fuler", "n0012 "},
        {"where are", "n0002 "}, // English
        {"GARLAND", "n0012 "},   // the query is lower-cased first
        {"Garland-of", ""},      // the hyphen is dropped, not a blank
        {"amr", "n0001 n0003 "}, // the consonant pass
    });
}

// Short lyrics are searched by their own words unless the secondary lyrics key longer.
TEST_F(SearchTest, ShortLyricsAreFoundByTheirWords) {
    struct Song {
        const char* name;
        const char* r;
        const char* r2;
    } songs[] = {
        {"n0020", "Chhoto gaan", nullptr},
        {"n0021", "Notun kotha sunao", "Kotha"},
        {"n0022", "Chhoto kotha", "Ekti lamba gaan, anek kotha"},
    };
    for (const Song& song : songs) {
        TXMLNode* node = db.Songs()->AddNewNode(song.name);
        node->AddNewNode("r", song.r);
        if (song.r2) node->AddNewNode("r2", song.r2);
    }
    ExpectHits({
        {"chhoto gaan", "n0020 "},
        {"notun kotha", "n0021 "},
        {"lamba gaan", "n0022 "},
        {"sudhu amar", "n0003 "}, // no primary lyrics at all
    });
}

// A phrase finds its song however either writes the accents: precomposed, combining, a
// macron or dot below, or none.
TEST_F(SearchTest, AccentsWrittenAnyWayFindTheSong) {
    ExpectFoundBesideItsTwin({
        {"Amar b\u00E1dal ba\u0301je", "ba\u0301dal b\u00E1je"},
        {"s\u0101ms\u0101r \u1E0Dhake", "samsar dhake"},
        {"sa\u0301msa\u0301r", "s\u0101ms\u0101r"},
        {"\u015A\u016Bnya ghar", "shunya ghar"},
    });

    Add("n0044", "Notun gaan", "R\u0101dh\u0101's garland");
    EXPECT_EQ(Hits("radha"), "n0044 ");
}

// A phrase keys the same at the start of the query or the lyrics as after a line break.
TEST_F(SearchTest, PhrasesKeyAlikeAtTheStartAndInside) {
    ExpectFoundBesideItsTwin({
        {"Ami boli\r\nO go kache esho", "O go kache"},
        {"Ami boli\r\nO go kache esho", "o go"},
        {"O go bolo", "ogo bolo"},
    });
}

// A query that ends in a blank or a comma finds a phrase at the very end of the lyrics or the
// translation, as it finds one before a line break.
TEST_F(SearchTest, QueriesEndingInASeparatorFindPhrasesAtTheEnd) {
    TXMLNode* song = db.Songs()->AddNewNode("n0030");
    song->AddNewNode("r", "Sundar chhaya aar h\u00E1si");
    song->AddNewNode("e", "The dark night asks nothing more");
    ExpectHits({
        {"chhaya ar hasi,", "n0030 "},
        {"chhaya ar hasi ", "n0030 "},
        {"asks nothing more ", "n0030 "},
        {"nothing more\t", "n0030 "},
    });
}

TEST_F(SearchTest, KeysAreCachedPerSong) {
    Hits("valobasa");
    auto* song = dynamic_cast<TVdSong*>(db.Songs()->FindNode("n0001"));
    const std::string keys = db.SearchKeys(*song);
    EXPECT_EQ(keys.substr(0, 30), "AMAR PRANER BALOBASA COLE JAY ");
    EXPECT_EQ(keys.substr(keys.find('\n') + 1), "my hearts love goes "); // as if a separator followed
    EXPECT_TRUE(song->RomanKey.empty()) << "the index holds the only copy";
    song->FindNode("r")->SetValue("changed");
    EXPECT_EQ(Hits("valobasa"), "n0001 "); // the new text is searched after the next start
}

// Keys prepared a few songs at a time while the window is idle; searches afterwards compute
// nothing, and a later change to the song list computes keys only for the new song.
TEST_F(SearchTest, KeysArePreparedAheadAndKeptAcrossChanges) {
    int steps = 1;
    while (!db.PrepareSearch(1))
        ++steps;
    EXPECT_EQ(steps, 7); // four songs' keys, one per step, then their words: the last two steps overlap
    std::vector<uint64_t> stamps;
    for (TXMLNode* node : db.Songs()->Items()) {
        auto* song = dynamic_cast<TVdSong*>(node);
        EXPECT_NE(song->KeyStamp, 0u) << node->Name();
        EXPECT_TRUE(song->RomanKey.empty() && song->EnglishKey.empty()) << node->Name();
        stamps.push_back(song->KeyStamp);
    }
    EXPECT_EQ(Hits("valobasa"), "n0001 ");
    Add("n0044", "Notun gaan", "A garland of songs");
    EXPECT_EQ(Hits("garland"), "n0012 n0044 ");
    EXPECT_EQ(Hits("amr"), "n0001 n0003 ");
    for (size_t i = 0; i < stamps.size(); ++i)
        EXPECT_EQ(dynamic_cast<TVdSong*>(db.Songs()->GetNode(static_cast<int>(i)))->KeyStamp, stamps[i]);
    EXPECT_TRUE(db.PrepareSearch(100));
}

TEST_F(SearchTest, LaterChangesToTheSongListAreSeen) {
    EXPECT_EQ(Hits("garland"), "n0012 ");
    Add("n0044", "Notun gaan", "A garland of songs");
    EXPECT_EQ(Hits("garland"), "n0012 n0044 ");
    db.Songs()->DeleteNode(db.Songs()->ChildByName("n0012"));
    EXPECT_EQ(Hits("garland"), "n0044 ");
    db.Songs()->GetNode(0)->MoveDown();
    EXPECT_EQ(Hits(""), "n0002 n0001 n0003 n0044 ");
    EXPECT_EQ(Hits("amr"), "n0001 n0003 "); // consonants follow the new order too
}

} // namespace
} // namespace vdp
