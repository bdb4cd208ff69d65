/*
 * Builds an inverted index over the words of a song collection: lyrics, translation and native
 * script share one vocabulary of numbered words. A normalized key is split into words with their
 * line and stretch of text, and Read turns these, a few songs per call, into a token stream and a
 * list of pending postings. Once the last song is read, Finish lays both out as flat arrays with
 * start tables and opens the index to phrase, prefix and near-spelling lookups. The lookups return
 * word ids or song positions, and positions count in the vector given to the constructor, not in
 * song numbers. Words the key runs together are stored as one token whose parts are kept apart by
 * JoinMark, so both the whole and its parts can be found.
 */
#include "songs/wordindex.h"
#include "songs/nativescript.h"
#include "songs/normalize.h"
#include "songs/vddata.h"
#include "util/strutil.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace vdp {

namespace {

// A posting keeps the count in its low 8 bits, so a higher count is capped here; otherwise it
// would spill into the song position above it.
constexpr uint32_t MaxTf = 255;

// The last length group also takes every longer word, so group 63 means 63 letters or more.
constexpr size_t MaxLengthGroup = 63;

} // namespace

// Gives the byte position in `value` of each UTF-16 unit of `text`, plus one entry for the end.
// For "aéb" the units take 1, 2 and 1 bytes, so the result is 0, 1, 3, 4.
std::vector<uint32_t> ByteOffsets(std::u16string_view text, std::string_view value) {
    std::vector<uint32_t> offsets;
    offsets.reserve(text.size() + 1);
    uint32_t at = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        offsets.push_back(at);
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) { // a pair: four bytes for both
            // Both halves of a pair point to the start of the same character, so there is still
            // one entry per unit.
            offsets.push_back(at);
            ++i;
            at += 4;
        } else {
            at += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    // The end entry lets a stretch that runs to the end of the text be looked up like the others.
    offsets.push_back(at);
    // A value that is not UTF-8 was read as Latin-1, one unit per byte.
    if (at != value.size())
        for (uint32_t i = 0; i < offsets.size(); ++i)
            offsets[i] = i;
    return offsets;
}

// Counts UTF-16 units, the same measure as KeyUnits(key).size(), without building the string. The
// first byte decides for the whole key: when it is ASCII, the key is taken to be ASCII throughout
// and its bytes are its letters.
size_t KeyLetters(std::string_view key) {
    if (key.empty() || static_cast<unsigned char>(key[0]) < 0x80) return key.size();
    size_t n = 0;
    for (size_t i = 0; i < key.size();) {
        // DecodeUtf8 moves `i` on; a character above U+FFFF counts as two, as it takes a surrogate
        // pair.
        const long c = DecodeUtf8(key, i);
        n += c > 0xFFFF ? 2 : 1;
    }
    return n;
}

std::u16string KeyUnits(std::string_view key) {
    if (key.empty() || static_cast<unsigned char>(key[0]) < 0x80)
        return std::u16string(key.begin(), key.end());
    return Utf8ToUtf16(key);
}

// Words of up to 4 letters must match exactly, 5 to 8 letters may carry one slip, 9 or more two.
int SlipsAllowed(size_t keyLength) {
    return keyLength >= 9 ? 2 : keyLength >= 5 ? 1 : 0;
}

// The number of inserted, dropped, changed or swapped neighbouring letters between `a` and `b`, or
// -1 when there are more than `limit`, which must not be negative. "HARE" and "HAER" differ by one
// slip, a swap, where plain edit distance would say two.
int Slips(std::u16string_view a, std::u16string_view b, int limit) {
    const size_t n = a.size(), m = b.size();
    // Each unit of length difference costs at least one slip, so hopeless pairs are dropped before
    // the table is filled.
    if ((n > m ? n - m : m - n) > static_cast<size_t>(limit)) return -1;
    // Three rows of the optimal string alignment table; words are short, so they live on the stack.
    constexpr size_t Room = 72;
    int rows[3][Room];
    std::vector<int> heap;
    int* before = rows[0];
    int* previous = rows[1];
    int* current = rows[2];
    // Words of up to 71 units fit the stack rows; for longer ones a single heap block is cut into
    // the three rows.
    if (m + 1 > Room) {
        heap.resize(3 * (m + 1));
        before = heap.data();
        previous = before + m + 1;
        current = previous + m + 1;
    }
    // Row 0: making the first j units of `b` out of nothing takes j insertions.
    for (size_t j = 0; j <= m; ++j)
        previous[j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i) {
        current[0] = static_cast<int>(i);
        int rowBest = current[0];
        for (size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            // The three choices are dropping a letter of `a`, inserting one of `b`, and keeping or
            // changing the letter.
            int d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            // The last two letters are swapped in the other word: go on from the table two rows up
            // and two columns back, for one slip. `before` holds a real row only from i = 2 on.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d = std::min(d, before[j - 2] + 1);
            current[j] = d;
            rowBest = std::min(rowBest, d);
        }
        // Later rows can't come back under the limit. A swap, which skips this row, doesn't help
        // either: it adds one to a value from the row before, and this row holds at most that
        // value plus one.
        if (rowBest > limit) return -1;
        // The rows change roles by pointer; the oldest is overwritten next.
        int* spare = before;
        before = previous;
        previous = current;
        current = spare;
    }
    // After the last rotation the finished row is `previous`. With an empty `a` it is still row 0,
    // so the answer is the length of `b`.
    return previous[m] <= limit ? previous[m] : -1;
}

// Names the song's child that `text` is read from, or "" when there is none. It has to agree with
// the field the keys are made from, or word stretches would point into the wrong text.
std::string SongTextField(const TVdSong& song, TSongText text) {
    auto filled = [&](const char* name) {
        const TXMLNode* node = song.ChildByName(name);
        return node && !node->Value().empty();
    };
    if (text >= stTextCount) return "";
    if (text == stLyrics) return song.RomanKeyOf().Field;
    const TSongField& field = SearchedField(text);
    if (filled(field.Name)) return field.Name;
    // The translation's fallback counts as soon as it exists, even when empty; for other texts it
    // must hold something.
    if (text == stTranslation) // as EnglishKeyOf chooses
        return song.ChildByName(field.Fallback) ? field.Fallback : "";
    return filled(field.Fallback) ? field.Fallback : "";
}

namespace {

// A unit of UTF-16 text or a byte of UTF-8 text that separates words.
template <typename Unit> bool IsSeparatorUnit(Unit unit) {
    // Bytes of a multi-byte UTF-8 character are all 0x80 or above, so one test serves both UTF-8
    // bytes and UTF-16 units.
    const auto code = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
    return code < 0x80 && IsRomanSeparator(static_cast<char16_t>(code));
}

// The words of `key` (made from `text` with `spans`), split at its blanks, each with its stretch
// of text and its line. A key word that joins words written apart ("o go" keys as "OGO") is given
// as those words, the later ones marked Joined.
template <typename Text>
void SplitKey(const std::string& key, const TKeySpans& spans, const Text& text,
              std::vector<TTextWord>& words) {
    // `counted` moves only forward over the text while line breaks are counted, so the whole key
    // costs one pass. This needs the stretches to come in ascending order.
    uint32_t line = 0;
    size_t counted = 0;
    auto add = [&](size_t from, size_t to, bool joined) {
        const uint32_t start = spans[from].Start, end = spans[to - 1].End;
        for (; counted < start && counted < text.size(); ++counted)
            if (text[counted] == '\n') ++line;
        words.push_back({key.substr(from, to - from), line, start, end, joined});
    };
    for (size_t i = 0; i < key.size();) {
        if (key[i] == ' ') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < key.size() && key[j] != ' ')
            ++j;
        size_t from = i;
        // Looks for a separator in the text that lies between the stretches of two neighbouring
        // key letters. For "o go", keyed "OGO", the blank lies between the first O and the G,
        // giving "O" and then "GO" marked Joined.
        for (size_t k = i + 1; k < j; ++k) {
            bool apart = false;
            for (size_t c = spans[k - 1].End; c < spans[k].Start && c < text.size() && !apart; ++c)
                apart = IsSeparatorUnit(text[c]);
            if (apart) {
                add(from, k, from != i);
                from = k;
            }
        }
        // `from` still equals `i` when nothing was split off, so an undivided word and the first
        // piece of a divided one are not marked Joined.
        add(from, j, from != i);
        i = j;
    }
}

// The native-script words of `text`: runs of native word characters (joiners inside them).
void NativeWords(std::u16string_view text, std::vector<TTextWord>& words) {
    // The loop runs one step past the end with a made-up line break, which closes a word that
    // reaches the end of the text.
    uint32_t line = 0;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const char16_t c = i == text.size() ? u'\n' : text[i];
        // The zero-width non-joiner and joiner occur inside words and so do not end one.
        if (IsNativeWordChar(c) || c == u'\u200C' || c == u'\u200D') continue;
        if (i > start) {
            // The key is the canonical spelling, while the stretch covers the text as written;
            // their lengths may differ.
            std::string key = Utf16ToUtf8(CanonicalNativeW(text.substr(start, i - start)));
            // A run without native script gives no word.
            if (HasNativeScript(text.substr(start, i - start)))
                words.push_back(
                    {std::move(key), line, static_cast<uint32_t>(start), static_cast<uint32_t>(i)});
        }
        start = i + 1;
        if (c == u'\n') ++line;
    }
}

// The words of a song's text, their stretches in units of the text their key was made from
// (UTF-16 for lyrics and native script, bytes for the translation); "" as the field when the
// song has no such text.
std::vector<TTextWord> SongWords(const TVdSong& song, TSongText text, std::string& field,
                                 std::u16string* units) {
    // `units`, when not null, receives the UTF-16 text the stretches count in; it is left alone
    // for the translation, whose stretches are already bytes.
    std::vector<TTextWord> words;
    TKeySpans spans;
    if (text == stLyrics) {
        TFieldKey key = song.RomanKeyOf(&spans);
        field = key.Field;
        // The text must be read with WVal, since that is what RomanKeyOf's spans count in.
        const std::u16string value = song.WVal(field, u"");
        SplitKey(key.Key, spans, value, words);
        if (units) *units = value;
    } else if (text == stTranslation) {
        TFieldKey key = song.EnglishKeyOf(&spans);
        field = key.Field;
        // Without a field there is no child to read the value from below.
        if (field.empty()) return words;
        SplitKey(key.Key, spans, song.ChildByName(field)->Value(), words);
    } else {
        field = SongTextField(song, stNative);
        if (field.empty()) return words;
        const std::u16string value = song.WVal(field, u"");
        NativeWords(value, words);
        if (units) *units = value;
    }
    return words;
}

// Stretches in UTF-16 units of `units` (made from `value`) as bytes of `value`.
void AsBytes(std::vector<TTextWord>& words, std::u16string_view units, std::string_view value) {
    // `units` must be the decoded form of `value`: the stretches index the offsets directly, and
    // an End equal to the text length uses the extra last entry.
    const std::vector<uint32_t> offsets = ByteOffsets(units, value);
    for (TTextWord& word : words) {
        word.Start = offsets[word.Start];
        word.End = offsets[word.End];
    }
}

} // namespace

// Splits a loose text in the way a song's text of that kind is split, with stretches in bytes of
// `value`.
std::vector<TTextWord> TextWords(std::string_view value, TSongText kind) {
    std::vector<TTextWord> words;
    TKeySpans spans;
    if (kind == stTranslation) {
        // The spans come from the lower-cased copy but are read against `value`, so this relies on
        // LowerCase keeping byte positions.
        SplitKey(NormalizeEnglishW2A(LowerCase(value), &spans), spans, value, words);
        return words;
    }
    const std::u16string units = Utf8ToUtf16(value);
    if (kind == stLyrics)
        SplitKey(NormalizeRomanW2A(units, &spans), spans, units, words);
    else
        NativeWords(units, words);
    AsBytes(words, units, value);
    return words;
}

// As SongWords, but with every stretch in bytes of the field's value, whichever text is asked for.
// With no such field the result is empty.
std::vector<TTextWord> SongTextWords(const TVdSong& song, TSongText text, std::string& field) {
    std::u16string units;
    std::vector<TTextWord> words = SongWords(song, text, field, &units);
    const TXMLNode* node = field.empty() ? nullptr : song.ChildByName(field);
    if (text != stTranslation && node) AsBytes(words, units, node->Value());
    return words;
}

// One start per song and text, plus the closing one Finish adds. The songs are held by pointer and
// must stay alive while Read works through them.
TWordIndex::TWordIndex(std::vector<TVdSong*> songs) : FSongs(std::move(songs)) {
    FTextStart.reserve(FSongs.size() * stTextCount + 1);
}

TWordIndex::~TWordIndex() = default;

// Ids are given in order of first appearance. FWords points at the key inside the hash map, whose
// nodes stay where they are when the table grows.
uint32_t TWordIndex::Intern(std::string&& key) {
    auto [it, added] = FIds.try_emplace(std::move(key), static_cast<uint32_t>(FWords.size()));
    if (added) FWords.push_back(&it->first);
    return it->second;
}

// Reads up to `songCount` more songs and goes on where the last call stopped. Returns true once
// the last one is in and the index is finished; further calls then change nothing.
bool TWordIndex::Read(int songCount) {
    std::vector<uint32_t> words;
    for (; FRead < FSongs.size() && songCount > 0; ++FRead, --songCount) {
        const TVdSong& song = *FSongs[FRead];
        FNumbers.push_back(song.Number());
        const size_t songStart = FTokens.size();
        for (int t = 0; t < stTextCount; ++t) {
            const auto text = static_cast<TSongText>(t);
            // Pushed for empty texts too, because Tokens finds a text by its slot number alone.
            FTextStart.push_back(static_cast<uint32_t>(FTokens.size()));
            std::string field;
            uint32_t line = 0;
            std::vector<TTextWord> written = SongWords(song, text, field, nullptr);
            for (size_t i = 0; i < written.size();) {
                // Words the key joins are one token, their keys joined by JoinMark.
                std::string key = std::move(written[i].Key);
                const uint32_t wordLine = written[i].Line;
                size_t j = i + 1;
                for (; j < written.size() && written[j].Joined; ++j)
                    key += JoinMark + written[j].Key;
                for (; line < wordLine; ++line)
                    FTokens.push_back(LineBreak);
                FTokens.push_back(Intern(std::move(key)));
                i = j;
            }
        }
        // The song's postings: each word it holds, with how often.
        words.assign(FTokens.begin() + static_cast<std::ptrdiff_t>(songStart), FTokens.end());
        // Sorting brings equal ids together. The loop stops at the first LineBreak, so that value
        // must sort after every word id.
        std::sort(words.begin(), words.end());
        for (size_t i = 0; i < words.size() && words[i] != LineBreak;) {
            size_t j = i;
            while (j < words.size() && words[j] == words[i])
                ++j;
            const uint32_t tf = static_cast<uint32_t>(std::min<size_t>(j - i, MaxTf));
            // Word id in the upper half, then 24 bits of song position and 8 of count. A word held
            // 3 times by the song at position 2 gets the lower half 2 * 256 + 3 = 515.
            FPending.push_back(uint64_t(words[i]) << 32 | (uint32_t(FRead) << 8 | tf));
            i = j;
        }
    }
    if (FRead < FSongs.size()) return false;
    if (!FComplete) Finish();
    return true;
}

// Runs once, after the last song. The closing text start comes first, because Tokens needs it to
// know where the last text ends.
void TWordIndex::Finish() {
    FTextStart.push_back(static_cast<uint32_t>(FTokens.size()));
    FTokens.shrink_to_fit();
    // Joined words: each of their parts is a word of the vocabulary too, which stands for them.
    const size_t held = FWords.size();
    std::vector<std::pair<uint32_t, uint32_t>> partOf; // (part, joined)
    for (uint32_t w = 0; w < held; ++w) {
        const std::string& word = *FWords[w];
        if (word.find(JoinMark) == std::string::npos) continue;
        std::string whole;
        for (size_t i = 0; i <= word.size();) {
            const size_t j = std::min(word.find(JoinMark, i), word.size());
            const std::string part = word.substr(i, j - i);
            whole += part;
            // A part that never stands alone becomes a new word without postings; its songs are
            // reached through JoinedWith.
            partOf.emplace_back(Intern(std::string(part)), w);
            i = j + 1;
        }
        // "O" and "GO" are filed under "OGO". FJoinedIds and FJoinedPlain are filled side by side,
        // so the same place in both means the same word; `whole` is moved away last.
        FJoinedByKey[whole].push_back(w);
        FJoinedIds[TextOf(word)].push_back(w);
        FJoinedPlain[TextOf(word)].push_back(std::move(whole));
    }
    // Each joined token's parts, in order.
    FPartStart.assign(FWords.size() + 1, 0);
    for (uint32_t w = 0; w < FWords.size(); ++w) {
        const std::string& word = *FWords[w];
        if (w < held && word.find(JoinMark) != std::string::npos)
            for (size_t i = 0; i <= word.size();) {
                const size_t j = std::min(word.find(JoinMark, i), word.size());
                // Found for certain, as the loop above interned every part.
                FParts.push_back(Find(std::string_view(word).substr(i, j - i)));
                i = j + 1;
            }
        FPartStart[w + 1] = static_cast<uint32_t>(FParts.size());
    }
    std::sort(partOf.begin(), partOf.end());
    // A joined word that holds the same part twice is listed once under it.
    partOf.erase(std::unique(partOf.begin(), partOf.end()), partOf.end());
    FJoinStart.assign(FWords.size() + 1, 0);
    // Counts go one place up, so the running sum turns them into starts: counts 2, 0, 1 become 0,
    // 2, 2, 3, and the entries of part p lie from start p up to start p + 1.
    for (auto [part, joined] : partOf)
        ++FJoinStart[part + 1];
    for (size_t w = 0; w < FWords.size(); ++w)
        FJoinStart[w + 1] += FJoinStart[w];
    FJoins.resize(partOf.size());
    for (size_t i = 0; i < partOf.size(); ++i)
        FJoins[i] = partOf[i].second; // sorted by part, so in place
    // Postings by word, songs ascending within each (the pending list is in song order).
    FPostStart.assign(FWords.size() + 1, 0);
    for (uint64_t p : FPending)
        ++FPostStart[(p >> 32) + 1];
    for (size_t w = 0; w < FWords.size(); ++w)
        FPostStart[w + 1] += FPostStart[w];
    FPosts.resize(FPending.size());
    // The next free place for each word; the closing total is left out, as it belongs to no word.
    std::vector<uint32_t> fill(FPostStart.begin(), FPostStart.end() - 1);
    for (uint64_t p : FPending)
        FPosts[fill[p >> 32]++] = static_cast<uint32_t>(p);
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<uint64_t>().swap(FPending);

    for (int t = 0; t < stTextCount; ++t) {
        size_t tokens = 0, texts = 0;
        for (size_t s = 0; s < FSongs.size(); ++s) {
            // Line break marks count towards the length. The mean is over the songs that have this
            // text, and 1.0 when none has, which avoids a division by zero.
            const size_t n = Tokens(s, static_cast<TSongText>(t)).size();
            tokens += n;
            texts += n > 0;
        }
        FMeanLength[t] = texts ? double(tokens) / double(texts) : 1.0;
        FByLength[t].assign(MaxLengthGroup + 1, {});
    }
    for (uint32_t w = 0; w < FWords.size(); ++w) {
        const TSongText text = TextOf(*FWords[w]);
        if (FWords[w]->find(JoinMark) != std::string::npos) continue; // found through their parts
        FSorted[text].push_back(w);
        FByLength[text][std::min(KeyLetters(*FWords[w]), MaxLengthGroup)].push_back(w);
    }
    // Byte order, as the binary search in WordsStartingWith expects.
    for (auto& sorted : FSorted)
        std::sort(sorted.begin(), sorted.end(),
                  [this](uint32_t a, uint32_t b) { return *FWords[a] < *FWords[b]; });
    // Set last: until then MarkPhrase and PrepareConsonants decline to work.
    FComplete = true;
}

uint32_t TWordIndex::Find(std::string_view key) const {
    const auto it = FIds.find(std::string(key));
    return it == FIds.end() ? NoWord : it->second;
}

// Tells a key's text by its first byte: capitals are lyrics, small letters translation, the rest
// native script. The shared vocabulary depends on the normalized keys keeping to this.
TSongText TWordIndex::TextOf(std::string_view key) {
    if (key.empty()) return stNative;
    if (key[0] >= 'A' && key[0] <= 'Z') return stLyrics;
    if (key[0] >= 'a' && key[0] <= 'z') return stTranslation;
    return stNative;
}

std::span<const uint32_t> TWordIndex::Tokens(size_t song, TSongText text) const {
    const size_t at = song * stTextCount + text;
    // The end of a text is the start of the next slot, so a slot without a successor gives an
    // empty span.
    if (at + 1 >= FTextStart.size()) return {};
    return {FTokens.data() + FTextStart[at], FTextStart[at + 1] - FTextStart[at]};
}

// The songs holding `word` as a token of its own, in ascending position; `entry >> 8` is the
// position and the low byte the capped count.
std::span<const uint32_t> TWordIndex::Postings(uint32_t word) const {
    if (word + 1 >= FPostStart.size()) return {};
    return {FPosts.data() + FPostStart[word], FPostStart[word + 1] - FPostStart[word]};
}

std::span<const uint32_t> TWordIndex::JoinedWith(uint32_t part) const {
    if (part + 1 >= FJoinStart.size()) return {};
    return {FJoins.data() + FJoinStart[part], FJoinStart[part + 1] - FJoinStart[part]};
}

// Takes the key without marks. More than one id can come back, since differently divided words may
// join to the same letters.
std::vector<uint32_t> TWordIndex::JoinedAs(std::string_view key) const {
    const auto it = FJoinedByKey.find(std::string(key));
    return it == FJoinedByKey.end() ? std::vector<uint32_t>() : it->second;
}

std::vector<uint32_t> TWordIndex::WordsStartingWith(TSongText text, std::string_view prefix,
                                                    size_t limit) const {
    std::vector<uint32_t> found;
    const std::vector<uint32_t>& sorted = FSorted[text];
    // Words with a common prefix stand together in byte order, so the scan starts at the first and
    // stops at the first that lacks it. `limit` therefore keeps the earliest in that order.
    auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix, [this](uint32_t w, std::string_view p) {
        return std::string_view(*FWords[w]) < p;
    });
    for (; it != sorted.end() && found.size() < limit; ++it) {
        const std::string& word = *FWords[*it];
        if (!StartsWith(word, prefix)) break;
        // The prefix itself, when it is a word, is left out.
        if (word.size() > prefix.size()) found.push_back(*it);
    }
    return found;
}

std::vector<std::pair<uint32_t, int>> TWordIndex::WordsNear(TSongText text, std::string_view key) const {
    std::vector<std::pair<uint32_t, int>> found;
    const std::u16string units = KeyUnits(key);
    const size_t most = static_cast<size_t>(SlipsAllowed(MaxLengthGroup));
    // The groups are created by Finish, so an unfinished index finds nothing.
    if (FByLength[text].empty() || units.empty()) return found;
    // Words further off in length than the most slips ever allowed need no look; group 0 is
    // skipped.
    const size_t from = units.size() > most ? units.size() - most : 1;
    const size_t to = std::min(units.size() + most, MaxLengthGroup);
    std::u16string other;
    for (size_t length = from; length <= to; ++length) {
        // The longer of the two words says how many slips it may carry.
        const int limit = SlipsAllowed(std::max(units.size(), length));
        // For an 8-letter key the groups 6 to 10 are tried. Length 6 allows one slip but is two
        // letters short, so it is passed over; 9 and 10 allow two.
        if (limit < static_cast<int>(length > units.size() ? length - units.size() : units.size() - length))
            continue;
        for (uint32_t w : FByLength[text][length]) {
            const std::string& word = *FWords[w];
            if (word == key) continue;
            other = KeyUnits(word);
            // Leaves out both -1, too far off, and 0.
            if (const int slips = Slips(units, other, limit); slips > 0) found.emplace_back(w, slips);
        }
    }
    return found;
}

void TWordIndex::PrepareConsonants() {
    // Done once, at the first consonant search, and kept from then on.
    if (!FConsonants.empty() || !FComplete) return;
    FConsonants.resize(FWords.size());
    for (uint32_t w : FSorted[stLyrics])
        FConsonants[w] = RemoveVocalsA(*FWords[w]);
    // Joined words are reduced from their plain form, so JoinMark doesn't get into the consonants.
    for (size_t i = 0; i < FJoinedIds[stLyrics].size(); ++i)
        FConsonants[FJoinedIds[stLyrics][i]] = RemoveVocalsA(FJoinedPlain[stLyrics][i]);
}

// Sets `hit`, which needs an entry per song, to 1 for songs whose text holds the phrase, and
// leaves other entries as they were. False means the index can't answer and nothing was marked;
// true with no marks means no song holds it.
bool TWordIndex::MarkPhrase(TSongText text, std::string_view key, std::vector<char>& hit, bool consonants) {
    if (!FComplete) return false;
    if (consonants) {
        if (text != stLyrics) return false;
        PrepareConsonants();
    }
    // The key's words; a consonant key has empty ones, for words of vowels alone.
    const bool wholeLast = !key.empty() && key.back() == ' ';
    // The closing blank is remembered and cut off, or it would add an empty last word.
    if (wholeLast) key.remove_suffix(1);
    std::vector<std::string_view> words;
    for (size_t i = 0; i <= key.size();) {
        const size_t j = std::min(key.find(' ', i), key.size());
        words.push_back(key.substr(i, j - i));
        i = j + 1;
    }
    if (key.empty()) return true; // holds nothing
    // Each middle word needs its own bit in a 64-bit mask.
    if (words.size() > 64) return false;
    // Every token of this text with its word as the key has it (joined words without their marks).
    std::vector<std::pair<uint32_t, std::string_view>> vocabulary;
    vocabulary.reserve(FSorted[text].size() + FJoinedIds[text].size());
    for (uint32_t w : FSorted[text])
        vocabulary.emplace_back(w,
                                consonants ? std::string_view(FConsonants[w]) : std::string_view(*FWords[w]));
    for (size_t i = 0; i < FJoinedIds[text].size(); ++i) {
        const uint32_t w = FJoinedIds[text][i];
        vocabulary.emplace_back(w, consonants ? std::string_view(FConsonants[w])
                                              : std::string_view(FJoinedPlain[text][i]));
    }
    auto endsWith = [](std::string_view word, std::string_view end) {
        return word.size() >= end.size() && word.compare(word.size() - end.size(), end.size(), end) == 0;
    };
    // No word order to check, so the postings alone give the answer.
    if (words.size() == 1) {
        // One word: any song word holding it (ending with it, when a separator followed it).
        for (const auto& [w, word] : vocabulary)
            if (wholeLast ? endsWith(word, words[0]) : word.find(words[0]) != std::string_view::npos)
                for (uint32_t p : Postings(w))
                    hit[p >> 8] = 1;
        return true;
    }
    // The first word ends a song word, the words between are whole words, the last begins one
    // (or is one, when a separator followed it); line breaks are no gap, as in the keys.
    const size_t middles = words.size() - 2;
    std::vector<uint8_t> role(FWords.size());    // 1: may come first, 2: may come last
    std::vector<uint64_t> middle(FWords.size()); // bit k: may be the middle word k
    std::vector<std::vector<uint32_t>> middleIds(middles);
    for (const auto& [w, word] : vocabulary) {
        // An empty first word is the end of every word, so then anything may come first.
        if (endsWith(word, words.front())) role[w] |= 1;
        if (wholeLast ? word == words.back() : StartsWith(word, words.back())) role[w] |= 2;
        for (size_t k = 0; k < middles; ++k)
            if (word == words[k + 1]) {
                middle[w] |= uint64_t(1) << k;
                middleIds[k].push_back(w);
            }
    }
    // The songs to read: those holding a word for each place of the phrase (words of vowels
    // alone, and an empty first word, fit almost anywhere and are not asked for).
    std::vector<std::vector<uint32_t>> places;
    if (!words.front().empty()) places.emplace_back();
    if (!words.back().empty()) places.emplace_back();
    for (const auto& [w, word] : vocabulary) {
        // The first and last words' places must be filled before the middles are added, as the
        // last word's is found at the end of `places`.
        if (!words.front().empty() && (role[w] & 1)) places[0].push_back(w);
        if (!words.back().empty() && (role[w] & 2)) places[places.size() - 1].push_back(w);
    }
    for (size_t k = 0; k < middles; ++k)
        if (!words[k + 1].empty()) places.push_back(middleIds[k]);
    std::vector<uint8_t> count(FSongs.size()), mark(FSongs.size());
    for (size_t k = 0; k < places.size(); ++k) {
        // Several words may fit one place in the same song; the stamp lets that place count once.
        // It starts at 1 because 0 means untouched, and with at most 64 places it fits a byte.
        const auto stamp = static_cast<uint8_t>(k + 1);
        for (uint32_t w : places[k])
            for (uint32_t p : Postings(w))
                if (mark[p >> 8] != stamp) {
                    mark[p >> 8] = stamp;
                    ++count[p >> 8];
                }
    }
    std::vector<char> seen(FSongs.size());
    // Holding a word for each place is necessary but says nothing of their order, so the tokens
    // are still read. With no places to ask for, every song is read.
    for (size_t song = 0; song < seen.size(); ++song)
        seen[song] = places.empty() || count[song] == places.size();
    for (size_t song = 0; song < seen.size(); ++song) {
        if (!seen[song]) continue;
        const std::span<const uint32_t> tokens = Tokens(song, text);
        // From each token that may come first, the words after it, over line breaks.
        for (size_t i = 0; i < tokens.size() && !hit[song]; ++i) {
            // LineBreak is tested first, since it is no word id and must not index `role`.
            if (tokens[i] == LineBreak || !(role[tokens[i]] & 1)) continue;
            // `k` counts the middle words matched so far. For "SNA HARE RA" against KRSNA, line
            // break, HARE, RAMA: KRSNA may come first, the break is skipped, HARE is middle word
            // 0, and RAMA begins with RA, so the song is marked.
            size_t k = 0;
            for (size_t at = i + 1; at < tokens.size(); ++at) {
                if (tokens[at] == LineBreak) continue;
                if (k < middles) {
                    if (!((middle[tokens[at]] >> k) & 1)) break;
                    ++k;
                    continue;
                }
                if (role[tokens[at]] & 2) hit[song] = 1;
                // Match or not, this start is done; the outer loop tries the next one unless the
                // song is marked.
                break;
            }
        }
    }
    return true;
}

// An estimate: node overhead is taken as two pointers, and strings of up to 15 characters as
// stored within the string object itself.
size_t TWordIndex::MemoryBytes() const {
    size_t bytes = FSongs.capacity() * sizeof(TVdSong*) + FTokens.capacity() * 4 + FTextStart.capacity() * 4 +
                   FPostStart.capacity() * 4 + FPosts.capacity() * 4 + FWords.capacity() * sizeof(void*);
    // The vocabulary: one hash node per word with its key, and the buckets.
    for (const std::string* word : FWords)
        bytes += sizeof(std::string) + sizeof(uint32_t) + 2 * sizeof(void*) +
                 (word->capacity() > 15 ? word->capacity() + 1 : 0);
    bytes += FIds.bucket_count() * sizeof(void*);
    bytes += (FJoinStart.capacity() + FJoins.capacity() + FPartStart.capacity() + FParts.capacity()) * 4;
    bytes += FNumbers.capacity() * sizeof(int);
    for (const std::string& form : FConsonants)
        bytes += sizeof(form) + (form.capacity() > 15 ? form.capacity() + 1 : 0);
    for (const auto& plain : FJoinedPlain)
        for (const std::string& word : plain)
            bytes += sizeof(word) + (word.capacity() > 15 ? word.capacity() + 1 : 0);
    for (const auto& [key, ids] : FJoinedByKey)
        bytes += key.capacity() + sizeof(key) + ids.capacity() * 4 + sizeof(ids) + 2 * sizeof(void*);
    for (int t = 0; t < stTextCount; ++t) {
        bytes += FSorted[t].capacity() * 4;
        for (const auto& group : FByLength[t])
            bytes += group.capacity() * 4 + sizeof(group);
    }
    return bytes;
}

} // namespace vdp
