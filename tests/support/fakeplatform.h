#pragma once
// A scripted TPlatform for tests: records every call, answers from programmed queues and
// keeps a manual clock that each ProcessMessages advances by `StepMs`.

#include "platform/platform.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vdp {
class TAddToPlaylistWindow;
}

namespace vdp::test {

class TFakePlatform : public TPlatform {
public:
    TFakePlatform();
    ~TFakePlatform() override;

    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool AskSaveFile(const std::string& caption, const std::string& filter, std::string& fileName) override;
    bool AskOpenFile(const std::string& caption, const std::string& filter, std::string& fileName) override;
    void SetClipboardText(const std::string& text) override { Clipboard = text; }
    std::string GetClipboardText() override { return Clipboard; }
    void OpenURL(const std::string& url) override { OpenedURLs.push_back(url); }
    void ProcessMessages() override;
    void PostToMain(std::function<void()> task) override;
    // Kept until the clock reaches its time: each ProcessMessages and RunDue run those due.
    void RunLater(int64_t delayMs, std::function<void()> task) override;
    int64_t TickCount() override { return NowMs; }
    int Random(int bound) override;
    void SetBusyCursor(bool busy) override {
        BusyCursor = busy;
        ++BusyCursorChanges;
    }
    // Records the window's page, then lets OnAddToPlaylist act as the user (nothing = cancel).
    void ShowAddToPlaylist(TPageWindow& window) override;

    // Runs posted tasks only (no clock step), as a test's "let the main thread catch up".
    void RunPosted();
    // Moves the clock on to the first task waiting for its time and runs what is due then; false
    // when none waits.
    bool RunNextLater();
    size_t LaterCount() const { return FLater.size(); }

    // --- what was called
    std::vector<std::string> Messages;
    std::vector<std::string> Confirmations;
    std::vector<std::string> InputPrompts;
    std::vector<std::string> OpenedURLs;
    int ProcessMessagesCalls = 0;
    bool BusyCursor = false;
    int BusyCursorChanges = 0;                   // each user-level operation sets and clears it once
    std::vector<std::string> AddToPlaylistPages; // the page of each add-to-playlist window shown

    // --- programmed answers (a default when a queue is empty)
    std::deque<bool> ConfirmAnswers;
    bool ConfirmDefault = true;
    std::deque<std::pair<bool, std::string>> InputAnswers; // (ok, text); empty queue = cancel
    std::deque<std::string> SaveFileAnswers;               // the chosen path; empty queue = cancel
    std::deque<std::string> OpenFileAnswers;               // the same for a file to open
    std::vector<std::string> SaveFileSuggestions;          // the name each save question suggested
    std::deque<int> RandomAnswers;                         // taken modulo bound; empty queue = 0
    std::string Clipboard;
    // Acts in the add-to-playlist window while it is shown (e.g. window.HVClick(token)).
    std::function<void(TAddToPlaylistWindow&)> OnAddToPlaylist;

    // --- the clock
    int64_t NowMs = 1000000;
    int64_t StepMs = 10;
    // Called inside each ProcessMessages, after the clock step (lets a test act "during" a wait).
    std::function<void()> OnProcessMessages;

private:
    std::mutex FPostedLock; // guards FPosted: PostToMain may come from any thread
    std::deque<std::function<void()>> FPosted;
    std::multimap<int64_t, std::function<void()>> FLater;
    void RunDue();
};

} // namespace vdp::test
