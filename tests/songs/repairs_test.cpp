/*
 * Runs the song repairs singly on one song, and at the end together through FixStuff, then reads
 * back the fields they leave. Each test starts from a fresh database holding only song n0007, adds
 * the nodes it needs and calls the repair. Recordings go in through Media and come back through
 * Urls as one string, so a single comparison covers their order, names, addresses and singers.
 */
#include "songs/vddata.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

namespace vdp {
namespace {

struct RepairsTest : ::testing::Test {
    TVdData db;
    // Its initialiser adds the node to db, so it must stay declared after db.
    TVdSong* song = dynamic_cast<TVdSong*>(db.Songs()->AddNewNode("n0007"));

    // A null url or singer leaves that child node out, so the recording lacks the field instead of
    // holding an empty one.
    TXMLNode* Media(const char* name, const char* url, const char* singer) {
        TXMLNode* m = song->MM()->AddNewNode(name);
        if (url) m->AddNewNode("u", url);
        if (singer) m->AddNewNode("g", singer);
        return m;
    }
    // Each recording ends in a blank, the last one too, so expected strings need it. A missing
    // address shows as "-".
    std::string Urls() {
        std::string out;
        for (TXMLNode* m : song->MM()->Items())
            out += m->Name() + ":" + m->Val("u", "-") + "/" + m->Val("g", "") + " ";
        return out;
    }
};

TEST_F(RepairsTest, UnicodeDecomposesOnlyTheTableLetters) {
    song->AddNewNode("r", "\xC5\x9B\xC5\xAB"
                          "nya \xC3\x81\xC3\x89\xE1\xB9\x8B"); // śūnya ÁÉṋ
    song->FixUnicode();
    // The s and A with acute and the n with circumflex below are split into letter and mark; u
    // with macron and E with acute stay single characters.
    EXPECT_EQ(song->WVal("r", u""), u"s\u0301\u016Bnya A\u0301\u00C9n\u032D");
    ASSERT_NE(song->FindNode("r2"), nullptr); // created even when absent
    EXPECT_EQ(song->Val("r2", "x"), "");
}

TEST_F(RepairsTest, EnglishCodesBecomeTags) {
    struct Case {
        const char* before;
        const char* after;
    } cases[] = {
        {"&#91;i&#93;word&#91;/i&#93; more", "<i>word</i> more"},
        {"open &#91;only", "open <only"},
        {"close &#93; only", "close &#93; only"},
        {"", ""},
    };
    for (const auto& c : cases) {
        song->FOCN("e", "")->SetValue(c.before);
        song->FixEnglish();
        EXPECT_EQ(song->Val("e", ""), c.after) << c.before;
    }
}

TEST_F(RepairsTest, RecordingsSortedCleanedAndDeduplicated) {
    song->AddNewNode("r", "lyrics");
    Media("mf", "http://h/A.mp3", nullptr)->SetAttribute("x", "1");
    Media("mf", "http://h/A.mp3", "P");
    Media("mf", "http://h/B.mp3", nullptr);
    Media("mf", "http://x", nullptr);
    Media("mf", "http://h/images/c.jpg", "KD");
    Media("mf", nullptr, "P");
    song->FixMM();
    // Of six entries two remain: the second A brings the singer, and the 8-character address, the
    // picture and the entry without an address are gone.
    EXPECT_EQ(Urls(), "mf:http://h/A.mp3/P mf:http://h/B.mp3/ ");
    for (TXMLNode* m : song->MM()->Items())
        EXPECT_EQ(m->AttributeCount(), 0);
}

TEST_F(RepairsTest, DuplicatesKeepTheOneWithASinger) {
    song->AddNewNode("r", "lyrics");
    Media("mf", "http://h/A.mp3", "P");
    Media("mf", "http://h/C.mp3", nullptr);
    Media("mf", "http://h/A.mp3", "KD");
    Media("mf", "http://h/C.mp3", nullptr);
    song->FixMM();
    // The copies are not adjacent when added. Where both have a singer, P stays and KD goes.
    EXPECT_EQ(Urls(), "mf:http://h/A.mp3/P mf:http://h/C.mp3/ ");
}

TEST_F(RepairsTest, WithoutPrimaryLyricsRecordingsBecomeSecondary) {
    song->AddNewNode("r2", "secondary");
    Media("mf", "http://h/A.mp3", "P");
    song->FixMM();
    auto* media = song->GetMedia(0);
    EXPECT_EQ(media->Name(), "mf2");
    EXPECT_FALSE(media->IsExtra());
}

TEST_F(RepairsTest, OldSecondaryFieldName) {
    song->AddNewNode("t2", "old");
    song->FixM2();
    EXPECT_EQ(song->Val("m2", ""), "old");
    EXPECT_EQ(song->FindNode("t2"), nullptr);
    // With m2 already filled, the old field is dropped and its value does not replace the newer
    // one.
    song->AddNewNode("t2", "older");
    song->FixM2();
    EXPECT_EQ(song->FindNode("t2"), nullptr);
    EXPECT_EQ(song->Val("m2", ""), "old");
}

TEST_F(RepairsTest, LineEndsBecomeCrLf) {
    song->AddNewNode("e", "a\nb\n");
    song->AddNewNode("r", "x\r\ny\nz"); // already has a CR: left alone
    song->FixCR();
    EXPECT_EQ(song->Val("e", ""), "a\r\nb\r\n");
    EXPECT_EQ(song->Val("r", ""), "x\r\ny\nz");
    // No n node was added above, so the repair itself has to create it.
    EXPECT_NE(song->FindNode("n"), nullptr);
}

TEST_F(RepairsTest, FixStuffRunsAllInOrder) {
    song->AddNewNode("r", "\xC3\xA1mi\nline");
    song->AddNewNode("t2", "x");
    Media("mf", "http://h/A.mp3", nullptr);
    Media("mf", "http://h/A.mp3", nullptr);
    song->FixStuff();
    EXPECT_EQ(song->WVal("r", u""), u"a\u0301mi\r\nline");
    EXPECT_EQ(song->MediaCount(), 1);
    EXPECT_EQ(song->Val("m2", ""), "x");
}

} // namespace
} // namespace vdp
