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
    // A lock handed over in this process (HandToNextLock) is taken over, not taken again.
    explicit TDataLock(const std::u16string& folder);
    // Hands the held lock to the next TDataLock made for the folder in this process: a start
    // claims the folder before its window's controller exists, and that controller takes it.
    void HandToNextLock();

    // False when another program (or another controller) holds the folder.
    bool Held() const { return FLock && FLock->Held(); }
    // True when another holds it (false also when no lock file could be made).
    bool HeldByAnother() const { return FLock && !FLock->Held(); }

private:
    std::unique_ptr<TFileLock> FLock;
    std::string FLockFile;
};

// True when another program holds `folder` (ends in "/") now. Takes nothing: a folder without
// a lock file, or one whose lock file cannot be opened, counts as free.
bool DataFolderInUse(const std::u16string& folder);

} // namespace vdp
