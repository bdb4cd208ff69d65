#include "controller/datalock.h"

#include "util/files.h"
#include "util/strutil.h"

#include <map>
#include <stdexcept>

namespace vdp {

namespace {

// The folder locks this process holds, by lock file, while any TDataLock keeps one.
std::map<std::string, std::weak_ptr<TFileLock>>& HeldHere() {
    static std::map<std::string, std::weak_ptr<TFileLock>> held;
    return held;
}

} // namespace

TDataLock::TDataLock(const std::u16string& folder) {
    const std::string lockFile = FolderLockFile(Utf16ToUtf8(folder));
    if (const auto it = HeldHere().find(lockFile); it != HeldHere().end())
        if ((FLock = it->second.lock())) return;
    try {
        FLock = std::make_shared<TFileLock>(lockFile, TFileLock::lwTry);
        if (FLock->Held()) HeldHere()[lockFile] = FLock;
    } catch (const std::runtime_error&) {
        FLock.reset();
    }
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
