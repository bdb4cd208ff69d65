#pragma once
// One program per data folder. A start that finds a program already running on its data folder
// hands that program its request (the song or search of its command line) and ends; the running
// program shows it and comes to the front. Requests travel on the session bus when there is one
// (the name `org.veladrin.Player.data_<hash of the data folder>`), and on a local socket in the
// user's runtime folder (else in the data folder) in any case, so a program on either hears them.
// The data folder's lock stays the guard of the files: only the program holding it listens.

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace vdp {

class TSingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.veladrin.Player.Instance")
public:
    using THandler = std::function<void(const QStringList& args)>;

    // `dataFolder`: the data folder's path (ends in "/"); `useBus`: try the session bus too.
    explicit TSingleInstance(const std::u16string& dataFolder, bool useBus = true);
    ~TSingleInstance() override;

    // Hands `args` to the program running on the data folder; true when it took them.
    bool HandOver(const QStringList& args, int timeoutMs = 5000);
    // Takes requests from later starts; each one's arguments go to `handler`. Any socket left in
    // the way belonged to a program that has ended (the caller holds the data folder). True
    // when requests can arrive one way or the other.
    bool Listen(THandler handler);

    QString ServiceName() const { return FServiceName; }
    // Empty when no path short enough for a socket could be found.
    QString SocketPath() const { return FSocketPath; }
    bool ListeningOnBus() const { return FOnBus; }
    bool ListeningOnSocket() const { return FServer.isListening(); }

public slots:
    // The bus method a later start calls.
    Q_SCRIPTABLE void Open(const QStringList& args);

private:
    bool HandOverOnBus(const QStringList& args, int timeoutMs);
    bool HandOverOnSocket(const QStringList& args, int timeoutMs);
    void Accept();

    QString FServiceName;
    QString FSocketPath;
    bool FUseBus;
    bool FOnBus = false;
    QLocalServer FServer;
    THandler FHandler;
};

} // namespace vdp
