// The player on a private session bus, driven from outside with dbus-send as a desktop's media
// keys would: PlayPause starts the shown song's recording, and the status and the position read
// back over the bus are the player's.

#include "controller/vdadmin.h"
#include "settings/vdsetup.h"
#include "support/adminfixture.h"
#include "support/fakeaudio.h"
#include "support/privatebus.h"
#include "ui/mainform.h"
#include "ui/mpris.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace vdp {
namespace {

using test::TPrivateBus;

// Runs dbus-send on the private bus while the window goes on answering; its printed reply.
std::string Send(const std::string& address, const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(address));
    process.setProcessEnvironment(env);
    process.start("dbus-send",
                  QStringList{"--session", "--print-reply", "--reply-timeout=5000",
                              QString("--dest=") + TMpris::ServiceName, "/org/mpris/MediaPlayer2"} +
                      args);
    while (process.state() != QProcess::NotRunning) {
        QCoreApplication::processEvents();
        process.waitForFinished(10);
    }
    return process.readAllStandardOutput().toStdString() + process.readAllStandardError().toStdString();
}

std::string Property(const std::string& address, const char* name) {
    return Send(address, {"org.freedesktop.DBus.Properties.Get", "string:org.mpris.MediaPlayer2.Player",
                          QString("string:") + name});
}

// A window on its own private session bus, its player offered there.
struct MprisTest : ::testing::Test {
    TPrivateBus bus;
    test::TAdminFixture f;
    std::unique_ptr<TMainForm> window;

    void SetUp() override {
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty() ||
            QStandardPaths::findExecutable("dbus-send").isEmpty())
            GTEST_SKIP() << "dbus-daemon and dbus-send are needed (scripts/setup.sh)";
        ASSERT_FALSE(bus.Address.empty());
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address.c_str(), 1);
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
            << "another bus was taken first in this process";
        window = std::make_unique<TMainForm>(f.NewController(), 1.0);
        window->show();
        ASSERT_TRUE(window->Mpris().Registered());
    }
    void TearDown() override {
        if (window) window->close();
    }
};

TEST_F(MprisTest, PlayPauseOverTheBusPlaysTheShownRecordingAndItsStateReadsBack) {
    auto& admin = dynamic_cast<TVdAdmin&>(window->Admin());
    TVdMedia* media = admin.FindSong("n0002")->GetMedia(0);
    f.PlaceRecording(media);
    admin.ViewSong(media->Song());

    // The desktop finds the program's entry (and its icon) by the program's id.
    const std::string entry = Send(bus.Address, {"org.freedesktop.DBus.Properties.Get",
                                                 "string:org.mpris.MediaPlayer2", "string:DesktopEntry"});
    EXPECT_NE(entry.find("string \"org.veladrin.Player\""), std::string::npos) << entry;
    EXPECT_NE(Property(bus.Address, "PlaybackStatus").find("string \"Stopped\""), std::string::npos);
    EXPECT_NE(Property(bus.Address, "CanPlay").find("boolean true"), std::string::npos);
    Send(bus.Address, {"org.mpris.MediaPlayer2.Player.PlayPause"});
    EXPECT_TRUE(f.Audio->IsPlaying());
    EXPECT_EQ(admin.Playback().PlayingMedia(), media);
    EXPECT_NE(Property(bus.Address, "PlaybackStatus").find("string \"Playing\""), std::string::npos);
    f.Audio->AdvanceSeconds(12.5);
    EXPECT_NE(Property(bus.Address, "Position").find("int64 12500000"), std::string::npos)
        << Property(bus.Address, "Position");
    const std::string metadata = Property(bus.Address, "Metadata");
    EXPECT_NE(metadata.find("xesam:title"), std::string::npos) << metadata;
    EXPECT_NE(metadata.find("int64 180000000"), std::string::npos) << metadata; // mpris:length

    Send(bus.Address, {"org.mpris.MediaPlayer2.Player.PlayPause"});
    EXPECT_EQ(admin.Playback().PlayStatus(), plPaused);
    EXPECT_NE(Property(bus.Address, "PlaybackStatus").find("string \"Paused\""), std::string::npos);
    Send(bus.Address, {"org.mpris.MediaPlayer2.Player.Stop"});
    EXPECT_FALSE(f.Audio->IsPlaying());
}

// Shuffle and LoopStatus are the playlist pane's switches: set over the bus, they change the
// settings; the settings read back as the desktop sees them ("Track" is repeat one).
TEST_F(MprisTest, ShuffleAndLoopStatusAreThePanesSwitches) {
    TVdSetup& setup = window->Admin().Setup();
    const auto set = [this](const char* name, const QString& value) {
        Send(bus.Address, {"org.freedesktop.DBus.Properties.Set", "string:org.mpris.MediaPlayer2.Player",
                           QString("string:") + name, value});
    };
    EXPECT_NE(Property(bus.Address, "Shuffle").find("boolean false"), std::string::npos);
    EXPECT_NE(Property(bus.Address, "LoopStatus").find("string \"None\""), std::string::npos);
    set("Shuffle", "variant:boolean:true");
    EXPECT_TRUE(setup.GetShufflePlaylist());
    EXPECT_NE(Property(bus.Address, "Shuffle").find("boolean true"), std::string::npos);
    const struct {
        const char* Status;
        bool RepeatOne, Loop;
    } cases[] = {{"Playlist", false, true}, {"Track", true, true},     {"None", false, false},
                 {"Track", true, false},    {"Playlist", false, true}, {"Sideways", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Status);
        set("LoopStatus", QString("variant:string:") + c.Status);
        EXPECT_EQ(setup.GetRepeatOne(), c.RepeatOne);
        EXPECT_EQ(setup.GetLoopPlaylist(), c.Loop);
    }
    EXPECT_NE(Property(bus.Address, "LoopStatus").find("string \"Playlist\""), std::string::npos);
    setup.SetRepeatOne(true);
    EXPECT_NE(Property(bus.Address, "LoopStatus").find("string \"Track\""), std::string::npos);
}

// Without a sound device the desktop never hears "Playing", not even while the recording opens,
// and its play key tries again each time.
TEST_F(MprisTest, WithoutASoundDeviceThePlayerNeverSaysPlaying) {
    auto& admin = dynamic_cast<TVdAdmin&>(window->Admin());
    TVdMedia* media = admin.FindSong("n0002")->GetMedia(0);
    f.PlaceRecording(media);
    admin.ViewSong(media->Song());
    f.Audio->NoDevice = true;
    const auto* player = window->Mpris().findChild<TMprisPlayer*>();
    ASSERT_NE(player, nullptr);
    std::vector<std::string> whileOpening;
    f.Audio->OnCall = [&](const test::TFakeAudioCall& call) {
        if (call.Name == "StartOutput") whileOpening.push_back(player->PlaybackStatus().toStdString());
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        Send(bus.Address, {"org.mpris.MediaPlayer2.Player.PlayPause"});
        EXPECT_NE(Property(bus.Address, "PlaybackStatus").find("string \"Stopped\""), std::string::npos);
    }
    EXPECT_EQ(whileOpening, (std::vector<std::string>{"Stopped", "Stopped"}));
}

} // namespace
} // namespace vdp
