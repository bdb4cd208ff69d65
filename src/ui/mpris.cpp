/*
 * Answers media controllers on the session bus with the player's state and turns their calls into
 * commands for the controller or the window. TMpris holds the object path and the service name,
 * and its two adaptors are child objects that reach the controller back through it. Requests come
 * in through the adaptors' slots and property setters. Changes go out through PlayerChanged, which
 * compares a fresh snapshot from TMprisPlayer with the last one it took. The bus counts time in
 * microseconds and the controller in milliseconds, so values are scaled by 1000 on the way
 * through.
 */
#include "ui/mpris.h"

#include "controller/controller.h"
#include "settings/vdsetup.h"
#include "songs/vddata.h"
#include "ui/mainform.h"
#include "ui/sessionbus.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace vdp {

namespace {

constexpr const char* ObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* PlayerInterface = "org.mpris.MediaPlayer2.Player";

// The recording the player is about: the one that plays or is paused, else the one chosen next.
TVdMedia* CurrentMedia(TController& admin) {
    return admin.IsPlaying(true) ? admin.PlayingMedia() : admin.NextMedia();
}

QString TrackPath(const TVdMedia* media) {
    const TVdSong* song = media ? media->Song() : nullptr;
    if (!song) return "/org/mpris/MediaPlayer2/TrackList/NoTrack";
    // Song 12 with media index 0 gives ".../track/n12_0". SetPosition compares against this same
    // string, so Metadata and SetPosition must both build it here.
    return QString("/org/veladrin/player/track/n%1_%2").arg(song->Number()).arg(media->MyIndex());
}

} // namespace

// ---------------------------------------------------------------- TMpris

TMpris::TMpris(TMainForm& window) : QObject(&window), FWindow(window) {
    if (!SessionBusAnnounced()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The adaptors must exist before registerObject, which exports what is attached to the object.
    // As children of this object they are deleted with it, and PlayerChanged finds the player by
    // findChild.
    new TMprisRoot(*this);
    new TMprisPlayer(*this);
    if (!bus.registerObject(ObjectPath, this)) return;
    // A second window on the same bus leaves the name to the first.
    FRegistered = bus.registerService(ServiceName);
    // Without the name the object is withdrawn again, and FRegistered being false turns
    // PlayerChanged and the destructor into no-ops.
    if (!FRegistered) bus.unregisterObject(ObjectPath);
}

TMpris::~TMpris() {
    if (!FRegistered) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(ServiceName);
    bus.unregisterObject(ObjectPath);
}

TController& TMpris::Admin() {
    return FWindow.Admin();
}

void TMpris::PlayerChanged() {
    if (!FRegistered) return;
    const auto* player = findChild<TMprisPlayer*>();
    if (!player) return;
    // What an open ends in is told once it is known.
    if (FWindow.Admin().PlayStatus() == plOpening) return;
    // Returning above during an open leaves FLastSent alone, so the outcome is compared with the
    // state before the open. On the first call FLastSent is empty, each lookup gives an invalid
    // QVariant, and the whole snapshot is sent.
    QVariantMap changed;
    const QVariantMap now = player->Properties();
    for (auto it = now.begin(); it != now.end(); ++it)
        if (FLastSent.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
    FLastSent = now;
    if (changed.isEmpty()) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(ObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
    // The last argument lists properties named without a value; it is empty because the new values
    // travel in the map.
    signal << QString(PlayerInterface) << changed << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

// ---------------------------------------------------------------- org.mpris.MediaPlayer2

TMprisRoot::TMprisRoot(TMpris& owner) : QDBusAbstractAdaptor(&owner), FOwner(owner) {}

void TMprisRoot::Raise() {
    QWidget& window = FOwner.Window();
    window.showNormal();
    window.raise();
    window.activateWindow();
}

void TMprisRoot::Quit() {
    // close() runs the window's normal close handling, which may also refuse.
    FOwner.Window().close();
}

// ---------------------------------------------------------------- org.mpris.MediaPlayer2.Player

TMprisPlayer::TMprisPlayer(TMpris& owner) : QDBusAbstractAdaptor(&owner), FOwner(owner) {}

QString TMprisPlayer::PlaybackStatus() const {
    switch (FOwner.Admin().PlayStatus()) {
    // Opening is not playing yet: a recording that cannot be opened never sounds.
    case plPlaying:
        return "Playing";
    case plPaused:
        return "Paused";
    default:
        return "Stopped";
    }
}

QVariantMap TMprisPlayer::Metadata() const {
    TController& admin = FOwner.Admin();
    const TVdMedia* media = CurrentMedia(admin);
    const TVdSong* song = media ? media->Song() : nullptr;
    QVariantMap data;
    // Set even without a song, when it is the NoTrack path. The QDBusObjectPath wrapper makes it
    // travel as an object path, not as a string.
    data.insert("mpris:trackid", QVariant::fromValue(QDBusObjectPath(TrackPath(media))));
    if (!song) return data;
    data.insert("xesam:title",
                QString::number(song->Number()) + ". " + QString::fromStdString(song->Titles()));
    const std::string singers = media->Singers();
    if (!singers.empty()) data.insert("xesam:artist", QStringList{QString::fromStdString(singers)});
    if (admin.IsPlaying(true) && admin.SongLen() > 0)
        data.insert("mpris:length", qlonglong(admin.SongLen()) * 1000);
    return data;
}

double TMprisPlayer::Volume() const {
    return FOwner.Admin().Volume() / 100.0;
}

void TMprisPlayer::SetVolume(double volume) {
    // Clamped first, so 1.7 becomes 100; rounding makes 0.426 into 43 where a plain cast would
    // give 42.
    FOwner.Window().SetVolume(static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * 100.0)));
}

qlonglong TMprisPlayer::Position() const {
    TController& admin = FOwner.Admin();
    if (!admin.IsPlaying(true)) return 0;
    // Positions 0 and 1 both report 0, and 5001 reports 5000000. Widening before the
    // multiplication matters: a 32-bit product would overflow after about 36 minutes.
    return qlonglong(std::max(0, admin.PlayPos() - 1)) * 1000;
}

bool TMprisPlayer::CanGoNext() const {
    return FOwner.Admin().CanNaviPlaylist(1);
}

bool TMprisPlayer::CanGoPrevious() const {
    return FOwner.Admin().CanNaviPlaylist(-1);
}

bool TMprisPlayer::CanPlay() const {
    TController& admin = FOwner.Admin();
    // Mirrors the cases Play() can act on; change the two together.
    return admin.IsPlaying(true) || admin.NextMedia() || admin.ShownSongsRecording();
}

bool TMprisPlayer::CanPause() const {
    return FOwner.Admin().IsPlaying(true);
}

bool TMprisPlayer::CanSeek() const {
    return FOwner.Admin().IsPlaying(true);
}

bool TMprisPlayer::Shuffle() const {
    return FOwner.Admin().Setup().GetShufflePlaylist();
}

void TMprisPlayer::SetShuffle(bool on) {
    // The command names no target state, so it is sent only when the setting differs from the one
    // asked for.
    if (on != Shuffle()) FOwner.Admin().DoCmd(CommandHref("pl", "shuffle"));
}

QString TMprisPlayer::LoopStatus() const {
    const TVdSetup& setup = FOwner.Admin().Setup();
    return setup.GetRepeatOne() ? "Track" : setup.GetLoopPlaylist() ? "Playlist" : "None";
}

// The two switches as one: repeat one wins over the playlist's loop, as it does in play.
void TMprisPlayer::SetLoopStatus(const QString& status) {
    if (status != "None" && status != "Track" && status != "Playlist") return;
    TController& admin = FOwner.Admin();
    if ((status == "Track") != admin.Setup().GetRepeatOne()) admin.DoCmd(CommandHref("pl", "repeat1"));
    // "Track" leaves the playlist's loop as it was. Going from "Track" to "None" with the loop
    // still on therefore sends both commands.
    if (status != "Track" && (status == "Playlist") != admin.Setup().GetLoopPlaylist())
        admin.DoCmd(CommandHref("pl", "loop"));
}

// Position is left out on purpose of the comparison in PlayerChanged: it moves all the time in
// play and would make nearly every call send a signal. The keys must match the property names
// declared on the adaptor.
QVariantMap TMprisPlayer::Properties() const {
    return {{"PlaybackStatus", PlaybackStatus()},
            {"Metadata", Metadata()},
            {"Volume", Volume()},
            {"CanGoNext", CanGoNext()},
            {"CanGoPrevious", CanGoPrevious()},
            {"CanPlay", CanPlay()},
            {"CanPause", CanPause()},
            {"CanSeek", CanSeek()},
            {"Shuffle", Shuffle()},
            {"LoopStatus", LoopStatus()}};
}

void TMprisPlayer::Next() {
    if (CanGoNext()) FOwner.Admin().PlaylistNext(1);
}

void TMprisPlayer::Previous() {
    if (CanGoPrevious()) FOwner.Admin().PlaylistNext(-1);
}

void TMprisPlayer::Pause() {
    // TogglePause would resume a paused recording, so a second Pause must do nothing.
    if (FOwner.Admin().PlayStatus() == plPlaying) FOwner.Admin().TogglePause();
}

void TMprisPlayer::PlayPause() {
    FOwner.Admin().PlayPause(true);
}

void TMprisPlayer::Stop() {
    FOwner.Admin().Stop(true);
}

void TMprisPlayer::Play() {
    TController& admin = FOwner.Admin();
    // The paused case comes first, or a recording chosen next would be started instead of the
    // paused one resuming. The shown song's recording is the last resort, when nothing is playing
    // or chosen.
    if (admin.PlayStatus() == plPaused)
        admin.TogglePause();
    else if (admin.NextMedia())
        admin.Play();
    else if (!admin.IsPlaying(true))
        if (TVdMedia* media = admin.ShownSongsRecording()) admin.PlayAlone(media);
}

void TMprisPlayer::Seek(qlonglong offsetUs) {
    if (!CanSeek()) return;
    // The division drops fractions of a millisecond: 1500 becomes 1, and -900 becomes 0. Seeked
    // then reports the position read back from the controller, not the one requested.
    FOwner.Admin().SeekBy(static_cast<int32_t>(offsetUs / 1000));
    emit Seeked(Position());
}

void TMprisPlayer::SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs) {
    TController& admin = FOwner.Admin();
    // A request that names another recording than the current one is dropped, so a late call
    // cannot move the recording that followed.
    if (!CanSeek() || trackId.path() != TrackPath(CurrentMedia(admin))) return;
    if (positionUs < 0 || positionUs > qlonglong(admin.SongLen()) * 1000) return;
    // The absolute target becomes a relative step: from 45000000 to 60000000 is SeekBy(15000).
    admin.SeekBy(static_cast<int32_t>((positionUs - Position()) / 1000));
    emit Seeked(Position());
}

} // namespace vdp
