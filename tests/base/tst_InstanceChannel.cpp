#include "base/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

// A second start reaches the running copy: the request and its files arrive, and nothing else is heard.
class tst_InstanceChannel : public QObject
{
    Q_OBJECT

    // Send blocks for the answer, which the listener gives from this thread's event loop.
    static bool SendAside(const QStringList& files, const QString& name)
    {
        std::atomic<bool> done {false};
        bool answered = false;
        std::thread sender([&] {
            answered = TInstanceChannel::Send(files, name, 5000);
            done = true;
        });
        QDeadlineTimer deadline(10000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        sender.join();
        return answered;
    }

private slots:
    void requestArrivesWithItsFiles()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("q.sock");
        // A socket left by a copy that ended without removing it is taken over.
        QFile stale(name);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();
        TInstanceChannel channel;
        QVERIFY(channel.Listen(name));
        // Open to its user only.
        QCOMPARE(
            QFile::permissions(name) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
            QFile::Permissions());
        QSignalSpy requests(&channel, &TInstanceChannel::Requested);

        QVERIFY(SendAside({}, name));
        QTRY_COMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0).at(0).toStringList(), QStringList());

        const QString relative = QStringLiteral("十月 订单.csv");
        QVERIFY(SendAside({dir.filePath("a.xlsx"), relative}, name));
        QTRY_COMPARE(requests.size(), 2);
        QCOMPARE(requests.at(1).at(0).toStringList(),
            (QStringList {dir.filePath("a.xlsx"), QDir::current().absoluteFilePath(relative)}));
    }

    void strangersAreNotHeard()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath("q.sock");
        TInstanceChannel channel;
        QVERIFY(channel.Listen(name));
        QSignalSpy requests(&channel, &TInstanceChannel::Requested);
        QLocalSocket socket;
        socket.connectToServer(name);
        QVERIFY(socket.waitForConnected(2000));
        socket.write("GET / HTTP/1.0\n\n");
        QVERIFY(socket.waitForBytesWritten(2000));
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(requests.size(), 0);

        // Nobody listening: no answer, at once.
        QVERIFY(!TInstanceChannel::Send({}, dir.filePath("nobody.sock"), 2000));
    }
};

QTEST_GUILESS_MAIN(tst_InstanceChannel)
#include "tst_InstanceChannel.moc"
