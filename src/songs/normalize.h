#pragma once
// Coarse keys that make the many spellings of Romanized Bengali (and English) comparable.

#include <string>
#include <string_view>

namespace vdp {

// Capitals A-Z (V folded into B) and single blanks; doubled letters, "h" after a stop,
// punctuation, digits and all other characters (other scripts) are dropped. An accented letter
// keeps its base letter, written precomposed or with combining marks alike.
std::string NormalizeRomanW2A(std::u16string_view text);
// Small letters a-z and single blanks (the caller lower-cases first); an accented letter keeps
// its base letter, in small.
std::string NormalizeEnglishW2A(std::string_view text);
// Drops a, e, i, o, u and y in either case.
std::string RemoveVocalsA(std::string_view text);

} // namespace vdp
