// How often a song is found by what a user would type, over the sample database: phrases taken
// from random songs and typed five ways, each way a kind with its own recall.
//
//   exact        a few consecutive words of a lyric line, as they stand
//   respelled    the same words the way people type Romanized Bengali: case changed, some
//                accents left out, bh/v and sh/s swapped, doubled letters single, a stray comma
//   plain        the same words with every accent left out
//   translation  a few consecutive words of the English translation
//   number       the song's number as people write it: 12, 0012, #12, No. 12, with blanks
//
// A query counts as a hit when its song is among the results. Goals: recall of at least 99 %
// for every kind, and a median of at most 3 songs per query. Beside the hits, the median number
// of songs that hold the query's phrase word for word: a search that lists every song in database
// order cannot list fewer for a phrase that many songs share.
//
//   vdp_recall_bench [queries per kind = 500] [seed = 1] [--misses]
//
// --misses also prints every query that missed its song, with the song's text it came from.

#include "sample_db.h"
#include "songs/vddata.h"
#include "util/strutil.h"

#include <iconv.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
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

// A run of 3 or 4 words from one line of `text`; empty when the text has no line that long.
std::string Phrase(const std::string& text, std::mt19937& rng) {
    std::vector<std::vector<std::string>> lines;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = text.find('\n', from);
        const std::vector<std::string> words = Words(text.substr(from, end - from));
        if (words.size() >= 3) lines.push_back(words);
        if (end == std::string::npos) break;
        from = end + 1;
    }
    if (lines.empty()) return {};
    const std::vector<std::string>& line = lines[rng() % lines.size()];
    const size_t count = std::min<size_t>(line.size(), 3 + rng() % 2);
    const size_t start = rng() % (line.size() - count + 1);
    std::string phrase;
    for (size_t i = start; i < start + count; ++i)
        phrase += (phrase.empty() ? "" : " ") + line[i];
    return phrase;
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
    switch (rng() % 5) {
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

struct TKind {
    TKind(const char* name) : Name(name) {}
    const char* Name;
    int Queries = 0, Hits = 0;
    std::vector<int> Found, Holding;
};

int Median(std::vector<int>& values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// How many songs hold `phrase` word for word in their `field`.
int SongsHolding(const std::vector<TVdSong*>& songs, const char* field, const std::string& phrase) {
    if (phrase.empty()) return 0;
    int count = 0;
    for (const TVdSong* song : songs)
        if (const TXMLNode* text = song->ChildByName(field))
            count += text->Value.find(phrase) != std::string::npos;
    return count;
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const int perKind = argc > 1 ? std::atoi(argv[1]) : 500;
    std::mt19937 rng(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1u);
    TVdData db;
    BuildSampleDatabase(db);
    for (TXMLNode* node : db.Songs()->Items())
        static_cast<TVdSong*>(node)->FixStuff();
    db.PrepareSearch(1 << 30);
    std::vector<TVdSong*> songs;
    for (TXMLNode* node : db.Songs()->Items())
        songs.push_back(static_cast<TVdSong*>(node));

    const bool misses = argc > 3 && std::string(argv[3]) == "--misses";
    TKind kinds[] = {{"exact"}, {"respelled"}, {"plain"}, {"translation"}, {"number"}};
    // `from`: the text the query was made from; `holding`: the songs that hold it word for word.
    auto run = [&](TKind& kind, const std::string& query, const std::string& from, int holding,
                   const TVdSong* song) {
        if (query.empty()) return;
        const TXMLNodeList hits = db.Search(query);
        ++kind.Queries;
        kind.Found.push_back(hits.Count());
        kind.Holding.push_back(holding);
        if (hits.IndexOf(const_cast<TVdSong*>(song)) >= 0)
            ++kind.Hits;
        else if (misses)
            std::printf("miss %s %s: \"%s\" from \"%s\" (%d hits)\n", kind.Name, song->Name.c_str(),
                        query.c_str(), from.c_str(), hits.Count());
    };
    for (int i = 0; i < perKind; ++i) {
        TVdSong* song = songs[rng() % songs.size()];
        const std::string phrase = Phrase(song->Val("r", ""), rng);
        const int holding = SongsHolding(songs, "r", phrase);
        run(kinds[0], phrase, phrase, holding, song);
        run(kinds[1], phrase.empty() ? phrase : Respelled(phrase, rng), phrase, holding, song);
        run(kinds[2], phrase.empty() ? phrase : WithoutAccents(phrase), phrase, holding, song);
        const std::string translation = Phrase(song->Val("e", ""), rng);
        run(kinds[3], translation, translation, SongsHolding(songs, "e", translation), song);
        run(kinds[4], NumberAsTyped(song->Number(), rng), std::to_string(song->Number()), 1, song);
    }
    std::printf("%-12s %8s %8s %12s %15s\n", "kind", "queries", "recall", "median hits", "median in text");
    bool met = true;
    for (TKind& kind : kinds) {
        const double recall = kind.Queries ? 100.0 * kind.Hits / kind.Queries : 0;
        const int median = Median(kind.Found);
        met = met && recall >= 99.0 && median <= 3;
        std::printf("%-12s %8d %7.1f%% %12d %15d\n", kind.Name, kind.Queries, recall, median,
                    Median(kind.Holding));
    }
    std::printf("goal (recall >= 99 %% and median hits <= 3 for every kind): %s\n", met ? "met" : "NOT met");
    return 0;
}
