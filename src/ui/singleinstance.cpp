/*
 * Lets a later start pass its arguments to the program that already listens for the same data
 * folder. Both sides derive the bus name and the socket path from a hash of the folder, so they
 * meet without further agreement. The sender tries the bus and then the socket; the listener opens
 * whichever it can, and both ways end in Open. On the socket a request is a four-byte length and a
 * serialized string list, answered by one byte.
 */
#include "ui/singleinstance.h"

#include "ui/sessionbus.h"
#include "util/appversion.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

namespace vdp {

namespace {

constexpr const char* ObjectPath = "/org/veladrin/Player/Instance";
// Must equal the name in the class's Q_CLASSINFO, under which Qt exports the slot.
constexpr const char* Interface = "org.veladrin.Player.Instance";
// A request is a few short arguments; anything larger is not one.
constexpr quint32 MaxRequestBytes = 64 * 1024;
constexpr char Taken = 'k';
// A local socket's path must fit into sockaddr_un.
constexpr qsizetype MaxSocketPath = 107;

// The data folder as the system knows it, so two spellings of one folder give one name.
QString FolderHash(const std::u16string& folder) {
    const QString path = QString::fromStdU16String(folder);
    // The canonical path is empty when the folder does not exist; the cleaned absolute path then
    // stands in, with symbolic links left unresolved.
    QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) canonical = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
}

QString SocketPathFor(const std::u16string& folder, const QString& hash) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString path = !runtime.isEmpty() && QFileInfo(runtime).isDir()
                       ? QDir(runtime).filePath(QString(AppId) + "-" + hash + ".socket")
                       : QString::fromStdU16String(folder) + ".instance.socket";
    // Counted in encoded bytes, not characters: a Bengali letter takes three in UTF-8. An empty
    // path switches the socket off for sender and listener alike.
    return QFile::encodeName(path).size() <= MaxSocketPath ? path : QString();
}

QByteArray Frame(const QStringList& args) {
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << args;
    QByteArray frame;
    QDataStream head(&frame, QIODevice::WriteOnly);
    // The length leaves out its own four bytes. The single argument "ab" gives a payload of 12: 4
    // for the count, 4 for the string's length and 4 for its UTF-16 text, so the frame has 16.
    head << quint32(payload.size());
    return frame + payload;
}

} // namespace

TSingleInstance::TSingleInstance(const std::u16string& dataFolder, bool useBus) : FUseBus(useBus) {
    const QString hash = FolderHash(dataFolder);
    // A part of a bus name must not begin with a digit, which the hash may do, so letters stand
    // before it.
    FServiceName = QString(AppId) + ".data_" + hash;
    FSocketPath = SocketPathFor(dataFolder, hash);
}

TSingleInstance::~TSingleInstance() {
    if (!FOnBus) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name goes before the object, so a later start does not find a name with nothing behind
    // it.
    bus.unregisterService(FServiceName);
    bus.unregisterObject(ObjectPath);
}

bool TSingleInstance::HandOver(const QStringList& args, int timeoutMs) {
    // The timeout bounds each single wait, not the handover as a whole.
    return HandOverOnBus(args, timeoutMs) || HandOverOnSocket(args, timeoutMs);
}

bool TSingleInstance::HandOverOnBus(const QStringList& args, int timeoutMs) {
    if (!FUseBus || !SessionBusAnnounced()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Asked first, so the bus is never asked to start anyone.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(FServiceName)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(FServiceName, ObjectPath, Interface, "Open");
    call << args;
    // An error reply or a timeout counts as not taken, and HandOver goes on to the socket.
    return bus.call(call, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool TSingleInstance::HandOverOnSocket(const QStringList& args, int timeoutMs) {
    if (FSocketPath.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(FSocketPath);
    if (!socket.waitForConnected(timeoutMs)) return false; // none there, or one left by a crash
    socket.write(Frame(args));
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The byte is sent after the handler has returned, so this wait covers the handler's work too.
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.read(1) == QByteArray(1, Taken);
}

bool TSingleInstance::Listen(THandler handler) {
    // Set before anything is registered, so the first request already finds its handler.
    FHandler = std::move(handler);
    if (FUseBus && SessionBusAnnounced()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected() &&
            bus.registerObject(ObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
            FOnBus = bus.registerService(FServiceName);
            // Without the name callers cannot find the object, so it is withdrawn and the socket
            // remains.
            if (!FOnBus) bus.unregisterObject(ObjectPath);
        }
    }
    if (!FSocketPath.isEmpty()) {
        QLocalServer::removeServer(FSocketPath); // a crashed program's socket
        // Has to be set before listen, which creates the socket with these access rights.
        FServer.setSocketOptions(QLocalServer::UserAccessOption);
        if (FServer.listen(FSocketPath))
            connect(&FServer, &QLocalServer::newConnection, this, &TSingleInstance::Accept,
                    Qt::UniqueConnection);
    }
    return FOnBus || FServer.isListening();
}

// The caller has its answer once the request is carried out (or put off until the window is free),
// so a start that has ended has been heard.
void TSingleInstance::Open(const QStringList& args) {
    if (FHandler) FHandler(args);
}

void TSingleInstance::Accept() {
    // Several connections may be waiting by the time the signal is handled, so the queue is
    // emptied.
    while (QLocalSocket* socket = FServer.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request may arrive in pieces. Until it is complete this returns with the bytes
            // still buffered, and the next readyRead starts over.
            if (socket->bytesAvailable() < qint64(sizeof(quint32))) return;
            quint32 size = 0;
            // Peeking leaves the length in the buffer: with a size of 12, nothing is consumed
            // until 16 bytes are there.
            QDataStream head(socket->peek(sizeof(quint32)));
            head >> size;
            // Aborting sends no answer byte, so the sender's HandOverOnSocket returns false.
            if (size > MaxRequestBytes) return socket->abort();
            if (socket->bytesAvailable() < qint64(sizeof(quint32) + size)) return;
            socket->read(sizeof(quint32));
            QStringList args;
            QDataStream in(socket->read(size));
            in >> args;
            if (in.status() != QDataStream::Ok) return socket->abort();
            Open(args);
            socket->write(&Taken, 1);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

} // namespace vdp
