#include "songs/normalize.h"
#include "util/strutil.h"

#include <gtest/gtest.h>

namespace vdp {
namespace {

TEST(NormalizeRoman, SpellingsMeetInOneKey) {
    struct Case {
        const char* text;
        const char* key;
    } cases[] = {
        {"bhalobasa", "BALOBASA"},
        {"valobasa", "BALOBASA"},
        {"Bhalo-basa", "BALO BASA"},
        {"phul", "FUL"},
        {"amma", "AMA"},
        {"Krishna", "KRISNA"},
        {"ami, tumi.", "AMI TUMI "},
        {"x o go", "X OGO"},
        {"o go", "OGO"}, // as if after a separator
        {"ek o go bol o go", "EK OGO BOL OGO"},
        {"s\xCC\x81"
         "ara",
         "SARA"}, // s + combining acute: the mark goes
        {"  \"12\" (x)  ", "X "},
        {"\xE0\xA6\x86\xE0\xA6\xAE\xE0\xA6\xBF", ""}, // Bengali script
        {"chhoto", "COTO"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeRomanW2A(Utf8ToUtf16(c.text)), c.key) << c.text;
}

// However the song and the user write an accent (one precomposed character, a letter and a
// combining mark, a macron or a dot below), the letter keys as its base letter.
TEST(NormalizeRoman, AccentedLettersKeyAsTheirBaseLetter) {
    struct Case {
        const char* text;
        const char* key;
    } cases[] = {
        {"b\u00E1dal", "BADAL"},        // precomposed
        {"ba\u0301dal", "BADAL"},       // combining
        {"s\u0101ms\u0101r", "SAMSAR"}, // macron
        {"r\u0101ga", "RAGA"},
        {"\u1E0Co\u1E6Da", "DOTA"},         // dot below, a capital
        {"\u0144a \u015Ba", "NA SA"},       // precomposed n and s with acute
        {"a\u0144n \u00E1a\u0301", "AN A"}, // and they collapse with their doubles
        {"\u0155\u1E3F\u1E4B", "RMN"},      // r and m with acute, n with circumflex below
        {"\u00C1b\u00DAr", "ABUR"},
        {"\u212Aal\u037E", "KAL "}, // Kelvin sign, Greek question mark
        {"\u00F8l\u0131", "L"},     // no decomposition: dropped as before
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeRomanW2A(Utf8ToUtf16(c.text)), c.key) << c.text;
}

TEST(NormalizeEnglish, LettersAndSingleBlanks) {
    EXPECT_EQ(NormalizeEnglishW2A("love,\r\n  and light"), "love and light");
    EXPECT_EQ(NormalizeEnglishW2A("Hello"), "ello");
    EXPECT_EQ(NormalizeEnglishW2A("caf\xC3\xA9 au lait "), "cafe au lait ");
    EXPECT_EQ(NormalizeEnglishW2A("  x"), "x");
}

TEST(NormalizeEnglish, AccentedLettersKeyAsTheirSmallBaseLetter) {
    struct Case {
        const char* text;
        const char* key;
    } cases[] = {
        {"caf\u00E9", "cafe"},
        {"cafe\u0301", "cafe"},
        {"r\u0101dh\u0101", "radha"},
        {"\u00C9lan \u1E6Cik\u0101", "elan tika"}, // capitals the caller's lower-casing missed
        {"na\u00EFve \u00E6on", "naive on"},       // no decomposition: dropped as before
        {"a\xE9"
         "b\xC3",
         "ab"},                     // bytes that are no UTF-8: dropped
        {"\xF0\x9F\x8E\xB5x", "x"}, // beyond the 16-bit range
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeEnglishW2A(c.text), c.key) << c.text;
}

// The text behind each key character, "|" between them.
std::string Pieces(std::u16string_view text, const TKeySpans& spans) {
    std::string out;
    for (const TKeySpan& span : spans)
        out += (out.empty() ? "" : "|") + Utf16ToUtf8(text.substr(span.Start, span.End - span.Start));
    return out;
}

// Each key character knows the stretch of text it came from, with whatever was folded into it.
TEST(NormalizeRoman, KeyCharactersKnowTheirText) {
    struct Case {
        const char* text;
        const char* key;
        const char* pieces;
    } cases[] = {
        {"Bhalo-basa", "BALO BASA", "Bh|a|l|o|-|b|a|s|a"},
        {"amma phul", "AMA FUL", "a|mm|a| |ph|u|l"},
        {"ba\u0301dal b\u00E1", "BADAL BA", "b|a\u0301|d|a|l| |b|\u00E1"},
        {"x o go", "X OGO", "x| |o|g|o"},
        {"O go, 12 \"kache\"", "OGO KACE", "O|g|o|,|k|a|ch|e"},
        {"\u1E6Da\u0301\u0331k", "TAK", "\u1E6D|a\u0301\u0331|k"},
    };
    for (const auto& c : cases) {
        const std::u16string text = Utf8ToUtf16(c.text);
        TKeySpans spans;
        EXPECT_EQ(NormalizeRomanW2A(text, &spans), c.key) << c.text;
        EXPECT_EQ(Pieces(text, spans), c.pieces) << c.text;
    }
}

TEST(NormalizeEnglish, KeyCharactersKnowTheirBytes) {
    const std::string text = "Love,\r\n caf\u00E9 e\u0301";
    TKeySpans spans;
    EXPECT_EQ(NormalizeEnglishW2A(text, &spans), "ove cafe e");
    std::string pieces;
    for (const TKeySpan& span : spans)
        pieces += (pieces.empty() ? "" : "|") + text.substr(span.Start, span.End - span.Start);
    EXPECT_EQ(pieces, "o|v|e|\r|c|a|f|\u00E9| |e\u0301");

    const std::string key = NormalizeRomanW2A(u"ami tumi", &spans);
    EXPECT_EQ(RemoveVocalsA(key, &spans), "M TM");
    EXPECT_EQ(spans, (TKeySpans{{1, 2}, {3, 4}, {4, 5}, {6, 7}}));
}

TEST(RemoveVocals, KeepsBlanksAndConsonants) {
    EXPECT_EQ(RemoveVocalsA("AMI TUMI"), "M TM");
    EXPECT_EQ(RemoveVocalsA("yes Yo aeiou"), "s  ");
}

} // namespace
} // namespace vdp
