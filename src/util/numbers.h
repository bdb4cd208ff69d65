#pragma once
// Number formatting and strict parsing. Decimal text always uses "." and ASCII digits.

#include <cstdint>
#include <string>
#include <string_view>

namespace vdp {

// Decimal digits of |value| zero-padded to `width`, then "-" for a negative value
// (the sign is not counted: -5 with width 3 gives "-005").
std::string IntToStr(int64_t value, int width = 0);
// The same with upper-case hexadecimal digits: 255 with 4 digits gives "00FF".
std::string IntToHex(int64_t value, int digits);

// Prepends "0" until `text` is at least `len` characters long.
std::string ZFill(const std::string& text, int len);
// Zero-filled decimal; here the sign counts towards `len`: -5 with 3 gives "-05".
std::string ZFill(int32_t number, int len);

// Digits with an optional leading "+" or "-", nothing else; `def` otherwise. "-" alone gives
// `def`, "+" alone gives 0. Does not check for overflow (the value wraps).
int64_t StrToInt64(std::string_view text, int64_t def);
// Signed decimal 32-bit integer with an optional leading sign; the whole text must convert and
// fit. False (and `out` untouched) otherwise.
bool TryStrToInt(std::string_view text, int32_t& out);

// Digits only, with a leading "-" accepted; `allowDecimalPoint` accepts one "."; `allowPrefix`
// drops one leading "$", "#" or "x" (the rest must still be decimal). Empty text is not numeric.
bool IsNumeric(std::string_view text, bool allowDecimalPoint, bool allowPrefix);
// True for every byte up to and including the blank.
bool IsWhiteSpace(char ch);

// `a` when `condition` holds, else `b`.
std::string IfThenS(bool condition, const std::string& a, const std::string& b);

// (a * b) / c in 64-bit arithmetic, reduced modulo 0x7FFFFFFF so it always fits 32 bits.
// Used for percentages; `c` must not be 0 (0 is answered then).
int32_t MulDiv(int64_t a, int64_t b, int64_t c);

// `value` raised to `low`, then lowered to `high` (`high` wins when low > high).
int64_t IBetween(int64_t low, int64_t value, int64_t high);
// The smaller of the two.
int64_t IMin(int64_t a, int64_t b);

// A duration as "m:ss" (whole seconds, rounded down; negative counts as 0): 75250 gives "1:15".
std::string MinutesSeconds(int64_t ms);
// A count with its thousands grouped: 5018 as "5,018", -1234567 as "-1,234,567".
std::string GroupThousands(int64_t n);

} // namespace vdp
