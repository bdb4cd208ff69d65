// Where a search matched in a song, for showing the match: the song's keys are made again with
// the stretch of text behind each key character, and every place the query's key lies in them
// is taken back to the text.

#include "songs/normalize.h"
#include "songs/search.h"
#include "songs/vddata.h"

#include <algorithm>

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

// The byte in `value` where each UTF-16 unit of `text` (its WVal) begins, and its end.
std::vector<uint32_t> ByteOffsets(std::u16string_view text, std::string_view value) {
    std::vector<uint32_t> offsets;
    offsets.reserve(text.size() + 1);
    uint32_t at = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        offsets.push_back(at);
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) { // a pair: four bytes for both
            offsets.push_back(at);
            ++i;
            at += 4;
        } else {
            at += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    offsets.push_back(at);
    // A value that is not UTF-8 was read as Latin-1, one unit per byte.
    if (at != value.size())
        for (uint32_t i = 0; i < offsets.size(); ++i)
            offsets[i] = i;
    return offsets;
}

TSongKey KeyOf(const TVdSong& song, bool lyrics) {
    TSongKey key;
    TFieldKey made = lyrics ? song.RomanKeyOf(&key.Spans) : song.EnglishKeyOf(&key.Spans);
    key.Field = made.Field;
    key.Key = std::move(made.Key);
    // The lyrics' spans count UTF-16 units; the translation's are bytes already.
    if (const TXMLNode* field = song.ChildByName(key.Field); lyrics && field)
        key.Offsets = ByteOffsets(song.WVal(key.Field, u""), field->Value);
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

} // namespace

std::vector<TSearchMatch> SearchMatches(const TVdSong& song, const std::string& query) {
    std::vector<TSearchMatch> matches;
    const TSearchQuery keys(query);
    if (keys.English.empty()) return matches; // a number, or no letters
    TSongKey roman = KeyOf(song, true);
    AddMatches(roman, keys.Roman, matches);
    AddMatches(KeyOf(song, false), keys.English, matches);
    if (!matches.empty()) return matches;
    roman.Key = RemoveVocalsA(roman.Key, &roman.Spans);
    AddMatches(roman, RemoveVocalsA(keys.Roman), matches);
    return matches;
}

} // namespace vdp
