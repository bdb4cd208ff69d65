/*
 * Tries for a folder's lock once and keeps the outcome in FLock: a held lock, one another holder
 * has, or null when the attempt raised. A lock given up by HandToNextLock waits in a process-wide
 * map, keyed by lock file path, until the next constructor for that path takes it.
 */
#include "controller/datalock.h"

#include "util/files.h"
#include "util/strutil.h"

#include <map>
#include <stdexcept>

namespace vdp {

namespace {

// Locks handed over to the next TDataLock of their folder, by lock file.
std::map<std::string, std::unique_ptr<TFileLock>>& HandedOver() {
    static std::map<std::string, std::unique_ptr<TFileLock>> handed;
    return handed;
}

} // namespace

TDataLock::TDataLock(const std::u16string& folder) : FLockFile(FolderLockFile(Utf16ToUtf8(folder))) {
    if (const auto it = HandedOver().find(FLockFile); it != HandedOver().end()) {
        FLock = std::move(it->second);
        HandedOver().erase(it);
        return;
    }
    try {
        FLock = std::make_unique<TFileLock>(FLockFile, TFileLock::lwTry);
    } catch (const std::runtime_error&) {
        FLock.reset();
    }
}

void TDataLock::HandToNextLock() {
    // The move leaves FLock null, so from here on this object answers false to both Held and
    // HeldByAnother.
    if (Held()) HandedOver()[FLockFile] = std::move(FLock);
}

bool DataFolderInUse(const std::u16string& folder) {
    const std::string lockFile = FolderLockFile(Utf16ToUtf8(folder));
    if (!FileExists_W(Utf8ToUtf16(lockFile))) return false;
    try {
        return !TFileLock(lockFile, TFileLock::lwTry).Held();
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace vdp
