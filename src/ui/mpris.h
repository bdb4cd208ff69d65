#pragma once
// The player on the desktop's session bus, as media players offer themselves there
// (org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player): media keys, the desktop's sound
// menu and other controllers can play, pause, step, seek and read what plays. Without a
// session bus nothing is offered and the window works as before.

#include "util/appversion.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace vdp {

class TMainForm;
class TController;

// The object at /org/mpris/MediaPlayer2 that both interfaces are offered on.
class TMpris : public QObject {
    Q_OBJECT
public:
    static constexpr const char* ServiceName = "org.mpris.MediaPlayer2.veladrin_player";

    explicit TMpris(TMainForm& window);
    ~TMpris() override;
    // True when the service name could be taken on the session bus.
    bool Registered() const { return FRegistered; }
    // Tells listening controllers what changed (status, recording, volume, what can be done).
    void PlayerChanged();

    TMainForm& Window() { return FWindow; }
    TController& Admin();

private:
    TMainForm& FWindow;
    bool FRegistered = false;
    QVariantMap FLastSent;
};

class TMprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    explicit TMprisRoot(TMpris& owner);
    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    bool HasTrackList() const { return false; }
    QString Identity() const { return "Veladrin Player"; }
    QString DesktopEntry() const { return AppId; }
    QStringList SupportedUriSchemes() const { return {}; }
    QStringList SupportedMimeTypes() const { return {}; }
public slots:
    void Raise();
    void Quit();

private:
    TMpris& FOwner;
};

class TMprisPlayer : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
    Q_PROPERTY(double Rate READ Rate WRITE SetRate)
    Q_PROPERTY(double MinimumRate READ Rate)
    Q_PROPERTY(double MaximumRate READ Rate)
    Q_PROPERTY(QVariantMap Metadata READ Metadata)
    Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
    Q_PROPERTY(qlonglong Position READ Position)
    Q_PROPERTY(bool CanGoNext READ CanGoNext)
    Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
    Q_PROPERTY(bool CanPlay READ CanPlay)
    Q_PROPERTY(bool CanPause READ CanPause)
    Q_PROPERTY(bool CanSeek READ CanSeek)
    Q_PROPERTY(bool CanControl READ CanControl)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE SetShuffle)
    Q_PROPERTY(QString LoopStatus READ LoopStatus WRITE SetLoopStatus)
public:
    explicit TMprisPlayer(TMpris& owner);
    QString PlaybackStatus() const;
    double Rate() const { return 1.0; }
    void SetRate(double) {}
    QVariantMap Metadata() const;
    double Volume() const;
    void SetVolume(double volume);
    qlonglong Position() const;
    bool CanGoNext() const;
    bool CanGoPrevious() const;
    bool CanPlay() const;
    bool CanPause() const;
    bool CanSeek() const;
    bool CanControl() const { return true; }
    // The playlist's shuffle; the loop as "None", "Track" (repeat one) or "Playlist".
    bool Shuffle() const;
    void SetShuffle(bool on);
    QString LoopStatus() const;
    void SetLoopStatus(const QString& status);
    // Every property of the interface as it stands now.
    QVariantMap Properties() const;
public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offsetUs);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong positionUs);
    void OpenUri(const QString&) {}
signals:
    void Seeked(qlonglong positionUs);

private:
    TMpris& FOwner;
};

} // namespace vdp
