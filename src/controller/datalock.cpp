#include "controller/datalock.h"

#include "util/files.h"
#include "util/strutil.h"

#include <stdexcept>

namespace vdp {

TDataLock::TDataLock(const std::u16string& folder) {
    try {
        FLock = std::make_unique<TFileLock>(Utf16ToUtf8(folder) + ".lock", TFileLock::lwTry);
    } catch (const std::runtime_error&) {
        FLock.reset();
    }
}

bool DataFolderInUse(const std::u16string& folder) {
    if (!FileExists_W(folder + u".lock")) return false;
    try {
        return !TFileLock(Utf16ToUtf8(folder) + ".lock", TFileLock::lwTry).Held();
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace vdp
