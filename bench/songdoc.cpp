/*
 * Fills a caller's XML node with made-up songs drawn from a seed, and gives helpers to quote bare
 * attributes, handle temporary folders and files, and count nodes. BuildSongDoc makes one
 * TSongWriter, which first builds a Romanized and an English vocabulary and then composes each
 * song's leaves from them. One random generator runs through all of this, so every draw depends on
 * the draws before it: adding, removing or moving one changes whatever is made after it. The
 * helpers at the end share no state with the writer.
 */
#include "songdoc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace vdbench {

namespace {

// mt19937_64 gives the same sequence everywhere; the helpers below avoid the standard
// distributions, whose results differ between library implementations.
class TRandom {
public:
    // The whole sequence follows from the seed; nothing here is seeded from the clock or the
    // system.
    explicit TRandom(unsigned long long seed) : FGen(seed) {}
    // 0 .. n-1
    size_t Below(size_t n) { return static_cast<size_t>(FGen() % n); }
    // lo .. hi
    int Between(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<size_t>(hi - lo + 1))); }
    // [0, 1)
    double Unit() { return static_cast<double>(FGen() >> 11) * 0x1.0p-53; }
    // Unit stays below 1, so 0 is never true and 1 is always true. One number is used up whatever
    // the outcome.
    bool Chance(double p) { return Unit() < p; }
    // The array size is part of the type, so the index cannot leave the table. An entry listed
    // several times is drawn that much more often, which the tables below use as weights.
    template <typename T, size_t N> const T& Pick(const std::array<T, N>& items) { return items[Below(N)]; }

private:
    // Copying a TRandom copies this state, and both copies would then repeat the same numbers.
    // That is why the functions here take it by reference.
    std::mt19937_64 FGen;
};

// Words drawn with Zipf-like frequencies, as in natural text: a few very common, a long tail.
class TVocabulary {
public:
    // The place of a word in the list decides its frequency: word i (from 0) weighs 1 / (i +
    // 1)^exponent, and a larger exponent favours the first words more. FCumulative keeps the
    // running sums. With three words and exponent 1 the weights 1, 0.5 and 0.333 give the sums 1,
    // 1.5 and 1.833.
    explicit TVocabulary(std::vector<std::string> words, double exponent = 1.0) : FWords(std::move(words)) {
        double sum = 0;
        FCumulative.reserve(FWords.size());
        for (size_t i = 0; i < FWords.size(); ++i) {
            sum += 1.0 / std::pow(static_cast<double>(i + 1), exponent);
            FCumulative.push_back(sum);
        }
    }
    // Picks a point below the total weight and finds the first running sum above it. With the sums
    // 1, 1.5 and 1.833, a point of 1.2 gives index 1, the second word. The list must not be empty,
    // since back() needs an element. The reference returned lives as long as the vocabulary.
    const std::string& Draw(TRandom& rnd) const {
        double x = rnd.Unit() * FCumulative.back();
        size_t i = static_cast<size_t>(std::upper_bound(FCumulative.begin(), FCumulative.end(), x) -
                                       FCumulative.begin());
        // The limit keeps the index valid even if rounding should bring x up to the last sum,
        // where upper_bound returns the end.
        return FWords[std::min(i, FWords.size() - 1)];
    }

private:
    std::vector<std::string> FWords;
    // Same length as FWords and strictly rising, which the binary search in Draw relies on.
    std::vector<double> FCumulative;
};

// The empty entry lets a syllable begin with its vowel. Accented letters take several bytes in
// UTF-8, so the entries differ in byte length.
const std::array<const char*, 38> Onsets = {"",   "k",  "kh", "g",  "gh", "c",  "ch", "j", "jh", "ṭ",
                                            "ḍ",  "t",  "th", "d",  "dh", "n",  "ṇ",  "p", "ph", "b",
                                            "bh", "m",  "y",  "r",  "l",  "v",  "ś",  "ṣ", "s",  "h",
                                            "kr", "pr", "br", "tr", "śr", "dv", "sv", "jñ"};
// Repeats are weights: "a" comes up 3 times in 14 and "ā" 2 in 14. No entry is empty, so every
// syllable, and with it every word, has at least one letter.
const std::array<const char*, 14> Vowels = {"a", "a", "a", "ā", "ā",  "i",  "ī",
                                            "u", "ū", "e", "o", "ai", "au", "ṛ"};
// Six of the 14 entries are empty, so a syllable that draws a coda still ends in its vowel about
// 43 % of the time.
const std::array<const char*, 14> Codas = {"", "", "", "", "", "", "n", "m", "r", "t", "ṅ", "ḥ", "s", "l"};

// Returns `count` different words in the order they were made, which becomes their frequency rank
// in TVocabulary. The loop ends only when enough different words have turned up, so `count` must
// stay well below the number of possible ones.
std::vector<std::string> MakeRomanizedWords(TRandom& rnd, size_t count) {
    static const std::array<int, 10> syllableCounts = {1, 1, 2, 2, 2, 2, 2, 3, 3, 4};
    std::set<std::string> seen;
    std::vector<std::string> words;
    while (words.size() < count) {
        std::string w;
        int n = rnd.Pick(syllableCounts);
        for (int i = 0; i < n; ++i) {
            w += rnd.Pick(Onsets);
            w += rnd.Pick(Vowels);
            // The last syllable always draws a coda, an inner one only one time in five, which
            // keeps long consonant clusters rare inside a word.
            if (i + 1 == n || rnd.Chance(0.2)) w += rnd.Pick(Codas);
        }
        // The set takes a copy before the word is moved into the list. A duplicate is dropped and
        // the loop tries again; kept twice, it would hold two ranks and come up too often.
        if (seen.insert(w).second) words.push_back(std::move(w));
    }
    return words;
}

// Common English words first (they get the high frequencies), then made-up English-looking
// words for the tail.
std::vector<std::string> MakeEnglishWords(TRandom& rnd, size_t count) {
    // The order matters, since earlier words are drawn more often. The set below drops a word
    // listed twice, so it keeps only its first, more frequent rank.
    static const char* const common[] = {
        "the",     "of",         "and",      "to",        "in",         "a",        "is",       "that",
        "he",      "his",        "with",     "as",        "for",        "by",       "this",     "who",
        "it",      "not",        "be",       "all",       "from",       "are",      "one",      "Lord",
        "when",    "her",        "my",       "on",        "so",         "me",       "heart",    "which",
        "at",      "song",       "they",     "I",         "name",       "have",     "was",      "there",
        "you",     "their",      "mind",     "love",      "only",       "no",       "will",     "what",
        "those",   "world",      "devotion", "life",      "him",        "those",    "very",     "also",
        "day",     "night",      "tears",    "river",     "forest",     "friends",  "holy",     "service",
        "mercy",   "chanting",   "always",   "eyes",      "feet",       "lotus",    "sweet",    "moon",
        "sun",     "flute",      "village",  "mother",    "father",     "brother",  "house",    "time",
        "age",     "words",      "speaks",   "says",      "sings",      "dances",   "weeps",    "calls",
        "gives",   "takes",      "comes",    "goes",      "sees",       "hears",    "knows",    "becomes",
        "remains", "understand", "meaning",  "verse",     "poet",       "explains", "here",     "thus",
        "because", "therefore",  "however",  "without",   "within",     "beyond",   "through",  "under",
        "again",   "never",      "every",    "many",      "great",      "small",    "first",    "last",
        "other",   "such",       "same",     "own",       "true",       "pure",     "deep",     "long",
        "dark",    "bright",     "golden",   "divine",    "humble",     "should",   "could",    "would",
        "must",    "may",        "can",      "being",     "been",       "had",      "were",     "did",
        "does",    "its",        "our",      "your",      "them",       "these",    "than",     "then",
        "into",    "upon",       "about",    "after",     "before",     "while",    "where",    "how",
        "why",     "even",       "more",     "most",      "some",       "any",      "each",     "both",
        "few",     "whole",      "nothing",  "something", "everything", "teacher",  "disciple", "scripture",
        "story",   "prayer",     "wish",     "hope",      "fear",       "joy",      "sorrow",   "separation",
        "meeting", "ocean",      "rain",     "cloud",     "wind",       "flower",   "garden",   "bank",
        "shore",   "boat",
    };
    static const std::array<const char*, 24> heads = {
        "con", "pre", "de", "re", "in", "ex",   "com", "dis", "per",   "sub",  "pro", "trans",
        "ab",  "ad",  "ob", "em", "un", "over", "out", "mis", "inter", "fore", "be",  "en"};
    static const std::array<const char*, 30> stems = {
        "sta",  "ver",   "tain", "cord",  "mit",  "port", "scrib", "spect", "struct", "duct",
        "form", "press", "pend", "tract", "vent", "cept", "clud",  "pos",   "fer",    "sent",
        "solv", "tend",  "ject", "flect", "lum",  "grat", "mov",   "vis",   "dict",   "fin"};
    static const std::array<const char*, 20> tails = {"",     "e",    "ed",   "ing", "ion",  "ions", "ive",
                                                      "ly",   "ment", "ous",  "ful", "ness", "er",   "ers",
                                                      "able", "al",   "ence", "ity", "ure",  "s"};
    std::set<std::string> seen;
    std::vector<std::string> words;
    for (const char* w : common)
        if (seen.insert(w).second) words.emplace_back(w);
    // Head, stem and tail give at most 24 * 30 * 20 = 14400 combinations, and `count` must stay
    // below the number of different words among them or this never ends. When `count` is smaller
    // than the common list, the loop is skipped and the whole common list is returned.
    while (words.size() < count) {
        std::string w = std::string(rnd.Pick(heads)) + rnd.Pick(stems) + rnd.Pick(tails);
        if (seen.insert(w).second) words.push_back(std::move(w));
    }
    return words;
}

// Bengali script: a consonant, often with a vowel sign, one to four times a word.
std::string BengaliWord(TRandom& rnd) {
    static const std::array<char16_t, 33> consonants = {
        u'\u0995', u'\u0996', u'\u0997', u'\u0998', u'\u0999', u'\u099A', u'\u099B', u'\u099C', u'\u099D',
        u'\u099E', u'\u099F', u'\u09A0', u'\u09A1', u'\u09A2', u'\u09A3', u'\u09A4', u'\u09A5', u'\u09A6',
        u'\u09A7', u'\u09A8', u'\u09AA', u'\u09AB', u'\u09AC', u'\u09AD', u'\u09AE', u'\u09AF', u'\u09B0',
        u'\u09B2', u'\u09B6', u'\u09B7', u'\u09B8', u'\u09B9', u'\u09DC'};
    static const std::array<char16_t, 11> signs = {u'\u09BE', u'\u09BF', u'\u09C0', u'\u09C1',
                                                   u'\u09C2', u'\u09C3', u'\u09C7', u'\u09C8',
                                                   u'\u09CB', u'\u09CC', u'\u09CD'};
    // Writes the three-byte UTF-8 form, which is right for U+0800 to U+FFFF without surrogates;
    // all the characters above are in that range. U+0995 becomes E0 A6 95.
    auto utf8 = [](std::string& out, char16_t c) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    };
    std::string w;
    int n = rnd.Between(1, 4);
    for (int i = 0; i < n; ++i) {
        utf8(w, rnd.Pick(consonants));
        // A sign is only ever written straight after its consonant, so no word starts with one. A
        // word is 3 to 24 bytes long: one bare consonant up to four with signs.
        if (rnd.Chance(0.6)) utf8(w, rnd.Pick(signs));
    }
    return w;
}

// Changes ASCII letters only. A word starting with an accented letter such as "ś" begins with a
// byte outside a to z and stays as it is, so its UTF-8 is not broken.
void Capitalize(std::string& s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
}

// Works on a copy, because Draw hands out references to the vocabulary's own words.
std::string Capitalized(const std::string& s) {
    std::string out = s;
    Capitalize(out);
    return out;
}

// Composes songs one after the other. The methods below draw from the same FRnd, so a song depends
// on the seed and on all songs written before it, not on its number alone.
class TSongWriter {
public:
    // Both vocabularies are built with FRnd, the Romanized one first. Members are initialised in
    // the order they are declared, whatever the order written here. The exponent 1.1 favours the
    // common words a little more than the default.
    explicit TSongWriter(unsigned long long seed)
        : FRnd(seed), FRoman(MakeRomanizedWords(FRnd, 4000), 1.1),
          FEnglish(MakeEnglishWords(FRnd, 3000), 1.1) {}

    // Appends one song node with its leaves to `doc`. Each value is drawn as its leaf is added, so
    // changing the order of these statements changes the text made from a seed as well as the
    // order of the leaves.
    void AddSong(vdp::TXMLNode& doc, int number) {
        char name[16];
        // Pads to four digits: 7 gives n0007, while 12345 gives n12345. The buffer has room for
        // any int.
        std::snprintf(name, sizeof(name), "n%04d", number);
        vdp::TXMLNode* song = doc.AddNewNode(name);

        // Kept in a variable because the title is cut from the same lyrics.
        std::string lyrics = Lyrics();
        song->AddNewNode("t", Title(lyrics));
        song->AddNewNode("r", lyrics);
        song->AddNewNode("e", Paragraphs(FRnd.Between(2, 5), 2, 4));
        song->AddNewNode("p", Purport());
        song->AddNewNode("b", Bengali());
        song->AddNewNode("d", Date());
        song->AddNewNode("pl", Place());
        song->AddNewNode("mm", FRnd.Pick(Moods));
        song->AddNewNode("a", FRnd.Pick(Authors));
        song->AddNewNode("k", Keywords());
        song->AddNewNode("rg", FRnd.Pick(Ragas));
        song->AddNewNode("tl", FRnd.Pick(Talas));
        song->AddNewNode("s", "Book " + std::to_string(FRnd.Between(1, 12)) + ", page " +
                                  std::to_string(FRnd.Between(1, 480)));
        song->AddNewNode("c", FRnd.Pick(Categories));
        song->AddNewNode("u", std::string("audio/") + name + (FRnd.Chance(0.3) ? "_b.mp3" : ".mp3"));
    }

private:
    static constexpr std::array<const char*, 10> Moods = {"longing", "praise",   "surrender", "morning",
                                                          "evening", "festival", "lament",    "instruction",
                                                          "joy",     "vision"};
    static constexpr std::array<const char*, 12> Authors = {
        "Narottama Dasa", "Bhaktivinoda", "Locana Dasa", "Govinda Dasa", "Vasudeva Ghosa", "Jnana Dasa",
        "Candidasa",      "Vidyapati",    "Rupa",        "Sanatana",     "Raghunatha",     "Jayadeva"};
    static constexpr std::array<const char*, 14> Ragas = {
        "Bhairavi",     "Kedara", "Dhanashri", "Kamoda",   "Mayura",  "Sindhura", "Vibhasa",
        "Pathamanjari", "Sri",    "Tudi",      "Gandhara", "Mallara", "Suhai",    "Bhatiyari"};
    static constexpr std::array<const char*, 6> Talas = {"Dasakusi", "Ektala", "Jhanti",
                                                         "Lopha",    "Teot",   "Daspahida"};
    static constexpr std::array<const char*, 9> Categories = {
        "arati", "kirtana", "prayer", "instruction", "lila", "nama", "guru", "vaishnava", "festival"};
    static constexpr std::array<const char*, 16> Places = {
        "Navadvipa", "Vrindavana", "Puri",   "Mayapura",  "Shantipura", "Kheturi",  "Kanthala", "Katwa",
        "Ekachakra", "Kalna",      "Kulina", "Srikhanda", "Baghnapara", "Panihati", "Godruma",  "Calcutta"};

    // Four to eight words with single blanks. Title counts these blanks and relies on there being
    // at least four words.
    std::string Line() {
        std::string line;
        int n = FRnd.Between(4, 8);
        for (int i = 0; i < n; ++i) {
            if (i) line += ' ';
            line += FRoman.Draw(FRnd);
        }
        return line;
    }

    // Verses of four lines; many songs end each verse with the same refrain line.
    std::string Lyrics() {
        std::string text;
        // An empty string stands for no refrain; a real one is never empty, since Line gives at
        // least four words.
        const std::string refrain = FRnd.Chance(0.5) ? Line() : std::string();
        int verses = FRnd.Between(3, 5);
        for (int v = 1; v <= verses; ++v) {
            // Lines end in CR LF and a blank line parts the verses. Title looks for the CR to find
            // the end of the first line.
            if (v > 1) text += "\r\n\r\n";
            for (int l = 0; l < 4; ++l) {
                if (l) text += "\r\n";
                // With a refrain, the fourth line of each verse repeats it and draws nothing new.
                // Three verses then take 10 calls of Line (the refrain and 3 * 3), against 12
                // without one.
                text += l == 3 && !refrain.empty() ? refrain : Line();
            }
            // The verse number goes on the end of the fourth line, so repeated refrain lines still
            // differ in their last characters.
            text += " (" + std::to_string(v) + ")";
        }
        return text;
    }

    // Takes the first four words of the first line by cutting at its fourth blank. A line of just
    // four words has three blanks, so `cut` keeps its starting value and the whole line is used.
    std::string Title(const std::string& lyrics) {
        std::string first = lyrics.substr(0, lyrics.find('\r'));
        size_t cut = first.size();
        int words = 0;
        for (size_t i = 0; i < first.size(); ++i)
            if (first[i] == ' ' && ++words == 4) {
                cut = i;
                break;
            }
        return Capitalized(first.substr(0, cut));
    }

    std::string Sentence() {
        std::string s;
        int n = FRnd.Between(7, 20);
        for (int i = 0; i < n; ++i) {
            // No comma goes before the last word. Chance is asked first, so a number is used up
            // there too.
            if (i) s += (FRnd.Chance(0.07) && i + 1 < n) ? ", " : " ";
            // Romanized names and terms turn up in the English text too.
            s += FRnd.Chance(0.08) ? Capitalized(FRoman.Draw(FRnd)) : FEnglish.Draw(FRnd);
        }
        static const std::array<const char*, 6> ends = {".", ".", ".", ".", "!", "?"};
        Capitalize(s);
        s += FRnd.Pick(ends);
        return s;
    }

    // Parts the paragraphs with a blank line; both sentence limits are included. A count of 0
    // gives an empty string.
    std::string Paragraphs(int count, int minSentences, int maxSentences) {
        std::string text;
        for (int p = 0; p < count; ++p) {
            if (p) text += "\r\n\r\n";
            int n = FRnd.Between(minSentences, maxSentences);
            for (int i = 0; i < n; ++i) {
                if (i) text += ' ';
                text += Sentence();
            }
        }
        return text;
    }

    // Some purports carry "<" or ">" (cross references, a quoted refrain), so their leaves are
    // written with a substitution.
    std::string Purport() {
        std::string text = Paragraphs(FRnd.Between(2, 4), 2, 4);
        if (FRnd.Chance(0.12)) {
            // Finds the first full stop followed by a blank, that is, a sentence with another
            // after it in the same paragraph. There may be none, as when such sentences end in "!"
            // or "?", and then the mark goes at the very end.
            size_t at = text.find(". ");
            std::string mark = FRnd.Chance(0.5) ? " (-> song " + std::to_string(FRnd.Between(1, 5018)) + ")"
                                                : " <refrain: " + Line() + ">";
            // Inserting at `at + 1` puts the mark between the full stop and the blank. The mark
            // brings its own leading blank, so "One. Two" becomes "One. (-> song 7) Two".
            if (at != std::string::npos)
                text.insert(at + 1, mark);
            else
                text += mark;
        }
        return text;
    }

    // Two to four lines of three to six words, with no line break at the end.
    std::string Bengali() {
        std::string text;
        int lines = FRnd.Between(2, 4);
        for (int l = 0; l < lines; ++l) {
            if (l) text += "\r\n";
            int n = FRnd.Between(3, 6);
            for (int i = 0; i < n; ++i) {
                if (i) text += ' ';
                text += BengaliWord(FRnd);
            }
        }
        return text;
    }

    // The day stops at 28 so that it exists in every month.
    std::string Date() {
        char buf[16];
        std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d", FRnd.Between(1890, 1990), FRnd.Between(1, 12),
                      FRnd.Between(1, 28));
        return buf;
    }

    // One song in five gets an empty string; AddSong adds the leaf all the same.
    std::string Place() { return FRnd.Chance(0.2) ? "" : FRnd.Pick(Places); }

    // Three to seven words, drawn independently, so a common word can appear twice in one list.
    std::string Keywords() {
        std::string text;
        int n = FRnd.Between(3, 7);
        for (int i = 0; i < n; ++i) {
            if (i) text += ", ";
            text += FRoman.Draw(FRnd);
        }
        return text;
    }

    // Must stay declared before the vocabularies: their initialisers draw from it, and it has to
    // be constructed by then.
    TRandom FRnd;
    TVocabulary FRoman;
    TVocabulary FEnglish;
};

} // namespace

// Adds songs 1 to shape.Songs after whatever `doc` already holds, and none when the count is 0 or
// less. Each call starts again from the seed, so a larger document begins with the same songs as a
// smaller one of the same seed.
void BuildSongDoc(vdp::TXMLNode& doc, const TSongDocShape& shape) {
    TSongWriter writer(shape.Seed);
    for (int i = 1; i <= shape.Songs; ++i)
        writer.AddSong(doc, i);
}

// Copies the text, putting quotes round the four bare attribute values listed. Each match includes
// the closing bracket, so only the last attribute of a tag is changed, and a value that merely
// starts the same, such as V=20, is left alone.
std::string QuoteBareAttributes(const std::string& text) {
    static const std::array<std::pair<std::string_view, std::string_view>, 4> swaps = {{
        {"V=2>", "V=\"2\">"},
        {"EN=S>", "EN=\"S\">"},
        {"EN=C>", "EN=\"C\">"},
        {"EN=U>", "EN=\"U\">"},
    }};
    std::string out;
    // Each replacement adds two characters, so this leaves room for 2048 of them before the string
    // has to grow.
    out.reserve(text.size() + 4096);
    // Everything before `from` is already in `out`; text is copied only when a replacement is made
    // and once at the end.
    size_t from = 0;
    // Only inside start tags: from each "<" to its ">".
    for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
        size_t close = text.find('>', open);
        // An opening bracket with no closing one after it ends the search; the rest is copied
        // unchanged.
        if (close == std::string::npos) break;
        // When no "=" is left, find returns npos, which is larger than `close`, and the loop ends.
        for (size_t eq = text.find('=', open); eq < close; eq = text.find('=', eq + 1)) {
            // The attribute begins after the last blank before the "=". With no blank at all, npos
            // + 1 wraps to 0, which the `start > open` test below rejects, as it does a blank
            // lying before the tag.
            size_t start = text.rfind(' ', eq) + 1;
            for (const auto& [bare, quoted] : swaps) {
                if (start > open && text.compare(start, bare.size(), bare) == 0 &&
                    start + bare.size() == close + 1) {
                    // Copies what lies between the last replacement and this attribute, then skips
                    // past the closing bracket, since the quoted form brings its own. In a tag
                    // holding r V=2, with the opening bracket at 0, `start` is 3 and `close` is 6,
                    // and 3 + 4 = 6 + 1 matches.
                    out.append(text, from, start - from);
                    out += quoted;
                    from = close + 1;
                    break;
                }
            }
        }
        // Goes on after this tag; the loop's own step adds 1.
        open = close;
    }
    out.append(text, from, std::string::npos);
    return out;
}

// mkdtemp creates the folder and overwrites the six X characters in place, so `pattern` is the
// real path afterwards. The folder belongs to the caller, who can delete it with RemoveTree.
std::string MakeTempFolder(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}

void RemoveTree(const std::string& path) {
    // With an error code, remove_all reports a failure here instead of throwing. It is ignored, so
    // cleaning up does not stop the caller.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string ReadWholeFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    struct stat st {};
    ::fstat(fd, &st);
    std::string data(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    // One read may return fewer bytes than asked for, so it goes on until the size found above is
    // reached or nothing more comes.
    while (done < data.size()) {
        ssize_t n = ::read(fd, data.data() + done, data.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // Cuts off the zero bytes left over when fewer bytes came than the size promised.
    data.resize(done);
    return data;
}

// Replaces `path` in steps: write a temporary file, flush it, rename it over the old one, flush
// the folder. An error before the rename throws and leaves the old file as it was. Two writers of
// the same path would share the temporary name, so calls for one path must not overlap.
void WriteFileDurably(const std::string& path, const std::string& data) {
    // Beside the target, because rename cannot move a file to another file system.
    const std::string temp = path + ".tmp";
    // O_TRUNC clears what an earlier, interrupted run may have left. The new file replaces the old
    // one, so it has these permissions (less the umask), not those of the old file.
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + temp);
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + temp);
        }
        done += static_cast<size_t>(n);
    }
    // Must come before the rename: otherwise a crash could leave the final name on a file whose
    // data never reached the disk.
    if (::fsync(fd) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot flush " + temp);
    }
    ::close(fd);
    if (std::rename(temp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot rename " + temp);
    // The rename is a change to the folder, so the folder is flushed too. A bare file name has an
    // empty parent, and then the current folder is meant. A failure here is not reported; the new
    // file is already in place.
    std::string folder = std::filesystem::path(path).parent_path().string();
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Counts the node itself and everything below it: a leaf gives 1, a node with three leaves 4. It
// recurses once per level, so the stack used grows with the depth of the tree, not with the number
// of songs.
size_t CountNodes(const vdp::TXMLNode& node) {
    size_t n = 1;
    for (const vdp::TXMLNode* child : node.Items())
        n += CountNodes(*child);
    return n;
}

} // namespace vdbench
