// A file written beside its target and renamed into place: the older file survives every way a write can end
// short of its commit, and no temporary file is left.
#include "base/FileReplacement.h"
#include "common/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class tst_FileReplacement : public QObject
{
    Q_OBJECT
private slots:
    void writtenBesideAndRenamed();
    void olderFileSurvives_data();
    void olderFileSurvives();
    void killedRunsLeftoversAreRemoved();
    void wholeSmallFile();
};

namespace {
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QTemporaryDir& dir)
{
    return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}
} // namespace

void tst_FileReplacement::writtenBesideAndRenamed()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("报表.csv"));
    TFileReplacement file(target);
    QCOMPARE(TFileReplacement::TemporaryName(target),
        dir.filePath(QStringLiteral(".报表.csv.%1.tmp").arg(QCoreApplication::applicationPid())));
    QVERIFY2(file.Open(), qPrintable(file.ErrorText()));
    QCOMPARE(file.Device()->write("a,b\r\n"), 5);
    // Nothing at the target's name until the commit.
    QCOMPARE(entries(dir), QStringList {QStringLiteral(".报表.csv.%1.tmp").arg(QCoreApplication::applicationPid())});
    QVERIFY2(file.Commit(), qPrintable(file.ErrorText()));
    QCOMPARE(entries(dir), QStringList {QStringLiteral("报表.csv")});
    QCOMPARE(readAll(target), QByteArray("a,b\r\n"));
}

void tst_FileReplacement::olderFileSurvives_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("discarded") << "discard";
    QTest::newRow("destroyed before the commit") << "destroy";
    QTest::newRow("disk full at the first byte") << "0";
    QTest::newRow("disk full in the middle") << "5000";
    QTest::newRow("disk full at the last byte") << "9999";
    QTest::newRow("no such folder") << "folder";
}

void tst_FileReplacement::olderFileSurvives()
{
    QFETCH(QString, fault);
    QTemporaryDir dir;
    const QString target = dir.filePath(fault == "folder" ? QStringLiteral("gone/r.pdf") : QStringLiteral("r.pdf"));
    if (fault != "folder") {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    const QStringList before = entries(dir);
    auto file = std::make_unique<TFileReplacement>(target);
    if (fault == "folder") {
        QVERIFY(!file->Open());
        QVERIFY(!file->ErrorText().isEmpty());
        QVERIFY(!file->Commit());
    } else {
        QVERIFY(file->Open());
        bool ok = false;
        fault.toInt(&ok);
#ifdef Q_OS_UNIX
        std::unique_ptr<TFileSizeLimit> full;
        if (ok)
            full = std::make_unique<TFileSizeLimit>(rlim_t(fault.toInt()));
#else
        if (ok)
            QSKIP("a full disk is made with a file size limit");
#endif
        // 10,000 bytes, written in pieces as the report writers do; the last piece stays in the buffer until
        // the commit flushes it.
        for (int i = 0; i < 100; ++i)
            file->Device()->write(QByteArray(100, char('a' + i % 26)));
        if (fault == "discard") {
            file->Discard();
        } else if (fault == "destroy") {
            file.reset();
        } else {
            QVERIFY(!file->Commit());
            QVERIFY(!file->ErrorText().isEmpty());
        }
    }
    QCOMPARE(entries(dir), before);
    if (fault != "folder")
        QCOMPARE(readAll(target), QByteArray("older"));
}

void tst_FileReplacement::killedRunsLeftoversAreRemoved()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("r.pdf"));
    // A process that has ended, and one that runs (the first process always does).
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    QVERIFY(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    const QString dead = dir.filePath(QStringLiteral(".r.pdf.%1.tmp").arg(deadPid));
    const QString running = dir.filePath(QStringLiteral(".r.pdf.1.tmp"));
    const QString otherTarget = dir.filePath(QStringLiteral(".q.pdf.%1.tmp").arg(deadPid));
    for (const QString& path : {dead, running, otherTarget}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    TFileReplacement file(target);
    QVERIFY(file.Open());
    QVERIFY(!QFile::exists(dead));
    QVERIFY(QFile::exists(running)); // another run may be writing it now
    QVERIFY(QFile::exists(otherTarget));
    QVERIFY(file.Commit());
#else
    QSKIP("process ids are checked on Unix");
#endif
}

void tst_FileReplacement::wholeSmallFile()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    // A settings file kept elsewhere and linked in: the link stays, the file it points to changes.
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    const QString link = dir.filePath(QStringLiteral("dbconfig.ini"));
    {
        QFile file(real);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("older");
    }
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    QVERIFY(QFile::link(real, link));
    QString error;
    QVERIFY2(TFileReplacement::WriteWhole(link, "[SHOP]\r\n", &error), qPrintable(error));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(real), QByteArray("[SHOP]\r\n"));
    // Its permissions stay the owner's only: settings may hold the shop's contact details.
    QVERIFY(!(QFileInfo(real).permissions() & (QFile::ReadGroup | QFile::ReadOther)));

    // A full disk leaves the older file and nothing beside it, and says why.
    const QStringList before = entries(dir);
    {
        TFileSizeLimit full(4);
        QVERIFY(!TFileReplacement::WriteWhole(link, QByteArray(64, 'x'), &error));
    }
    QVERIFY(!error.isEmpty());
    QCOMPARE(entries(dir), before);
    QCOMPARE(readAll(real), QByteArray("[SHOP]\r\n"));
#else
    QSKIP("links and file size limits are made on Unix");
#endif
}

QTEST_GUILESS_MAIN(tst_FileReplacement)
#include "tst_FileReplacement.moc"
