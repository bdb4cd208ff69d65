#pragma once
// Coarse keys that make the many spellings of Romanized Bengali (and English) comparable.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vdp {

// The stretch of text one key character stands for, [Start, End) in the units of the text it
// was made from (UTF-16 units for the Roman key, bytes for the English key). A letter's stretch
// takes in what was folded into it: its combining marks, a doubled letter, the "h" of "bh".
struct TKeySpan {
    uint32_t Start = 0;
    uint32_t End = 0;
    bool operator==(const TKeySpan&) const = default;
};
using TKeySpans = std::vector<TKeySpan>;

// Blanks, control characters and the punctuation "!,-.:;?": where the Roman key parts words.
bool IsRomanSeparator(char16_t c);

// Capitals A-Z (V folded into B) and single blanks; doubled letters, "h" after a stop,
// punctuation, digits and all other characters (other scripts) are dropped. An accented letter
// keeps its base letter, written precomposed or with combining marks alike; a text keys as if a
// separator came before it, so a phrase keys the same at the start of a text as inside it.
// With `spans`, also the stretch of `text` behind each key character.
std::string NormalizeRomanW2A(std::u16string_view text, TKeySpans* spans = nullptr);
// Small letters a-z and single blanks (the caller lower-cases first); an accented letter keeps
// its base letter, in small. With `spans`, also the bytes behind each key character.
std::string NormalizeEnglishW2A(std::string_view text, TKeySpans* spans = nullptr);
// Drops a, e, i, o, u and y in either case. With `spans` (those of `text`), also drops the
// spans of the dropped characters.
std::string RemoveVocalsA(std::string_view text, TKeySpans* spans = nullptr);

} // namespace vdp
