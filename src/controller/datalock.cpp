#include "controller/datalock.h"

#include "util/files.h"
#include "util/strutil.h"

#include <stdexcept>

namespace vdp {

TDataLock::TDataLock(const std::u16string& folder) {
    try {
        FLock = std::make_unique<TFileLock>(FolderLockFile(Utf16ToUtf8(folder)), TFileLock::lwTry);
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
