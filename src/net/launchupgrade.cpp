// The hand-over to a downloaded program. An ordinary start that finds "vdp.lib" copies it to
// "vdp_new", notes its own path in "old.dat", starts the copy and ends; the copy puts itself in
// place of the old program and starts it again; that start removes "vdp_new". Everything is done
// with file operations and direct process starts, never through a shell. "vdp.lib" runs only
// after it passed its signed manifest once more: the folder may have been written to since the
// download was checked.

#include "net/updater.h"

#include "util/exepath.h"
#include "util/files.h"
#include "util/process.h"
#include "util/strutil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

namespace vdp {
namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::u16string& name) {
    return fs::path(Utf16ToUtf8(name));
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void Remove(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A copy of `from` at `to`, executable by its owner. False (and nothing at `to`) on failure.
bool CopyExecutable(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::permissions(to, fs::perms::owner_all, fs::perm_options::add, ec);
    if (ec) Remove(to);
    return !ec;
}

// The old program is replaced by renaming a complete copy over it, so a failed copy never
// leaves the user without a program. The copy takes the old program's mode, and its owner and
// group where this user may give them (others may have to start it too).
bool ReplaceProgram(const fs::path& self, const fs::path& oldExe) {
    fs::path temp = oldExe;
    temp += ".update";
    if (!CopyExecutable(self, temp)) return false;
    struct stat old {};
    if (::stat(oldExe.c_str(), &old) == 0) {
        if (::chown(temp.c_str(), old.st_uid, old.st_gid) != 0) {
            // Not ours to give: the copy stays the user's own.
        }
        std::error_code ec;
        fs::permissions(temp, static_cast<fs::perms>(old.st_mode & 07777) | fs::perms::owner_exec,
                        fs::perm_options::replace, ec);
    }
    Sleep(100);
    std::error_code ec;
    fs::rename(temp, oldExe, ec);
    if (ec) Remove(temp);
    return !ec;
}

std::u16string ManifestFileOf(const std::u16string& lib) {
    return lib + Utf8ToUtf16(ManifestSuffix);
}
std::u16string ManifestSigFileOf(const std::u16string& lib) {
    return ManifestFileOf(lib) + Utf8ToUtf16(SignatureSuffix);
}

bool IsTrustedDownload(const std::u16string& lib, const TReleaseTrust& trust) {
    uint64_t size = 0;
    std::string sha256;
    return FileDigest(lib, size, sha256) &&
           CheckRelease(FileToString(ManifestFileOf(lib)), FileToString(ManifestSigFileOf(lib)), trust, size,
                        sha256) == rcTrusted;
}

void RemoveDownload(const std::u16string& lib) {
    for (const std::u16string& file : {lib, ManifestFileOf(lib), ManifestSigFileOf(lib)})
        Remove(PathOf(file));
}

bool StartHandOver(const std::u16string& libName, const fs::path& newExe, const std::u16string& oldDat,
                   const std::u16string& exeFile, const TReleaseTrust& trust) {
    const fs::path lib = PathOf(libName);
    if (!IsTrustedDownload(libName, trust)) {
        RemoveDownload(libName);
        return false;
    }
    Remove(newExe);
    if (!StringToFile(Utf16ToUtf8(exeFile), oldDat)) return false;
    // Keep the download when the copy cannot be made: the next start tries again.
    if (!CopyExecutable(lib, newExe)) return false;
    RemoveDownload(libName);
    return StartDetached(newExe.string(), {"--upgrading"});
}

void RemoveLeftoverCopy(const fs::path& newExe) {
    for (int attempt = 0; attempt <= 10; ++attempt) {
        if (!Exists(newExe)) return;
        Sleep(100 + 20 * attempt);
        Remove(newExe);
    }
}

void FinishHandOver(const std::u16string& oldDat, const std::u16string& exeFile) {
    const fs::path oldExe(FileToString(oldDat));
    if (oldExe.empty() || !Exists(oldExe)) return;
    for (int attempt = 0; attempt < 10; ++attempt) {
        Sleep(300); // no window yet: nothing to keep processing
        if (!ReplaceProgram(PathOf(exeFile), oldExe)) continue;
        Remove(PathOf(oldDat));
        Sleep(100);
        if (Exists(oldExe)) StartDetached(oldExe.string(), {"--restart_updated"});
        return;
    }
}

} // namespace

bool LaunchUpgrade() {
    return LaunchUpgrade(ExeDir(), ExeFile(), BuiltInTrust(ExeDir()));
}

bool LaunchUpgrade(const std::u16string& programDir, const std::u16string& exeFile,
                   const TReleaseTrust& trust) {
    const std::u16string lib = programDir + UpdaterLib;
    const fs::path newExe = PathOf(programDir + UpdaterNewExe);
    const std::u16string oldDat = programDir + UpdaterOldDat;
    // Only the program's own name marks the new instance: a folder on the way may be called anything.
    if (PathOf(exeFile).filename() == PathOf(UpdaterNewExe)) {
        FinishHandOver(oldDat, exeFile);
        return true;
    }
    if (Exists(PathOf(lib))) return StartHandOver(lib, newExe, oldDat, exeFile, trust);
    RemoveDownload(lib); // manifest files left without their program
    RemoveLeftoverCopy(newExe);
    return false;
}

} // namespace vdp
