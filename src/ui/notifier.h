#pragma once
// The desktop's notifications (org.freedesktop.Notifications on the session bus) for work that
// ends while the window is not the active one: a queue of downloads, a song-data update. Without
// a session bus nothing is shown.

#include "controller/endnotices.h"

#include <QString>

namespace vdp {

class TMainForm;

// Sends one notification; false when there is no session bus to send it on.
bool SendDesktopNotification(const QString& title, const QString& body);

// Listens to the window's controller for as long as it lives.
class TDesktopNotifier {
public:
    explicit TDesktopNotifier(TMainForm& window);
    ~TDesktopNotifier();
    TDesktopNotifier(const TDesktopNotifier&) = delete;
    TDesktopNotifier& operator=(const TDesktopNotifier&) = delete;

private:
    TMainForm& FWindow;
    TEndNotices FNotices;
};

} // namespace vdp
