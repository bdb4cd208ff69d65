#pragma once
// Invented song texts for the sample database: verse in a Bengali-like romanisation with the
// spelling variety real transcriptions have, the same verse in Bengali script, and English
// translation, purport and notes.

#include "sample_random.h"

#include <string>
#include <vector>

namespace vdp::sample {

struct TLyrics {
    // Lines joined by CR LF.
    std::string Roman;
    std::string Native;
    // The first line's words in plain ASCII (for wiki page and file names).
    std::vector<std::string> TitleWords;
    int Lines = 0;
};

// 4 to 12 lines; with `mayOpenShort` the first line is sometimes shorter than nine characters.
TLyrics MakeLyrics(TSampleRandom& rnd, bool mayOpenShort);
// A vocabulary word in plain ASCII.
std::string PlainWord(TSampleRandom& rnd);

// About one line of English for each line of verse, CR LF between lines.
std::string MakeTranslation(TSampleRandom& rnd, int verseLines);
std::string MakePurport(TSampleRandom& rnd, int songNumber);
std::string MakeInfo(TSampleRandom& rnd, int songNumber);
std::string MakeSecondaryInfo(TSampleRandom& rnd, int songNumber);
std::string MakePlace(TSampleRandom& rnd);
// The song's date in one of the forms the collection uses ("1921-03-14", "March 1921", ...).
std::string MakeSongDate(TSampleRandom& rnd, int songNumber);
// A singer code or name as recordings carry it; empty for an unknown singer.
std::string MakeSinger(TSampleRandom& rnd);

} // namespace vdp::sample
