#include "demo_data.h"

#include "sample_db.h"
#include "server_songs.h"
#include "util/strutil.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace vdp {
namespace {

namespace fs = std::filesystem;

std::string SongName(int number) {
    std::string digits = std::to_string(number);
    return "n" + std::string(4 - digits.size(), '0') + digits;
}

// Revision dates after every shipped one, an hour apart.
std::string RevisionDate(int index) {
    const int day = 1 + index / 24, hour = index % 24;
    return "2026-01-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + " " +
           std::string(hour < 10 ? "0" : "") + std::to_string(hour) + ":00:00";
}

void SetRevision(TXMLNode& song, int rn, int index) {
    song.FindNode("rn", true)->SetValue(std::to_string(rn));
    song.FindNode("date", true)->SetValue(RevisionDate(index));
}

// A correction of a shipped song: a note in its information field, so the change shows.
void Correct(TXMLNode& song, int rn, int index) {
    TXMLNode* info = song.FindNode("i", true);
    info->SetValue(std::string(info->GetValue()) + (info->GetValue().empty() ? "" : " ") +
                   "Corrected in revision " + std::to_string(rn) + ".");
    SetRevision(song, rn, index);
}

// A song the shipped database does not have, made from the texts of a shipped one.
void AddNewSong(TXMLNode& songs, const TXMLNode& model, int number, int rn, int index) {
    TXMLNode* song = songs.AddNewNode(SongName(number));
    CopyTree(model, *song);
    song->FindNode("i", true)->SetValue("New song, revision " + std::to_string(rn) + ".");
    SetRevision(*song, rn, index);
}

void WriteMaster(const fs::path& file) {
    TVdData db;
    BuildSampleDatabase(db);
    TXMLNode& songs = *db.Songs();
    int rn = db.GetRN();
    const int corrected = DemoNewerSongs - DemoNewSongs;
    // Spread over the collection, in revision order unlike database order.
    for (int i = 0; i < corrected; ++i) {
        const int number = 1 + (i * 53 + 17) % SampleSongCount;
        Correct(*songs.ChildByName(SongName(number)), ++rn, i);
    }
    for (int i = 0; i < DemoNewSongs; ++i)
        AddNewSong(songs, *songs.ChildByName(SongName(1 + i * 7)), SampleSongCount + 1 + i, ++rn,
                   corrected + i);
    db.FileName = Utf8ToUtf16(file.string());
    db.TCompressedXmlFile::Save();
}

// Runs a program found on PATH and waits for it; throws when it cannot run or fails.
void Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (failed)
        throw std::runtime_error("cannot run " + args[0] + " (" + std::strerror(failed) +
                                 "); install sox and lame (scripts/setup.sh)");
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
}

// Forty seconds of a soft chord that swells and fades, as MP3: one recording stands in for all,
// long enough to watch the player at work.
void WriteTone(const fs::path& dir) {
    const fs::path wav = dir / "tone.wav", mp3 = dir / "tone.mp3";
    Run({"sox", "-n",   "-r",   "44100", "-c",  "1",    "-b",  "16",    wav.string(), "synth",
         "40",  "sine", "220",  "sine",  "277", "sine", "330", "remix", "-",          "tremolo",
         "0.2", "40",   "fade", "q",     "3",   "40",   "5",   "vol",   "0.3"});
    Run({"lame", "--quiet", "-b", "64", wav.string(), mp3.string()});
    fs::remove(wav);
}

} // namespace

void WriteDemoData(const std::string& dir) {
    const fs::path root(dir);
    fs::create_directories(root / "audio");
    fs::create_directories(root / "releases");
    WriteTone(root / "audio");
    WriteMaster(root / "master.db");
}

} // namespace vdp
