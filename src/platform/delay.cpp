/*
 * Keeps events flowing while the program waits, and filters repeated clicks. Both waits call the
 * platform's ProcessMessages in a loop, one until a worker thread signals its end, the other until
 * a tick count is reached. The delay flag and the last accepted click live in the platform's loop
 * state, so calls on one platform share them.
 */
#include "platform/delay.h"

#include "platform/platform.h"
#include "util/strutil.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace vdp {

bool IsWebLink(const std::string& url) {
    return SameText(std::string_view(url).substr(0, 7), "http://") ||
           SameText(std::string_view(url).substr(0, 8), "https://");
}

namespace {

// How long the calling thread waits for the worker before it looks at its events again.
constexpr auto EventInterval = std::chrono::milliseconds(10);

// The worker's end, signalled to the waiting thread.
struct TJobEnd {
    std::mutex Lock;
    std::condition_variable Cond;
    bool Ended = false;
    std::exception_ptr Failure;

    void Set(std::exception_ptr failure) {
        std::lock_guard<std::mutex> guard(Lock);
        Ended = true;
        Failure = std::move(failure);
        Cond.notify_all();
    }
    // True once the job has ended, even if that was before this wait began, since the flag is
    // tested and not just the signal.
    bool Wait(std::chrono::milliseconds interval) {
        std::unique_lock<std::mutex> guard(Lock);
        return Cond.wait_for(guard, interval, [this] { return Ended; });
    }
};

} // namespace

void RunBesideEvents(TPlatform& platform, const std::function<void()>& job, const std::function<void()>& tick,
                     const std::function<void()>& abort) {
    TJobEnd end;
    std::thread worker([&job, &end] {
        try {
            job();
            end.Set(nullptr);
        } catch (...) {
            end.Set(std::current_exception());
        }
    });
    try {
        while (!end.Wait(EventInterval)) {
            platform.ProcessMessages();
            if (tick) tick();
        }
    } catch (...) {
        // The worker uses this frame's `end` and the caller's `job`, and destroying a joinable
        // thread terminates the program, so the join must come before the exception leaves.
        if (abort) abort();
        worker.join();
        throw;
    }
    worker.join();
    if (end.Failure) std::rethrow_exception(end.Failure);
}

bool Delay(TPlatform& platform, int64_t milliseconds) {
    platform.LoopState().DelayRunning = true;
    const int64_t end = platform.TickCount() + milliseconds;
    while (platform.TickCount() < end) {
        std::this_thread::yield();
        platform.ProcessMessages();
        if (!platform.LoopState().DelayRunning) break;
    }
    TPlatform::TLoopState& state = platform.LoopState();
    const bool completed = state.DelayRunning;
    state.DelayRunning = false;
    return completed;
}

bool IgnoreQuickClicks(TPlatform& platform, const std::string& key, int64_t interval) {
    const int64_t now = platform.TickCount();
    TPlatform::TLoopState& last = platform.LoopState();
    // Another key is accepted at once, before `interval` is looked at, so an interval passed with
    // it is not stored.
    if (key != last.ClickKey) {
        last.ClickKey = key;
        last.ClickTime = now;
        return false;
    }
    if (interval < 0) {
        last.ClickTime = 0;
        return false;
    }
    // With 1000 ms and an action accepted at tick 5000, a repeat at 6000 is still ignored and one
    // at 6001 is accepted.
    if (interval > 0) last.ClickInterval = interval;
    // Measured from the last accepted action, so holding the button down never gets through.
    if (last.ClickTime + last.ClickInterval < now) {
        last.ClickTime = now;
        return false;
    }
    return true;
}

void ResetQuickClicks(TPlatform& platform) {
    TPlatform::TLoopState& last = platform.LoopState();
    last.ClickKey.clear();
    last.ClickTime = 0;
    last.ClickInterval = 1000;
}

void OpenURL(TPlatform& platform, const std::string& url) {
    // The filter records the link before its kind is checked, so a refused link also replaces the
    // last key.
    if (IgnoreQuickClicks(platform, url, 0)) return;
    // Only web links: a page must not be able to open local files or run scripts.
    if (!IsWebLink(url)) return;
    platform.OpenURL(url);
}

} // namespace vdp
