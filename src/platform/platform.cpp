/*
 * Stands in for a desktop when no user is present: messages go to stderr and questions are
 * answered with false. Tasks handed over for later run only inside ProcessMessages, on the thread
 * that calls it, timed ones that are due before posted ones. Only the posted queue is locked, so
 * timed tasks must be added on that same thread.
 */
#include "platform/platform.h"

#include "util/process.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <random>

namespace vdp {

struct THeadlessPlatform::TImpl {
    std::string Clipboard;
    std::mt19937 Rng{std::random_device{}()};
    // Guards Posted: PostToMain may be called from any thread.
    std::mutex PostedLock;
    std::deque<std::function<void()>> Posted;
    // Tasks waiting for their time, by when they are due.
    std::multimap<int64_t, std::function<void()>> Later;
};

THeadlessPlatform::THeadlessPlatform() : FImpl(std::make_unique<TImpl>()) {}
THeadlessPlatform::~THeadlessPlatform() = default;

void THeadlessPlatform::ShowMessage(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

bool THeadlessPlatform::Confirm(const std::string& text) {
    std::fprintf(stderr, "%s (no one to confirm: cancelled)\n", text.c_str());
    return false;
}

bool THeadlessPlatform::InputQuery(const std::string&, const std::string&, std::string&) {
    return false;
}

bool THeadlessPlatform::AskSaveFile(const std::string&, const std::string&, std::string&) {
    return false;
}

bool THeadlessPlatform::AskOpenFile(const std::string&, const std::string&, std::string&) {
    return false;
}

void THeadlessPlatform::SetClipboardText(const std::string& text) {
    FImpl->Clipboard = text;
}
std::string THeadlessPlatform::GetClipboardText() {
    return FImpl->Clipboard;
}

void THeadlessPlatform::OpenURL(const std::string& url) {
    StartDetached("xdg-open", {url});
}

void THeadlessPlatform::ProcessMessages() {
    const int64_t now = TickCount();
    while (!FImpl->Later.empty() && FImpl->Later.begin()->first <= now) {
        // Taken out of the map before it runs, so the task can add timed tasks or process events
        // itself without being run twice.
        std::function<void()> task = std::move(FImpl->Later.begin()->second);
        FImpl->Later.erase(FImpl->Later.begin());
        task();
    }
    for (;;) {
        std::function<void()> task;
        {
            // The lock is dropped before the task runs, because a task that posts another would
            // otherwise deadlock. Tasks posted meanwhile still run in this round.
            std::lock_guard<std::mutex> guard(FImpl->PostedLock);
            if (FImpl->Posted.empty()) return;
            task = std::move(FImpl->Posted.front());
            FImpl->Posted.pop_front();
        }
        task();
    }
}

void THeadlessPlatform::PostToMain(std::function<void()> task) {
    std::lock_guard<std::mutex> guard(FImpl->PostedLock);
    FImpl->Posted.push_back(std::move(task));
}

void THeadlessPlatform::RunLater(int64_t delayMs, std::function<void()> task) {
    // A negative delay counts as 0. A delay of 50 at tick 1000 is due at 1050, and tasks due at
    // the same tick keep the order they were added in.
    FImpl->Later.emplace(TickCount() + std::max<int64_t>(0, delayMs), std::move(task));
}

int64_t THeadlessPlatform::TickCount() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int THeadlessPlatform::Random(int bound) {
    // The distribution needs a range that is not empty, so a bound of 0 or less answers 0; a bound
    // of 6 gives 0 to 5.
    if (bound <= 0) return 0;
    return std::uniform_int_distribution<int>(0, bound - 1)(FImpl->Rng);
}

} // namespace vdp
