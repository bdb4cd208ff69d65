#pragma once
// Text helpers shared by every subsystem: UTF-8 <-> UTF-16, trimming, ASCII case.

#include <string>
#include <string_view>

namespace vdp {

// UTF-8 to UTF-16. Invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-8 to UTF-16, strict: false (and `out` empty) when `text` is not valid UTF-8.
bool TryUtf8ToUtf16(std::string_view text, std::u16string& out);
// Decodes the UTF-8 sequence at text[i] (i < text.size()): the code point, or -1 when the
// sequence is invalid. Advances i past what it consumed (at least one byte; an invalid sequence
// stops before the byte that broke it).
long DecodeUtf8(std::string_view text, size_t& i);
// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// Bytes read as Latin-1 (the 8-bit fallback for text that is not UTF-8).
std::u16string Latin1ToUtf16(std::string_view text);

// Removes bytes <= 32 at both ends.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::u16string TrimW(std::u16string_view text);

// ASCII-only case mapping; other bytes are left alone.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
// ASCII case-insensitive equality.
bool SameText(std::string_view a, std::string_view b);

bool StartsWith(std::string_view text, std::string_view prefix);

// Text from outside made safe to put into a page: "&", "<", ">", '"' and (with `apostrophes`)
// "'" become entities, so it shows as written and can never become markup or a link.
std::string HtmlEscape(std::string_view text, bool apostrophes = true);
// Every byte outside `keep` and the unreserved characters of RFC 3986 (A-Z a-z 0-9 - . _ ~) as %XX.
std::string PercentEncode(std::string_view text, std::string_view keep = {});

} // namespace vdp
