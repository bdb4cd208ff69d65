// Finding songs by number or by a few words of their lyrics or translation.
//
// Every song caches its keys. For speed the database also lays all cached keys end to end (one
// "\n" after each), so a text search is one memchr-fast memmem scan per key kind instead of two
// short scans per song; a hit is mapped back to its song. The index is checked against the
// songs at every search and rebuilt when songs or their keys changed.

#include "songs/search.h"
#include "songs/normalize.h"
#include "songs/songfields.h"
#include "songs/vddata.h"
#include "util/numbers.h"
#include "util/strutil.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace vdp {

namespace {

uint64_t GKeyStamps = 0;

// Bengali digits (U+09E6 to U+09EF) as the ASCII digits they are.
std::string BengaliDigitsAsAscii(std::string_view query) {
    std::string text(query);
    for (size_t at; (at = text.find("\xE0\xA7")) != std::string::npos;) {
        const auto third = at + 2 < text.size() ? static_cast<unsigned char>(text[at + 2]) : 0;
        if (third < 0xA6 || third > 0xAF) break;
        text.replace(at, 3, 1, static_cast<char>('0' + (third - 0xA6)));
    }
    return text;
}

// The digits of a query that asks for a song by number, as people write one: blanks around it
// and a leading "#" or "No." ("no", "No ", "NO." ...) do not count. Empty for any other query.
std::string NumberQuery(std::string_view query) {
    std::string text = Trim(BengaliDigitsAsAscii(query));
    if (text.size() > 1 && text.back() == '.') text.pop_back(); // "12." as at the head of a list
    if (StartsWith(text, "#")) {
        text.erase(0, 1);
    } else if (text.size() > 2 && SameText(text.substr(0, 2), "no")) {
        text.erase(0, text[2] == '.' ? 3 : 2);
    }
    text = TrimLeft(text);
    return IsNumeric(text, false, false) ? text : std::string();
}

// A number search: the song with that number, found or created empty. A minus sign or more
// than four characters (leading zeros) name no song and find nothing.
void SearchNumber(TVdData& data, std::string digits, TXMLNodeList& result) {
    if (digits.find('-') != std::string::npos) return;
    digits = ZFill(digits, 4);
    if (digits.size() != 4) return;
    const int64_t n = StrToInt64(digits, 0);
    if (n < 1 || n > SongCount) return;
    if (TXMLNode* song = data.Songs()->FindNode("n" + digits, true)) result.Add(song);
}

// Keys of one kind, end to end; Start[i] is where song i's key begins, with a last entry for
// the end.
struct TKeyRun {
    std::string Text;
    std::vector<size_t> Start;

    void Clear() {
        Text.clear();
        Start.clear();
    }
    void Add(std::string_view key) {
        Start.push_back(Text.size());
        Text += key;
        Text += '\n';
    }
    void Close() { Start.push_back(Text.size()); }
    std::string_view Key(size_t i) const {
        return std::string_view(Text).substr(Start[i], Start[i + 1] - Start[i] - 1);
    }

    // Marks every song whose key holds `needle`.
    void Scan(const std::string& needle, std::vector<char>& hit) const {
        if (needle.empty() || Start.size() < 2) return;
        const char* base = Text.data();
        size_t from = 0;
        while (from < Text.size()) {
            const void* at = memmem(base + from, Text.size() - from, needle.data(), needle.size());
            if (!at) return;
            const size_t offset = static_cast<const char*>(at) - base;
            const size_t song =
                static_cast<size_t>(std::upper_bound(Start.begin(), Start.end(), offset) - Start.begin()) - 1;
            hit[song] = 1;
            from = Start[song + 1]; // the rest of this song's key cannot add anything
        }
    }
};

// A song's text keys as if a separator followed it, so a query that ends in a blank or a comma
// finds a phrase at the very end of the text as it finds one before a line break. The blank
// stands for no text: its span is empty, at the end of the text.
void EndAsBeforeASeparator(std::string& key, TKeySpans* spans, size_t textSize) {
    if (key.empty() || key.back() == ' ') return;
    key.push_back(' ');
    if (spans) spans->push_back({static_cast<uint32_t>(textSize), static_cast<uint32_t>(textSize)});
}

void ReleaseString(std::string& s) {
    std::string().swap(s);
}

} // namespace

// The index owns the keys: a song computes its keys into its own fields, and the next rebuild
// moves them here and empties the song's copies. A song's keys are found again by its node and
// its key stamp, which no other computation of keys shares.
struct TVdData::TKeyIndex {
    // What the index was built from: when all of these still hold, nothing has changed.
    uint64_t Generation = 0;
    uint64_t KeyStamps = 0;
    const TXMLNode* SongsNode = nullptr;
    int SongCount = -1;

    std::vector<TVdSong*> Songs;
    std::vector<uint64_t> Stamps;
    TKeyRun Roman, English, Consonants;
    bool HasConsonants = false;

    void Rebuild(const std::vector<TVdSong*>& songs, bool consonants) {
        std::unordered_map<const TVdSong*, size_t> was;
        was.reserve(Songs.size());
        for (size_t j = 0; j < Songs.size(); ++j)
            was.emplace(Songs[j], j);
        TKeyRun roman, english, cons;
        std::vector<uint64_t> stamps;
        stamps.reserve(songs.size());
        for (TVdSong* song : songs) {
            auto it = was.find(song);
            const bool held = it != was.end() && Stamps[it->second] == song->KeyStamp &&
                              song->RomanKey.empty() && song->EnglishKey.empty();
            if (held) {
                const size_t j = it->second;
                roman.Add(Roman.Key(j));
                english.Add(English.Key(j));
                if (consonants) {
                    if (HasConsonants)
                        cons.Add(Consonants.Key(j));
                    else
                        cons.Add(RemoveVocalsA(std::string(Roman.Key(j))));
                }
            } else {
                if (song->RomanKey.empty() && song->EnglishKey.empty()) song->EnsureNT(true, true, false);
                roman.Add(song->RomanKey);
                english.Add(song->EnglishKey);
                if (consonants)
                    cons.Add(song->ConsonantKey.empty() ? RemoveVocalsA(song->RomanKey) : song->ConsonantKey);
                ReleaseString(song->RomanKey);
                ReleaseString(song->EnglishKey);
                ReleaseString(song->ConsonantKey);
            }
            stamps.push_back(song->KeyStamp);
        }
        roman.Close();
        english.Close();
        if (consonants) cons.Close();
        Songs = songs;
        Stamps.swap(stamps);
        Roman = std::move(roman);
        English = std::move(english);
        Consonants = std::move(cons);
        HasConsonants = consonants;
    }
};

TVdData::TVdData(const std::string& name) : TCompressedXmlFile(name) {}
TVdData::~TVdData() = default;

void TVdData::EventDataChange() {
    ++FGeneration;
    FPrepared = 0;
    TCompressedXmlFile::EventDataChange();
}

// Brings the index up to date with the songs and their keys, computing the keys of songs that
// have none.
TVdData::TKeyIndex& TVdData::KeyIndex(bool consonants) {
    if (!FKeyIndex) FKeyIndex = std::make_unique<TKeyIndex>();
    TKeyIndex& index = *FKeyIndex;
    consonants = consonants || index.HasConsonants;
    TXMLNode* songs = Songs();
    // Unchanged database and keys: the index stands.
    if (index.Generation == FGeneration && index.KeyStamps == GKeyStamps && index.SongsNode == songs &&
        index.SongCount == songs->Count() && consonants == index.HasConsonants)
        return index;
    std::vector<TVdSong*> list;
    list.reserve(static_cast<size_t>(songs->Count()));
    bool stale = consonants != index.HasConsonants;
    for (TXMLNode* node : songs->Items()) {
        const size_t i = list.size();
        TVdSong* song =
            i < index.Songs.size() && index.Songs[i] == node ? index.Songs[i] : dynamic_cast<TVdSong*>(node);
        if (!song) continue;
        // Keys waiting in the song (new, or computed again) make the index stale too.
        if (i >= index.Songs.size() || index.Songs[i] != song || index.Stamps[i] != song->KeyStamp ||
            !song->RomanKey.empty() || !song->EnglishKey.empty())
            stale = true;
        list.push_back(song);
    }
    if (stale || list.size() != index.Songs.size()) index.Rebuild(list, consonants);
    index.Generation = FGeneration;
    index.KeyStamps = GKeyStamps;
    index.SongsNode = songs;
    index.SongCount = songs->Count();
    return index;
}

bool TVdData::PrepareSearch(int songCount) {
    TXMLNode* songs = Songs();
    const int total = songs->Count();
    if (FPrepared > total) FPrepared = 0;
    for (; FPrepared < total && songCount > 0; ++FPrepared, --songCount) {
        auto* song = dynamic_cast<TVdSong*>(songs->Items()[static_cast<size_t>(FPrepared)]);
        if (song && song->KeyStamp == 0) song->EnsureNT(true, true, false);
    }
    if (FPrepared < total) return false;
    // Then the words, as many songs a step.
    return CurrentWordIndex().Read(songCount > 0 ? songCount : 1);
}

std::string TVdData::SearchKeys(const TVdSong& song) {
    TKeyIndex& index = KeyIndex(false);
    for (size_t i = 0; i < index.Songs.size(); ++i)
        if (index.Songs[i] == &song)
            return std::string(index.Roman.Key(i)) + "\n" + std::string(index.English.Key(i));
    return {};
}

TSearchQuery::TSearchQuery(std::string_view text) : Number(NumberQuery(text)) {
    if (!Number.empty()) return;
    English = NormalizeEnglishW2A(LowerCase(text));
    Roman = NormalizeRomanW2A(Utf8ToUtf16(text));
}

TXMLNodeList TVdData::Search(const std::string& text) {
    TXMLNodeList result;
    const TSearchQuery query(text);
    if (!query.Number.empty()) {
        SearchNumber(*this, query.Number, result);
        return result;
    }
    if (Trim(text).empty()) { // nothing typed: every song
        for (TXMLNode* node : Songs()->Items())
            if (dynamic_cast<TVdSong*>(node)) result.Add(node);
        return result;
    }
    if (query.English.empty()) {
        // No Latin letter: the native-script words one after the other, or nothing.
        const TRanking ranked = SearchRanked(text);
        std::vector<char> hit(FKeyIndex ? FKeyIndex->Songs.size() : 0);
        std::unordered_map<const TVdSong*, size_t> at;
        for (size_t i = 0; i < hit.size(); ++i)
            at.emplace(FKeyIndex->Songs[i], i);
        for (const TRankedSong& song : ranked.Songs)
            if (song.Kind == fkPhrase)
                if (auto it = at.find(song.Song); it != at.end()) hit[it->second] = 1;
        for (size_t i = 0; i < hit.size(); ++i)
            if (hit[i]) result.Add(FKeyIndex->Songs[i]);
        return result;
    }
    std::vector<char> roman, english, consonants;
    PhraseHits(query, roman, english, consonants);
    const TKeyIndex& index = *FKeyIndex;
    for (size_t i = 0; i < roman.size(); ++i)
        if (roman[i] || english[i] || consonants[i]) result.Add(index.Songs[i]);
    return result;
}

void TVdData::PhraseHits(const TSearchQuery& query, std::vector<char>& roman, std::vector<char>& english,
                         std::vector<char>& consonants) {
    TKeyIndex* index = &KeyIndex(false);
    const size_t count = index->Songs.size();
    roman.assign(count, 0);
    english.assign(count, 0);
    consonants.assign(count, 0);
    if (query.English.empty()) return;
    // The word index answers the same, reading only the songs that hold the query's words;
    // until it is built, the keys are scanned.
    TWordIndex& words = CurrentWordIndex();
    if (!words.MarkPhrase(stLyrics, query.Roman, roman)) index->Roman.Scan(query.Roman, roman);
    if (!words.MarkPhrase(stTranslation, query.English, english)) index->English.Scan(query.English, english);
    if (std::find(roman.begin(), roman.end(), 1) != roman.end() ||
        std::find(english.begin(), english.end(), 1) != english.end())
        return;
    const std::string consonantQuery = RemoveVocalsA(query.Roman);
    if (consonantQuery.empty()) return;
    if (words.MarkPhrase(stLyrics, consonantQuery, consonants, true)) return;
    index = &KeyIndex(true);
    index->Consonants.Scan(consonantQuery, consonants);
}

TWordIndex& TVdData::CurrentWordIndex() {
    TKeyIndex& keys = KeyIndex(false);
    if (!FWordIndex || FWordIndex->Songs() != keys.Songs || FWordIndexStamps != keys.Stamps) {
        FWordIndex = std::make_unique<TWordIndex>(keys.Songs);
        FWordIndexStamps = keys.Stamps;
    }
    return *FWordIndex;
}

const TWordIndex& TVdData::WordIndex() {
    TWordIndex& index = CurrentWordIndex();
    index.Read(INT_MAX);
    return index;
}

TFieldKey TVdSong::RomanKeyOf(TKeySpans* spans) const {
    const TSongField& lyrics = SearchedField(stLyrics);
    std::u16string text = WVal(lyrics.Name, u"");
    TFieldKey roman{lyrics.Name, NormalizeRomanW2A(text, spans)};
    // Short lyrics give way to secondary ones only when those say more.
    if (roman.Key.size() < 100) {
        std::u16string secondaryText = WVal(lyrics.Fallback, u"");
        TKeySpans secondarySpans;
        std::string secondary = NormalizeRomanW2A(secondaryText, spans ? &secondarySpans : nullptr);
        if (secondary.size() > roman.Key.size()) {
            roman = {lyrics.Fallback, std::move(secondary)};
            text = std::move(secondaryText);
            if (spans) *spans = std::move(secondarySpans);
        }
    }
    EndAsBeforeASeparator(roman.Key, spans, text.size());
    return roman;
}

TFieldKey TVdSong::EnglishKeyOf(TKeySpans* spans) const {
    const TSongField& translation = SearchedField(stTranslation);
    const TXMLNode* e = ChildByName(translation.Name);
    const bool own = e && !e->Value().empty();
    if (!own) e = ChildByName(translation.Fallback);
    if (!e) {
        if (spans) spans->clear();
        return {};
    }
    TFieldKey english{own ? translation.Name : translation.Fallback,
                      NormalizeEnglishW2A(LowerCase(e->Value()), spans)};
    EndAsBeforeASeparator(english.Key, spans, e->Value().size());
    return english;
}

void TVdSong::EnsureNT(bool roman, bool english, bool consonants) {
    if (roman) RomanKey = RomanKeyOf().Key;
    if (english) {
        TFieldKey key = EnglishKeyOf();
        if (*key.Field) EnglishKey = std::move(key.Key); // no translation at all: left as it was
    }
    if (consonants) ConsonantKey = RemoveVocalsA(RomanKey);
    KeyStamp = ++GKeyStamps;
}

} // namespace vdp
