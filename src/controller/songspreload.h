#pragma once
// The song database read on a worker thread while the program starts the rest of itself (the
// window system, the single-instance check): a later start finds its songs read by the time its
// controller wants them. What is read is taken only if it is still the file the controller would
// read; anything else (no such file yet, another one in its place, a read that failed) leaves the
// controller to read as it always does, with all its checks and messages.

#include "util/files.h"

#include <memory>
#include <string>
#include <thread>

namespace vdp {

class TVdData;

class TSongsPreload {
public:
    // Starts reading `file` on a worker thread; a missing file starts nothing.
    explicit TSongsPreload(std::u16string file);
    // Waits for the read.
    ~TSongsPreload();
    TSongsPreload(const TSongsPreload&) = delete;
    TSongsPreload& operator=(const TSongsPreload&) = delete;

    // Waits for the read; the songs when `file` is the file that was read, still as it was then
    // (the same file, size and times) and read whole, else nullptr. The document's file name is
    // `file`. No node may be made elsewhere in the program before this returns.
    std::unique_ptr<TVdData> Take(const std::u16string& file);

private:
    std::u16string FFile;
    TFileStamp FStamp;              // of FFile before it was read
    std::unique_ptr<TVdData> FData; // set by the worker: the whole read, or nothing
    std::thread FWorker;
};

} // namespace vdp
