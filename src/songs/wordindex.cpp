#include "songs/wordindex.h"
#include "songs/nativescript.h"
#include "songs/normalize.h"
#include "songs/vddata.h"
#include "util/strutil.h"

#include <algorithm>

namespace vdp {

namespace {

// The characters the Roman key separates words at (NormalizeRomanW2A).
bool IsSeparator(char16_t c) {
    return c <= 33 || (c >= 44 && c <= 46) || c == 58 || c == 59 || c == 63;
}

constexpr uint32_t MaxTf = 255;

// A key's length in letters: bytes for Latin keys, UTF-16 units for native script.
size_t Letters(std::string_view key) {
    if (key.empty() || static_cast<unsigned char>(key[0]) < 0x80) return key.size();
    size_t n = 0;
    for (size_t i = 0; i < key.size();) {
        const long c = DecodeUtf8(key, i);
        n += c > 0xFFFF ? 2 : 1;
    }
    return n;
}

std::u16string Units(std::string_view key) {
    if (key.empty() || static_cast<unsigned char>(key[0]) < 0x80) return std::u16string(key.begin(), key.end());
    return Utf8ToUtf16(key);
}

constexpr size_t MaxLengthGroup = 63;

} // namespace

int SlipsAllowed(size_t keyLength) {
    return keyLength >= 9 ? 2 : keyLength >= 5 ? 1 : 0;
}

int Slips(std::u16string_view a, std::u16string_view b, int limit) {
    const size_t n = a.size(), m = b.size();
    if ((n > m ? n - m : m - n) > static_cast<size_t>(limit)) return -1;
    // Three rows of the optimal string alignment table; words are short, so they live on the stack.
    constexpr size_t Room = 72;
    int rows[3][Room];
    std::vector<int> heap;
    int* before = rows[0];
    int* previous = rows[1];
    int* current = rows[2];
    if (m + 1 > Room) {
        heap.resize(3 * (m + 1));
        before = heap.data();
        previous = before + m + 1;
        current = previous + m + 1;
    }
    for (size_t j = 0; j <= m; ++j)
        previous[j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i) {
        current[0] = static_cast<int>(i);
        int rowBest = current[0];
        for (size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d = std::min(d, before[j - 2] + 1);
            current[j] = d;
            rowBest = std::min(rowBest, d);
        }
        if (rowBest > limit) return -1;
        int* spare = before;
        before = previous;
        previous = current;
        current = spare;
    }
    return previous[m] <= limit ? previous[m] : -1;
}

std::string SongTextField(const TVdSong& song, TSongText text) {
    auto filled = [&](const char* name) {
        const TXMLNode* node = song.ChildByName(name);
        return node && !node->Value.empty();
    };
    switch (text) {
    case stLyrics: {
        // Long lyrics always key themselves; short ones may give way to secondary lyrics.
        const TXMLNode* r = song.ChildByName("r");
        if (r && r->Value.size() >= 600) return "r";
        return song.RomanKeyOf().Field;
    }
    case stTranslation: // as EnglishKeyOf chooses
        return filled("e") ? "e" : song.ChildByName("e2") ? "e2" : "";
    case stNative:
        return filled("n") ? "n" : filled("n2") ? "n2" : "";
    default:
        return "";
    }
}

std::vector<TTextWord> TextWords(std::u16string_view text, TSongText kind) {
    std::vector<TTextWord> words;
    uint32_t line = 0;
    auto add = [&](size_t start, size_t end) {
        if (start >= end) return;
        const std::u16string_view piece = text.substr(start, end - start);
        std::string key;
        if (kind == stLyrics)
            key = NormalizeRomanW2A(piece);
        else if (kind == stTranslation)
            key = NormalizeEnglishW2A(LowerCase(Utf16ToUtf8(piece)));
        else
            key = Utf16ToUtf8(CanonicalNativeW(piece));
        if (!key.empty() && key.back() == ' ') key.pop_back();
        if (!key.empty())
            words.push_back({std::move(key), line, static_cast<uint32_t>(start), static_cast<uint32_t>(end)});
    };
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool end = i == text.size();
        const char16_t c = end ? u'\n' : text[i];
        // Joiners belong inside a native word.
        const bool part = kind == stNative ? (IsNativeWordChar(c) || c == u'\u200C' || c == u'\u200D')
                                           : !IsSeparator(c);
        if (part) continue;
        add(start, i);
        start = i + 1;
        if (c == u'\n') ++line;
    }
    return words;
}

TWordIndex::TWordIndex(std::vector<TVdSong*> songs) : FSongs(std::move(songs)) {
    FTextStart.reserve(FSongs.size() * stTextCount + 1);
}

TWordIndex::~TWordIndex() = default;

uint32_t TWordIndex::Intern(std::string&& key) {
    auto [it, added] = FIds.try_emplace(std::move(key), static_cast<uint32_t>(FWords.size()));
    if (added) FWords.push_back(&it->first);
    return it->second;
}

bool TWordIndex::Read(int songCount) {
    std::vector<uint32_t> words;
    for (; FRead < FSongs.size() && songCount > 0; ++FRead, --songCount) {
        const TVdSong& song = *FSongs[FRead];
        const size_t songStart = FTokens.size();
        for (int t = 0; t < stTextCount; ++t) {
            const auto text = static_cast<TSongText>(t);
            FTextStart.push_back(static_cast<uint32_t>(FTokens.size()));
            const std::string field = SongTextField(song, text);
            if (field.empty()) continue;
            uint32_t line = 0;
            for (TTextWord& word : TextWords(song.WVal(field, u""), text)) {
                for (; line < word.Line; ++line)
                    FTokens.push_back(LineBreak);
                FTokens.push_back(Intern(std::move(word.Key)));
            }
        }
        // The song's postings: each word it holds, with how often.
        words.assign(FTokens.begin() + static_cast<std::ptrdiff_t>(songStart), FTokens.end());
        std::sort(words.begin(), words.end());
        for (size_t i = 0; i < words.size() && words[i] != LineBreak;) {
            size_t j = i;
            while (j < words.size() && words[j] == words[i])
                ++j;
            const uint32_t tf = static_cast<uint32_t>(std::min<size_t>(j - i, MaxTf));
            FPending.push_back(uint64_t(words[i]) << 32 | (uint32_t(FRead) << 8 | tf));
            i = j;
        }
    }
    if (FRead < FSongs.size()) return false;
    if (!FComplete) Finish();
    return true;
}

void TWordIndex::Finish() {
    FTextStart.push_back(static_cast<uint32_t>(FTokens.size()));
    FTokens.shrink_to_fit();
    // Postings by word, songs ascending within each (the pending list is in song order).
    FPostStart.assign(FWords.size() + 1, 0);
    for (uint64_t p : FPending)
        ++FPostStart[(p >> 32) + 1];
    for (size_t w = 0; w < FWords.size(); ++w)
        FPostStart[w + 1] += FPostStart[w];
    FPosts.resize(FPending.size());
    std::vector<uint32_t> fill(FPostStart.begin(), FPostStart.end() - 1);
    for (uint64_t p : FPending)
        FPosts[fill[p >> 32]++] = static_cast<uint32_t>(p);
    std::vector<uint64_t>().swap(FPending);

    for (int t = 0; t < stTextCount; ++t) {
        size_t tokens = 0, texts = 0;
        for (size_t s = 0; s < FSongs.size(); ++s) {
            const size_t n = Tokens(s, static_cast<TSongText>(t)).size();
            tokens += n;
            texts += n > 0;
        }
        FMeanLength[t] = texts ? double(tokens) / double(texts) : 1.0;
        FByLength[t].assign(MaxLengthGroup + 1, {});
    }
    for (uint32_t w = 0; w < FWords.size(); ++w) {
        const TSongText text = TextOf(*FWords[w]);
        FSorted[text].push_back(w);
        FByLength[text][std::min(Letters(*FWords[w]), MaxLengthGroup)].push_back(w);
    }
    for (auto& sorted : FSorted)
        std::sort(sorted.begin(), sorted.end(), [this](uint32_t a, uint32_t b) { return *FWords[a] < *FWords[b]; });
    FComplete = true;
}

uint32_t TWordIndex::Find(std::string_view key) const {
    const auto it = FIds.find(std::string(key));
    return it == FIds.end() ? NoWord : it->second;
}

TSongText TWordIndex::TextOf(std::string_view key) {
    if (key.empty()) return stNative;
    if (key[0] >= 'A' && key[0] <= 'Z') return stLyrics;
    if (key[0] >= 'a' && key[0] <= 'z') return stTranslation;
    return stNative;
}

std::span<const uint32_t> TWordIndex::Tokens(size_t song, TSongText text) const {
    const size_t at = song * stTextCount + text;
    if (at + 1 >= FTextStart.size()) return {};
    return {FTokens.data() + FTextStart[at], FTextStart[at + 1] - FTextStart[at]};
}

std::span<const uint32_t> TWordIndex::Postings(uint32_t word) const {
    if (word + 1 >= FPostStart.size()) return {};
    return {FPosts.data() + FPostStart[word], FPostStart[word + 1] - FPostStart[word]};
}

std::vector<uint32_t> TWordIndex::WordsStartingWith(TSongText text, std::string_view prefix, size_t limit) const {
    std::vector<uint32_t> found;
    const std::vector<uint32_t>& sorted = FSorted[text];
    auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix,
                               [this](uint32_t w, std::string_view p) { return std::string_view(*FWords[w]) < p; });
    for (; it != sorted.end() && found.size() < limit; ++it) {
        const std::string& word = *FWords[*it];
        if (!StartsWith(word, prefix)) break;
        if (word.size() > prefix.size()) found.push_back(*it);
    }
    return found;
}

std::vector<std::pair<uint32_t, int>> TWordIndex::WordsNear(TSongText text, std::string_view key) const {
    std::vector<std::pair<uint32_t, int>> found;
    const std::u16string units = Units(key);
    const size_t most = static_cast<size_t>(SlipsAllowed(MaxLengthGroup));
    if (FByLength[text].empty() || units.empty()) return found;
    const size_t from = units.size() > most ? units.size() - most : 1;
    const size_t to = std::min(units.size() + most, MaxLengthGroup);
    std::u16string other;
    for (size_t length = from; length <= to; ++length) {
        // The longer of the two words says how many slips it may carry.
        const int limit = SlipsAllowed(std::max(units.size(), length));
        if (limit < static_cast<int>(length > units.size() ? length - units.size() : units.size() - length)) continue;
        for (uint32_t w : FByLength[text][length]) {
            const std::string& word = *FWords[w];
            if (word == key) continue;
            if (text == stNative)
                other = Utf8ToUtf16(word);
            else // Latin keys: one letter a byte
                other.assign(word.begin(), word.end());
            if (const int slips = Slips(units, other, limit); slips > 0) found.emplace_back(w, slips);
        }
    }
    return found;
}

size_t TWordIndex::MemoryBytes() const {
    size_t bytes = FSongs.capacity() * sizeof(TVdSong*) + FTokens.capacity() * 4 + FTextStart.capacity() * 4 +
                   FPostStart.capacity() * 4 + FPosts.capacity() * 4 + FWords.capacity() * sizeof(void*);
    // The vocabulary: one hash node per word with its key, and the buckets.
    for (const std::string* word : FWords)
        bytes += sizeof(std::string) + sizeof(uint32_t) + 2 * sizeof(void*) + (word->capacity() > 15 ? word->capacity() + 1 : 0);
    bytes += FIds.bucket_count() * sizeof(void*);
    for (int t = 0; t < stTextCount; ++t) {
        bytes += FSorted[t].capacity() * 4;
        for (const auto& group : FByLength[t])
            bytes += group.capacity() * 4 + sizeof(group);
    }
    return bytes;
}

} // namespace vdp
