// How often a song is found by what a user would type, over the sample database: phrases taken
// from random songs and typed in several ways, each way a kind with its own figures.
//
//   exact        a few consecutive words of a lyric line, as they stand
//   respelled    the same words the way people type Romanized Bengali: case changed, some
//                accents left out, bh/v and sh/s swapped, doubled letters single, a stray comma
//   plain        the same words with every accent left out
//   translation  a few consecutive words of the English translation
//   number       the song's number as people write it: 12, 0012, #12, No. 12, 12., with blanks
//   slip         four words of a lyric line typed plain, one of them (five letters or more) with
//                a slip of the fingers: a letter dropped, doubled, swapped with the next, or
//                its keyboard neighbour typed instead
//   order        four words of a lyric line typed plain, in another order
//   two words    two consecutive words of a lyric line typed plain
//   tr. order    five words of a translation line in another order
//   native       three consecutive words of a native-script (Bengali) line
//
// For each kind: how often the song is listed at all, how often it is first or tied for first,
// and how often it is in the first five (or within the tie, when more than five songs tie), in
// the list the window shows (TVdData::SearchRanked). Songs tie with the wanted one when they fit
// the query exactly as well by what it was made from: they hold the same words one after the
// other in one line of the same text (or for the kinds out of order, all of them in one line),
// the words taken as written or as the search key joins them ("o go" and "ogo" are one key). The median
// number of songs tied and of songs listed are given too. Goals: every kind first or tied at least 90 % of
// the time, in the first five 99 %, listed 100 %.
//
//   vdp_recall_bench [queries per kind = 500] [seed = 1] [--misses] [--unranked]
//
// --misses also prints every query whose song was not first or tied, with the line it came from.
// --unranked measures the list as it was before it was ranked, the baseline: the songs of
// TVdData::Search in database order (every song for a query without Latin letters).

#include "sample_db.h"
#include "songs/nativescript.h"
#include "songs/vddata.h"
#include "util/strutil.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace vdp;

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The lines of `text` (split at line breaks) with at least `least` words.
std::vector<std::vector<std::string>> LinesOf(const std::string& text, size_t least) {
    std::vector<std::vector<std::string>> lines;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = text.find('\n', from);
        std::vector<std::string> words =
            Words(text.substr(from, end == std::string::npos ? end : end - from));
        if (words.size() >= least) lines.push_back(std::move(words));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return lines;
}

// `count` consecutive words from a random line of `text` (a random count of `count` to
// `count + extra`); empty when no line is that long.
std::vector<std::string> Run(const std::string& text, size_t count, size_t extra, std::mt19937& rng) {
    const std::vector<std::vector<std::string>> lines = LinesOf(text, count);
    if (lines.empty()) return {};
    const std::vector<std::string>& line = lines[rng() % lines.size()];
    const size_t n = std::min<size_t>(line.size(), count + (extra ? rng() % (extra + 1) : 0));
    const size_t start = rng() % (line.size() - n + 1);
    return {line.begin() + static_cast<std::ptrdiff_t>(start),
            line.begin() + static_cast<std::ptrdiff_t>(start + n)};
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

// A run of 3 or 4 words from one line of `text`; empty when the text has no line that long.
std::string Phrase(const std::string& text, std::mt19937& rng) {
    return Joined(Run(text, 3, 1, rng));
}

// The words in another order (as long as they are not all the same).
std::vector<std::string> Shuffled(std::vector<std::string> words, std::mt19937& rng) {
    const std::vector<std::string> before = words;
    for (int tries = 0; tries < 8 && words == before; ++tries)
        std::shuffle(words.begin(), words.end(), rng);
    return words;
}

// Every accent left out, as the C library's transliteration does it.
std::string WithoutAccents(const std::string& text) {
    iconv_t cd = iconv_open("ASCII//TRANSLIT", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return text;
    std::string in = text, out(text.size() * 4 + 16, '\0');
    char* src = in.data();
    char* dst = out.data();
    size_t srcLeft = in.size(), dstLeft = out.size();
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
            ++src; // a byte it cannot take: left out
            --srcLeft;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    out.erase(std::remove(out.begin(), out.end(), '?'), out.end());
    return out;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The phrase as someone types it who spells by ear.
std::string Respelled(const std::string& phrase, std::mt19937& rng) {
    std::string text = rng() % 2 ? WithoutAccents(phrase) : phrase;
    if (rng() % 2) ReplaceAll(text, "bh", "v");
    if (rng() % 2) ReplaceAll(text, "sh", "s");
    for (const char* doubled : {"nn", "ll", "kk", "tt", "pp", "aa", "ee", "oo"})
        if (rng() % 2) ReplaceAll(text, doubled, std::string(1, doubled[0]));
    switch (rng() % 3) {
    case 0:
        text = LowerCase(text);
        break;
    case 1:
        for (size_t i = 0; i < text.size(); ++i)
            if ((i == 0 || text[i - 1] == ' ') && text[i] >= 'a' && text[i] <= 'z')
                text[i] = char(text[i] - 32);
        break;
    default:
        break;
    }
    if (rng() % 3 == 0) text += ",";
    return text;
}

std::string NumberAsTyped(int number, std::mt19937& rng) {
    const std::string n = std::to_string(number);
    switch (rng() % 6) {
    case 5:
        return n + ".";
    case 0:
        return n;
    case 1:
        return std::string(4 - std::min<size_t>(4, n.size()), '0') + n;
    case 2:
        return "#" + n;
    case 3:
        return "No. " + n;
    default:
        return " " + n + " ";
    }
}

// A key beside `c` on a QWERTY keyboard.
char Neighbour(char c, std::mt19937& rng) {
    static const char* const Rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const bool upper = c >= 'A' && c <= 'Z';
    const char lower = upper ? char(c + 32) : c;
    for (const char* row : Rows) {
        const char* at = std::strchr(row, lower);
        if (!at || !lower) continue;
        const size_t i = size_t(at - row), n = std::strlen(row);
        const size_t j = i == 0 ? 1 : i + 1 == n ? i - 1 : (rng() % 2 ? i + 1 : i - 1);
        return upper ? char(row[j] - 32) : row[j];
    }
    return c;
}

// One slip of the fingers in `word`: a letter dropped, doubled, swapped with the next, or
// its keyboard neighbour typed instead.
std::string Slipped(std::string word, std::mt19937& rng) {
    auto letter = [&](size_t i) { return std::isalpha(static_cast<unsigned char>(word[i])) != 0; };
    std::vector<size_t> letters;
    for (size_t i = 0; i < word.size(); ++i)
        if (letter(i)) letters.push_back(i);
    const size_t at = letters[rng() % letters.size()];
    switch (rng() % 4) {
    case 0:
        word.erase(at, 1);
        break;
    case 1:
        word = word.substr(0, at + 1) + word.substr(at);
        break;
    case 2:
        if (at + 1 < word.size() && letter(at + 1))
            std::swap(word[at], word[at + 1]);
        else if (at > 0 && letter(at - 1))
            std::swap(word[at - 1], word[at]);
        break;
    default:
        word[at] = Neighbour(word[at], rng);
        break;
    }
    return word;
}

// The keys of the words of one line as written (split at blanks and punctuation), each made
// alone by the normaliser of its text: what the words are, apart from how the search joins them.
bool IsBreak(char16_t c) {
    return c <= 33 || (c >= 44 && c <= 46) || c == 58 || c == 59 || c == 63 || c == u'\u0964' ||
           c == u'\u0965';
}

std::vector<std::vector<std::string>> KeyLines(const std::string& text, TSongText kind) {
    std::vector<std::vector<std::string>> lines(1);
    const std::u16string units = Utf8ToUtf16(text);
    size_t start = 0;
    for (size_t i = 0; i <= units.size(); ++i) {
        if (i < units.size() && !IsBreak(units[i])) continue;
        const std::u16string_view piece(units.data() + start, i - start);
        std::string key = kind == stLyrics        ? NormalizeRomanW2A(piece)
                          : kind == stTranslation ? NormalizeEnglishW2A(LowerCase(Utf16ToUtf8(piece)))
                                                  : Utf16ToUtf8(CanonicalNativeW(piece));
        while (!key.empty() && key.back() == ' ')
            key.pop_back();
        if (!key.empty()) lines.back().push_back(std::move(key));
        if (i < units.size() && units[i] == u'\n') lines.emplace_back();
        start = i + 1;
    }
    return lines;
}

std::vector<std::string> Keys(const std::string& text, TSongText kind) {
    std::vector<std::string> keys;
    for (std::vector<std::string>& line : KeyLines(text, kind))
        keys.insert(keys.end(), line.begin(), line.end());
    return keys;
}

struct TKind {
    TKind(const char* name, TSongText text, bool inOrder) : Name(name), Text(text), InOrder(inOrder) {}
    const char* Name;
    TSongText Text; // the text the queries are made from
    bool InOrder;   // ties hold the words one after the other (else anywhere in one line)
    int Queries = 0, Listed = 0, First = 0, FirstFive = 0;
    std::vector<int> Ties, Found;
};

int Median(std::vector<int>& values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each song's texts as lines of word keys, for telling ties.
struct TSongLines {
    std::vector<std::vector<std::string>> Lines[stTextCount];
};

// Each line twice: its words as written and as the search key joins them ("o go" is "OGO" there),
// for a query may name the words either way.
TSongLines LinesOfSong(const TVdSong& song) {
    TSongLines lines;
    for (int t = 0; t < stTextCount; ++t) {
        const auto text = static_cast<TSongText>(t);
        std::string field;
        std::vector<std::vector<std::string>> keyed;
        for (TTextWord& word : SongTextWords(song, text, field)) {
            if (word.Joined && !keyed.empty() && !keyed.back().empty()) {
                keyed.back().back() += word.Key;
                continue;
            }
            if (keyed.size() <= word.Line) keyed.resize(word.Line + 1);
            keyed[word.Line].push_back(std::move(word.Key));
        }
        if (field.empty()) continue;
        lines.Lines[t] = KeyLines(song.Val(field, ""), text);
        lines.Lines[t].insert(lines.Lines[t].end(), keyed.begin(), keyed.end());
    }
    return lines;
}

// True when a line of the song's text holds `keys` one after the other (or, not in order,
// all of them).
bool Holds(const TSongLines& song, TSongText text, const std::vector<std::string>& keys, bool inOrder) {
    if (keys.empty()) return false;
    for (const std::vector<std::string>& line : song.Lines[text]) {
        if (inOrder) {
            if (std::search(line.begin(), line.end(), keys.begin(), keys.end()) != line.end()) return true;
        } else if (std::all_of(keys.begin(), keys.end(), [&](const std::string& k) {
                       return std::find(line.begin(), line.end(), k) != line.end();
                   })) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const int perKind = argc > 1 ? std::atoi(argv[1]) : 500;
    std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u);
    bool misses = false, unranked = false;
    for (int i = 3; i < argc; ++i) {
        misses = misses || std::string(argv[i]) == "--misses";
        unranked = unranked || std::string(argv[i]) == "--unranked";
    }
    TVdData db;
    BuildSampleDatabase(db);
    for (TXMLNode* node : db.Songs()->Items())
        static_cast<TVdSong*>(node)->FixStuff();
    while (!db.PrepareSearch(1 << 30)) {
    }
    // The list the window shows, or the baseline.
    auto listed = [&](const std::string& query) {
        if (!unranked) return db.SearchRanked(query);
        TRanking ranking;
        const TXMLNodeList found = db.Search(query);
        const bool everySong = TSearchQuery(query).Number.empty() && TSearchQuery(query).English.empty();
        for (TXMLNode* node : everySong ? db.Songs()->Items() : found.Items()) {
            TRankedSong song;
            song.Song = static_cast<TVdSong*>(node);
            ranking.Songs.push_back(song);
        }
        return ranking;
    };
    std::vector<TVdSong*> songs;
    std::unordered_map<const TVdSong*, TSongLines> lines;
    for (TXMLNode* node : db.Songs()->Items()) {
        auto* song = static_cast<TVdSong*>(node);
        songs.push_back(song);
        lines.emplace(song, LinesOfSong(*song));
    }

    TKind kinds[] = {{"exact", stLyrics, true},           {"respelled", stLyrics, true},
                     {"plain", stLyrics, true},           {"translation", stTranslation, true},
                     {"number", stLyrics, true},          {"slip", stLyrics, true},
                     {"order", stLyrics, false},          {"two words", stLyrics, true},
                     {"tr. order", stTranslation, false}, {"native", stNative, true}};
    // `from`: the words the query was made from, as stored; ties are told by their keys.
    auto run = [&](TKind& kind, const std::string& query, const std::string& from, const TVdSong* song) {
        if (query.empty()) return;
        const TRanking ranking = listed(query);
        ++kind.Queries;
        kind.Found.push_back(int(ranking.Songs.size()));
        const bool number = &kind == &kinds[4];
        // The words as written, and as the key joins them.
        const std::vector<std::string> keys = number ? std::vector<std::string>() : Keys(from, kind.Text);
        std::vector<std::string> joined;
        if (!number)
            for (TTextWord& word : TextWords(from, kind.Text))
                if (word.Joined && !joined.empty())
                    joined.back() += word.Key;
                else
                    joined.push_back(std::move(word.Key));
        size_t at = 0;
        while (at < ranking.Songs.size() && ranking.Songs[at].Song != song)
            ++at;
        const bool listed = at < ranking.Songs.size();
        // Ties: the wanted song and every listed song that holds the words as it does.
        int ties = 0, tiedAbove = 0;
        for (size_t i = 0; i < ranking.Songs.size(); ++i) {
            const TVdSong* other = ranking.Songs[i].Song;
            const bool tied =
                other == song || (!number && (Holds(lines.at(other), kind.Text, keys, kind.InOrder) ||
                                              Holds(lines.at(other), kind.Text, joined, kind.InOrder)));
            ties += tied;
            if (i < at && tied) ++tiedAbove;
        }
        const bool first = listed && tiedAbove == int(at);
        kind.Listed += listed;
        kind.First += first;
        kind.FirstFive += first || (listed && at < 5);
        kind.Ties.push_back(ties);
        if (misses && !first)
            std::printf("%s %s: \"%s\" from \"%s\": at %zu of %zu, %d tied\n", kind.Name,
                        song->Name().c_str(), query.c_str(), from.c_str(), at + 1, ranking.Songs.size(),
                        ties);
    };
    for (int i = 0; i < perKind; ++i) {
        TVdSong* song = songs[rng() % songs.size()];
        const std::string lyrics = song->Val("r", "");
        const std::string phrase = Phrase(lyrics, rng);
        run(kinds[0], phrase, phrase, song);
        run(kinds[1], phrase.empty() ? phrase : Respelled(phrase, rng), phrase, song);
        run(kinds[2], phrase.empty() ? phrase : WithoutAccents(phrase), phrase, song);
        const std::string translation = Phrase(song->Val("e", ""), rng);
        run(kinds[3], translation, translation, song);
        run(kinds[4], NumberAsTyped(song->Number(), rng), std::to_string(song->Number()), song);

        // One slip in a word of five letters or more (as a key), typed plain.
        std::vector<std::string> four = Run(lyrics, 4, 0, rng);
        std::vector<size_t> longWords;
        for (size_t w = 0; w < four.size(); ++w)
            if (const std::vector<std::string> keys = Keys(WithoutAccents(four[w]), stLyrics);
                keys.size() == 1 && keys[0].size() >= 5)
                longWords.push_back(w);
        if (!longWords.empty()) {
            std::vector<std::string> typed;
            for (const std::string& w : four)
                typed.push_back(WithoutAccents(w));
            const size_t w = longWords[rng() % longWords.size()];
            typed[w] = Slipped(typed[w], rng);
            run(kinds[5], Joined(typed), Joined(four), song);
        }
        four = Run(lyrics, 4, 0, rng);
        if (!four.empty()) run(kinds[6], WithoutAccents(Joined(Shuffled(four, rng))), Joined(four), song);
        const std::vector<std::string> two = Run(lyrics, 2, 0, rng);
        if (!two.empty()) run(kinds[7], WithoutAccents(Joined(two)), Joined(two), song);
        const std::vector<std::string> five = Run(song->Val("e", ""), 5, 0, rng);
        if (!five.empty()) run(kinds[8], Joined(Shuffled(five, rng)), Joined(five), song);
        const std::vector<std::string> native = Run(song->Val("n", ""), 3, 0, rng);
        if (!native.empty()) run(kinds[9], Joined(native), Joined(native), song);
    }
    std::printf("%-12s %8s %8s %8s %8s %12s %13s\n", "kind", "queries", "listed", "first", "first 5",
                "median ties", "median listed");
    bool met = true;
    for (TKind& kind : kinds) {
        auto percent = [&](int n) { return kind.Queries ? 100.0 * n / kind.Queries : 0.0; };
        met = met && percent(kind.Listed) >= 100.0 && percent(kind.First) >= 90.0 &&
              percent(kind.FirstFive) >= 99.0;
        std::printf("%-12s %8d %7.1f%% %7.1f%% %7.1f%% %12d %13d\n", kind.Name, kind.Queries,
                    percent(kind.Listed), percent(kind.First), percent(kind.FirstFive), Median(kind.Ties),
                    Median(kind.Found));
    }
    std::printf("goal (every kind listed 100 %%, first or tied >= 90 %%, in the first five >= 99 %%): %s\n",
                met ? "met" : "NOT met");
    return 0;
}
