/*
 * Questions put to the user are answered from queues that a test fills beforehand, one entry per
 * call, in order. Delayed tasks wait in a map sorted by due time, posted ones in a deque behind a
 * mutex. ProcessMessages steps the clock, calls the test's hook, then runs due tasks and after
 * them posted ones, all on the calling thread.
 */
#include "support/fakeplatform.h"

#include "playlists/vdplaylists.h"

#include <algorithm>

namespace vdp::test {

TFakePlatform::TFakePlatform() = default;
TFakePlatform::~TFakePlatform() = default;

void TFakePlatform::ShowMessage(const std::string& text) {
    Messages.push_back(text);
}

bool TFakePlatform::Confirm(const std::string& text) {
    Confirmations.push_back(text);
    if (ConfirmAnswers.empty()) return ConfirmDefault;
    bool answer = ConfirmAnswers.front();
    ConfirmAnswers.pop_front();
    return answer;
}

bool TFakePlatform::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    InputPrompts.push_back(prompt);
    if (InputAnswers.empty()) return false;
    auto [ok, text] = InputAnswers.front();
    InputAnswers.pop_front();
    // A scripted cancel leaves the caller's value untouched, even if the entry carries text.
    if (ok) value = text;
    return ok;
}

bool TFakePlatform::AskSaveFile(const std::string&, const std::string&, std::string& fileName) {
    // Logged first, because fileName is both the suggestion and the result.
    SaveFileSuggestions.push_back(fileName);
    if (SaveFileAnswers.empty()) return false;
    fileName = SaveFileAnswers.front();
    SaveFileAnswers.pop_front();
    return true;
}

bool TFakePlatform::AskOpenFile(const std::string&, const std::string&, std::string& fileName) {
    if (OpenFileAnswers.empty()) return false;
    fileName = OpenFileAnswers.front();
    OpenFileAnswers.pop_front();
    return true;
}

void TFakePlatform::ShowAddToPlaylist(TPageWindow& window) {
    AddToPlaylistPages.push_back(window.Html());
    if (OnAddToPlaylist) OnAddToPlaylist(dynamic_cast<TAddToPlaylistWindow&>(window));
}

void TFakePlatform::ProcessMessages() {
    ++ProcessMessagesCalls;
    NowMs += StepMs;
    if (OnProcessMessages) OnProcessMessages();
    RunDue();
    RunPosted();
}

void TFakePlatform::RunDue() {
    while (!FLater.empty() && FLater.begin()->first <= NowMs) {
        // Taken out before it runs, since the task may itself call RunLater or ProcessMessages and
        // would otherwise be found again.
        std::function<void()> task = std::move(FLater.begin()->second);
        FLater.erase(FLater.begin());
        task();
    }
}

bool TFakePlatform::RunNextLater() {
    if (FLater.empty()) return false;
    // An overdue task must not turn the clock back.
    NowMs = std::max(NowMs, FLater.begin()->first);
    RunDue();
    RunPosted();
    return true;
}

void TFakePlatform::RunLater(int64_t delayMs, std::function<void()> task) {
    // A negative delay counts as 0; tasks due at the same time run in the order they were added.
    FLater.emplace(NowMs + std::max<int64_t>(0, delayMs), std::move(task));
}

void TFakePlatform::RunPosted() {
    for (;;) {
        std::function<void()> task;
        {
            // The lock ends before the task runs, so a task can call PostToMain without deadlock.
            std::lock_guard<std::mutex> guard(FPostedLock);
            if (FPosted.empty()) return;
            task = std::move(FPosted.front());
            FPosted.pop_front();
        }
        task();
    }
}

void TFakePlatform::PostToMain(std::function<void()> task) {
    std::lock_guard<std::mutex> guard(FPostedLock);
    FPosted.push_back(std::move(task));
}

int TFakePlatform::Random(int bound) {
    if (bound <= 0) return 0;
    if (RandomAnswers.empty()) return 0;
    int r = RandomAnswers.front();
    RandomAnswers.pop_front();
    // Also brings negative answers into range: -1 with bound 5 gives (-1 + 5) % 5 = 4.
    return ((r % bound) + bound) % bound;
}

} // namespace vdp::test
