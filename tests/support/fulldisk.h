#pragma once
// A full disk, as a file-size limit makes it look: writes beyond `limit` bytes fail with EFBIG
// for as long as the object lives.

#include <sys/resource.h>

#include <csignal>

namespace vdp::test {

class TFullDisk {
public:
    explicit TFullDisk(rlim_t limit = 1024) {
        getrlimit(RLIMIT_FSIZE, &FSaved);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = FSaved;
        small.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~TFullDisk() {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFullDisk(const TFullDisk&) = delete;
    TFullDisk& operator=(const TFullDisk&) = delete;

private:
    struct rlimit FSaved {};
    void (*FOldHandler)(int) = nullptr;
};

} // namespace vdp::test
