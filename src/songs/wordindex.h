#pragma once
// Every song's words, one by one and line by line, for searches that look for words in any order
// rather than for a phrase: a vocabulary of word keys, each song's texts as lists of word numbers,
// and for each word the songs that hold it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vdp {

class TVdSong;

// The texts of a song that are searched word by word.
enum TSongText : uint8_t {
    stLyrics,      // "r" or "r2", as the Roman search key takes it
    stTranslation, // "e" or "e2", as the English search key takes it
    stNative,      // "n" or "n2": the lyrics in their own script
    stTextCount
};

// The song's child a text comes from ("" when the song has none).
std::string SongTextField(const TVdSong& song, TSongText text);

// One word of a text: its key, its line (0 for the first) and the stretch of the text behind it,
// [Start, End) in UTF-16 units.
struct TTextWord {
    std::string Key;
    uint32_t Line = 0;
    uint32_t Start = 0;
    uint32_t End = 0;
};

// The words of `text`, read as a text of the kind `kind`: the lyrics' words keyed as the Roman
// search key keys them (NormalizeRomanW2A), the translation's as the English key does, the native
// script's in its canonical form (CanonicalNativeW). Words end at blanks, line breaks and the
// punctuation the Roman key separates at; native words also at everything that is not native
// script. Words whose key is empty are left out.
std::vector<TTextWord> TextWords(std::u16string_view text, TSongText kind);

// How many slips (a letter dropped, added or changed, two neighbours swapped) may lie between a
// word of the query and a word of a song: none when the longer of the two has fewer than five
// letters, one from five, two from nine. Counted in letters of the key (UTF-16 units for native
// script).
int SlipsAllowed(size_t keyLength);
// The slips between `a` and `b` (optimal string alignment distance), or -1 when more than `limit`.
int Slips(std::u16string_view a, std::u16string_view b, int limit);

class TWordIndex {
public:
    static constexpr uint32_t NoWord = UINT32_MAX;
    static constexpr uint32_t LineBreak = UINT32_MAX;

    // An index of `songs`, read in later by Read.
    explicit TWordIndex(std::vector<TVdSong*> songs);
    ~TWordIndex();
    TWordIndex(const TWordIndex&) = delete;
    TWordIndex& operator=(const TWordIndex&) = delete;

    // Reads the words of up to `songCount` more songs; true once every song is in and the
    // index can be searched.
    bool Read(int songCount);
    bool Complete() const { return FComplete; }

    const std::vector<TVdSong*>& Songs() const { return FSongs; }
    size_t SongCount() const { return FSongs.size(); }

    // The word with this key, or NoWord.
    uint32_t Find(std::string_view key) const;
    const std::string& Word(uint32_t word) const { return *FWords[word]; }
    size_t WordCount() const { return FWords.size(); }
    // The text a word belongs to, told by its key: capitals are lyrics, small letters the
    // translation, everything else native script.
    static TSongText TextOf(std::string_view key);

    // A song's text as word numbers, LineBreak between lines.
    std::span<const uint32_t> Tokens(size_t song, TSongText text) const;
    // The songs holding `word`, ascending, each as (song index << 8) | times it occurs (at most 255).
    std::span<const uint32_t> Postings(uint32_t word) const;
    // The mean number of tokens of a text over the songs that have it.
    double MeanLength(TSongText text) const { return FMeanLength[text]; }

    // Every word of text `text` that begins with `prefix` (not the prefix itself), at most `limit`.
    std::vector<uint32_t> WordsStartingWith(TSongText text, std::string_view prefix, size_t limit) const;
    // Every word of text `text` within SlipsAllowed of `key` (not the key itself), with its slips.
    // Words of up to 63 letters are looked at.
    std::vector<std::pair<uint32_t, int>> WordsNear(TSongText text, std::string_view key) const;

    // Bytes the index holds on the heap.
    size_t MemoryBytes() const;

private:
    uint32_t Intern(std::string&& key);
    void Finish();

    std::vector<TVdSong*> FSongs;
    size_t FRead = 0;
    bool FComplete = false;

    std::unordered_map<std::string, uint32_t> FIds;
    std::vector<const std::string*> FWords;
    std::vector<uint32_t> FTokens;
    std::vector<uint32_t> FTextStart; // song * stTextCount + text; one more entry at the end
    std::vector<uint32_t> FPostStart; // per word; one more entry at the end
    std::vector<uint32_t> FPosts;
    std::vector<uint64_t> FPending; // while reading: (word << 32) | posting
    double FMeanLength[stTextCount] = {};
    // Each text's words sorted by key, and grouped by length in letters for WordsNear.
    std::vector<uint32_t> FSorted[stTextCount];
    std::vector<std::vector<uint32_t>> FByLength[stTextCount];
};

} // namespace vdp
