/*
 * Takes a flock lock through a descriptor of its own and releases it by closing that descriptor.
 */
#include "util/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vdp {

TFileLock::TFileLock(const std::string& lockFile, TWait wait, bool shared) {
    FFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (FFd < 0)
        throw std::runtime_error("cannot open the lock file " + lockFile + ": " + std::strerror(errno));
    const int how = (shared ? LOCK_SH : LOCK_EX) | (wait == lwBlock ? 0 : LOCK_NB);
    int rc;
    // A signal can interrupt the wait, which is no refusal, so the call is repeated.
    do {
        rc = ::flock(FFd, how);
    } while (rc != 0 && errno == EINTR);
    FHeld = rc == 0;
    if (!FHeld && wait == lwBlock) {
        // Saved first, as close may change errno. The destructor does not run after a throwing
        // constructor, so the descriptor is closed here.
        const std::string reason = std::strerror(errno);
        ::close(FFd);
        throw std::runtime_error("cannot lock " + lockFile + ": " + reason);
    }
}

TFileLock::~TFileLock() {
    if (FFd >= 0) ::close(FFd);
}

std::string FolderLockFile(const std::string& document) {
    const size_t slash = document.rfind('/');
    // "/a/b.txt" gives "/a/.lock", and a bare "b.txt" gives ".lock" in the current folder.
    return (slash == std::string::npos ? std::string() : document.substr(0, slash + 1)) + ".lock";
}

} // namespace vdp
