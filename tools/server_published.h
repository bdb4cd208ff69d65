#pragma once
// What the update server publishes from its data folder: the master song database and the version
// answer, each with a tag naming its content. Both are re-read when their files change (looked at
// no more than once a second, as requests come) or when Reload() is called, so publishing is
// putting a new file in place; a file that cannot be read leaves the one already loaded in service.

#include "server_songs.h"
#include "util/files.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace vdp {

// A tag of a file's bytes (64-bit FNV-1a, hexadecimal): the same on every server given the same file.
std::string ContentTag(const std::filesystem::path& file);

class TPublished {
public:
    // Loads DIR/master.db (throws when it is missing or damaged) and DIR/releases/version.xml.
    explicit TPublished(const std::filesystem::path& data);

    struct TAnswer {
        std::string Body, Tag; // Tag: a quoted entity tag
        bool Found = false;
    };
    // The update page for `rn`; with `tagOnly` its tag alone (for a conditional request).
    TAnswer Page(int rn, int pageSize, bool tagOnly);
    // The version answer; not Found when the folder has none.
    TAnswer Version();

    // Re-reads both files now.
    void Reload();
    size_t SongCount();

private:
    struct TMaster {
        // Shared with the requests cutting pages from it, which may outlast a reload.
        std::shared_ptr<const TMasterSongs> Songs;
        std::string Revision;
        TFileStamp Stamp;
    };
    struct TVersion {
        std::string Body, Tag;
    };
    void CheckMaster(bool force);  // FMasterLock held
    void CheckVersion(bool force); // FVersionLock held
    static bool Due(std::chrono::steady_clock::time_point& last);

    std::filesystem::path FMasterFile, FVersionFile;
    // Held to check for a new master and to take the one in service; pages are cut from that
    // snapshot outside it, many at once (cutting only reads the master's nodes).
    std::mutex FMasterLock;
    TMaster FMaster;
    std::chrono::steady_clock::time_point FMasterChecked;
    std::mutex FVersionLock;
    std::optional<TVersion> FVersion;
    TFileStamp FVersionStamp;
    std::chrono::steady_clock::time_point FVersionChecked;
};

} // namespace vdp
