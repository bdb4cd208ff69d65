// A desktop notification as the notification server on a private session bus receives it.

#include "support/privatebus.h"
#include "ui/notifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vdp {
namespace {

using test::TPrivateBus;

// Stands in for the desktop's notification server: keeps each Notify call.
class TFakeNotificationServer : public QDBusVirtualObject {
public:
    std::vector<QDBusMessage> Calls;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != "Notify") return false;
        Calls.push_back(message);
        connection.send(message.createReply(QVariantList{7u}));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

TEST(DesktopNotifier, TheNotificationReachesTheServerWithTheProgramsName) {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
        GTEST_SKIP() << "dbus-daemon is needed (scripts/setup.sh)";
    TPrivateBus bus;
    ASSERT_FALSE(bus.Address.empty());
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address.c_str(), 1);
    QDBusConnection server = QDBusConnection::connectToBus(QString::fromStdString(bus.Address), "server");
    ASSERT_TRUE(server.isConnected());
    TFakeNotificationServer fake;
    ASSERT_TRUE(server.registerVirtualObject("/org/freedesktop/Notifications", &fake));
    ASSERT_TRUE(server.registerService("org.freedesktop.Notifications"));

    ASSERT_TRUE(SendDesktopNotification("Downloads finished", "2 recordings downloaded."));
    // The call travels through the bus daemon: wait for it (up to 5 s), not for a number of loops.
    ASSERT_TRUE(QTest::qWaitFor([&fake] { return !fake.Calls.empty(); }, 5000));
    ASSERT_EQ(fake.Calls.size(), 1u);
    const QDBusMessage& call = fake.Calls[0];
    EXPECT_EQ(call.interface(), "org.freedesktop.Notifications");
    EXPECT_EQ(call.signature(), "susssasa{sv}i");
    const QVariantList args = call.arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), "Veladrin Player");
    EXPECT_EQ(args[2].toString(), "org.veladrin.Player"); // the icon, by the program's id
    EXPECT_EQ(args[3].toString(), "Downloads finished");
    EXPECT_EQ(args[4].toString(), "2 recordings downloaded.");
    QDBusConnection::disconnectFromBus("server");
}

TEST(DesktopNotifier, WithoutASessionBusNothingIsSent) {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", "/nonexistent-runtime", 1);
    EXPECT_FALSE(SendDesktopNotification("Downloads finished", "1 recording downloaded."));
}

} // namespace
} // namespace vdp
