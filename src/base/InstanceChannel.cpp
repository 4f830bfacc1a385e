/*
 * Carries a show-window request between two starts of the program over a local socket. Listen
 * replaces a stale socket and hands each connection to Accept, which waits until a request is
 * complete, answers it and emits Requested. Send, on the second start, builds the request, waits
 * for the answer and returns whether it matched.
 */
#include "InstanceChannel.h"

#include "AppCore.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
const QByteArray kGreeting = "quillmark-show\n";
const QByteArray kAnswer = "ok\n";
} // namespace

TInstanceChannel::TInstanceChannel(QObject* parent)
    : QObject(parent)
{ }

TInstanceChannel::~TInstanceChannel() = default;

QString TInstanceChannel::ServerName()
{
    // Both starts derive the same name from the lock file, e.g. x.lock gives x.sock.
    QString name = TAppCore::LockFileName();
    if (name.endsWith(QLatin1String(".lock")))
        name.chop(5);
    return name + QStringLiteral(".sock");
}

bool TInstanceChannel::Listen(const QString& name)
{
    delete FServer;
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by a listener that ended without removing it would make listen fail.
    QLocalServer::removeServer(name);
    if (!FServer->listen(name))
        return false;
    connect(FServer, &QLocalServer::newConnection, this, &TInstanceChannel::Accept);
    return true;
}

void TInstanceChannel::Accept()
{
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The request ends with an empty line; anything else, or too much, closes the connection unheard.
            const QByteArray received = socket->peek(MaxBytes + 1);
            // peek leaves the bytes in the socket, so a request arriving over several reads is
            // checked whole each time; bytes that cannot begin the greeting abort at once.
            if (received.size() > MaxBytes || !kGreeting.startsWith(received.left(kGreeting.size()))) {
                socket->abort();
                return;
            }
            // An incomplete request returns and waits for the next readyRead.
            if (!received.startsWith(kGreeting) || !received.endsWith("\n\n"))
                return;
            // Only a complete request is taken out of the socket.
            socket->readAll();
            const QList<QByteArray> lines = received.mid(kGreeting.size()).split('\n');
            QStringList files;
            for (const QByteArray& line : lines) {
                const QString path = QString::fromUtf8(line);
                // Empty lines (the closing one included) and relative paths are dropped, and no
                // more than MaxFiles are kept.
                if (!path.isEmpty() && QDir::isAbsolutePath(path) && files.size() < MaxFiles)
                    files << path;
            }
            socket->write(kAnswer);
            socket->flush();
            emit Requested(files);
        });
    }
}

bool TInstanceChannel::Send(const QStringList& files, const QString& name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    QByteArray request = kGreeting;
    for (const QString& file : files.mid(0, MaxFiles)) {
        const QString path = QFileInfo(file).absoluteFilePath();
        // A path with a newline would read as two paths, so it is not sent.
        if (!path.contains(QLatin1Char('\n')))
            request += path.toUtf8() + '\n';
    }
    request += '\n';
    // The receiver aborts a request above MaxBytes, so such a request is not sent at all.
    if (request.size() > MaxBytes)
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    // The answer may come in pieces; reading stops once enough bytes came or a wait times out.
    while (answer.size() < kAnswer.size() && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer == kAnswer;
}
