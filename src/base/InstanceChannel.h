#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

/// How a second start reaches the copy of the program already running: a local socket beside the
/// single-instance lock (in the user's runtime folder; the socket itself open to its user only), on which the
/// second start asks the running window to come to the front and hands over the files named on its command
/// line. What a peer sends is only ever a request to show the window and a list of paths, which the receiver
/// treats like files the seller picked. Listening: the thread that calls Listen; Send: any thread.
class TInstanceChannel : public QObject
{
    Q_OBJECT
public:
    /// The most a request may carry; a longer one is dropped.
    static constexpr int MaxFiles = 100;
    static constexpr qint64 MaxBytes = 64 * 1024;

    explicit TInstanceChannel(QObject* parent = nullptr);
    ~TInstanceChannel() override;

    /// Where the running copy listens: the lock file's name with ".sock" for ".lock".
    static QString ServerName();
    /// Starts listening (for the holder of the single-instance lock only: a socket left by a copy that ended
    /// without removing it is removed). False when the socket cannot be made.
    bool Listen(const QString& name = ServerName());
    /// Asks the copy listening on `name` to come to the front, with the files (made absolute); true once it
    /// has answered.
    static bool Send(const QStringList& files, const QString& name = ServerName(), int timeoutMs = 3000);

signals:
    /// A second start asked for the window, with the files it was given (absolute paths; may be none).
    void Requested(const QStringList& files);

private:
    void Accept();

    QLocalServer* FServer = nullptr;
};
