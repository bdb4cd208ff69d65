// vdp-tool: looks into song databases and other documents from the command line, shows the
// search keys of a text, writes the sample song database that ships with the program, plays an
// MP3 through the program's player, writes vdp-server's demo data and runs the song-data update.

#include "audio/mpg123lib.h"
#include "audio/uos.h"
#include "demo_data.h"
#include "platform/platform.h"
#include "sample_db.h"
#include "settings/vdsetup.h"
#include "songs/normalize.h"
#include "songs/vddata.h"
#include "tool_pdf.h"
#include "tool_playlist.h"
#include "tool_release.h"
#include "tool_update.h"
#include "util/filelock.h"
#include "util/files.h"
#include "util/numbers.h"
#include "util/strutil.h"
#include "xmlstore/streams.h"
#include "xmlstore/xmlfile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vdp {

namespace {

// Scripts see these values and PrintHelp spells them out in its last line, so change both
// together. RunCommand maps exceptions to them: EUsageError becomes 2, every other std::exception
// 1.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// A failure the user has to hear about: a missing, unreadable or damaged file.
class EToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Arguments the command cannot work with.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TArgs = std::vector<std::string>;

// One row of the Commands table. Main finds it by Name and checks the argument count, RunCommand
// calls Run, and PrintHelp and UsageError print the texts.
struct TCommand {
    const char* Name;
    // Both bounds are inclusive and leave out the command's own name. Options and their values
    // count too: page allows 3 to 7, its three operands plus two option pairs. The Run functions
    // index up to MinArgs - 1 without asking, so lowering a minimum needs a check there.
    size_t MinArgs, MaxArgs;
    // May run over several lines, as playlist's does. The first gets its "vdp-tool " in front when
    // printed, the others must bring their own.
    const char* Synopsis;
    const char* Help;
    void (*Run)(const TArgs& args);
};

// Writes by length, so a zero byte or a percent sign in a document goes out unchanged. The result
// is not looked at here: RunCommand checks stdout once the command is done.
void Print(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Goes to standard error, so that a message never mixes with a document or list piped from
// standard output.
void PrintError(const std::string& text) {
    std::fprintf(stderr, "vdp-tool: %s\n", text.c_str());
}

// ------------------------------------------------------------------ documents

// An empty OUT is a wrong argument; caught before any work is done.
void RequireOutputName(const std::string& path) {
    if (path.empty()) throw EUsageError("the output file name is empty");
}

// The compressed form, written through a temporary file so a failure leaves OUT as it was.
void SaveCompressed(TCompressedXmlFile& doc, const std::string& path) {
    // Save takes no path; it writes to the document's FileName, which therefore has to be set
    // first.
    doc.FileName = Utf8ToUtf16(path);
    try {
        doc.Save();
    } catch (const EFileStreamError& e) {
        // Adds the path to the message. Other exceptions pass through as they are and still end in
        // status 1 by way of RunCommand.
        throw EToolError(path + ": cannot write (" + e.what() + ")");
    }
}

// ------------------------------------------------------------------ commands

void RunCat(const TArgs& args) {
    TCompressedXmlFile doc;
    LoadDocument(doc, args[0]);
    Print(doc.IndentedText2("\t"));
}

void RunPack(const TArgs& args) {
    // Checked before IN is loaded, so a bad OUT counts as a usage error (2) even when IN is
    // damaged too.
    RequireOutputName(args[1]);
    TCompressedXmlFile doc;
    LoadDocument(doc, args[0]);
    SaveCompressed(doc, args[1]);
}

// The rows of the program's song list: number, a blank, title.
// Why a song is where it is in the list: the kind of fit, how close together its words stand,
// and each word of the query with the song's word it matched, that word's text and line.
std::string Why(const TRankedSong& ranked) {
    static const char* const Texts[] = {"lyrics", "translation", "native"};
    static const char* const Together[] = {"in one line, in order", "in one line", "apart"};
    std::string why = std::string("    ") + FitKindName(ranked.Kind);
    if (!ranked.PhraseIn.empty()) why += " in the " + ranked.PhraseIn;
    // Indexed by ranked.Together, from 0 for the closest to 2 for words that stand apart. The
    // clamp keeps a value outside that range from reading past the array.
    if (!ranked.Why.empty()) why += std::string("; words ") + Together[std::clamp(ranked.Together, 0, 2)];
    if (ranked.Missing > 0) why += "; " + std::to_string(ranked.Missing) + " missing";
    char weight[32];
    std::snprintf(weight, sizeof weight, "; weight %.2f", ranked.Score);
    why += weight;
    for (size_t i = 0; i < ranked.Why.size(); ++i) {
        const TWordFit& fit = ranked.Why[i];
        why += i == 0 ? ": " : ", ";
        why += fit.Query + (fit.Slips ? "~" : "=") + fit.Word + (fit.Prefix ? "..." : "") +
               (fit.Joined ? " (joined otherwise)" : "");
        if (fit.Slips) why += " (" + std::to_string(fit.Slips) + (fit.Slips == 1 ? " slip)" : " slips)");
        // Line counts from 0 and is printed from 1. fit.Text picks the name from Texts, whose
        // order has to follow the numbering of the song's texts.
        why += std::string(" ") + Texts[fit.Text] + ":" + std::to_string(fit.Line + 1);
    }
    return why + "\n";
}

// search DB QUERY [--why]: the songs in the order the window lists them.
void RunSearch(const TArgs& args) {
    TArgs rest;
    bool why = false;
    // The flag may stand anywhere among the arguments, so "vd.db --why love" and "vd.db love
    // --why" both leave vd.db and love in rest. A query that is itself "--why" cannot be searched
    // for.
    for (const std::string& arg : args)
        if (arg == "--why")
            why = true;
        else
            rest.push_back(arg);
    // The table's 2 to 3 arguments cannot tell the flag from an operand: "vd.db --why" and three
    // plain words both get past Main and are stopped here.
    if (rest.size() != 2) throw EUsageError("search takes a database and a query");
    TVdData db;
    LoadDocument(db, rest[0]);
    const TRanking ranking = db.SearchRanked(rest[1], why);
    std::string rows;
    for (const TRankedSong& ranked : ranking.Songs) {
        // A song's name is "n" and its number padded to four digits, so "n0012" prints as "0012".
        rows += ranked.Song->Name().substr(1, 4) + " " + ranked.Song->Titles() + "\n";
        // Reasons are printed just for a ranking by fit. In any other order the rows stay plain,
        // even with --why.
        if (why && ranking.Order == TRanking::roRanked) rows += Why(ranked);
    }
    Print(rows);
}

// A kind of search key: the word typed on the command line and the function that makes the key
// from UTF-8 text. The lambdas in the table capture nothing, which is what lets them turn into
// plain function pointers.
struct TKeyKind {
    const char* Name;
    std::string (*Key)(const std::string& text);
};

// Roman keys are made from UTF-16, English ones from the UTF-8 bytes as given. The consonants key
// is the roman key put through RemoveVocalsA, so a change to the roman rules changes both.
const TKeyKind KeyKinds[] = {
    {"roman", [](const std::string& text) { return NormalizeRomanW2A(Utf8ToUtf16(text)); }},
    {"english", [](const std::string& text) { return NormalizeEnglishW2A(text); }},
    {"consonants",
     [](const std::string& text) { return RemoveVocalsA(NormalizeRomanW2A(Utf8ToUtf16(text))); }},
};

void RunKey(const TArgs& args) {
    for (const TKeyKind& kind : KeyKinds)
        if (args[0] == kind.Name) {
            Print(kind.Key(args[1]) + "\n");
            return;
        }
    // Reached when no kind has exactly this name; the comparison minds upper and lower case.
    throw EUsageError("unknown key kind \"" + args[0] + "\"");
}

void RunSample(const TArgs& args) {
    RequireOutputName(args[0]);
    TVdData db;
    BuildSampleDatabase(db);
    SaveCompressed(db, args[0]);
}

// Reads the options "--setup SETUP" and "--media DIR" from args[from] on.
void ReadPageOptions(const TArgs& args, size_t from, std::string& setupFile, std::string& mediaDir) {
    // Options come in pairs, hence the step of two. For page they start at index 3: with five
    // arguments i is 3 and the value is args[4]; with four, the option at 3 has no value and is
    // refused. An option given twice keeps its last value, and one not given leaves the caller's
    // string as it was.
    for (size_t i = from; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) throw EUsageError("\"" + args[i] + "\" needs a value");
        if (args[i] == "--setup")
            setupFile = args[i + 1];
        else if (args[i] == "--media")
            mediaDir = args[i + 1];
        else
            throw EUsageError("unknown option \"" + args[i] + "\"");
    }
}

TVdSong& FindSong(TVdData& db, const std::string& dbFile, const std::string& number) {
    // Pads the number to build the child's name: "12" looks up "n0012". The cast gives null both
    // for a missing child and for one that is not a song.
    auto* song = dynamic_cast<TVdSong*>(db.Songs()->ChildByName("n" + ZFill(number, 4)));
    // The number must also be numeric in its own right, so that other text which happens to
    // complete a child's name is not taken for a song.
    if (!song || !IsNumeric2(number)) throw EToolError(dbFile + ": no song " + number);
    // The song belongs to db, so the reference must not be used after db is gone.
    return *song;
}

// The song page as the program shows it: page DB NNNN head|body [--setup SETUP] [--media DIR].
void RunPage(const TArgs& args) {
    // Once this has passed, anything other than "head" means the body, which the choice at the end
    // relies on.
    if (args[2] != "head" && args[2] != "body") throw EUsageError("the page part is \"head\" or \"body\"");
    std::string setupFile, mediaDir;
    ReadPageOptions(args, 3, setupFile, mediaDir);
    TVdData db;
    LoadDocument(db, args[0]);
    TVdSetup setup;
    // Without --setup the page uses the layout of a freshly made TVdSetup.
    if (!setupFile.empty()) LoadDocument(setup, setupFile);
    // Set before the HTML is made, since the page shows downloads from this folder.
    db.SetMediaDir(Utf8ToUtf16(mediaDir));
    TVdSong& song = FindSong(db, args[0], args[1]);
    Print(args[2] == "head" ? song.HTMLHead(setup.PageLayout()) : song.HTMLBody(setup.PageLayout()));
}

// The song page for paper as a PDF file: pdf DB NNNN OUT [--setup SETUP].
void RunPdf(const TArgs& args) {
    std::string setupFile, mediaDir;
    ReadPageOptions(args, 3, setupFile, mediaDir);
    // ReadPageOptions is shared with page and accepts --media, so pdf has to turn it down itself.
    if (!mediaDir.empty()) throw EUsageError("pdf takes no \"--media\"");
    RequireOutputName(args[2]);
    TVdData db;
    LoadDocument(db, args[0]);
    TVdSetup setup;
    if (!setupFile.empty()) LoadDocument(setup, setupFile);
    TVdSong& song = FindSong(db, args[0], args[1]);
    std::string error;
    // The document title is number and titles, as in "12. Title", here without the zero padding of
    // the search list. A false return leaves the reason in error.
    if (!WriteToolPdf(song.HTMLPrint(setup.PageLayout()),
                      std::to_string(song.Number()) + ". " + song.Titles(), args[2], error))
        throw EToolError(error);
}

// ------------------------------------------------------------------ playlists

// playlist list|export|import: the data folder's playlists and playlist files (tool_playlist.h).
void RunPlaylist(const TArgs& args) {
    // The playlist tool reports through standard exceptions. Bad arguments (invalid_argument, a
    // logic_error) become status 2 with the usage line, runtime failures status 1.
    try {
        RunPlaylistTool(args);
    } catch (const std::invalid_argument& e) {
        throw EUsageError(e.what());
    } catch (const std::runtime_error& e) {
        throw EToolError(e.what());
    }
}

// ------------------------------------------------------------------ audio

// Plays FILE to its end through the player the program uses: a user's check that sound works.
void RunPlay(const TArgs& args) {
    // Tested first so that a missing file gets its own message, not the one about an unplayable
    // MP3.
    if (!FileExists_W(Utf8ToUtf16(args[0]))) throw EToolError(args[0] + ": no such file");
    // Declared before the player, so it is destroyed after it: the player's library was given a
    // reference to this platform.
    THeadlessPlatform desktop;
    TUos player(std::make_unique<TPortAudioMpg123Library>(desktop));
    bool ended = false;
    // Set before Play, so no status change can be missed. It writes to the local ended, which the
    // loop below waits on.
    player.OnStatus = [&ended](TUos& p) {
        if (p.Status() == usAv2) ended = true;
    };
    player.Play(args[0]);
    // The order of the checks picks the message: libraries that did not load, then a sound device
    // that failed, and just then the file itself.
    if (player.Status() == usErrorLib) throw EToolError("the audio libraries could not be loaded");
    if (player.Status() != usPlaying)
        throw EToolError(player.DeviceFailed()
                             ? player.OpenError()
                             : args[0] + ": not a playable MP3 file (" + player.OpenError() + ")");
    Print("length " + std::to_string(player.LengthMs()) + "\n");
    // Standard output to a pipe is buffered. Without the flush a reader would get the length
    // together with "end", after the whole file had played.
    std::fflush(stdout);
    // No window loop here: run the end call posted by the playback thread ourselves.
    while (!ended) {
        desktop.ProcessMessages();
        // Keeps the loop from using a whole processor; the end is noticed some 20 ms late at
        // worst.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Print("end\n");
}

// ------------------------------------------------------------------ update server

void RunDemo(const TArgs& args) {
    RequireOutputName(args[0]);
    try {
        WriteDemoData(args[0]);
    } catch (const EFileStreamError& e) {
        throw EToolError(args[0] + ": cannot write (" + e.what() + ")");
    }
}

// The result page goes to stdout; an error line on it makes the run a failure.
void RunUpdate(const TArgs& args) {
    const TUpdateResult result = RunSongDataUpdate(args[0], args[1]);
    // Printed before the failure is thrown, so the user gets the page with its error line as well
    // as status 1.
    Print(result.Page + "\n");
    if (result.Failed) throw EToolError("the update reported an error");
}

// ------------------------------------------------------------------ releases

void RunKeygen(const TArgs& args) {
    const bool keep = args[0] == "--keep";
    // Leaves the file names alone: "--keep my.key my.pub" becomes my.key, my.pub, and files[0] is
    // the private key either way.
    const TArgs files(args.begin() + (keep ? 1 : 0), args.end());
    // The table allows one to three arguments, which would let through "--keep" alone or three
    // file names; both are refused here.
    if (files.empty() || files.size() > 2) throw EUsageError("keygen needs KEYFILE and at most PUBFILE");
    RequireOutputName(files[0]);
    try {
        Print(MakeSigningKey(files[0], files.size() > 1 ? files[1] : "", keep) + "\n");
    } catch (const std::runtime_error& e) {
        throw EToolError(e.what());
    }
}

void RunSign(const TArgs& args) {
    try {
        SignFile(args[0], args[1]);
    } catch (const std::runtime_error& e) {
        throw EToolError(e.what());
    }
}

void RunRelease(const TArgs& args) {
    try {
        WriteRelease(args[0], args[1], args[2], args[3]);
    } catch (const std::runtime_error& e) {
        throw EToolError(e.what());
    }
}

// Searched from top to bottom by FindCommand and listed by PrintHelp in this order. A new command
// that writes a file also needs its case in WrittenPath, or LockOutput takes no lock for it.
const TCommand Commands[] = {
    {"cat", 1, 1, "cat FILE", "print a document (plain or compressed) as tab-indented text", RunCat},
    {"pack", 2, 2, "pack IN OUT", "write the document IN compressed to OUT", RunPack},
    {"search", 2, 3, "search DB QUERY [--why]",
     "list the songs of DB that QUERY finds, best match first as the window lists them (\"\" lists all); "
     "--why "
     "adds how each fits: the kind of fit, the words matched, their texts and lines",
     RunSearch},
    {"key", 2, 2, "key roman|english|consonants TEXT", "print the search key of TEXT", RunKey},
    {"sample", 1, 1, "sample OUT", "write the sample song database to OUT (compressed)", RunSample},
    {"page", 3, 7, "page DB NNNN head|body [--setup SETUP] [--media DIR]",
     "print a song page's head or body (settings from SETUP, downloads from the media folder DIR)", RunPage},
    {"pdf", 3, 5, "pdf DB NNNN OUT [--setup SETUP]",
     "write song NNNN's page for paper to the PDF file OUT (layout and font size from SETUP)", RunPdf},
    {"playlist", 1, 6,
     "playlist list DATA_DIR\n"
     "  vdp-tool playlist export DATA_DIR TITLE FILE [--media DIR]\n"
     "  vdp-tool playlist import DATA_DIR FILE [TITLE] [--media DIR]",
     "the playlists of the program's data folder DATA_DIR (vd.db, setup.db; recordings in the folder\n"
     "      \"media\" beside DATA_DIR, or DIR). list: a line per playlist: its place from 1, a tab, its "
     "title,\n"
     "      a tab, its number of entries. export: the first playlist titled TITLE to FILE, as M3U8, M3U or\n"
     "      XSPF by FILE's ending; a downloaded recording as its file's path, another as its URL. import: a\n"
     "      new playlist, titled TITLE or as FILE titles itself, of FILE's entries that are recordings of\n"
     "      the collection (by URL, path or file name); each entry that is not is printed on standard\n"
     "      output as \"not in the collection: ENTRY\", then \"added N of M entries to \"TITLE\"\". A bad "
     "FILE,\n"
     "      or one with nothing of the collection, ends with status 1 and setup.db as it was",
     RunPlaylist},
    {"play", 1, 1, "play FILE", "play the MP3 file FILE to its end (prints its length in ms, then \"end\")",
     RunPlay},
    {"demo", 1, 1, "demo DIR",
     "write vdp-server's demo data to DIR: master.db (the sample songs and newer revisions), audio/tone.mp3",
     RunDemo},
    {"update", 2, 2, "update DB URL",
     "update the song database DB from the update server at URL; prints the result page", RunUpdate},
    {"keygen", 1, 3, "keygen [--keep] KEYFILE [PUBFILE]",
     "make a signing key pair for program updates: the private key into KEYFILE (owner only), the public "
     "key printed and written to PUBFILE; --keep reuses an existing KEYFILE",
     RunKeygen},
    {"sign", 2, 2, "sign KEYFILE FILE", "write FILE.sig, FILE's signature with the private key in KEYFILE",
     RunSign},
    {"release", 4, 4, "release DIR PROGRAM VERSION KEYFILE",
     "offer PROGRAM as VERSION in vdp-server's data folder DIR (copied, signed, its signed manifest and "
     "version.xml written)",
     RunRelease},
};

// ------------------------------------------------------------------ command line

void PrintHelp() {
    std::string text = "usage: vdp-tool COMMAND ARGUMENTS...\n\n";
    for (const TCommand& command : Commands) {
        text += "  vdp-tool " + std::string(command.Synopsis) + "\n";
        text += "      " + std::string(command.Help) + "\n";
    }
    text +=
        "\nCommands that write a file take turns: each holds a lock on FILE.lock (for a folder DIR/.lock)\n"
        "while it runs. A file in the data folder of a running Veladrin Player is not written: the\n"
        "command says so and ends with status 1.\n";
    text += "\nExit status: 0 done, 1 a file was missing, damaged or not written, 2 wrong arguments.\n";
    Print(text);
}

// Reports and returns the status; it does not end the program. command is null when no known
// command was named, and then the general usage line is shown.
int UsageError(const std::string& problem, const TCommand* command) {
    PrintError(problem);
    if (command)
        std::fprintf(stderr, "usage: vdp-tool %s\n", command->Synopsis);
    else
        std::fprintf(stderr, "usage: vdp-tool COMMAND ARGUMENTS... (see vdp-tool --help)\n");
    return ExitUsage;
}

// Returns a pointer into the static table, good for the whole run, or null for an unknown name.
const TCommand* FindCommand(const std::string& name) {
    for (const TCommand& command : Commands)
        if (name == command.Name) return &command;
    return nullptr;
}

// The file (or folder) the command writes, if any. Two tools writing one file take turns: each
// holds an exclusive flock on "<file>.lock" (for a folder "<folder>/.lock") while it runs, and
// the folder's lock (FolderLockFile) shared.
std::string WrittenPath(const std::string& command, const TArgs& args, bool& folder) {
    folder = command == "demo" || command == "release";
    // The plain indexing here relies on Main having checked the argument count against the table.
    if (command == "pack") return args[1];
    if (command == "sample" || command == "update" || folder) return args[0];
    // "--keep my.key" writes my.key. "--keep" alone gives an empty path, thus no lock, and
    // RunKeygen then reports the wrong usage.
    if (command == "keygen") return args[0] == "--keep" ? (args.size() > 1 ? args[1] : "") : args[0];
    if (command == "sign") return args[1] + ".sig";
    return {};
}

// The locks a writing command holds: its file's own (tools take turns), and the folder's, shared
// (the running program holds that one exclusively: then nothing is written).
struct TOutputLocks {
    // Both are null for a command with no written path, and Folder is null for demo and release,
    // which write a whole folder. The locks last as long as this object.
    std::unique_ptr<TFileLock> Own, Folder;
};

TOutputLocks LockOutput(const TCommand& command, const TArgs& args) {
    bool folder = false;
    const std::string path = WrittenPath(command.Name, args, folder);
    // Also the way out for an empty output name, as in pack IN "": the command itself then refuses
    // it as a usage error.
    if (path.empty()) return {};
    std::string lockFile = path + ".lock";
    TOutputLocks locks;
    try {
        if (folder) {
            // The lock file lies inside the folder, so the folder must exist before it can be
            // locked. It stays behind even if the command fails later.
            std::filesystem::create_directories(path);
            lockFile = path + "/.lock";
        } else if (std::filesystem::path(path).has_parent_path()) {
            // Likewise for a single file, whose lock lies beside it. A bare name such as "out.db"
            // has no parent and needs nothing made.
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        }
        // Waits as long as another tool holds it. The folder's lock is only tried, because the
        // player may stay open for hours; whether it was got is asked below.
        locks.Own = std::make_unique<TFileLock>(lockFile, TFileLock::lwBlock);
        if (!folder) locks.Folder = std::make_unique<TFileLock>(FolderLockFile(path), TFileLock::lwTry, true);
    } catch (const std::exception& e) {
        throw EToolError(path + ": cannot write (" + e.what() + ")");
    }
    // Stands outside the try block, whose handler would otherwise wrap this message in "cannot
    // write (...)".
    if (locks.Folder && !locks.Folder->Held())
        throw EToolError(path +
                         ": its folder is in use by a running Veladrin Player; close the program first "
                         "(nothing was written)");
    return locks;
}

int RunCommand(const TCommand& command, const TArgs& args) {
    try {
        // Taken before the command reads anything, so an update or pack works on what the previous
        // tool left. Being local to the try block, the locks are released before a handler prints
        // its message.
        const TOutputLocks locks = LockOutput(command, args);
        command.Run(args);
    } catch (const EUsageError& e) {
        // This handler has to come first: EUsageError is a std::exception too and would otherwise
        // end as status 1.
        return UsageError(e.what(), &command);
    } catch (const std::exception& e) {
        PrintError(e.what());
        return ExitFailed;
    }
    // Print ignores write errors, so output lost to a full disk, say, shows up here. Without this
    // check the run would end with status 0.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        PrintError("cannot write the output");
        return ExitFailed;
    }
    return ExitOk;
}

int Main(const TArgs& args) {
    if (args.empty()) return UsageError("no command given", nullptr);
    // Looked at before the table, as help is not a command in it and takes no argument check.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintHelp();
        return ExitOk;
    }
    const TCommand* command = FindCommand(args[0]);
    if (!command) return UsageError("unknown command \"" + args[0] + "\"", nullptr);
    // size() is unsigned, and the subtraction cannot wrap because an empty list was refused above.
    if (args.size() - 1 < command->MinArgs || args.size() - 1 > command->MaxArgs)
        return UsageError("wrong number of arguments", command);
    // The command's name is dropped, so args[0] in every Run function is the first operand.
    return RunCommand(*command, TArgs(args.begin() + 1, args.end()));
}

} // namespace

} // namespace vdp

int main(int argc, char** argv) {
    return vdp::Main(vdp::TArgs(argv + 1, argv + argc));
}
