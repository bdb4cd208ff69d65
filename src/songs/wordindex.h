#pragma once
// Every song's words, one by one and line by line, for searches that look for words in any order
// rather than for a phrase: a vocabulary of word keys, each song's texts as lists of word numbers,
// and for each word the songs that hold it.

#include "songs/songfields.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vdp {

class TVdSong;

// The song's child a text comes from ("" when the song has none).
std::string SongTextField(const TVdSong& song, TSongText text);

// One word of a text: its key, its line (0 for the first) and the bytes of the text behind it,
// [Start, End).
struct TTextWord {
    std::string Key;
    uint32_t Line = 0;
    uint32_t Start = 0;
    uint32_t End = 0;
    // Written apart from the word before, but one word with it in the search key: the Roman key
    // joins a word ending in "O" to a next one beginning with "GO" ("o go" keys as "OGO"), the
    // English key joins what punctuation alone parts ("self-realization").
    bool Joined = false;
};

// The words of `value` (UTF-8), read as a text of the kind `kind`: the lyrics' words are those of
// the Roman search key made from it (NormalizeRomanW2A), the translation's those of the English
// key, each key word given as the words written apart in it (Joined); native-script words are
// runs of native word characters (IsNativeWordChar) in their canonical form (CanonicalNativeW).
std::vector<TTextWord> TextWords(std::string_view value, TSongText kind);
// The words of a song's text as the index holds them, and the child they come from (`field`,
// "" when the song has no such text).
std::vector<TTextWord> SongTextWords(const TVdSong& song, TSongText text, std::string& field);

// The byte of `value` (UTF-8) where each UTF-16 unit of `text` (made from it) begins, and its end;
// for a value that is not UTF-8 (read as Latin-1), one unit per byte.
std::vector<uint32_t> ByteOffsets(std::u16string_view text, std::string_view value);

// A key's letters as the slips count them: its bytes for a Latin key, its UTF-16 units for
// native script; and their number.
std::u16string KeyUnits(std::string_view key);
size_t KeyLetters(std::string_view key);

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
    // A token that is one word of the key made of words written apart holds their keys with this
    // between them ("O+GO"); each of those keys is a word of the vocabulary too, found by
    // WordsStartingWith and WordsNear, and JoinedWith leads to the tokens it is part of. The
    // songs' tokens, one after the other and without these marks, are their keys.
    static constexpr char JoinMark = '+';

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
    // The song's number (TVdSong::Number), read with its words.
    int Number(size_t song) const { return FNumbers[song]; }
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

    // Every word of text `text` that begins with `prefix` (not the prefix itself), at most `limit`;
    // words, not joined tokens.
    std::vector<uint32_t> WordsStartingWith(TSongText text, std::string_view prefix, size_t limit) const;
    // A joined token's parts in order; empty for any other word.
    std::span<const uint32_t> Parts(uint32_t joined) const {
        return {FParts.data() + FPartStart[joined], FPartStart[joined + 1] - FPartStart[joined]};
    }
    // The joined tokens `part` is a part of.
    std::span<const uint32_t> JoinedWith(uint32_t part) const;
    // The joined tokens whose key, without the marks, is `key`.
    std::vector<uint32_t> JoinedAs(std::string_view key) const;
    // Every word of text `text` within SlipsAllowed of `key` (not the key itself), with its slips.
    // Words of up to 63 letters are looked at.
    std::vector<std::pair<uint32_t, int>> WordsNear(TSongText text, std::string_view key) const;

    // Marks the songs whose words of `text`, one after the other, hold `key` (a key as the
    // normaliser makes it, of that text's kind; a blank at its end says its last word ends
    // there): exactly the songs whose search key of that text holds it. With `consonants`, the
    // key is a consonant key (RemoveVocalsA) looked for in the lyrics' consonants. False when it
    // cannot tell (the index is not complete, or the key has more than 64 words): scan the keys.
    bool MarkPhrase(TSongText text, std::string_view key, std::vector<char>& hit, bool consonants = false);

    // Bytes the index holds on the heap.
    size_t MemoryBytes() const;

private:
    uint32_t Intern(std::string&& key);
    void Finish();

    std::vector<TVdSong*> FSongs;
    std::vector<int> FNumbers;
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
    // Joined tokens: by the part (CSR, as the postings), by their key without marks, by text.
    std::vector<uint32_t> FJoinStart, FJoins, FPartStart, FParts;
    std::unordered_map<std::string, std::vector<uint32_t>> FJoinedByKey;
    std::vector<uint32_t> FJoinedIds[stTextCount];
    std::vector<std::string> FJoinedPlain[stTextCount]; // their keys without marks, as FJoinedIds
    // Each lyrics word's consonants (RemoveVocalsA), made at the first consonant search.
    std::vector<std::string> FConsonants;
    void PrepareConsonants();
    // Each text's words (not the joined tokens) sorted by key, and grouped by length in letters
    // for WordsNear.
    std::vector<uint32_t> FSorted[stTextCount];
    std::vector<std::vector<uint32_t>> FByLength[stTextCount];
};

} // namespace vdp
