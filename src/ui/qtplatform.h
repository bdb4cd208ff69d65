#pragma once
// TPlatform on Qt: message boxes, the clipboard, the event loop and the add-to-playlist dialog.
// Make it once the QApplication exists and hand it to the controller.

#include "platform/platform.h"

#include <QPointer>
#include <QWidget>

namespace vdp {

class TQtPlatform : public TPlatform {
public:
    TQtPlatform() = default;
    ~TQtPlatform() override;

    // The window dialogs are centred on; the active window when none is set.
    void SetMainWindow(QWidget* window) { FMainWindow = window; }

    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool AskSaveFile(const std::string& caption, const std::string& filter, std::string& fileName) override;
    bool AskOpenFile(const std::string& caption, const std::string& filter, std::string& fileName) override;
    bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
    void SetClipboardText(const std::string& text) override;
    std::string GetClipboardText() override;
    // Only http and https links reach the desktop's opener, started without a shell.
    void OpenURL(const std::string& url) override;
    void ProcessMessages() override;
    // Safe from any thread: the task runs in the GUI thread's event loop.
    void PostToMain(std::function<void()> task) override;
    void RunLater(int64_t delayMs, std::function<void()> task) override;
    int64_t TickCount() override;
    int Random(int bound) override;
    // Balanced: repeated calls with the same state change nothing.
    void SetBusyCursor(bool busy) override;
    void ShowAddToPlaylist(TPageWindow& window) override;

private:
    QWidget* DialogParent() const;

    QPointer<QWidget> FMainWindow;
    bool FBusyCursor = false;
};

} // namespace vdp
