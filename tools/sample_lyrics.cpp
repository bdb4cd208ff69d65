// Invented verse. Each word has several spellings (bh/b/v, doubled or single consonants,
// o/a, sh/s), and letters marked long or special are written with precomposed accented
// letters, base letters with a combining acute, or now and then a macron or dot below, as
// the transcriptions the program must search through do.

#include "sample_text.h"
#include "sample_words.h"
#include "util/strutil.h"

#include <algorithm>
#include <string_view>

namespace vdp::sample {

namespace {

// Ways to write a marked letter, with weights in percent.
struct TMarkWay {
    int Weight;
    // Null in the unused places of a shorter list, which is where AppendMarked stops looking.
    const char16_t* Text;
};
struct TMarkedLetter {
    char Letter;
    TMarkWay Ways[5];
};
// The weights of each row add up to 100, the range of the roll in AppendMarked. With a smaller sum
// the highest rolls would pass every way and end at the plain letter.
const TMarkedLetter MarkedLetters[] = {
    {'a', {{40, u"\u00E1"}, {45, u"a\u0301"}, {6, u"\u0101"}, {5, u"aa"}, {4, u"a"}}},
    {'e', {{45, u"\u00E9"}, {45, u"e\u0301"}, {10, u"e"}}},
    {'i', {{80, u"i\u0301"}, {8, u"\u012B"}, {12, u"i"}}},
    {'o', {{80, u"o\u0301"}, {20, u"o"}}},
    {'u', {{45, u"\u00FA"}, {40, u"u\u0301"}, {6, u"\u016B"}, {9, u"u"}}},
    {'n', {{40, u"\u0144"}, {10, u"\u1E4B"}, {35, u"n\u0301"}, {6, u"\u1E47"}, {9, u"n"}}},
    {'r', {{45, u"\u0155"}, {40, u"r\u0301"}, {15, u"r"}}},
    {'s', {{50, u"\u015B"}, {35, u"s\u0301"}, {15, u"sh"}}},
    {'m', {{45, u"\u1E3F"}, {40, u"m\u0301"}, {15, u"m"}}},
    {'t', {{88, u"t"}, {12, u"\u1E6D"}}},
    {'d', {{88, u"d"}, {12, u"\u1E0D"}}},
};

// The roll is lowered by each weight it passes until it falls below one. For 'i' a roll of 85
// passes the first way (80) and leaves 5, which is below 8, so the macron form is written. A
// letter without a row takes no roll and goes out plain.
void AppendMarked(std::u16string& out, char letter, TSampleRandom& rnd) {
    for (const TMarkedLetter& marked : MarkedLetters) {
        if (marked.Letter != letter) continue;
        int roll = rnd.Below(100);
        for (const TMarkWay& way : marked.Ways) {
            if (!way.Text) break;
            if (roll < way.Weight) {
                out += way.Text;
                return;
            }
            roll -= way.Weight;
        }
    }
    out += static_cast<char16_t>(letter);
}

// The spelling at `index` of an entry.
std::string_view Form(std::string_view entry, int index) {
    size_t start = 0;
    // The index must be below FormCount: past the last bar find gives npos, and npos + 1 wraps to
    // 0, the first form again.
    for (; index > 0; --index)
        start = entry.find('|', start) + 1;
    // For the last form this find gives npos, and substr cuts the huge length to what is left. In
    // "ogo|o go|ogo" index 1 has start 4 and its bar at 8, so four characters.
    return entry.substr(start, entry.find('|', start) - start);
}

int FormCount(std::string_view entry) {
    return 1 + static_cast<int>(std::count(entry.begin(), entry.end(), '|'));
}

std::string_view ReferenceForm(const char* entry) {
    return Form(entry, 0);
}

// The reference form gets 35 percent outright and its share of the rest: with five forms, 35 + 65
// / 5 = 48 percent. A spelling listed twice in an entry gets two shares.
std::string_view ChooseForm(TSampleRandom& rnd, const char* entry) {
    if (rnd.Percent(35)) return Form(entry, 0);
    return Form(entry, rnd.Below(FormCount(entry)));
}

std::u16string RenderRoman(std::string_view form, TSampleRandom& rnd) {
    std::u16string out;
    for (size_t i = 0; i < form.size(); ++i) {
        // The mark follows its letter, so the look ahead has to come before the letter is written,
        // and the extra step then skips the apostrophe. "o'go" gives a marked o, then g and o.
        if (i + 1 < form.size() && form[i + 1] == '\'') {
            AppendMarked(out, form[i], rnd);
            ++i;
        } else if (form[i] != '\'') {
            out += static_cast<char16_t>(form[i]);
        }
    }
    return out;
}

std::string Unmarked(std::string_view form) {
    std::string out;
    for (char c : form)
        if (c != '\'') out += c;
    return out;
}

// Capitals of the precomposed letters; those without a usable capital get the base capital
// and a combining mark.
void CapitalizeFirst(std::u16string& line) {
    if (line.empty()) return;
    struct TCase {
        char16_t Small;
        const char16_t* Capital;
    };
    static const TCase Cases[] = {
        {u'\u00E1', u"\u00C1"},  {u'\u00FA', u"\u00DA"},  {u'\u015B', u"\u015A"},  {u'\u0101', u"\u0100"},
        {u'\u012B', u"\u012A"},  {u'\u016B', u"\u016A"},  {u'\u1E6D', u"\u1E6C"},  {u'\u1E0D', u"\u1E0C"},
        {u'\u1E47', u"\u1E46"},  {u'\u00E9', u"E\u0301"}, {u'\u0144', u"N\u0301"}, {u'\u0155', u"R\u0301"},
        {u'\u1E3F', u"M\u0301"}, {u'\u1E4B', u"N\u032D"},
    };
    const char16_t first = line[0];
    // A letter written as base and combining mark is handled here too: the base is raised and the
    // mark behind it stays.
    if (first >= u'a' && first <= u'z') {
        line[0] = static_cast<char16_t>(first - 32);
        return;
    }
    for (const TCase& c : Cases)
        if (c.Small == first) {
            // The capital may take two units, so the line can grow by one.
            line.replace(0, 1, c.Capital);
            return;
        }
}

// ------------------------------------------------------------------ lines

struct TToken {
    // The whole entry, not a chosen spelling: RenderLine draws a spelling from it, while
    // NativeLine and PlainWords go back to its reference form.
    const char* Entry;
    char After; // ' ', '-' or ','
};
using TTokens = std::vector<TToken>;

TTokens MakeLineTokens(TSampleRandom& rnd) {
    TTokens tokens;
    if (rnd.Percent(12)) tokens.push_back({Interjection, ' '});
    const int words = rnd.Between(4, 8);
    for (int i = 0; i < words; ++i)
        tokens.push_back({rnd.Pick(VerseWords()), ' '});
    // Goes in before the last word, so the line still ends on a vocabulary word.
    if (rnd.Percent(6)) tokens.insert(tokens.end() - 1, TToken{Interjection, ' '});
    // Runs after the insertion so that interjections get separators too. The last token keeps its
    // blank, which RenderLine does not write, as LineEnd takes its place.
    for (size_t i = 0; i + 1 < tokens.size(); ++i) {
        const int roll = rnd.Below(100);
        tokens[i].After = roll < 7 ? '-' : roll < 15 ? ',' : ' ';
    }
    return tokens;
}

// The bounds are cumulative: a roll of 50 passes 30 and 48 and gives a semicolon, and rolls from
// 69 up (31 percent) leave the line without an end mark.
const char16_t* LineEnd(TSampleRandom& rnd) {
    const int roll = rnd.Below(100);
    if (roll < 30) return u",";
    if (roll < 48) return u".";
    if (roll < 55) return u";";
    if (roll < 65) return u"!";
    if (roll < 69) return u"?";
    return u"";
}

std::u16string RenderLine(const TTokens& tokens, TSampleRandom& rnd) {
    std::u16string line;
    for (size_t i = 0; i < tokens.size(); ++i) {
        line += RenderRoman(ChooseForm(rnd, tokens[i].Entry), rnd);
        if (i + 1 == tokens.size()) break;
        if (tokens[i].After == '-')
            line += u'-';
        else if (tokens[i].After == ',')
            line += u", ";
        else
            line += rnd.PerMille(8) ? u"  " : u" ";
    }
    line += LineEnd(rnd);
    CapitalizeFirst(line);
    return line;
}

// Hyphens, commas and end marks are left out. No random number is drawn, so a refrain's repeated
// tokens give the same line again.
std::u16string NativeLine(const TTokens& tokens) {
    std::u16string line;
    for (const TToken& token : tokens) {
        if (!line.empty()) line += u' ';
        line += ToBengali(ReferenceForm(token.Entry));
    }
    return line;
}

// A first line shorter than nine characters (UTF-16 units, as titles count them).
std::u16string ShortOpening(TSampleRandom& rnd, TTokens& tokens) {
    static const char16_t* const Ends[] = {u",", u"!", u""};
    for (int attempt = 0; attempt < 5; ++attempt) {
        tokens = {{rnd.Pick(ShortOpenings()), ' '}};
        std::u16string line = RenderRoman(ChooseForm(rnd, tokens[0].Entry), rnd) + rnd.Pick(Ends);
        // Has to come before the length check, because a capital can add a unit. Combining marks
        // count as units as well.
        CapitalizeFirst(line);
        if (line.size() < 9) return line;
    }
    // The tokens must match the returned text, since the native line and the title words are made
    // from them.
    tokens = {{"ogo", ' '}};
    return u"Ogo,";
}

// The three lists run in parallel, one element for each line; JoinLines indexes them together.
struct TVerse {
    std::vector<std::u16string> Roman;
    std::vector<TTokens> Tokens;
    // Lines after which a stanza ends (an empty line follows).
    std::vector<bool> StanzaEnd;
};

TVerse MakeVerse(TSampleRandom& rnd, bool mayOpenShort) {
    TVerse verse;
    // Two draws of 0 to 4 give 4 to 12 lines, with 8 the likeliest (5 of 25 cases). A refrain
    // comes on top of these.
    const int lines = 4 + rnd.Below(5) + rnd.Below(5);
    const bool stanzas = rnd.Percent(40);
    for (int i = 0; i < lines; ++i) {
        TTokens tokens;
        std::u16string line;
        // The percentage is drawn only when the flag is set, so the flag also shifts the random
        // sequence for what follows.
        if (i == 0 && mayOpenShort && rnd.Percent(10)) {
            line = ShortOpening(rnd, tokens);
        } else {
            tokens = MakeLineTokens(rnd);
            line = RenderLine(tokens, rnd);
        }
        verse.Roman.push_back(line);
        verse.Tokens.push_back(tokens);
        // Never set for the last line drawn: 8 lines break only after the fourth, 9 after the
        // fourth and the eighth.
        verse.StanzaEnd.push_back(stanzas && i % 4 == 3 && i + 1 < lines);
    }
    // A refrain: the second line comes back at the end.
    if (rnd.Percent(25)) {
        // Copied as rendered, so spelling and punctuation are the same both times. With at least
        // four lines drawn, index 1 exists.
        verse.Roman.push_back(verse.Roman[1]);
        verse.Tokens.push_back(verse.Tokens[1]);
        verse.StanzaEnd.push_back(false);
    }
    return verse;
}

std::string JoinLines(const std::vector<std::u16string>& lines, const std::vector<bool>& stanzaEnd) {
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // A separator, not a terminator: MakeVerse leaves the last line's stanza mark false, so
        // the text ends without CR LF.
        if (i > 0) text += u"\r\n";
        text += lines[i];
        if (stanzaEnd[i]) text += u"\r\n";
    }
    return Utf16ToUtf8(text);
}

std::vector<std::string> PlainWords(const TTokens& tokens) {
    std::vector<std::string> words;
    for (const TToken& token : tokens) {
        std::string word = Unmarked(ReferenceForm(token.Entry));
        // Keeps an entry whose reference form holds a blank together as one word: "a b" becomes
        // "a_b".
        for (char& c : word)
            if (c == ' ') c = '_';
        words.push_back(word);
    }
    return words;
}

} // namespace

// Both texts come from the same tokens and stanza breaks, so their lines correspond one to one.
TLyrics MakeLyrics(TSampleRandom& rnd, bool mayOpenShort) {
    TVerse verse = MakeVerse(rnd, mayOpenShort);
    std::vector<std::u16string> native;
    for (const TTokens& tokens : verse.Tokens)
        native.push_back(NativeLine(tokens));

    TLyrics lyrics;
    lyrics.Roman = JoinLines(verse.Roman, verse.StanzaEnd);
    lyrics.Native = JoinLines(native, verse.StanzaEnd);
    // The empty lines between stanzas are not counted.
    lyrics.Lines = static_cast<int>(verse.Roman.size());
    lyrics.TitleWords = PlainWords(verse.Tokens[0]);
    // Only a short opening, with its single token, gets here; other lines have at least four.
    if (lyrics.TitleWords.size() < 3)
        for (const std::string& word : PlainWords(verse.Tokens[1]))
            lyrics.TitleWords.push_back(word);
    return lyrics;
}

// Blanks within the form are kept, unlike in PlainWords.
std::string PlainWord(TSampleRandom& rnd) {
    return Unmarked(ReferenceForm(rnd.Pick(VerseWords())));
}

} // namespace vdp::sample
