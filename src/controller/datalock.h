#pragma once
// One running program per data folder: an exclusive flock on the folder's lock file
// (FolderLockFile: "<folder>.lock", the folder name ending in "/"), tried once, never waited for.
// Tools writing a document there hold it shared, so neither writes over the other.

#include "util/filelock.h"

#include <memory>
#include <string>

namespace vdp {

class TDataLock {
public:
    // `folder` ends in "/". A folder where no lock file can be made counts as not locked by us.
    // A lock this process holds already (the start claims the folder before the window's
    // controller takes it) is shared, not taken again.
    explicit TDataLock(const std::u16string& folder);

    // False when another program (or another controller) holds the folder.
    bool Held() const { return FLock && FLock->Held(); }
    // True when another holds it (false also when no lock file could be made).
    bool HeldByAnother() const { return FLock && !FLock->Held(); }

private:
    std::shared_ptr<TFileLock> FLock;
};

// True when another program holds `folder` (ends in "/") now. Takes nothing: a folder without
// a lock file, or one whose lock file cannot be opened, counts as free.
bool DataFolderInUse(const std::u16string& folder);

} // namespace vdp
