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
        {"r\xC4\x81ga", "RGA"}, // a macron drops the whole letter
        {"s\xCC\x81"
         "ara",
         "SARA"}, // s + combining acute: the mark goes
        {"\xC5\x84"
         "a \xC5\x9B"
         "a",
         "NA SA"}, // ń and ś keep their letters
        {"  \"12\" (x)  ", "X "},
        {"\xE0\xA6\x86\xE0\xA6\xAE\xE0\xA6\xBF", ""}, // Bengali script
        {"chhoto", "COTO"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeRomanW2A(Utf8ToUtf16(c.text)), c.key) << c.text;
}

TEST(NormalizeEnglish, LettersAndSingleBlanks) {
    EXPECT_EQ(NormalizeEnglishW2A("love,\r\n  and light"), "love and light");
    EXPECT_EQ(NormalizeEnglishW2A("Hello"), "ello");
    EXPECT_EQ(NormalizeEnglishW2A("caf\xC3\xA9 au lait "), "caf au lait ");
    EXPECT_EQ(NormalizeEnglishW2A("  x"), "x");
}

TEST(RemoveVocals, KeepsBlanksAndConsonants) {
    EXPECT_EQ(RemoveVocalsA("AMI TUMI"), "M TM");
    EXPECT_EQ(RemoveVocalsA("yes Yo aeiou"), "s  ");
}

} // namespace
} // namespace vdp
