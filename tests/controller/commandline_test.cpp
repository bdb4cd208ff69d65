// The program's command line: each way of asking for a song or a search, the help and the
// version, and every way of getting it wrong.

#include "controller/commandline.h"
#include "songs/vddata.h"
#include "util/appversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vdp {
namespace {

// Feeds argument lists to ParseCommandLine and compares each resulting TCommandLine as a whole
// with one built by the two small helpers, so a row pins the song, the search and the action
// together. Wrong arguments come back as a TCommandLine too, with caError and a message that
// CommandLineErrorText turns into what the user sees. A good request is also sent through
// RequestArgs and parsed again, since that is the form in which one start passes it on. The usage
// and version texts are checked last.
TCommandLine Request(int song, const std::string& search = "", bool hasSearch = false) {
    TCommandLine line;
    line.Song = song;
    line.Search = search;
    line.HasSearch = hasSearch;
    return line;
}

// Leaves song and search at their defaults, so a row expecting this also expects that nothing else
// was read.
TCommandLine Action(TCommandLine::TAction action) {
    TCommandLine line;
    line.Action = action;
    return line;
}

TEST(CommandLine, ReadsSongsSearchesHelpAndVersion) {
    // Args starts with the first real argument, not the program name: an empty list is a plain
    // start and gives song 0, meaning no song asked for.
    const struct {
        std::vector<std::string> Args;
        TCommandLine Expected;
    } cases[] = {
        {{}, Request(0)},
        {{"12"}, Request(12)},
        {{"0012"}, Request(12)},
        {{"1"}, Request(1)},
        {{std::to_string(SongCount)}, Request(SongCount)},
        {{"5028"}, Request(5028)}, // added by an update
        {{"--song", "345"}, Request(345)},
        {{"--song=345"}, Request(345)},
        {{"--search", "jaya radha"}, Request(0, "jaya radha", true)},
        {{"--search=jaya radha"}, Request(0, "jaya radha", true)},
        // The value is taken as it stands, even one that looks like an option.
        {{"--search", "-x"}, Request(0, "-x", true)},
        {{"--search", "gopi", "7"}, Request(7, "gopi", true)},
        {{"--", "12"}, Request(12)},
        // The self-update's hand-over starts the program with these; they ask for nothing.
        {{"--upgrading"}, Request(0)},
        {{"--restart_updated", "12"}, Request(12)},
        {{"--help"}, Action(TCommandLine::caHelp)},
        {{"-h"}, Action(TCommandLine::caHelp)},
        {{"12", "--help"},
         [] {
             // Neither helper sets both a song and an action, so this row builds its own: help
             // wins, yet the 12 read before it stays in the result.
             TCommandLine help = Request(12);
             help.Action = TCommandLine::caHelp;
             return help;
         }()},
        {{"--version"}, Action(TCommandLine::caVersion)},
        {{"--version", "--help"}, Action(TCommandLine::caHelp)},
    };
    for (const auto& c : cases) {
        // The brackets keep argument borders visible in a failure: [--search][jaya radha] is two
        // arguments, [--search=jaya radha] is one.
        std::string shown;
        for (const std::string& arg : c.Args)
            shown += "[" + arg + "]";
        EXPECT_EQ(ParseCommandLine(c.Args), c.Expected) << shown;
    }
}

// Messages are compared word for word. Several rows sit just past a limit: 1001 characters against
// 1000, song 10000 against 9999. 99999999999 does not fit a 32-bit int and must be refused like
// other bad numbers, not wrapped into range. The upper limit is 9999 and not SongCount, because
// updates add songs beyond it.
TEST(CommandLine, WrongArgumentsSayWhatIsWrong) {
    const struct {
        std::vector<std::string> Args;
        std::string Error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"--songs=12"}, "unknown option '--songs=12'"},
        {{"--search"}, "--search needs a text to search for"},
        {{"--search="}, "--search needs a text to search for"},
        {{"--search", "a", "--search", "b"}, "--search can be given once"},
        {{"--search", std::string(1001, 'a')}, "the search text is too long (at most 1000 characters)"},
        {{"--song"}, "--song needs a song number"},
        {{"--song", "abc"}, "--song needs a song number, not 'abc' (songs are numbered 1 to 9999)"},
        {{"--song=0"}, "--song needs a song number, not '0' (songs are numbered 1 to 9999)"},
        {{"krishna"},
         "'krishna' is not a song number (songs are numbered 1 to 9999); to look for words, use "
         "--search"},
        {{"10000"},
         "'10000' is not a song number (songs are numbered 1 to 9999); to look for words, use --search"},
        {{"-12"}, "unknown option '-12'"},
        {{"--", "-12"},
         "'-12' is not a song number (songs are numbered 1 to 9999); to look for words, use "
         "--search"},
        {{"12abc"},
         "'12abc' is not a song number (songs are numbered 1 to 9999); to look for words, use --search"},
        {{"99999999999"},
         "'99999999999' is not a song number (songs are numbered 1 to 9999); to look for words, "
         "use --search"},
        {{"12", "13"}, "one song at a time: '13' follows song 12"},
        {{"12", "--song", "13"}, "one song at a time: '13' follows song 12"},
        // An error is not hidden by a later --help.
        {{"--bogus", "--help"}, "unknown option '--bogus'"},
        {{"--version", "--song"}, "--song needs a song number"},
    };
    for (const auto& c : cases) {
        const TCommandLine line = ParseCommandLine(c.Args);
        EXPECT_EQ(line.Action, TCommandLine::caError) << c.Error;
        EXPECT_EQ(line.Error, c.Error);
        // An error leaves no half-read request behind: in "12 13" the 12 was valid when read, but
        // Song must still be 0, and a repeated --search must not keep its first text.
        EXPECT_EQ(line.Song, 0) << c.Error;
        EXPECT_FALSE(line.HasSearch) << c.Error;
    }
    // The parser's message is bare; the program name, the hint and the line ends are added here.
    EXPECT_EQ(CommandLineErrorText(ParseCommandLine({"--bogus"})),
              "vdp: unknown option '--bogus'\nTry 'vdp --help' for more information.\n");
}

// What one start hands to the running program reads back to the same request there.
TEST(CommandLine, TheHandedOverRequestReadsBackTheSame) {
    // The search texts "--song 12" and "-" look like options, so RequestArgs has to write them in
    // a way that reads back as text.
    const std::vector<std::vector<std::string>> starts = {
        {}, {"12"}, {"--song=7"}, {"--search", "--song 12"}, {"--search", "-"}, {"9", "--search", "gaura"},
    };
    for (const auto& args : starts) {
        const TCommandLine line = ParseCommandLine(args);
        // Only a request that runs is handed over, so a list that fails to parse stops the test
        // here.
        ASSERT_EQ(line.Action, TCommandLine::caRun);
        EXPECT_EQ(ParseCommandLine(RequestArgs(line)), line);
    }
    // No song must give no argument at all, since a written song 0 would be refused on reading.
    EXPECT_EQ(RequestArgs(Request(0)), std::vector<std::string>{});
    // The number is padded to four digits, 12 becoming n0012, while song 0 has an empty name
    // instead of n0000.
    EXPECT_EQ(Request(12).SongName(), "n0012");
    EXPECT_EQ(Request(SongCount).SongName(), "n5018");
    EXPECT_EQ(Request(0).SongName(), "");
}

TEST(CommandLine, HelpAndVersionTexts) {
    EXPECT_EQ(VersionText(), "Veladrin Player " + AppVersion() + "\n");
    const std::string usage = UsageText();
    // Searching backwards from position 0 can match only at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(usage.rfind("Usage: vdp [OPTION]... [SONG]\n", 0), 0u) << usage;
    for (const char* option : {"--song SONG", "--search TEXT", "--help", "--version", "1 to 9999"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

} // namespace
} // namespace vdp
