// The ranked list of a search. Two steps over the word index:
//   1. every word of the query (with the words it may stand for: the song words it begins while
//      it is being typed, and those a slip or two away) adds its BM25 weight to the songs holding
//      it, and marks which of the query's words each song holds, exactly or not;
//   2. the songs that fit in one of the kinds are read word by word in the texts concerned, to
//      see how close together and in which order the words stand, and in which line.
// Then the songs are sorted by kind, closeness, missing words, inexact words, weight, number.

#include "songs/ranking.h"
#include "songs/nativescript.h"
#include "songs/normalize.h"
#include "songs/vddata.h"
#include "util/strutil.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace vdp {

namespace {

constexpr size_t MaxQueryWords = 16;
// BM25's usual constants.
constexpr double K1 = 1.2, B = 0.75;
// Lyrics weigh more than their translation; a match in the first line more than one further on.
constexpr double TextWeight[stTextCount] = {1.0, 0.8, 1.0};
constexpr double FirstLineWeight = 1.3;
// Words only begun, or with slips, count for less than the word itself.
constexpr double PrefixWeight = 0.7, SlipWeight = 0.5;
// How many song words a query word still being typed may stand for.
constexpr size_t MaxCompletions = 64;

// A word of the song that a query word stands for, and how. Words of the query that the Roman
// key joins into one ("o go" is "OGO") stand for one song word together: First to Last.
struct TStandIn {
    uint32_t Word;
    uint8_t First, Last;
    uint8_t Slips;
    bool Prefix;
    bool ByPart = false; // a joined token, through one of its parts
    uint32_t Mask() const { return ((2u << Last) - 1) & ~((1u << First) - 1); }
};

// A song word that stands for more than one word of the query.
struct TJoint {
    uint8_t First = 0, Last = 0;
    uint8_t Fit = 0;
};

// The Roman key joins a word ending in "O" to the next when that begins with "GO": "o go" and
// "bolo gobhir" are one word of the key each. The joined keys of the query's Latin words, with
// the words they take in.
struct TJoinedWords {
    std::string Roman;
    size_t First, Last;
};
std::vector<TJoinedWords> JoinedWords(const std::vector<TQueryWord>& words) {
    std::vector<TJoinedWords> joined;
    for (size_t i = 0; i < words.size();) {
        size_t j = i;
        std::string key = words[i].Roman;
        while (!key.empty() && key.back() == 'O' && j + 1 < words.size() &&
               StartsWith(words[j + 1].Roman, "GO")) {
            key += words[++j].Roman;
        }
        if (j > i) joined.push_back({key, i, j});
        i = j + 1;
    }
    return joined;
}

TRankedSong Listed(TVdSong* song) {
    TRankedSong listed;
    listed.Song = song;
    listed.Number = song->Number();
    return listed;
}

} // namespace

const char* FitKindName(TFitKind kind) {
    switch (kind) {
    case fkPhrase:
        return "phrase";
    case fkWords:
        return "all words";
    case fkConsonants:
        return "consonants";
    case fkSlips:
        return "words with slips";
    case fkMostWords:
        return "all but one word";
    case fkSome:
        return "part of the query";
    }
    return "";
}

std::vector<TQueryWord> QueryWords(const std::string& query) {
    std::vector<TQueryWord> words;
    const std::u16string text = Utf8ToUtf16(query);
    auto addLatin = [&](std::u16string_view piece) {
        TQueryWord word;
        word.Text = Utf16ToUtf8(piece);
        word.Roman = NormalizeRomanW2A(piece);
        if (!word.Roman.empty() && word.Roman.back() == ' ') word.Roman.pop_back();
        word.English = NormalizeEnglishW2A(LowerCase(word.Text));
        if (!word.Roman.empty() || !word.English.empty()) words.push_back(std::move(word));
    };
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsRomanSeparator(text[i])) continue;
        // A piece holds Latin letters, native-script words, or both.
        std::u16string_view piece(text.data() + start, i - start);
        std::u16string latin;
        size_t run = 0;
        for (size_t j = 0; j <= piece.size(); ++j) {
            const bool native = j < piece.size() && IsNativeWordChar(piece[j]);
            if (native) continue;
            if (j > run) {
                TQueryWord word;
                word.Text = Utf16ToUtf8(piece.substr(run, j - run));
                word.Native = Utf16ToUtf8(CanonicalNativeW(piece.substr(run, j - run)));
                if (HasNativeScript(piece.substr(run, j - run))) words.push_back(std::move(word));
            }
            if (j < piece.size()) latin += piece[j];
            run = j + 1;
        }
        if (!latin.empty()) addLatin(latin);
        start = i + 1;
    }
    if (!words.empty() && !text.empty() && !IsRomanSeparator(text.back())) words.back().Typing = true;
    if (words.size() > MaxQueryWords) words.resize(MaxQueryWords);
    return words;
}

int WordFits(const TQueryWord& query, TSongText text, const std::string& word, bool& prefix) {
    prefix = false;
    const std::string& key = text == stLyrics        ? query.Roman
                             : text == stTranslation ? query.English
                                                     : query.Native;
    if (key.empty()) return -1;
    if (word == key) return 0;
    if (query.Typing && KeyLetters(key) >= 2 && word.size() > key.size() && StartsWith(word, key)) {
        prefix = true;
        return 0;
    }
    const int limit = SlipsAllowed(std::max(KeyLetters(key), KeyLetters(word)));
    if (limit == 0) return -1;
    return Slips(KeyUnits(key), KeyUnits(word), limit);
}

TRanking TVdData::SearchRanked(const std::string& text, bool explain) {
    TRanking ranking;
    const TSearchQuery query(text);
    if (!query.Number.empty()) {
        ranking.Order = TRanking::roNumber;
        const TXMLNodeList found = Search(text);
        for (TXMLNode* node : found.Items())
            ranking.Songs.push_back(Listed(static_cast<TVdSong*>(node)));
        return ranking;
    }
    const std::vector<TQueryWord> words = QueryWords(text);
    if (Trim(text).empty()) {
        ranking.Order = TRanking::roAll;
        for (TXMLNode* node : Songs()->Items())
            if (auto* song = dynamic_cast<TVdSong*>(node)) ranking.Songs.push_back(Listed(song));
        return ranking;
    }
    if (words.empty()) return ranking; // punctuation alone: nothing to look for

    const TWordIndex& index = WordIndex();
    const size_t songCount = index.SongCount();
    const size_t n = words.size();
    const uint32_t all = n >= 32 ? ~0u : (1u << n) - 1;
    bool hasLatin = false, hasNative = false;
    for (const TQueryWord& w : words)
        (w.Native.empty() ? hasLatin : hasNative) = true;

    // The key search's passes: the query's key in the songs' keys, else its consonants.
    std::vector<char> inRoman(songCount), inEnglish(songCount), inConsonants(songCount);
    PhraseHits(query, inRoman, inEnglish, inConsonants);

    // Step 1: the song words each query word stands for, and their weights in the songs.
    std::vector<TStandIn> standIns;
    // A song word written otherwise than the query's words (joined where they are apart, or the
    // other way) counts as one begun: a near fit, below the word as typed.
    auto standFor = [&](size_t first, size_t last, TSongText t, const std::string& key, bool typing) {
        if (key.empty()) return;
        if (const uint32_t id = index.Find(key); id != TWordIndex::NoWord)
            standIns.push_back({id, uint8_t(first), uint8_t(last), 0, first != last});
        if (typing && KeyLetters(key) >= 2)
            for (uint32_t id : index.WordsStartingWith(t, key, MaxCompletions))
                standIns.push_back({id, uint8_t(first), uint8_t(last), 0, true});
        for (auto [id, slips] : index.WordsNear(t, key))
            standIns.push_back({id, uint8_t(first), uint8_t(last), uint8_t(slips), false});
    };
    for (size_t q = 0; q < n; ++q) {
        const TQueryWord& w = words[q];
        standFor(q, q, stLyrics, w.Roman, w.Typing);
        standFor(q, q, stTranslation, w.English, w.Typing);
        standFor(q, q, stNative, w.Native, w.Typing);
    }
    for (const TJoinedWords& joined : JoinedWords(words))
        standFor(joined.First, joined.Last, stLyrics, joined.Roman, words[joined.Last].Typing);
    // Song tokens joining words written apart: typed as one word, the whole token stands in; each
    // word standing in for a part brings the tokens it is part of (read part by part in step 2).
    for (size_t q = 0; q < n; ++q)
        for (const std::string* key : {&words[q].Roman, &words[q].English})
            if (!key->empty())
                for (uint32_t id : index.JoinedAs(*key))
                    standIns.push_back({id, uint8_t(q), uint8_t(q), 0, true});
    for (size_t i = 0, singles = standIns.size(); i < singles; ++i) {
        const TStandIn in = standIns[i];
        for (uint32_t joined : index.JoinedWith(in.Word))
            standIns.push_back({joined, in.First, in.Last, in.Slips, in.Prefix, true});
    }

    std::vector<uint32_t> exactMask(songCount), anyMask(songCount);
    std::vector<uint8_t> textMask(songCount); // the texts holding a word of the query
    std::vector<float> weight(songCount), wordBest(songCount);
    std::vector<uint32_t> touchedWord;
    const double songTotal = double(songCount);
    for (size_t q = 0; q < n; ++q) {
        touchedWord.clear();
        for (const TStandIn& in : standIns) {
            if (in.First != q) continue;
            const std::span<const uint32_t> posts = index.Postings(in.Word);
            const TSongText t = TWordIndex::TextOf(index.Word(in.Word));
            const double df = double(posts.size());
            const double idf = std::log(1.0 + (songTotal - df + 0.5) / (df + 0.5));
            const double w = idf * TextWeight[t] *
                             (in.Slips    ? SlipWeight
                              : in.Prefix ? PrefixWeight
                                          : 1.0) *
                             double(in.Last - in.First + 1);
            const double mean = index.MeanLength(t);
            const uint32_t bits = in.Mask(), bit = 1u << q;
            for (uint32_t p : posts) {
                const uint32_t s = p >> 8;
                const double tf = double(p & 0xFF);
                const double length = double(index.Tokens(s, t).size());
                const double bm = w * tf * (K1 + 1) / (tf + K1 * (1 - B + B * length / mean));
                if (!(anyMask[s] & bit) && wordBest[s] == 0) touchedWord.push_back(s);
                anyMask[s] |= bits;
                textMask[s] |= uint8_t(1u << t);
                if (!in.Slips) exactMask[s] |= bits;
                wordBest[s] = std::max(wordBest[s], float(bm));
            }
        }
        for (uint32_t s : touchedWord) {
            weight[s] += wordBest[s];
            wordBest[s] = 0;
        }
    }

    // Which songs fit, and how (before looking at lines).
    const uint32_t needed = n >= 4 ? uint32_t(n - 1) : uint32_t(n);
    std::vector<uint32_t> candidates;
    for (size_t s = 0; s < songCount; ++s)
        if (inRoman[s] || inEnglish[s] || inConsonants[s] ||
            (anyMask[s] && uint32_t(std::popcount(anyMask[s])) >= needed))
            candidates.push_back(uint32_t(s));

    // Step 2: each candidate's texts, word by word. What each song word stands for, per query word.
    std::vector<uint32_t> exactBits(index.WordCount()), slipBits(index.WordCount());
    std::vector<uint8_t> slipsOf(index.WordCount()), prefixOf(index.WordCount());
    std::vector<uint16_t> jointOf(index.WordCount()); // 0: none; else its place in joints, plus one
    std::vector<TJoint> joints;
    std::vector<uint8_t> wanted(index.WordCount()); // stands in for a word of the query
    for (const TStandIn& in : standIns) {
        wanted[in.Word] = 1;
        if (in.ByPart) continue; // its parts carry the bits
        if (in.First != in.Last) {
            if (!jointOf[in.Word] && joints.size() < UINT16_MAX) {
                joints.push_back({in.First, in.Last, uint8_t(in.Slips ? 2 * in.Slips : in.Prefix ? 1 : 0)});
                jointOf[in.Word] = uint16_t(joints.size());
            }
            continue;
        }
        (in.Slips ? slipBits : exactBits)[in.Word] |= 1u << in.First;
        if (in.Slips) slipsOf[in.Word] = std::max<uint8_t>(slipsOf[in.Word], in.Slips);
        if (in.Prefix) prefixOf[in.Word] |= 1;
    }
    const bool nativeOnly = hasNative && !hasLatin;

    ranking.Songs.reserve(candidates.size());
    // A query word's best fit in a song or a line: 0 exact, 1 begun, 2 per slip; where.
    struct TFound {
        int Fit = 99;
        uint32_t Word = 0, Line = 0;
        TSongText Text = stLyrics;
    };
    for (uint32_t s : candidates) {
        TRankedSong ranked;
        ranked.Song = index.Songs()[s];
        ranked.Number = index.Number(s);
        int together = 2;
        uint32_t togetherLine = 0;
        int togetherFit = 0;
        bool firstLine = false, nativePhrase = false;
        TFound best[MaxQueryWords], inLine[MaxQueryWords], chosen[MaxQueryWords];
        for (int t = 0; t < stTextCount; ++t) {
            if (!(textMask[s] & (1u << t))) continue;
            const auto text = static_cast<TSongText>(t);
            uint32_t line = 0, lineMask = 0, run = 0, span = 0;
            bool inOrder = false;
            auto closeLine = [&] {
                const uint32_t held = lineMask & all;
                if (line == 0 && held) firstLine = true;
                // The line holds every word the song holds (at least all but one).
                if (held && held == (anyMask[s] & all) && uint32_t(std::popcount(held)) >= needed) {
                    const int here = inOrder && held == all ? 0 : 1;
                    int fit = 0;
                    for (size_t q = 0; q < n; ++q)
                        if (inLine[q].Fit != 99) fit += inLine[q].Fit;
                    if (here < together || (here == together && fit < togetherFit)) {
                        together = here;
                        togetherFit = fit;
                        togetherLine = line;
                        std::copy(inLine, inLine + n, chosen);
                    }
                }
                std::fill(inLine, inLine + n, TFound());
            };
            // One written word of the song (a token, or a part of a joined one).
            auto visit = [&](uint32_t token) {
                const uint32_t exact = exactBits[token], slip = slipBits[token];
                uint32_t m = (exact | slip) & all;
                const uint32_t next = (run << 1) | 1;
                run = m & next;
                span = exact & ((span << 1) | 1); // a line break is no gap here
                const TJoint* joint = jointOf[token] ? &joints[jointOf[token] - 1] : nullptr;
                if (joint) {
                    // One song word for several of the query's: in order when the first may follow.
                    if ((next >> joint->First) & 1) run |= 1u << joint->Last;
                    m |= ((2u << joint->Last) - 1) & ~((1u << joint->First) - 1);
                }
                if (run & (1u << (n - 1))) inOrder = true;
                if (span & (1u << (n - 1))) nativePhrase = true;
                if (!m) return;
                lineMask |= m;
                for (uint32_t bits = m; bits; bits &= bits - 1) {
                    const int q = std::countr_zero(bits);
                    const bool byJoint =
                        joint && q >= joint->First && q <= joint->Last && !((exact | slip) >> q & 1);
                    const int fit = byJoint            ? joint->Fit
                                    : (exact >> q) & 1 ? (prefixOf[token] ? 1 : 0)
                                                       : 2 * slipsOf[token];
                    const TFound found{fit, token, line, text};
                    if (fit < inLine[q].Fit) inLine[q] = found;
                    if (fit < best[q].Fit) best[q] = found;
                }
            };
            for (uint32_t token : index.Tokens(s, text)) {
                if (token == TWordIndex::LineBreak) {
                    closeLine();
                    ++line;
                    lineMask = run = 0;
                    inOrder = false;
                    continue;
                }
                if (!wanted[token]) { // the common case: a word the query does not ask for
                    run = span = 0;
                    continue;
                }
                const std::span<const uint32_t> parts = index.Parts(token);
                if (!parts.empty() && !(exactBits[token] | slipBits[token] | jointOf[token]))
                    for (uint32_t part : parts)
                        visit(part);
                else
                    visit(token);
            }
            closeLine();
        }
        // Where the words stand together, that line tells; otherwise each word's best place.
        const TFound* where = together < 2 ? chosen : best;
        int inexact = togetherFit;
        if (together == 2)
            for (size_t q = 0; q < n; ++q)
                if (best[q].Fit != 99) inexact += best[q].Fit;
        const int held = std::popcount(anyMask[s] & all);
        ranked.Together = together;
        ranked.Missing = int(n) - held;
        ranked.Inexact = inexact;
        const bool onFirstLine = together < 2 ? togetherLine == 0 : firstLine;
        ranked.Score = weight[s] * (onFirstLine ? FirstLineWeight : 1.0);

        const bool latinPhrase = inRoman[s] || inEnglish[s];
        // A mixed query's phrase must hold its native words too; a native query's phrase is its
        // words one after the other (a line break between them is no gap, as in the keys).
        const bool phrase = nativeOnly ? nativePhrase : latinPhrase && (!hasNative || held == int(n));
        if (phrase)
            ranked.Kind = fkPhrase;
        else if ((exactMask[s] & all) == all)
            ranked.Kind = fkWords;
        else if (inConsonants[s])
            ranked.Kind = fkConsonants;
        else if ((anyMask[s] & all) == all)
            ranked.Kind = fkSlips;
        else if (n >= 4 && uint32_t(held) >= needed)
            ranked.Kind = fkMostWords;
        else if (latinPhrase)
            ranked.Kind = fkSome;
        else
            continue;
        if (explain) {
            if (phrase) ranked.PhraseIn = nativeOnly ? "native" : inRoman[s] ? "lyrics" : "translation";
            if (ranked.Kind == fkConsonants) ranked.PhraseIn = "lyrics";
            for (size_t q = 0; q < n; ++q) {
                if (where[q].Fit == 99) continue;
                TWordFit fit;
                fit.Query = words[q].Text;
                fit.Word = index.Word(where[q].Word);
                fit.Text = where[q].Text;
                fit.Line = where[q].Line;
                fit.Slips = where[q].Fit / 2;
                fit.Prefix =
                    where[q].Fit == 1 && StartsWith(fit.Word, fit.Text == stLyrics        ? words[q].Roman
                                                              : fit.Text == stTranslation ? words[q].English
                                                                                          : words[q].Native);
                fit.Joined = where[q].Fit == 1 && !fit.Prefix;
                ranked.Why.push_back(std::move(fit));
            }
        }
        ranking.Songs.push_back(std::move(ranked));
    }
    std::sort(ranking.Songs.begin(), ranking.Songs.end(), [](const TRankedSong& a, const TRankedSong& b) {
        if (a.Kind != b.Kind) return a.Kind < b.Kind;
        if (a.Together != b.Together) return a.Together < b.Together;
        if (a.Missing != b.Missing) return a.Missing < b.Missing;
        if (a.Inexact != b.Inexact) return a.Inexact < b.Inexact;
        if (a.Score != b.Score) return a.Score > b.Score;
        return a.Number < b.Number;
    });
    return ranking;
}

} // namespace vdp
