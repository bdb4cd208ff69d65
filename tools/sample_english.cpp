// Invented English texts of the sample songs: translation, purport, notes, places and dates.

#include "sample_text.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace vdp::sample {

namespace {

// Written in lower case because they also stand in the middle of a line; TranslationLine raises
// the first letter where one opens it.
const char* const Subjects[] = {
    "my heart",        "the river",        "the evening wind", "your flute",       "the moon",
    "this life",       "my mother",        "the little boat",  "the rain",         "our home",
    "the dark night",  "the still sky",    "a lonely bird",    "your smile",       "the morning light",
    "the old boatman", "every flower",     "the path",         "my tears",         "the whole world",
    "the lamp",        "the forest",       "the song",         "the far shore",    "the clay lamp",
    "the monsoon",     "the empty house",  "the ferry",        "my restless mind", "the waves",
    "the dust",        "the evening star", "the bamboo grove", "your voice",       "the village well",
    "the last boat",   "the cuckoo",       "the dry field",    "the temple bell",  "the open door",
};

const char* const Predicates[] = {
    "calls me",
    "is waiting for you",
    "sings your name",
    "weeps all night",
    "dances in the wind",
    "has lost its way",
    "remembers you",
    "carries my sorrow",
    "longs for the shore",
    "is full of light",
    "knows no rest",
    "has forgotten me",
    "trembles",
    "keeps its promise",
    "turns towards you",
    "grows quiet",
    "opens like a bud",
    "is drowned in sweetness",
    "asks nothing more",
    "sleeps at last",
    "hides its face",
    "counts the hours",
    "falls silent",
    "burns low",
    "drifts with the tide",
    "waits by the door",
    "hums an old tune",
    "will not let me go",
    "cannot find the way home",
    "shines on the water",
    "is heavy with rain",
    "breaks into song",
};

// Each tail brings its own leading space, so the empty one leaves no stray space before the full
// stop.
const char* const Tails[] = {
    "",
    " again and again",
    " at the break of dawn",
    " beside the water",
    " far away",
    " when you are near",
    " in the falling rain",
    " without a word",
    " day and night",
    " in the dust of the road",
    " under the tamarind tree",
    " till the end of my days",
};

// The joining words carry the spaces on both sides; TranslationLine adds none around them.
const char* const Joins[] = {", and ", ", while ", ", but ", "; ", " until ", " as "};

const char* const Openers[] = {"O friend, ", "Listen, ", "Mother, ", "O my mind, ", "Come, ", "Tell me, "};

const char* const Questions[] = {
    "Why do you stay so far away?", "Where shall I find you?",  "Who will row me across?",
    "How long must I wait?",        "When will the night end?", "What is left when the song is over?",
};

// Placeholders are one letter in braces, three characters in all, and Fill relies on that length.
// MakePurport takes up to 12 different sentences, so the list must not become shorter than that.
const char* const PurportSentences[] = {
    "In this song the poet turns to {s} as to an old friend.",
    "The image of {s} comes back in every verse.",
    "Here {s} stands for the longing that has no name.",
    "The word \"{w}\" is meant in its village sense, gentler than the one in the dictionary.",
    "The last verse answers the question of the first.",
    "It was often sung at the end of an evening, when most of the guests had gone home.",
    "The refrain is short, so that anyone in the room can join in.",
    "Compare song {n}, written in the same season.",
    "The metre follows the rowing songs of the river people.",
    "Nothing is said directly; the listener is left to finish the thought.",
    "Many listeners knew the melody long before they knew the words.",
    "Sorrow and joy are not opposed here; they are the two banks of one river.",
    "The singer speaks for the whole village, not for himself alone.",
    "Some copies have \"{w}\" in the second line; the meaning hardly changes.",
    "The song was written at {p}, during the rains of {y}.",
    "Those who were present at {p} remembered that it was sung twice that night.",
    "\"{w}\" and \"{w}\" are set side by side, as the old songs of the region like to do.",
    "The third line plays on two meanings of \"{w}\", which no translation can keep.",
    "A later copy from {y} adds a verse about {s}; it is left out here.",
    "The tune is older than the words and was known around {p} before {y}.",
    "Song {n} takes up the same thought in a lighter mood.",
    "The listener is addressed as a friend, never as a pupil.",
    "In the first line {s} is almost a person; by the last line it has become the listener.",
    "The repeated call at the start of the lines is meant to be drawn out when sung.",
    "Several words here belong to the speech of the boatmen rather than to the written language.",
    "The date is uncertain; the manuscript of {y} gives no day.",
};

const char* const Notes[] = {
    "Sung at the evening gathering.",
    "Written for the spring festival.",
    "Tune: a slow village melody.",
    "Tune as song {n}.",
    "The second verse is often left out.",
    "Sung in chorus at the close.",
    "First printed in a small songbook of {y}.",
    "Written down from memory by a listener.",
};

const char* const SecondaryNotes[] = {
    "Rec. {y}",
    "Rec. {y}, home recording",
    "Text from a handwritten copy.",
    "Second version, {y}.",
};

// Used both as a field of its own and as the text for {p}. A name must not contain an opening
// brace, since Fill would take it for another placeholder.
const char* const Places[] = {
    "Ranipara",
    "Kusumgram",
    "Belapur Ashram",
    "Dhalighat",
    "Sonatala",
    "Amrakunja",
    "Nilkantha Lodge",
    "Madhuvan Kutir",
    "Charuhat",
    "Palashdanga",
    "the house by the river, Sonatala",
    "on the boat to Dhalighat",
    "Mirabag",
    "Tentulia Ghat",
    "Kadambatala",
    "Bakulpur",
};

const char* const Months[] = {"January", "February", "March",     "April",   "May",      "June",
                              "July",    "August",   "September", "October", "November", "December"};

const char* const OtherSingers[] = {
    "an ensemble",       "Ramesh",        "A group of friends", "Suvarna Devi",
    "the village choir", "Anil and Mira", "an unknown singer",  "Haradhan"};

std::string TwoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string FourDigits(int n) {
    std::string text = std::to_string(n);
    return std::string(text.size() < 4 ? 4 - text.size() : 0, '0') + text;
}

// Songs were written in order over about thirty years.
int SongYear(TSampleRandom& rnd, int songNumber) {
    // Multiplies before dividing, because dividing first would give 0 for the whole shipped range.
    // Song 1 gives 1912, song 2510 gives 1927 and song 5018 gives 1941, each moved by at most one
    // year either way.
    return 1912 + (songNumber - 1) * 30 / 5018 + rnd.Between(-1, 1);
}

// Replaces the placeholders {s} (a subject), {w} (a verse word), {n} (a nearby song), {p} (a
// place) and {y} (a year near the song's).
std::string Fill(std::string text, TSampleRandom& rnd, int songNumber) {
    // Each pass replaces the first brace left and searches again from the start, so the loop ends
    // only because the replacements hold no braces. A placeholder that occurs twice in a sentence
    // gets two separate draws.
    for (size_t at; (at = text.find('{')) != std::string::npos;) {
        std::string with;
        switch (text[at + 1]) {
        case 's':
            with = rnd.Pick(Subjects);
            break;
        case 'w':
            with = PlainWord(rnd);
            break;
        case 'n':
            // Points to an earlier song, at most 40 back, and stops at 1: song 20 with a draw of
            // 30 gives "0001". Song 1 can only name itself.
            with = FourDigits(std::max(1, songNumber - rnd.Between(1, 40)));
            break;
        case 'p':
            with = rnd.Pick(Places);
            break;
        default:
            // Serves {y} and any letter without a case of its own. The year may lie up to 50 years
            // after that of the song, as suits later copies and printings.
            with = std::to_string(SongYear(rnd, songNumber) + rnd.Between(0, 50));
            break;
        }
        text.replace(at, 3, with);
    }
    return text;
}

std::string Capitalized(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 32);
    return text;
}

// One line in ten is a ready-made question. Otherwise a subject, a predicate and a tail are put
// together, such as "My heart calls me far away.", and three in ten of these get a second clause.
std::string TranslationLine(TSampleRandom& rnd) {
    if (rnd.Percent(10)) return rnd.Pick(Questions);
    std::string line = std::string(rnd.Pick(Subjects)) + " " + rnd.Pick(Predicates) + rnd.Pick(Tails);
    if (rnd.Percent(30))
        line += std::string(rnd.Pick(Joins)) + rnd.Pick(Subjects) + " " + rnd.Pick(Predicates);
    // After an opener the line goes on in mid-sentence, so it keeps its small first letter.
    if (rnd.Percent(20)) return rnd.Pick(Openers) + line + (rnd.Percent(50) ? "." : "!");
    return Capitalized(line) + (rnd.Percent(70) ? "." : ",");
}

// A word kept in the original, marked for italics with escaped brackets.
std::string ItalicLine(TSampleRandom& rnd) {
    return "This is what the old singers called &#91;i&#93;" + PlainWord(rnd) + "&#91;/i&#93;.";
}

} // namespace

std::string MakeTranslation(TSampleRandom& rnd, int verseLines) {
    // Drops up to two lines against the verse but keeps at least two: 8 verse lines give 6 to 8,
    // and 2 always give 2.
    const int lines = std::max(2, verseLines - rnd.Below(3));
    // Two translations in a hundred have one such line; -1 matches no index, so the others have
    // none.
    const int italicAt = rnd.Percent(2) ? rnd.Below(lines) : -1;
    std::string text;
    for (int i = 0; i < lines; ++i) {
        if (i > 0) text += "\r\n";
        text += i == italicAt ? ItalicLine(rnd) : TranslationLine(rnd);
    }
    return text;
}

// Shuffles only as much of the list as it needs. Step i swaps a random entry from the places not
// yet used into place i, and the earlier places are not touched again.
std::string MakePurport(TSampleRandom& rnd, int songNumber) {
    constexpr int Count = static_cast<int>(std::size(PurportSentences));
    int order[Count];
    for (int i = 0; i < Count; ++i)
        order[i] = i;
    const int sentences = rnd.Between(5, 12);
    std::string text;
    for (int i = 0; i < sentences; ++i) {
        std::swap(order[i], order[i + rnd.Below(Count - i)]); // no sentence twice
        // The only possible paragraph break comes before the sixth sentence, so a purport of five
        // sentences is always one paragraph.
        if (i > 0) text += i == 5 && rnd.Percent(50) ? "\r\n\r\n" : " ";
        text += Fill(PurportSentences[order[i]], rnd, songNumber);
    }
    return text;
}

// The song number matters only for notes with placeholders, where it sets the year or the
// neighbouring song.
std::string MakeInfo(TSampleRandom& rnd, int songNumber) {
    return Fill(rnd.Pick(Notes), rnd, songNumber);
}

std::string MakeSecondaryInfo(TSampleRandom& rnd, int songNumber) {
    return Fill(rnd.Pick(SecondaryNotes), rnd, songNumber);
}

std::string MakePlace(TSampleRandom& rnd) {
    return rnd.Pick(Places);
}

// Draws year, month and day before the form, so a date takes the same draws whichever parts it
// shows. The forms are 1927-03-09 for half of the dates, March 1927 for 30%, 9 March 1927 for 12%
// and the year alone for 8%.
std::string MakeSongDate(TSampleRandom& rnd, int songNumber) {
    const int year = SongYear(rnd, songNumber);
    const int month = rnd.Between(1, 12);
    // Stops at 28 so that the day exists in every month.
    const int day = rnd.Between(1, 28);
    const int form = rnd.Below(100);
    if (form < 50) return std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day);
    if (form < 80) return std::string(Months[month - 1]) + " " + std::to_string(year);
    if (form < 92) return std::to_string(day) + " " + Months[month - 1] + " " + std::to_string(year);
    return std::to_string(year);
}

// The limits are cumulative: 40% "P", 12% "PC", 15% "KD" and 15% a name from the list. The
// remaining 18% are empty, and AddRecording then leaves out the "g" node.
std::string MakeSinger(TSampleRandom& rnd) {
    const int roll = rnd.Below(100);
    if (roll < 40) return "P";
    if (roll < 52) return "PC";
    if (roll < 67) return "KD";
    if (roll < 82) return rnd.Pick(OtherSingers);
    return "";
}

} // namespace vdp::sample
