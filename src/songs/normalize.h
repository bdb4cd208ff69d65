#pragma once
// Coarse keys that make the many spellings of Romanized Bengali (and English) comparable.

#include <string>
#include <string_view>

namespace vdp {

// Capitals A-Z (V folded into B) and single blanks; doubled letters, "h" after a stop,
// punctuation, digits and all other characters (accents, other scripts) are dropped.
std::string NormalizeRomanW2A(std::u16string_view text);
// Small letters a-z and single blanks (the caller lower-cases first).
std::string NormalizeEnglishW2A(std::string_view text);
// Drops a, e, i, o, u and y in either case.
std::string RemoveVocalsA(std::string_view text);

} // namespace vdp
