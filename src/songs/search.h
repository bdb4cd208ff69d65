#pragma once
// What the search box's text asks for, and where it matched in a song (TVdData::Search finds the
// songs; search.cpp).

#include <string>
#include <string_view>
#include <vector>

namespace vdp {

class TVdSong;

// The search box's text as the search reads it.
struct TSearchQuery {
    explicit TSearchQuery(std::string_view text);
    // The digits of the song number asked for ("12" for "12", " 12 ", "#12" or "No. 12"); empty
    // for a text search.
    std::string Number;
    // A text search's keys (empty for a number, and for a query without Latin letters).
    std::string English;
    std::string Roman;
};

// A stretch of a song's text where a search matched.
struct TSearchMatch {
    // The song's child that holds the text: "r" or "r2" (lyrics), "e" or "e2" (translation),
    // whichever the song's search keys are made from.
    std::string Field;
    // Bytes into the field's value as stored (UTF-8), so [Start, Start + Length) is whole
    // characters, an accented letter with its combining marks.
    size_t Start = 0;
    size_t Length = 0;
    // Where the query stands best: its phrase, or else the line holding most of its words.
    bool Strong = false;
    bool operator==(const TSearchMatch&) const = default;
};

// Where `query` matched `song`: every place the query's Roman key lies in the lyrics' key and
// its English key in the translation's; when there is none, every place its consonants lie in
// the lyrics' consonants (the search's second pass); and every word of the lyrics, translation
// and native-script lyrics that a word of the query fits as the ranked list lets it (the same
// word, the word being typed begun, a slip away; ranking.h). Lyrics first, each field in text
// order; places that overlap or touch are merged. Nothing for a number, nor when nothing fits.
std::vector<TSearchMatch> SearchMatches(const TVdSong& song, const std::string& query);

} // namespace vdp
