/*
 * Checks conversion between UTF-8 and UTF-16, trimming, ASCII case handling and HTML escaping,
 * with literal inputs and no shared state.
 */
#include "util/strutil.h"

#include <gtest/gtest.h>

namespace vdp {
namespace {

TEST(Utf, RoundTripsAcrossPlanes) {
    // One character each of 1, 2, 3 and 4 bytes; the last becomes a surrogate pair.
    const std::string text = "a\xC3\xA1\xE0\xA6\x95\xF0\x9F\x8E\xB5"; // a, á, ক, 🎵
    std::u16string wide = Utf8ToUtf16(text);
    EXPECT_EQ(wide, u"a\u00E1\u0995\U0001F3B5");
    EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(Utf, StrictDecodingRejectsBrokenSequences) {
    // Two truncated sequences, an overlong slash, an encoded surrogate and an invalid byte after
    // good text.
    const char* bad[] = {"\xC3", "\xE0\xA6", "\xC0\xAF", "\xED\xA0\x80", "ab\xFF"};
    for (const char* b : bad) {
        // Filled beforehand, so the emptiness check proves that failure clears it.
        std::u16string out = u"x";
        EXPECT_FALSE(TryUtf8ToUtf16(b, out)) << b;
        EXPECT_TRUE(out.empty());
    }
    // The lenient form keeps what follows a broken byte.
    EXPECT_EQ(Utf8ToUtf16("\xC3z"), u"\uFFFDz");
}

TEST(Text, TrimAndCase) {
    EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimW(u"  x "), u"x");
    // Bytes outside ASCII stay unchanged.
    EXPECT_EQ(UpperCase("abz\xC3\xA1"), "ABZ\xC3\xA1");
    EXPECT_TRUE(SameText("Encoding", "ENCODING"));
    EXPECT_FALSE(SameText("ab", "abc"));
}

TEST(Text, HtmlEscapeLeavesNoMarkup) {
    EXPECT_EQ(HtmlEscape("<a href=\"cmd:pl=delete@1\">x</a> & 'y'"),
              "&lt;a href=&quot;cmd:pl=delete@1&quot;&gt;x&lt;/a&gt; &amp; &#39;y&#39;");
    EXPECT_EQ(HtmlEscape("Phuler m\xC3\xA1la"), "Phuler m\xC3\xA1la");
    EXPECT_EQ(HtmlEscape(""), "");
}

} // namespace
} // namespace vdp
