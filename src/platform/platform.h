#pragma once
// The seam between the core and the desktop. The core never talks to a window system
// directly: dialogs, the clipboard, the event pump, the main-thread queue, the clock,
// random numbers and web links all go through a TPlatform that is handed to whatever needs
// it (no object reaches one through a global). The program hands the window's Qt platform to
// its controller; tests hand a scripted fake; tools hand the headless one below.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vdp {

// The page of a small modal window whose links its owner handles (the add-to-playlist window).
class TPageWindow {
public:
    virtual ~TPageWindow() = default;
    // The page: HTML.
    virtual std::string Html() const = 0;
    // A link click; true closes the window.
    virtual bool HVClick(const std::string& link) = 0;
};

class TPlatform {
public:
    virtual ~TPlatform() = default;

    // A simple message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A modal OK/Cancel confirmation; true for OK.
    virtual bool Confirm(const std::string& text) = 0;
    // An input box; false when cancelled. `value` holds the initial text and receives the answer.
    virtual bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) = 0;
    // Asks where to save a file; false when cancelled. `fileName` holds the suggested name and
    // receives the chosen path. `filter` is a file-type filter such as "PDF files (*.pdf)".
    virtual bool AskSaveFile(const std::string& caption, const std::string& filter,
                             std::string& fileName) = 0;
    // Asks for a file to open; false when cancelled. `fileName` holds the folder or file to start
    // from and receives the chosen path.
    virtual bool AskOpenFile(const std::string& caption, const std::string& filter,
                             std::string& fileName) = 0;

    virtual void SetClipboardText(const std::string& text) = 0;
    virtual std::string GetClipboardText() = 0;

    // Hands an http(s) URL to the desktop's default handler.
    virtual void OpenURL(const std::string& url) = 0;

    // Runs every pending event (window events, timers, tasks posted to the main thread).
    virtual void ProcessMessages() = 0;
    // Queues a task for the main thread. The only call that may come from any thread.
    virtual void PostToMain(std::function<void()> task) = 0;
    // Runs `task` on the main thread once `delayMs` have passed (main thread only). A task that
    // may outlive its object checks that the object is still there (a weak pointer).
    virtual void RunLater(int64_t delayMs, std::function<void()> task) = 0;

    // Milliseconds since an arbitrary origin, never going backwards.
    virtual int64_t TickCount() = 0;
    // A random number in 0 .. bound-1 (0 when bound <= 0).
    virtual int Random(int bound) = 0;

    // Shows or clears the busy cursor.
    virtual void SetBusyCursor(bool busy) = 0;

    // Shows the "Add song to playlist" window modally: its page in an HTML view, each link
    // click handed to window.HVClick (closing when it answers true), Escape closing it.
    virtual void ShowAddToPlaylist(TPageWindow& window) = 0;

    // The main loop's own state, kept with the platform that runs it (main thread only).
    struct TLoopState {
        // A Delay waits (a nested one that ends, ends the outer one too).
        bool DelayRunning = false;
        // IgnoreQuickClicks: the last accepted action, when it was, and the interval.
        std::string ClickKey;
        int64_t ClickTime = 0;
        int64_t ClickInterval = 1000;
    };
    TLoopState& LoopState() { return FLoopState; }

private:
    TLoopState FLoopState;
};

// The headless default: messages go to stderr, confirmations and input boxes answer "cancel",
// the clipboard is a string, posted tasks run at the next ProcessMessages, links start the
// desktop opener directly.
class THeadlessPlatform : public TPlatform {
public:
    THeadlessPlatform();
    ~THeadlessPlatform() override;

    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    bool AskSaveFile(const std::string& caption, const std::string& filter, std::string& fileName) override;
    bool AskOpenFile(const std::string& caption, const std::string& filter, std::string& fileName) override;
    void SetClipboardText(const std::string& text) override;
    std::string GetClipboardText() override;
    void OpenURL(const std::string& url) override;
    void ProcessMessages() override;
    void PostToMain(std::function<void()> task) override;
    // Due tasks run at the next ProcessMessages after their time.
    void RunLater(int64_t delayMs, std::function<void()> task) override;
    int64_t TickCount() override;
    int Random(int bound) override;
    void SetBusyCursor(bool busy) override {}
    // No one to choose a playlist: as if cancelled.
    void ShowAddToPlaylist(TPageWindow& window) override {}

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace vdp
