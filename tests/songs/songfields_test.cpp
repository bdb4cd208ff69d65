// The song's texts as one table: layouts are checked against it, and a field added to it joins
// every saved layout without resetting what the user arranged.

#include "songs/songfields.h"
#include "xmlstore/xmlnode.h"

#include <gtest/gtest.h>

#include <vector>

namespace vdp {
namespace {

TEST(SongFields, StoredLayoutsAreCheckedByTheirLetters) {
    struct Case {
        const char* stored;
        const char* expected; // "": not usable
    } cases[] = {
        {"rne-o", "rne-o"},
        {"oe-rn", "oe-rn"},
        {"reon-", "reon-"},
        {"-reon", "-reon"},
        {"rne-", "rne-o"}, // a field it did not name comes back hidden (Purport is hidden
                           // by default)
        {"re-", "ren-o"},  // ... or shown, as the field's row says
        {"rneo", ""},      // no "-"
        {"rne--o", ""},
        {"rne-on", ""}, // a letter twice
        {"rnex-o", ""}, // a letter no field has
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompletedLayout(c.stored), c.expected) << c.stored;
}

TEST(SongFields, ASavedLayoutSurvivesTheAdditionOfAField) {
    // The table as a later version might have it: a field "m" (say, a second translation).
    std::vector<TSongField> fields(SongFields().begin(), SongFields().end());
    fields.push_back({"m", "m2", "Meaning", "Meaning", "", stTextCount, true, true});
    EXPECT_EQ(CompletedLayout("oe-rn", fields), "oem-rn") << "the user's order and choices are kept";
    EXPECT_EQ(CompletedLayout("oem-rn", fields), "oem-rn");
    fields.back().ShownByDefault = false;
    EXPECT_EQ(CompletedLayout("oe-rn", fields), "oe-rnm");
    EXPECT_EQ(ShownFieldCount("oe-rnm"), 2u);
    // A layout naming the new field is still refused by a table without it.
    EXPECT_EQ(CompletedLayout("oem-rn"), "");
}

TEST(SongFields, ATextFallsBackToItsSecondaryChild) {
    TXMLNode song("n0001");
    song.AddNewNode("r", "Amar praner");
    song.AddNewNode("e", "");
    song.AddNewNode("e2", "My heart");
    song.AddNewNode("o2", "");
    EXPECT_EQ(SongFieldText(song, *SongFieldOf('r')), "Amar praner");
    EXPECT_EQ(SongFieldText(song, *SongFieldOf('e')), "My heart") << "an empty child gives way";
    EXPECT_EQ(SongFieldText(song, *SongFieldOf('o')), "");
    EXPECT_EQ(SongFieldText(song, *SongFieldOf('n')), "");
    EXPECT_EQ(SongFieldOf('x'), nullptr);
    for (TSongText text : {stLyrics, stTranslation, stNative})
        EXPECT_EQ(SearchedField(text).Search, text);
}

} // namespace
} // namespace vdp
