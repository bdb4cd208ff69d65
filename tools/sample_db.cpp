// Assembles the sample songs: which fields each song has, its recordings and its revision.
// The shares below follow the real collection loosely; the rare cases are there so that
// every repair and fallback of the program meets real input.

#include "sample_db.h"
#include "sample_text.h"

#include <cstdint>
#include <string>

namespace vdp {

namespace {

using sample::TLyrics;
using sample::TSampleRandom;

// Every song's stream starts from this value, so changing it changes the whole collection.
constexpr uint64_t SampleSeed = 0x76647053616D706Cull;
const std::string AudioBase = "http://127.0.0.1:8080/audio/";

// Pads to at least four digits and cuts nothing off: 7 gives "0007", 12345 stays "12345".
std::string FourDigits(int n) {
    std::string text = std::to_string(n);
    return std::string(text.size() < 4 ? 4 - text.size() : 0, '0') + text;
}

std::string TwoDigits(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// Every song draws from a stream of its own.
TSampleRandom SongRandom(int number) {
    // The stream depends only on the seed and the song number, so an extra draw in one song leaves
    // the others as they were. The unsigned product simply wraps around.
    TSampleRandom seeder(SampleSeed ^ (static_cast<uint64_t>(number) * 0xD1B54A32D192ED03ull));
    return TSampleRandom(seeder.Next());
}

// An empty text leaves no node, so a field the song lacks is absent instead of empty.
void AddIf(TXMLNode& song, const char* name, const std::string& value) {
    if (!value.empty()) song.AddNewNode(name, value);
}

// The texts of one song before they become nodes; an empty string means that the song lacks the
// field.
struct TTexts {
    std::string R, R2, E, E2, O, O2, N, N2;
};

// Each chance and each generated text takes numbers from the same stream, so adding, removing or
// moving a draw changes everything that follows in the song.
TTexts PrimaryTexts(TSampleRandom& rnd, int number, const TLyrics& lyrics) {
    TTexts t;
    t.R = lyrics.Roman;
    if (rnd.Percent(4)) {
        TLyrics other = sample::MakeLyrics(rnd, false);
        t.R2 = other.Roman;
        // This native text belongs to the second lyrics, so that "n2" matches "r2" and not "r".
        if (rnd.Percent(60)) t.N2 = other.Native;
    }
    // The translation is made before its field is chosen, so one song in a hundred has it in "e2"
    // alone.
    std::string english = sample::MakeTranslation(rnd, lyrics.Lines);
    if (rnd.Percent(99))
        t.E = english;
    else
        t.E2 = english;
    // The test for an empty E2 comes first, so a translation already placed there is not replaced.
    if (t.E2.empty() && rnd.Percent(3)) t.E2 = sample::MakeTranslation(rnd, lyrics.Lines);
    if (rnd.Percent(33)) t.O = sample::MakePurport(rnd, number);
    if (rnd.Percent(2)) t.O2 = sample::MakePurport(rnd, number);
    if (rnd.Percent(90)) t.N = lyrics.Native;
    return t;
}

// A song known only from the secondary source.
TTexts SecondaryTexts(TSampleRandom& rnd, int number, const TLyrics& lyrics) {
    TTexts t;
    // Only the fields ending in 2 are filled; such a song has no "r", "e", "o" or "n".
    t.R2 = lyrics.Roman;
    t.E2 = sample::MakeTranslation(rnd, lyrics.Lines);
    if (rnd.Percent(33)) t.O2 = sample::MakePurport(rnd, number);
    if (rnd.Percent(70)) t.N2 = lyrics.Native;
    return t;
}

// The order of the nodes is fixed here and does not follow the order in which the texts were
// drawn.
void AddTexts(TXMLNode& song, const TTexts& t) {
    AddIf(song, "r", t.R);
    AddIf(song, "r2", t.R2);
    AddIf(song, "e", t.E);
    AddIf(song, "e2", t.E2);
    AddIf(song, "o", t.O);
    AddIf(song, "o2", t.O2);
    AddIf(song, "n", t.N);
    AddIf(song, "n2", t.N2);
}

// The second date and place are tried only when the first was not given, so a song never has both.
// That makes "d2" 5 of the remaining 40 in a hundred, or 2% of songs. The two notes are
// independent and may occur together.
void AddDetails(TXMLNode& song, TSampleRandom& rnd, int number) {
    if (rnd.Percent(60))
        song.AddNewNode("d", sample::MakeSongDate(rnd, number));
    else if (rnd.Percent(5))
        song.AddNewNode("d2", sample::MakeSongDate(rnd, number));
    if (rnd.Percent(55))
        song.AddNewNode("p", sample::MakePlace(rnd));
    else if (rnd.Percent(5))
        song.AddNewNode("p2", sample::MakePlace(rnd));
    if (rnd.Percent(30)) song.AddNewNode("i", sample::MakeInfo(rnd, number));
    if (rnd.Percent(3)) song.AddNewNode("i2", sample::MakeSecondaryInfo(rnd, number));
}

std::string Capitalized(std::string word) {
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
    return word;
}

// Takes at most `most` words and puts the glue only between them. An empty list gives an empty
// string.
std::string JoinWords(const std::vector<std::string>& words, size_t most, const std::string& glue,
                      bool capitals) {
    std::string text;
    for (size_t i = 0; i < words.size() && i < most; ++i) {
        if (i > 0) text += glue;
        text += capitals ? Capitalized(words[i]) : words[i];
    }
    return text;
}

// One song in ten gets no "u". Of the rest, three quarters are named by number, as in "Song_0042",
// and the others by up to four title words.
void AddWikiName(TXMLNode& song, TSampleRandom& rnd, int number, const TLyrics& lyrics) {
    if (!rnd.Percent(90)) return;
    if (rnd.Percent(75))
        song.AddNewNode("u", "Song_" + FourDigits(number));
    else
        song.AddNewNode("u", JoinWords(lyrics.TitleWords, 4, "_", true));
}

// The older name of "m2"; now and then both are present.
void AddOldFields(TXMLNode& song, TSampleRandom& rnd, int number) {
    if (!rnd.Percent(1)) return;
    song.AddNewNode("t2", "Variant of song " + FourDigits(number));
    if (rnd.Percent(30)) song.AddNewNode("m2", "Variant text " + std::to_string(rnd.Between(1, 3)));
}

// ------------------------------------------------------------------ recordings

std::string AudioFileName(TSampleRandom& rnd, int number, const TLyrics& lyrics, int index) {
    // One roll settles the style, and the tests further down look at the same roll again. A roll
    // of 40 with the title words "ami" and "tomar" gives AMI_TOMAR. Spaces are written as %20
    // because the name goes straight into a URL.
    const int style = rnd.Below(100);
    std::string name;
    if (style < 35)
        name = JoinWords(lyrics.TitleWords, 3, "%20", true);
    else if (style < 50)
        name = JoinWords(lyrics.TitleWords, 3, "_", false);
    else if (style < 70)
        name = JoinWords(lyrics.TitleWords, 3, "-", false);
    else if (style < 85)
        name = FourDigits(number) + "_" + std::to_string(index + 1);
    else
        name = "Track%20" + TwoDigits(index + 1);
    if (style >= 50 && style < 70 && rnd.Percent(40)) name += "-" + std::to_string(index + 1);
    if (style >= 35 && style < 50)
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return name + (rnd.Percent(85) ? ".mp3" : ".MP3");
}

TXMLNode* AddRecording(TXMLNode& mm, const char* name, const std::string& url, const std::string& singer) {
    TXMLNode* media = mm.AddNewNode(name);
    media->AddNewNode("u", url);
    if (!singer.empty()) media->AddNewNode("g", singer);
    return media;
}

// The limits are cumulative: 14% of songs have no recording, 28% one, 30% two, 18% three and 10%
// four.
int RecordingCount(TSampleRandom& rnd) {
    const int roll = rnd.Below(100);
    if (roll < 14) return 0;
    if (roll < 42) return 1;
    if (roll < 72) return 2;
    if (roll < 90) return 3;
    return 4;
}

// Damaged or doubled entries as older data carries them; the repairs remove them.
void AddOddRecordings(TXMLNode& mm, TSampleRandom& rnd, int number) {
    // The doubled entry repeats the first URL but draws its own singer or none, so the pair may
    // differ in "g". Chances here are per thousand, not per hundred.
    if (mm.Count() > 0 && rnd.PerMille(15)) {
        const TXMLNode* first = mm.Get(0);
        AddRecording(mm, "mf", first->Val("u", ""), rnd.Percent(50) ? sample::MakeSinger(rnd) : "");
    }
    if (rnd.PerMille(4))
        AddRecording(mm, "mf", "http://127.0.0.1:8080/images/" + FourDigits(number) + "/cover.jpg", "");
    if (rnd.PerMille(3)) AddRecording(mm, "mf", "x.mp3", "P");
    if (mm.Count() > 0 && rnd.PerMille(10)) mm.Get(0)->SetAttribute("st", "1");
}

void AddRecordings(TXMLNode& song, TSampleRandom& rnd, int number, const TLyrics& lyrics,
                   bool secondaryOnly) {
    const int count = RecordingCount(rnd);
    const bool extra = rnd.Percent(6);
    if (count == 0 && !extra) {
        // Half of the songs without recordings get an empty "mm" and half none at all, so that
        // readers meet both forms.
        if (rnd.Percent(50)) song.AddNewNode("mm");
        return;
    }
    TXMLNode* mm = song.AddNewNode("mm");
    const std::string folder = AudioBase + FourDigits(number) + "/";
    for (int i = 0; i < count; ++i) {
        // Only a song from the secondary source makes this draw; in other songs these entries are
        // all "mf".
        const char* name = secondaryOnly && rnd.Percent(30) ? "mf2" : "mf";
        AddRecording(*mm, name, folder + AudioFileName(rnd, number, lyrics, i), sample::MakeSinger(rnd));
    }
    // Passing `count` as the index carries the numbering on: after two recordings a numbered name
    // ends in 3.
    if (extra)
        AddRecording(*mm, "mf2", folder + AudioFileName(rnd, number, lyrics, count), sample::MakeSinger(rnd));
    AddOddRecordings(*mm, rnd, number);
}

// ------------------------------------------------------------------ revision

// Days since 1970-01-01 to year, month and day (proleptic Gregorian calendar).
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
    // Moves day 0 to 1 March of year 0, so that a leap day is the last day of its year. For 14610
    // the sum is 734078: era 5, day 3593 of the era, year 9, day 306 of that year, and so
    // 2010-01-01.
    days += 719468;
    // Division rounds towards zero, so days before the shifted origin need this correction to land
    // in the era below.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0; five of them in a row have 153 days.
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the shifted year but belong to the next calendar year.
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Uses plain arithmetic without time zone or locale. The seconds must not be negative, or the
// remainder would be too.
std::string StampText(int64_t seconds) {
    int year, month, day;
    CivilFromDays(seconds / 86400, year, month, day);
    const int inDay = static_cast<int>(seconds % 86400);
    return std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day) + " " +
           TwoDigits(inDay / 3600) + ":" + TwoDigits(inDay / 60 % 60) + ":" + TwoDigits(inDay % 60);
}

// Revisions grow with the song number: the server numbered the songs as they were entered.
void AddRevision(TXMLNode& song, TSampleRandom& rnd, int number) {
    // Each song owns three revision numbers and a slot of six hours, so neither value can overlap
    // with a neighbour's. Song 1 gets a number from 3 to 5 and a time from 06:00:00 to 11:59:59 on
    // the first day; song 2 starts at 6 and 12:00:00.
    constexpr int64_t FirstRevision = 14610LL * 86400; // 2010-01-01
    constexpr int SecondsPerSong = 6 * 3600;
    song.AddNewNode("rn", std::to_string(number * 3 + rnd.Below(3)));
    song.AddNewNode("date",
                    StampText(FirstRevision + int64_t{number} * SecondsPerSong + rnd.Below(SecondsPerSong)));
}

// The calls run in a fixed order that sets both the order of the fields and the use of the song's
// stream. Whether the song is secondary is drawn first, because the texts and the recordings
// depend on it.
void AddSong(TXMLNode& songs, int number) {
    TSampleRandom rnd = SongRandom(number);
    TXMLNode* song = songs.AddNewNode("n" + FourDigits(number));
    const bool secondaryOnly = rnd.PerMille(5);
    const TLyrics lyrics = sample::MakeLyrics(rnd, true);
    AddTexts(*song, secondaryOnly ? SecondaryTexts(rnd, number, lyrics) : PrimaryTexts(rnd, number, lyrics));
    AddDetails(*song, rnd, number);
    AddWikiName(*song, rnd, number, lyrics);
    AddOldFields(*song, rnd, number);
    AddRecordings(*song, rnd, number, lyrics, secondaryOnly);
    AddRevision(*song, rnd, number);
}

} // namespace

void BuildSampleDatabase(TVdData& db, int songCount) {
    db.ClearData(false);
    db.SetName("vd");
    TXMLNode* songs = db.Songs();
    // Numbers start at 1, as in the names; a count of zero leaves the database without songs.
    for (int number = 1; number <= songCount; ++number)
        AddSong(*songs, number);
}

} // namespace vdp
