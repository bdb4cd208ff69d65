#pragma once
// A bounded queue of byte pieces between one producer thread and one consumer thread.
// It lets inflating and parsing (or rendering and deflating) run side by side on two cores
// while holding only a few pieces in memory.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace vdp {

class TPieceQueue {
public:
    explicit TPieceQueue(size_t capacity) : FCapacity(capacity) {}

    // Blocks while the queue is full. False when the consumer has given up (piece dropped).
    bool Push(std::string&& piece) {
        std::unique_lock<std::mutex> lock(FLock);
        FNotFull.wait(lock, [&] { return FPieces.size() < FCapacity || FCancelled; });
        if (FCancelled) return false;
        FPieces.push_back(std::move(piece));
        FNotEmpty.notify_one();
        return true;
    }

    // The producer is done; `error` (empty for success) tells why it stopped.
    void Close(const std::string& error = {}) {
        std::lock_guard<std::mutex> lock(FLock);
        FClosed = true;
        FError = error;
        FNotEmpty.notify_all();
    }

    // Blocks until a piece is there. False at the end; `error` then says whether the end was a failure.
    bool Pop(std::string& piece, std::string& error) {
        std::unique_lock<std::mutex> lock(FLock);
        FNotEmpty.wait(lock, [&] { return !FPieces.empty() || FClosed; });
        if (FPieces.empty()) {
            error = FError;
            return false;
        }
        piece = std::move(FPieces.front());
        FPieces.pop_front();
        FNotFull.notify_one();
        return true;
    }

    // The consumer stops early: a waiting producer is released.
    void Cancel() {
        std::lock_guard<std::mutex> lock(FLock);
        FCancelled = true;
        FPieces.clear();
        FNotFull.notify_all();
    }

    bool Cancelled() {
        std::lock_guard<std::mutex> lock(FLock);
        return FCancelled;
    }

private:
    // All fields below are guarded by FLock.
    std::mutex FLock;
    std::condition_variable FNotEmpty;
    std::condition_variable FNotFull;
    std::deque<std::string> FPieces;
    size_t FCapacity;
    bool FClosed = false;
    bool FCancelled = false;
    std::string FError;
};

} // namespace vdp
