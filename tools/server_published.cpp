/*
 * Keeps the master songs and the version answer in memory and swaps them when their files change.
 * Page and Version first run the matching Check method, which Due holds to about one look a
 * second, and a changed file stamp leads to a new read. Each document has its own lock, held by
 * the caller of its Check method. Page takes a shared snapshot under the lock and cuts the page
 * after releasing it, so a slow page does not hold up other requests.
 */
#include "server_published.h"

#include <sys/stat.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace vdp {

namespace fs = std::filesystem;

std::string ContentTag(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    uint64_t hash = 14695981039346656037ull;
    char piece[64 * 1024];
    // The last piece is usually short, which makes read() fail although bytes arrived; gcount()
    // lets them into the hash.
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i)
            hash = (hash ^ static_cast<unsigned char>(piece[i])) * 1099511628211ull;
    }
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

TPublished::TPublished(const fs::path& data)
    : FMasterFile(data / "master.db"), FVersionFile(data / "releases" / "version.xml") {
    // The stamp is taken before the content, so a file replaced during the load differs from it at
    // the next check and is read again.
    FMaster.Stamp = StampOf(FMasterFile);
    FMaster.Songs = std::make_unique<TMasterSongs>(FMasterFile);
    FMaster.Revision = "r" + std::to_string(FMaster.Songs->MaxRevision()) + "-" + ContentTag(FMasterFile);
    FMasterChecked = std::chrono::steady_clock::now();
    const std::lock_guard<std::mutex> lock(FVersionLock);
    CheckVersion(true);
}

// Restarts the interval when it returns true, so one call in each interval gets to look at the
// file.
bool TPublished::Due(std::chrono::steady_clock::time_point& last) {
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::seconds(1)) return false;
    last = now;
    return true;
}

void TPublished::CheckMaster(bool force) {
    // Due comes first so that a forced check restarts the interval too.
    if (!Due(FMasterChecked) && !force) return;
    const TFileStamp stamp = StampOf(FMasterFile);
    if (stamp == FMaster.Stamp && !force) return;
    // Taken as seen even when it fails, so a broken file is reported once, not every second.
    FMaster.Stamp = stamp;
    try {
        // Tag and songs are both made before FMaster's Revision and Songs change, so a throw here
        // leaves the old pair together.
        const std::string tag = ContentTag(FMasterFile);
        auto songs = std::make_unique<TMasterSongs>(FMasterFile);
        FMaster.Revision = "r" + std::to_string(songs->MaxRevision()) + "-" + tag;
        FMaster.Songs = std::move(songs);
        std::fprintf(stderr, "vdp-server: master.db read again: %zu songs, up to revision %d\n",
                     FMaster.Songs->Count(), FMaster.Songs->MaxRevision());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vdp-server: %s; still serving the songs read before\n", e.what());
    }
}

void TPublished::CheckVersion(bool force) {
    if (!Due(FVersionChecked) && !force) return;
    const TFileStamp stamp = StampOf(FVersionFile);
    if (stamp == FVersionStamp && !force) return;
    FVersionStamp = stamp;
    std::ifstream in(FVersionFile, std::ios::binary);
    // Unlike the master, a version file that is gone or cannot be opened withdraws the answer, and
    // Version() then returns not Found.
    if (!stamp.Exists || !in) {
        FVersion.reset();
        return;
    }
    TVersion version;
    version.Body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    version.Tag = "\"v-" + ContentTag(FVersionFile) + "\"";
    FVersion = std::move(version);
}

TPublished::TAnswer TPublished::Page(int rn, int pageSize, bool tagOnly) {
    std::shared_ptr<const TMasterSongs> songs;
    TAnswer answer;
    answer.Found = true;
    {
        const std::lock_guard<std::mutex> lock(FMasterLock);
        CheckMaster(false);
        // The page size is part of the tag because it changes where a page ends: the same master
        // gives different tags for 50 and 100.
        answer.Tag = "\"" + FMaster.Revision + "-" + std::to_string(pageSize) + "\"";
        songs = FMaster.Songs;
    }
    if (!tagOnly) answer.Body = songs->Page(rn, pageSize);
    return answer;
}

TPublished::TAnswer TPublished::Version() {
    const std::lock_guard<std::mutex> lock(FVersionLock);
    CheckVersion(false);
    if (!FVersion) return {};
    return {FVersion->Body, FVersion->Tag, true};
}

void TPublished::Reload() {
    {
        const std::lock_guard<std::mutex> lock(FMasterLock);
        CheckMaster(true);
    }
    // The first lock is already released, so the two are never held together and need no order.
    const std::lock_guard<std::mutex> lock(FVersionLock);
    CheckVersion(true);
}

size_t TPublished::SongCount() {
    const std::lock_guard<std::mutex> lock(FMasterLock);
    return FMaster.Songs->Count();
}

} // namespace vdp
