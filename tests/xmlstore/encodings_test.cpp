/*
 * Exercises the encodings that keep angle brackets out of node text, together with the tag and
 * attribute parsing beside them. EncodeNodeValue yields a text and a method code, and
 * DecodeNodeValue needs both to restore the value, so the tests pass the pair on together. Fixed
 * tables pin the exact output, and a seeded random run checks that encoding and decoding cancel
 * out.
 */
#include "xmlstore/encodings.h"

#include <gtest/gtest.h>

#include <random>

namespace vdp {
namespace {

// A value without "<" or ">" is left alone, with an empty code. Otherwise S swaps in square
// brackets, which works only if the value has none of its own; C does the same with braces; U is
// the last resort and writes percent codes. U must also encode "%", so "50%" becomes "50%25", or
// decoding could not tell it from an escape.
TEST(EncodeNodeValue, ChoosesTheFirstSubstitutionThatFits) {
    struct Case {
        const char* value;
        const char* encoded;
        const char* method;
    } cases[] = {
        {"plain text & \"quotes\"", "plain text & \"quotes\"", ""},
        {"100% [x]", "100% [x]", ""},
        {"a<b", "a[b", "S"},
        {"a<b[c]", "a{b[c]", "C"},
        {"<[{}]>", "%3C[{}]%3E", "U"},
        {"50% <x> [y] {z}", "50%25 %3Cx%3E [y] {z}", "U"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string encoded, method;
        EncodeNodeValue(c.value, encoded, method);
        EXPECT_EQ(encoded, c.encoded) << c.value;
        EXPECT_EQ(method, c.method) << c.value;
        EXPECT_EQ(DecodeNodeValue(encoded, method), c.value) << c.value;
    }
}

// In the one-pass row "%253C" gives "%3C": "%25" becomes "%" and the result is not scanned again.
TEST(DecodeNodeValue, MethodCodes) {
    struct Case {
        const char* text;
        const char* method;
        const char* value;
    } cases[] = {
        {"x[1]", "s", "x<1>"},                                  // codes compare in upper case
        {"x{1}", "C", "x<1>"},      {"a&amp;b", "", "a&amp;b"}, // no code: untouched
        {"a&amp;b", "html", "a&b"}, {"a&lt;b", "XML", "a<b"},
        {"a&gt;b", "H", "a>b"},     {"%3C%253C", "url", "<%3C"}, // one pass only
        {"x[1]", "Q", "x[1]"},                                   // unknown codes leave the text alone
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeNodeValue(c.text, c.method), c.value) << c.text << " " << c.method;
}

TEST(EncodeNodeValue, RandomBytesRoundTrip) {
    std::mt19937 rng(12345);
    // Bias towards the bytes that matter so every method is exercised often.
    const std::string special = "<>[]{}%&";
    for (int round = 0; round < 5000; ++round) {
        // Lengths run from 0 to 39, and the bytes may include zero.
        std::string value(rng() % 40, '\0');
        for (auto& c : value)
            c = rng() % 3 == 0 ? special[rng() % special.size()] : static_cast<char>(rng() % 256);
        std::string encoded, method;
        EncodeNodeValue(value, encoded, method);
        // Whatever method was chosen, no angle bracket may remain, or the text could be taken for
        // a tag.
        EXPECT_EQ(encoded.find_first_of("<>"), std::string::npos);
        ASSERT_EQ(DecodeNodeValue(encoded, method), value) << "round " << round;
    }
}

// "&quot;" and numeric entities stay as they are, and so does "&amp" without its semicolon.
// "&amp;lt;" gives "&lt;", not "<", since decoded output is not read again.
TEST(XMLDecode_HTML, OnlyThreeEntitiesInOnePass) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"&lt;b&gt; &amp; &quot;", "<b> & &quot;"},
        {"&lt;", "<"},
        {"x&gt;", "x>"},
        {"a&b", "a&b"},
        {"&amp;lt;", "&lt;"},
        {"&#65;&nbsp;", "&#65;&nbsp;"},
        {"&amp", "&amp"},
        {"ab&amp", "ab&amp"},
        {"&&lt;", "&<"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XMLDecode_HTML(c.in), c.out) << c.in;
}

// The flag repeats decoding until nothing changes: "%2541" becomes "%41", then "A". Malformed
// escapes are kept, and "%zz%" shows that repeating still ends.
TEST(XMLDecode_URL, SinglePassAndRepeat) {
    EXPECT_EQ(XMLDecode_URL("%41%4", false), "A%4");
    EXPECT_EQ(XMLDecode_URL("%2541", true), "A");
    EXPECT_EQ(XMLDecode_URL("%2541", false), "%41");
    EXPECT_EQ(XMLDecode_URL("%zz%", true), "%zz%");
    EXPECT_EQ(XMLEncode_URL("no specials"), "no specials");
}

// Unlike XMLDecode_URL, this drops malformed escapes: "x%zzy" loses "%zz", and a cut-off "%4" at
// the end disappears. A plus sign becomes a space.
TEST(URLDecodeA, FormStyle) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a+b%20c", "a b c"}, {"x%zzy", "xy"}, {"ab%4", "ab"}, {"ab%", "ab"}, {"%2F%2e%2E", "/.."}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(URLDecodeA(c.in), c.out) << c.in;
}

// The outer quotes and any spaces around "=" are removed, while a quote of the other kind inside a
// value stays. The closing "?" is an item of its own, with or without a space before it.
TEST(ParseTag, SplitsDeclarations) {
    std::vector<std::string> list;
    ParseTag("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", list);
    EXPECT_EQ(list, (std::vector<std::string>{"?xml", "version=1.0", "encoding=UTF-8", "?"}));

    ParseTag("  <?xml version='1.0' encoding = \"UTF-8\"?>  ", list);
    EXPECT_EQ(list, (std::vector<std::string>{"?xml", "version=1.0", "encoding=UTF-8", "?"}));

    ParseTag("<a title=\"two words\" b='it\"s'>", list);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "title=two words", "b=it\"s"}));

    ParseTag("<a x= 'y'>", list);
    EXPECT_EQ(list, (std::vector<std::string>{"a", "x=y"}));

    // list still holds items from the call before, so this also proves that a rejected text
    // empties it.
    for (const char* notATag : {"<>", "x", "<a", "a>", ""}) {
        ParseTag(notATag, list);
        EXPECT_TRUE(list.empty()) << notATag;
    }
}

// The name is trimmed and compared whole, so "vers" does not match "version"; a missing attribute
// gives an empty string.
TEST(ExtractAttrValue, CaseInsensitiveName) {
    const char* tag = "<?xml version='1.0' encoding = \"UTF-8\"?>";
    EXPECT_EQ(ExtractAttrValue(tag, "Encoding"), "UTF-8");
    EXPECT_EQ(ExtractAttrValue(tag, " version "), "1.0");
    EXPECT_EQ(ExtractAttrValue(tag, "standalone"), "");
    EXPECT_EQ(ExtractAttrValue(tag, "vers"), "");
}

TEST(ObscureValue, HidesTheTextBehindAMarker) {
    std::string ob = ObscureValue("secret");
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(ob.rfind("~OB1:", 0), 0u);
    EXPECT_EQ(ob.find("secret"), std::string::npos);
    EXPECT_NE(ObscureValue("secreu"), ob);
}

} // namespace
} // namespace vdp
