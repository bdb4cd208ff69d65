#pragma once
// The songs' native-script lyrics (mostly Bengali) brought to one form, so that text typed one
// way finds text stored another way that looks the same.

#include <string>
#include <string_view>

namespace vdp {

// `text` in one canonical form: zero-width joiners and non-joiners dropped, khanda ta written as
// ta with virama, then Unicode NFC (which writes the letters with a dot below, such as the
// rra of "ড়", as base letter and nukta whichever way they were typed).
std::u16string CanonicalNativeW(std::u16string_view text);

// True for a character that belongs to a word of native-script text: letters and signs of the
// Indic and other non-Latin scripts; dandas, general punctuation and everything below U+0370
// (Latin, digits, blanks) are not.
bool IsNativeWordChar(char16_t c);

// True when `text` holds a native-script word character.
bool HasNativeScript(std::u16string_view text);

} // namespace vdp
