#pragma once
// Exclusive advisory locks on a lock file (flock), held for the life of the object.

#include <string>

namespace vdp {

// Locks `lockFile` (created when missing, never deleted: removing it would let a third
// process lock a new file while the old one is still held). The lock goes with the process.
class TFileLock {
public:
    enum TWait { lwBlock, lwTry };
    // lwBlock waits until the lock is free; lwTry gives up at once (see Held()).
    // Throws std::runtime_error when the lock file cannot be opened or created.
    TFileLock(const std::string& lockFile, TWait wait);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Held() const { return FHeld; }

private:
    int FFd = -1;
    bool FHeld = false;
};

} // namespace vdp
