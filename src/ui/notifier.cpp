#include "ui/notifier.h"

#include "controller/controller.h"
#include "ui/mainform.h"
#include "ui/sessionbus.h"
#include "util/appversion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace vdp {

bool SendDesktopNotification(const QString& title, const QString& body) {
    if (!SessionBusAnnounced()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
    const QVariantMap hints{{"desktop-entry", QString(AppId)}};
    // app name, id to replace (none), icon, summary, body, actions, hints, expiry (the server's)
    call << QString("Veladrin Player") << 0u << QString(AppId) << title << body << QStringList() << hints
         << -1;
    // The answer (the notification's id) is not needed: nothing waits for it.
    return bus.send(call);
}

TDesktopNotifier::TDesktopNotifier(TMainForm& window)
    : FWindow(window),
      FNotices([&window] { return window.isActiveWindow(); },
               [](const std::string& title, const std::string& body) {
                   SendDesktopNotification(QString::fromStdString(title), QString::fromStdString(body));
               }) {
    FWindow.Admin().SetListener(&FNotices);
}

TDesktopNotifier::~TDesktopNotifier() {
    FWindow.Admin().SetListener(nullptr);
}

} // namespace vdp
