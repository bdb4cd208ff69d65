#pragma once
// Advisory locks on a lock file (flock), held for the life of the object; and the one lock file
// that guards every document of a folder.

#include <string>

namespace vdp {

// Locks `lockFile` (created when missing, never deleted: removing it would let a third
// process lock a new file while the old one is still held). The lock goes with the process.
class TFileLock {
public:
    enum TWait { lwBlock, lwTry };
    // lwBlock waits until the lock is free; lwTry gives up at once (see Held()). An exclusive lock
    // excludes every other; shared ones exclude only an exclusive one.
    // Throws std::runtime_error when the lock file cannot be opened or created.
    TFileLock(const std::string& lockFile, TWait wait, bool shared = false);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Held() const { return FHeld; }

private:
    int FFd = -1;
    bool FHeld = false;
};

// The lock file of the folder that holds `document`: "<folder>/.lock". The running program holds it
// exclusively for the whole run (its data folder); a tool that writes a document there holds it
// shared while it writes, so that neither writes over the other's document.
std::string FolderLockFile(const std::string& document);

} // namespace vdp
