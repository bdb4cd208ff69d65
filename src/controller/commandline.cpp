/*
 * Turns the argument list into one TCommandLine, and such a request back into arguments.
 * ParseCommandLine gives the list to a TParser, which walks it once, gathers song and search in
 * FLine and stops at the first error. Fail replaces whatever was gathered, so a result holds
 * either a request or an error. Help and version are applied after the walk and win over a song or
 * search. RequestArgs writes the long options that the same parser reads back; the text functions
 * only build strings.
 */
#include "controller/commandline.h"

#include "songs/vddata.h"
#include "util/appversion.h"
#include "util/numbers.h"

#include <algorithm>
#include <optional>

namespace vdp {

namespace {

// A search longer than this is no search anyone typed.
constexpr size_t MaxSearchLength = 1000;
// Song names hold four digits ("n0012").
constexpr int MaxSongNumber = 9999;

// The arguments the self-update's hand-over starts the program with; they ask for nothing.
bool IsHandOverMarker(const std::string& arg) {
    return arg == "--upgrading" || arg == "--restart_updated";
}

// Digits only, so a sign, a space or an empty text gives no number. Leading zeros pass: "0012"
// gives 12. The length is checked before the conversion, which therefore never sees a number too
// large for it; "0000000012" is refused for its ten characters.
std::optional<int> SongNumber(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int64_t n = StrToInt64(text, 0);
    // Updates add songs after the shipped ones: any four-digit number is asked for, and the
    // window says when the database has no such song.
    if (n < 1 || n > MaxSongNumber) return std::nullopt;
    return int(n);
}

std::string SongRange() {
    return "songs are numbered 1 to " + std::to_string(MaxSongNumber);
}

class TParser {
public:
    explicit TParser(const std::vector<std::string>& args) : FArgs(args) {}

    TCommandLine Run() {
        bool help = false, version = false, optionsEnd = false;
        // FAt is a member because Option moves it on when it takes the next argument as a value;
        // the loop's own step then passes that value.
        for (FAt = 0; FAt < FArgs.size() && FLine.Action != TCommandLine::caError; ++FAt) {
            const std::string& arg = FArgs[FAt];
            // An empty argument and a lone "-" also go to TakeSong, which refuses them as no song
            // number. After "--" even "--help" is read as a song, and fails there.
            if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
                TakeSong(arg, "");
            } else if (arg == "--") {
                optionsEnd = true;
            } else if (arg == "-h" || arg == "--help") {
                help = true;
            } else if (arg == "--version") {
                version = true;
            } else if (IsHandOverMarker(arg)) {
                continue;
            } else if (std::string value; Option(arg, "--song", value)) {
                // If Option has just failed for a missing value, TakeSong sees caError and
                // returns, so the first message stays.
                TakeSong(value, "--song");
            } else if (Option(arg, "--search", value)) {
                TakeSearch(value);
            } else {
                Fail("unknown option '" + arg + "'");
            }
        }
        // An error wins over help and version: "--help --bogus" reports the unknown option.
        if (FLine.Action == TCommandLine::caError) return FLine;
        if (help)
            FLine.Action = TCommandLine::caHelp;
        else if (version)
            FLine.Action = TCommandLine::caVersion;
        return FLine;
    }

private:
    // "--name value" or "--name=value"; false when `arg` is not that option. A missing value
    // fails the parse (and answers true: the option was recognised).
    bool Option(const std::string& arg, const std::string& name, std::string& value) {
        // Searching backwards from position 0 tests only the start of the argument. "--song="
        // counts as recognised with an empty value, which TakeSong or TakeSearch then refuses.
        if (arg.rfind(name + "=", 0) == 0) {
            value = arg.substr(name.size() + 1);
            return true;
        }
        if (arg != name) return false;
        if (FAt + 1 >= FArgs.size()) {
            Fail(name == "--song" ? "--song needs a song number" : "--search needs a text to search for");
            value.clear();
            return true;
        }
        // The next argument is taken whatever it looks like, so "--search --help" searches for
        // "--help".
        value = FArgs[++FAt];
        return true;
    }

    void TakeSong(const std::string& text, const std::string& option) {
        if (FLine.Action == TCommandLine::caError) return;
        const std::optional<int> song = SongNumber(text);
        if (!song) {
            if (!option.empty())
                Fail("--song needs a song number, not '" + text + "' (" + SongRange() + ")");
            else
                Fail("'" + text + "' is not a song number (" + SongRange() +
                     "); to look for words, use --search");
            return;
        }
        // 0 can mean "no song yet" because SongNumber never gives 0. Giving the same number twice
        // is refused too.
        if (FLine.Song != 0) {
            Fail("one song at a time: '" + text + "' follows song " + std::to_string(FLine.Song));
            return;
        }
        FLine.Song = *song;
    }

    void TakeSearch(const std::string& text) {
        if (FLine.Action == TCommandLine::caError) return;
        if (FLine.HasSearch) return Fail("--search can be given once");
        if (text.empty()) return Fail("--search needs a text to search for");
        if (text.size() > MaxSearchLength)
            return Fail("the search text is too long (at most " + std::to_string(MaxSearchLength) +
                        " characters)");
        FLine.Search = text;
        FLine.HasSearch = true;
    }

    // The reset drops a song or search read earlier, so no half-read request can be acted on. The
    // caError set here is also what ends the loop in Run.
    void Fail(const std::string& error) {
        FLine = {};
        FLine.Action = TCommandLine::caError;
        FLine.Error = error;
    }

    // A reference, not a copy: the list must outlive the parser, as it does in ParseCommandLine,
    // where the parser is a temporary.
    const std::vector<std::string>& FArgs;
    size_t FAt = 0;
    TCommandLine FLine;
};

} // namespace

std::string TCommandLine::SongName() const {
    return Song > 0 ? "n" + ZFill(Song, 4) : std::string();
}

TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
    return TParser(args).Run();
}

std::string UsageText() {
    return "Usage: vdp [OPTION]... [SONG]\n"
           "Veladrin Player: find, read and play the Veladrin songs.\n"
           "\n"
           "  SONG, --song SONG  open the song with this number (" +
           SongRange() +
           ")\n"
           "  --search TEXT      open with TEXT in the search box and the songs it finds listed\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "When Veladrin Player is already running with the same data folder, the song or the search\n"
           "is handed to that window, which comes to the front, and this start ends.\n"
           "\n"
           "Exit status: 0 when all went well, 2 when the command line could not be read.\n";
}

std::string VersionText() {
    return "Veladrin Player " + AppVersion() + "\n";
}

std::string CommandLineErrorText(const TCommandLine& line) {
    return "vdp: " + line.Error + "\nTry 'vdp --help' for more information.\n";
}

// Option and value go as separate arguments, so a search that starts with "-" or holds "=" comes
// back unchanged. A line with neither song nor search gives an empty list; the action itself is
// not carried.
std::vector<std::string> RequestArgs(const TCommandLine& line) {
    std::vector<std::string> args;
    if (line.Song > 0) args.insert(args.end(), {"--song", std::to_string(line.Song)});
    if (line.HasSearch) args.insert(args.end(), {"--search", line.Search});
    return args;
}

} // namespace vdp
