#pragma once
// The vocabulary of the invented verse, and its spelling in Bengali script.

#include <span>
#include <string>
#include <string_view>

namespace vdp::sample {

// Spellings of one word, "|" between them. The first is the reference form that the Bengali
// script is made from; an apostrophe marks the letter before it as long or special.
std::span<const char* const> VerseWords();
// Short first lines, so that the title runs on into the second line.
std::span<const char* const> ShortOpenings();
// "o go" in its spellings.
inline constexpr const char* Interjection = "ogo|o go|ogo|o go|o'go";

// A reference form (apostrophes included) in Bengali script; blanks stay.
std::u16string ToBengali(std::string_view form);

} // namespace vdp::sample
