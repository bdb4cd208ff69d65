#pragma once
// A data folder for vdp-server written by the tests: a master song database of a few songs and
// the files it serves, and publishing a new master the way an operator would.

#include "programs.h"
#include "songs/vddata.h"
#include "util/strutil.h"

#include <filesystem>
#include <string>

namespace vdp::test {

// Songs n0041, n0042 ... with revisions 1 to `count`, each with one recording at `audioBase`.
inline void WriteMaster(const std::filesystem::path& file, int count,
                        const std::string& audioBase = "http://127.0.0.1:8080/audio/") {
    TVdData db("vd");
    for (int rn = 1; rn <= count; ++rn) {
        const std::string name = "n00" + std::to_string(40 + rn);
        TXMLNode* song = db.Songs()->AddNewNode(name);
        song->AddNewNode("r", "Lyrics of revision " + std::to_string(rn));
        song->AddNewNode("e", "Translation " + std::to_string(rn));
        song->AddNewNode("mm")->AddNewNode("mf")->AddNewNode("u", audioBase + name.substr(1) + "/take.mp3");
        song->AddNewNode("rn", std::to_string(rn));
        song->AddNewNode("date", "2026-03-" + std::to_string(10 + rn));
    }
    std::filesystem::create_directories(file.parent_path());
    db.FileName = Utf8ToUtf16(file.string());
    db.Save();
}

// Publishes a master of `count` songs into `data` as an operator should: written beside it, then
// renamed over it, so the server never sees half a file.
inline void PublishMaster(const std::filesystem::path& data, int count,
                          const std::string& audioBase = "http://127.0.0.1:8080/audio/") {
    const std::filesystem::path next = data / "master.db.next";
    WriteMaster(next, count, audioBase);
    std::filesystem::rename(next, data / "master.db");
}

// The song-data update's list of song numbers ("41\n42\n") as its result page links them.
inline std::string LinkedSongs(const std::string& list) {
    std::string links;
    for (size_t at = 0, end; (end = list.find('\n', at)) != std::string::npos; at = end + 1)
        links +=
            "<a href=\"cmd:song=" + list.substr(at, end - at) + "\">" + list.substr(at, end - at) + "</a>\n";
    return links;
}

} // namespace vdp::test
