/*
 * Table-driven checks of number formatting, parsing and clamping. Most tests build an array of
 * inputs with the wanted results and loop over it, so covering a new case usually means adding one
 * row. The tests share no state and can run in any order. The rows concentrate on the edges: the
 * smallest and largest integers, empty text, lone signs, stray spaces and crossed bounds.
 */
#include "util/numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <utility>

namespace vdp {
namespace {

// Got is computed while the table is being built, so the loop below only compares. The width is a
// minimum and never cuts digits off: 12345 at width 3 stays whole. Negative hex is a sign plus the
// magnitude, not two's complement. The smallest int32 has 11 characters with its sign, so width 12
// adds one zero, placed after the sign.
TEST(Numbers, PaddedFormatting) {
    const struct {
        std::string Got;
        std::string Want;
    } cases[] = {
        // the sign is not counted in the width
        {IntToStr(-5, 3), "-005"},
        {IntToStr(0), "0"},
        {IntToStr(12345, 3), "12345"},
        {IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {IntToHex(255, 4), "00FF"},
        {IntToHex(0xABCDEF, 2), "ABCDEF"},
        {IntToHex(-255, 4), "-00FF"},
        // ZFill of a number counts the sign
        {ZFill(-5, 3), "-05"},
        {ZFill(5, 3), "005"},
        {ZFill(-123, 2), "-123"},
        {ZFill(std::numeric_limits<int32_t>::min(), 12), "-02147483648"},
        {ZFill(std::string("12"), 4), "0012"},
        {ZFill(std::string("1234"), 3), "1234"},
        {ZFill(std::string(), 2), "00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.Got, c.Want);
}

// INT64_MIN has no positive counterpart in int64_t, so its row fails if the digits are taken by
// plain negation. The -999 row guards against counting the sign as a digit, which would give
// "-,999".
TEST(Numbers, GroupThousands) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"},          {999, "999"},   {1000, "1,000"},        {5018, "5,018"},
        {-5028, "-5,028"}, {-999, "-999"}, {1234567, "1,234,567"}, {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(GroupThousands(n), text) << n;
}

// The second argument, 7, is what comes back when the text is not wholly a number. A lone "+"
// reads as 0, unlike a lone "-", which gives the fallback.
TEST(Numbers, StrToInt64IsStrict) {
    const struct {
        const char* Text;
        int64_t Want;
    } cases[] = {
        {"12a", 7},
        {"-", 7},
        {"+", 0},
        {"1-2", 7},
        {"", 7},
        {" 1", 7},
        {"1 ", 7},
        {"-42", -42},
        {"+42", 42},
        {"007", 7},
        {"0x1F", 7},
        {"--1", 7},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StrToInt64(c.Text, 7), c.Want) << '"' << c.Text << '"';
}

TEST(Numbers, TryStrToIntChecksTheWholeTextAndTheRange) {
    const struct {
        const char* Text;
        bool Ok;
        int32_t Want;
    } cases[] = {
        {"2147483647", true, 2147483647},
        {"-2147483648", true, std::numeric_limits<int32_t>::min()},
        {"+5", true, 5},
        {"-0", true, 0},
        {"2147483648", false, 0},
        {"-2147483649", false, 0},
        {"99999999999999999999", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {" 5", false, 0},
        {"5 ", false, 0},
        {"0x10", false, 0},
        {"1.0", false, 0},
    };
    for (const auto& c : cases) {
        // The preset -77 shows that a failed parse leaves the output untouched; Want is ignored in
        // the rows where Ok is false.
        int32_t out = -77;
        EXPECT_EQ(TryStrToInt(c.Text, out), c.Ok) << '"' << c.Text << '"';
        EXPECT_EQ(out, c.Ok ? c.Want : -77) << '"' << c.Text << '"';
    }
}

// DecimalPoint admits a single point, Prefix a leading "#" or lower-case "x" but not "$" or "X". A
// prefix needs something after it, while a lone "-" passes.
TEST(Numbers, IsNumeric) {
    const struct {
        const char* Text;
        bool DecimalPoint;
        bool Prefix;
        bool Want;
    } cases[] = {
        {"#12", false, true, true},   {"$1F", false, true, false},  {"1.2.3", true, false, false},
        {"-", false, false, true},    {"", true, true, false},      {"x10", false, true, true},
        {"x10", false, false, false}, {"#", false, true, false},    {"1.5", false, false, false},
        {"1.5", true, false, true},   {"-12", false, false, true},  {"--1", false, false, false},
        {"-$1", false, true, false},  {"12-", false, false, false}, {"X10", false, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNumeric(c.Text, c.DecimalPoint, c.Prefix), c.Want)
            << '"' << c.Text << "\" point=" << c.DecimalPoint << " prefix=" << c.Prefix;
}

TEST(Numbers, IsWhiteSpaceCoversEveryControlByte) {
    for (char ch : {' ', '\t', '\n', '\0', '\x1F'})
        EXPECT_TRUE(IsWhiteSpace(ch)) << int(ch);
    // Where char is signed, \xA0 and \xFF are negative, so a plain "ch <= ' '" would wrongly
    // accept them.
    for (char ch : {'!', 'a', '\x7F', '\xA0', '\xFF'})
        EXPECT_FALSE(IsWhiteSpace(ch)) << int(ch);
}

// Quotients drop the fraction toward zero: -100/3 gives -33, not -34. A zero divisor gives 0. For
// the large row, 300000000000 less 139 times 2147483647 leaves 1499773067.
TEST(Numbers, MulDiv) {
    const struct {
        int64_t A, B, C;
        int32_t Want;
    } cases[] = {
        {50, 100, 200, 25},
        {1, 100, 3, 33},
        {-1, 100, 3, -33},
        // beyond 32 bits the quotient is reduced modulo 0x7FFFFFFF
        {3000000000, 100, 1, 1499773067},
        {0x7FFFFFFF, 1, 1, 0},
        {5, 5, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Want) << c.A << '*' << c.B << '/' << c.C;
}

// The arguments are value, low, high. With crossed bounds the low limit acts first and the high
// one last: 1 is raised to 11, then cut to 10.
TEST(Numbers, IBetweenLetsHighWin) {
    EXPECT_EQ(IBetween(1, 0, 10), 1);
    EXPECT_EQ(IBetween(1, 11, 10), 10);
    EXPECT_EQ(IBetween(1, 5, 10), 5);
    EXPECT_EQ(IBetween(10, 5, 1), 1);
    EXPECT_EQ(IMin(-3, 2), -3);
    EXPECT_EQ(IfThenS(false, "a", "b"), "b");
}

} // namespace
} // namespace vdp
