#pragma once
// The songs a search lists, best fitting first (TVdData::SearchRanked). TVdData::Search gives the
// set of songs whose keys hold the query, in database order; the ranked list holds those and the
// songs that fit in weaker ways, ordered by how well each fits.

#include "songs/wordindex.h"

#include <string>
#include <vector>

namespace vdp {

class TVdSong;

// How a song fits the query, strongest first.
enum TFitKind : uint8_t {
    fkPhrase,     // the query's key lies in the song's key (as TVdData::Search matches)
    fkWords,      // every word of the query, in any order, in any of the song's texts
    fkConsonants, // the query's consonants lie in the lyrics' consonants (Search's second pass)
    fkSlips,      // every word, some of them one or two slips away from the song's word
    fkMostWords,  // all but one of the words (queries of four words or more)
    fkSome,       // found by Search, but only a part of the query fits (mixed scripts)
};
const char* FitKindName(TFitKind kind);

// One word of the query as the song holds it.
struct TWordFit {
    std::string Query; // the query's word as typed
    std::string Word;  // the song's word it matched (its key)
    TSongText Text = stLyrics;
    uint32_t Line = 0; // the first line of that text holding it, from 0
    int Slips = 0;
    bool Prefix = false; // the query's last word, still being typed, begins the song's word
    bool Joined = false; // the same key, written apart where the other has one word, or joined
};

struct TRankedSong {
    TVdSong* Song = nullptr;
    int Number = 0; // the song's number
    TFitKind Kind = fkPhrase;
    // 0: the words stand in one line in the query's order; 1: in one line; 2: further apart.
    int Together = 2;
    int Missing = 0;  // words of the query the song lacks
    int Inexact = 0;  // slips (two each), words only begun or joined otherwise (one each)
    double Score = 0; // BM25 over the matched words, weighted by text and by the first line
    // Filled only when asked for: what matched, word by word, and where the phrase matched.
    std::vector<TWordFit> Why;
    std::string PhraseIn; // for fkPhrase and fkConsonants: "lyrics", "translation", "native"
};

struct TRanking {
    enum TOrder {
        roAll,    // an empty query: every song in database order
        roNumber, // a song number: that song alone (or none)
        roRanked, // words: best match first
    };
    TOrder Order = roRanked;
    std::vector<TRankedSong> Songs;
};

// The words of a query as the ranking reads them: for each, its Roman and English keys (Latin
// letters) or its native-script key, and whether it may still be being typed (the last word of a
// query that does not end in a blank or punctuation).
struct TQueryWord {
    std::string Text;
    std::string Roman, English, Native;
    bool Typing = false;
};
std::vector<TQueryWord> QueryWords(const std::string& query);

// How a query's word fits a song's word of the text `text` (both keys): -1 when it does not;
// otherwise its slips (0 for the same word), and `prefix` set when only the beginning matched.
int WordFits(const TQueryWord& query, TSongText text, const std::string& word, bool& prefix);

} // namespace vdp
