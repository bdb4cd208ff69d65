/*
 * Formats integers as text, parses them strictly and does small integer arithmetic. Decimal and
 * hexadecimal output share FormatPadded, which works on an unsigned magnitude and adds the sign
 * last. The parsers go digit by digit and differ on range: StrToInt64 lets the value wrap, while
 * TryStrToInt refuses what does not fit.
 */
#include "util/numbers.h"

#include <algorithm>
#include <limits>

namespace vdp {

namespace {

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// |value| without overflow for the most negative number.
uint64_t Magnitude(int64_t value) {
    // Unsigned negation is modulo 2^64, so the lowest int64_t gives 2^63, which a signed result
    // could not hold.
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// Digits come out lowest first and are reversed at the end, so padding and sign are appended in
// that backward order: -255 in base 16 with width 4 goes "FF", "FF00", "FF00-", then "-00FF". The
// digit table limits base to 16.
std::string FormatPadded(int64_t value, unsigned base, int width) {
    static const char kDigits[] = "0123456789ABCDEF";
    uint64_t rest = Magnitude(value);
    std::string out;
    // The body runs at least once, so zero gives "0" and not empty text.
    do {
        out.push_back(kDigits[rest % base]);
        rest /= base;
    } while (rest != 0);
    while (static_cast<int>(out.size()) < width)
        out.push_back('0');
    if (value < 0) out.push_back('-');
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

std::string IntToStr(int64_t value, int width) {
    return FormatPadded(value, 10, width);
}

std::string IntToHex(int64_t value, int digits) {
    return FormatPadded(value, 16, digits);
}

std::string ZFill(const std::string& text, int len) {
    // Also catches a zero or negative len, so the subtraction below stays positive.
    if (static_cast<int>(text.size()) >= len) return text;
    return std::string(len - text.size(), '0') + text;
}

std::string ZFill(int32_t number, int len) {
    if (number >= 0) return ZFill(IntToStr(number), len);
    // Widened before negating, since the lowest int32_t has no positive counterpart in 32 bits.
    // The sign takes one place, hence len - 1.
    return "-" + ZFill(IntToStr(-static_cast<int64_t>(number)), len - 1);
}

int64_t StrToInt64(std::string_view text, int64_t def) {
    if (text.empty()) return def;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        if (negative && text.size() == 1) return def;
        i = 1;
    }
    uint64_t value = 0; // unsigned, so an overlong number wraps instead of being undefined
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return def;
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    // Negating while still unsigned lets "-9223372036854775808" come out exactly.
    return static_cast<int64_t>(negative ? 0 - value : value);
}

bool TryStrToInt(std::string_view text, int32_t& out) {
    size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i >= text.size()) return false;
    // One more than the largest int32_t, so that the digits of "-2147483648" get through the loop.
    // The same digits without a minus are refused after it. Testing after each digit also keeps
    // the 64-bit value from overflowing on long input.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return false;
        value = value * 10 + (text[i] - '0');
        if (value > kLimit) return false;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool IsNumeric(std::string_view text, bool allowDecimalPoint, bool allowPrefix) {
    // A leading "-" counts as a digit; it also keeps a following "$" from being taken as a prefix.
    bool leadingMinus = !text.empty() && text[0] == '-';
    if (leadingMinus) text.remove_prefix(1);
    if (!leadingMinus && allowPrefix && !text.empty() && (text[0] == '$' || text[0] == '#' || text[0] == 'x'))
        text.remove_prefix(1);
    // A lone "-" is numeric, while a lone "$" is not.
    if (text.empty()) return leadingMinus;
    bool seenPoint = false;
    for (char ch : text) {
        if (IsDigit(ch)) continue;
        if (ch == '.' && allowDecimalPoint && !seenPoint) {
            seenPoint = true;
            continue;
        }
        return false;
    }
    return true;
}

bool IsWhiteSpace(char ch) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass as
    // blanks.
    return static_cast<unsigned char>(ch) <= 32;
}

std::string IfThenS(bool condition, const std::string& a, const std::string& b) {
    return condition ? a : b;
}

int32_t MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    // Wrap-around multiplication, as a 64-bit product does when it overflows.
    const uint64_t product = static_cast<uint64_t>(a) * static_cast<uint64_t>(b);
    // Dividing the lowest int64_t by -1 overflows, so -1 is handled by unsigned negation.
    const int64_t quotient = c == -1 ? static_cast<int64_t>(0 - product) : static_cast<int64_t>(product) / c;
    // The remainder keeps the quotient's sign. Smaller results pass unchanged, but a quotient of
    // 2147483647 becomes 0.
    return static_cast<int32_t>(quotient % 0x7FFFFFFF);
}

int64_t IBetween(int64_t low, int64_t value, int64_t high) {
    if (value < low) value = low;
    if (value > high) value = high;
    return value;
}

int64_t IMin(int64_t a, int64_t b) {
    return a < b ? a : b;
}

std::string GroupThousands(int64_t n) {
    std::string digits = std::to_string(n);
    const int first = digits[0] == '-' ? 1 : 0;
    // Working from the right keeps the positions still to come valid after each insertion.
    // "-1234567" gets commas at 5 and then 2. Stopping above `first` keeps "-123" from becoming
    // "-,123".
    for (int at = int(digits.size()) - 3; at > first; at -= 3)
        digits.insert(digits.begin() + at, ',');
    return digits;
}

std::string MinutesSeconds(int64_t ms) {
    const int64_t seconds = std::max<int64_t>(0, ms) / 1000;
    // Minutes are not split into hours: 3725000 ms gives "62:05".
    return std::to_string(seconds / 60) + ":" + (seconds % 60 < 10 ? "0" : "") + std::to_string(seconds % 60);
}

} // namespace vdp
