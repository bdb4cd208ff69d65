// Reference forms of the verse words written in Bengali script, letter by letter: good enough
// for native-script lyrics that look right and use the Bengali block only.

#include "sample_words.h"
#include "util/strutil.h"

namespace vdp::sample {

namespace {

struct TLetter {
    std::string_view Roman;
    char16_t Bengali;
};
// The first match wins, so a longer spelling must stand before its own beginnings: "chh" before
// "ch" before "c", and "t'" before "t".
const TLetter Consonants[] = {
    {"chh", u'\u099B'}, {"kh", u'\u0996'}, {"gh", u'\u0998'}, {"ch", u'\u099A'}, {"jh", u'\u099D'},
    {"th", u'\u09A5'},  {"dh", u'\u09A7'}, {"ph", u'\u09AB'}, {"bh", u'\u09AD'}, {"sh", u'\u09B6'},
    {"t'", u'\u099F'},  {"d'", u'\u09A1'}, {"n'", u'\u09A3'}, {"s'", u'\u09B6'}, {"k", u'\u0995'},
    {"g", u'\u0997'},   {"c", u'\u099A'},  {"j", u'\u099C'},  {"t", u'\u09A4'},  {"d", u'\u09A6'},
    {"n", u'\u09A8'},   {"p", u'\u09AA'},  {"b", u'\u09AC'},  {"v", u'\u09AC'},  {"w", u'\u09AC'},
    {"m", u'\u09AE'},   {"y", u'\u09AF'},  {"r", u'\u09B0'},  {"l", u'\u09B2'},  {"s", u'\u09B8'},
    {"h", u'\u09B9'},
};

struct TVowel {
    std::string_view Roman;
    char16_t Letter; // at the start of a word or after a vowel
    char16_t Sign;   // after a consonant; 0 for the inherent vowel
};
// The same order rule holds here: "a'" has to come before "a", or the apostrophe would be left
// over.
const TVowel Vowels[] = {
    {"a'", u'\u0986', u'\u09BE'}, {"i'", u'\u0988', u'\u09C0'}, {"u'", u'\u098A', u'\u09C2'},
    {"e'", u'\u098F', u'\u09C7'}, {"o'", u'\u0993', u'\u09CB'}, {"a", u'\u0985', 0},
    {"i", u'\u0987', u'\u09BF'},  {"u", u'\u0989', u'\u09C1'},  {"e", u'\u098F', u'\u09C7'},
    {"o", u'\u0993', u'\u09CB'},
};

constexpr char16_t Virama = u'\u09CD';
constexpr char16_t Anusvara = u'\u0982';
constexpr char16_t VocalicR = u'\u098B';
constexpr char16_t VocalicRSign = u'\u09C3';

} // namespace

// Reads the word from left to right, taking the longest listed spelling at each place. The flag
// afterConsonant decides between a vowel's letter and its sign, and whether a consonant must be
// joined to the one before. For "kr's'n'a" it gives U+0995, U+09C3, U+09B6, U+09CD, U+09A3; the
// final "a" adds nothing.
std::u16string ToBengali(std::string_view word) {
    std::u16string out;
    bool afterConsonant = false;
    for (size_t i = 0; i < word.size();) {
        std::string_view rest = word.substr(i);
        if (rest[0] == ' ') {
            out += u' ';
            afterConsonant = false;
            ++i;
        } else if (StartsWith(rest, "m'")) {
            // Tested before the tables, where a plain "m" would match and lose the apostrophe.
            out += Anusvara;
            afterConsonant = false;
            i += 2;
        } else if (StartsWith(rest, "r'")) {
            out += afterConsonant ? VocalicRSign : VocalicR;
            afterConsonant = false;
            i += 2;
        } else {
            size_t used = 0;
            for (const TVowel& v : Vowels)
                if (v.Roman[0] == rest[0] && StartsWith(rest, v.Roman)) {
                    if (!afterConsonant)
                        out += v.Letter;
                    else if (v.Sign)
                        out += v.Sign;
                    afterConsonant = false;
                    used = v.Roman.size();
                    break;
                }
            // The loop runs on after a match; `used` keeps shorter spellings, and consonants after
            // a matched vowel, from being added too.
            for (const TLetter& c : Consonants)
                if (!used && c.Roman[0] == rest[0] && StartsWith(rest, c.Roman)) {
                    // Two consonants in a row have no vowel between them, so the inherent one is
                    // suppressed.
                    if (afterConsonant) out += Virama;
                    out += c.Bengali;
                    afterConsonant = true;
                    used = c.Roman.size();
                }
            // An unknown byte is skipped without output, which also keeps the loop moving.
            i += used ? used : 1;
        }
    }
    return out;
}

} // namespace vdp::sample
