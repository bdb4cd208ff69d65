// Where a search matched in a song, for showing the match: the song's keys are made again with
// the stretch of text behind each key character, and every place the query's key lies in them
// is taken back to the text.

#include "songs/normalize.h"
#include "songs/ranking.h"
#include "songs/search.h"
#include "songs/vddata.h"
#include "songs/wordindex.h"

#include <algorithm>
#include <bit>

namespace vdp {

namespace {

// One key of a song with what it was made from; Offsets turn the spans' units into bytes of
// the field's value.
struct TSongKey {
    std::string Field;
    std::string Key;
    TKeySpans Spans;
    std::vector<uint32_t> Offsets; // empty: the spans are bytes already
};

TSongKey KeyOf(const TVdSong& song, bool lyrics) {
    TSongKey key;
    TFieldKey made = lyrics ? song.RomanKeyOf(&key.Spans) : song.EnglishKeyOf(&key.Spans);
    key.Field = made.Field;
    key.Key = std::move(made.Key);
    // The lyrics' spans count UTF-16 units; the translation's are bytes already.
    if (const TXMLNode* field = song.ChildByName(key.Field); lyrics && field)
        key.Offsets = ByteOffsets(song.WVal(key.Field, u""), field->Value());
    return key;
}

// Adds every place `needle` lies in `key`, merging places that overlap or touch.
void AddMatches(const TSongKey& key, const std::string& needle, std::vector<TSearchMatch>& matches) {
    if (needle.empty()) return;
    const size_t firstOfField = matches.size();
    for (size_t at = key.Key.find(needle); at != std::string::npos; at = key.Key.find(needle, at + 1)) {
        // Blanks at either end of the match stand for separators, not for the words matched.
        size_t first = at, last = at + needle.size() - 1;
        while (first < last && key.Key[first] == ' ')
            ++first;
        while (last > first && key.Key[last] == ' ')
            --last;
        if (key.Key[first] == ' ') continue; // nothing but blanks
        size_t start = key.Spans[first].Start, end = key.Spans[last].End;
        if (!key.Offsets.empty()) {
            start = key.Offsets[start];
            end = key.Offsets[end];
        }
        if (matches.size() > firstOfField && start <= matches.back().Start + matches.back().Length) {
            TSearchMatch& previous = matches.back();
            previous.Length = std::max(previous.Start + previous.Length, end) - previous.Start;
            continue;
        }
        matches.push_back({key.Field, start, end - start});
    }
}

// Adds every written word of the song's texts that a word of the query fits (as the ranked
// search lets it: the same, begun while typing, or a slip or two away). Unless `strong` ones are
// there already, the words of the line holding most of the query's words are strong.
void AddWordMatches(const TVdSong& song, const std::vector<TQueryWord>& words, bool strong,
                    std::vector<TSearchMatch>& matches) {
    struct TFit {
        size_t Match;
        std::pair<int, uint32_t> Line; // text and line
        uint32_t Words;                // the query's words it fits
    };
    std::vector<TFit> fits;
    for (int t = 0; t < stTextCount; ++t) {
        const auto text = static_cast<TSongText>(t);
        std::string field;
        for (const TTextWord& word : SongTextWords(song, text, field)) {
            uint32_t fitting = 0;
            for (size_t q = 0; q < words.size() && q < 32; ++q) {
                bool prefix = false;
                if (WordFits(words[q], text, word.Key, prefix) >= 0) fitting |= 1u << q;
            }
            if (!fitting) continue;
            fits.push_back({matches.size(), {t, word.Line}, fitting});
            matches.push_back({field, word.Start, word.End - word.Start});
        }
    }
    if (strong || fits.empty()) return;
    std::pair<int, uint32_t> best = fits.front().Line;
    int most = 0;
    for (size_t i = 0; i < fits.size();) {
        uint32_t held = 0;
        size_t j = i;
        for (; j < fits.size() && fits[j].Line == fits[i].Line; ++j)
            held |= fits[j].Words;
        if (std::popcount(held) > most) {
            most = std::popcount(held);
            best = fits[i].Line;
        }
        i = j;
    }
    for (const TFit& fit : fits)
        if (fit.Line == best) matches[fit.Match].Strong = true;
}

// The matches of each field in text order, those that overlap or touch merged; fields in the
// order lyrics, translation, native script, as found first.
void MergeMatches(std::vector<TSearchMatch>& matches) {
    std::vector<std::string> fields;
    for (const TSearchMatch& m : matches)
        if (std::find(fields.begin(), fields.end(), m.Field) == fields.end()) fields.push_back(m.Field);
    std::stable_sort(matches.begin(), matches.end(), [&](const TSearchMatch& a, const TSearchMatch& b) {
        const auto fa = std::find(fields.begin(), fields.end(), a.Field),
                   fb = std::find(fields.begin(), fields.end(), b.Field);
        return fa != fb ? fa < fb : a.Start < b.Start;
    });
    std::vector<TSearchMatch> merged;
    for (const TSearchMatch& m : matches) {
        if (!merged.empty() && merged.back().Field == m.Field &&
            m.Start <= merged.back().Start + merged.back().Length) {
            TSearchMatch& previous = merged.back();
            previous.Length = std::max(previous.Start + previous.Length, m.Start + m.Length) - previous.Start;
            previous.Strong = previous.Strong || m.Strong;
            continue;
        }
        merged.push_back(m);
    }
    matches.swap(merged);
}

} // namespace

std::vector<TSearchMatch> SearchMatches(const TVdSong& song, const std::string& query) {
    std::vector<TSearchMatch> matches;
    const TSearchQuery keys(query);
    if (!keys.Number.empty()) return matches;
    if (!keys.English.empty()) {
        TSongKey roman = KeyOf(song, true);
        AddMatches(roman, keys.Roman, matches);
        AddMatches(KeyOf(song, false), keys.English, matches);
        if (matches.empty()) {
            roman.Key = RemoveVocalsA(roman.Key, &roman.Spans);
            AddMatches(roman, RemoveVocalsA(keys.Roman), matches);
        }
        for (TSearchMatch& phrase : matches)
            phrase.Strong = true;
    }
    AddWordMatches(song, QueryWords(query), !matches.empty(), matches);
    MergeMatches(matches);
    return matches;
}

} // namespace vdp
