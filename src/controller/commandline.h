#pragma once
// The program's command line: what a start asks for (a song, a search, the help or the version),
// read before any window or display exists, and the same request in the form a start hands to the
// program already running on its data folder.

#include <string>
#include <vector>

namespace vdp {

struct TCommandLine {
    enum TAction { caRun, caHelp, caVersion, caError };
    TAction Action = caRun;
    // The song to open, 1 to 9999; 0 for none.
    int Song = 0;
    // The search to open with; only when HasSearch.
    std::string Search;
    bool HasSearch = false;
    // What was wrong (caError), one line without the program's name.
    std::string Error;

    // The song's node name ("n0012"); empty without a song.
    std::string SongName() const;
    bool operator==(const TCommandLine&) const = default;
};

// Reads the arguments after the program's name.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

// What --help prints.
std::string UsageText();
// What --version prints: the name and the version, one line.
std::string VersionText();
// The message for a command line that could not be read, as printed on standard error.
std::string CommandLineErrorText(const TCommandLine& line);

// The request as arguments that ParseCommandLine reads back to the same song and search.
std::vector<std::string> RequestArgs(const TCommandLine& line);

} // namespace vdp
