// Installs the built program into a temporary prefix, as `cmake --install` does for a user, and checks that
// a Linux desktop finds it there and that the program finds its own files from the installed tree.
#include "base/AppCore.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class tst_Install : public QObject
{
    Q_OBJECT
private slots:
    void installedTreeIsComplete();
};

void tst_Install::installedTreeIsComplete()
{
    QTemporaryDir prefix;
    QProcess install;
    install.start(
        QStringLiteral(QM_CMAKE_COMMAND), {"--install", QStringLiteral(QM_BUILD_DIR), "--prefix", prefix.path()});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());

    const QDir root(prefix.path());
    // The desktop finds the entry, its icon and the metainfo by the application id.
    const QString id = TAppCore::GetAppId();
    for (const QString& file : {QStringLiteral("bin/quillmark"), "share/applications/" + id + ".desktop",
             "share/metainfo/" + id + ".metainfo.xml", "share/icons/hicolor/scalable/apps/" + id + ".svg",
             "share/icons/hicolor/16x16/apps/" + id + ".png", "share/icons/hicolor/48x48/apps/" + id + ".png",
             "share/icons/hicolor/256x256/apps/" + id + ".png", QStringLiteral("share/quillmark/help/contents.txt"),
             QStringLiteral("share/quillmark/help/index.htm"),
             QStringLiteral("share/quillmark/help/exportfromtaobao.htm"),
             QStringLiteral("share/quillmark/ReportSource/OrderByDayReport.fr3"),
             QStringLiteral("share/man/man1/quillmark.1.gz"), QStringLiteral("share/doc/quillmark/copyright"),
             QStringLiteral("share/doc/quillmark/changelog.Debian.gz")})
        QVERIFY2(QFileInfo(root.filePath(file)).isFile(), qPrintable(file));
    QVERIFY(QFileInfo(root.filePath("bin/quillmark")).isExecutable());
    // Nothing but the program in bin: Debian forbids folders there.
    QCOMPARE(QDir(root.filePath("bin")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {"quillmark"});

    // The installed program finds its help and templates in the data folder, not beside itself.
    QCOMPARE(TAppCore::FindResourceFolder(root.filePath("bin") + "/", "help"), root.filePath("share/quillmark/help"));
    QCOMPARE(TAppCore::FindResourceFolder(root.filePath("bin") + "/", "ReportSource"),
        root.filePath("share/quillmark/ReportSource"));

    QProcess version;
    version.start(root.filePath("bin/quillmark"), {"--version"});
    QVERIFY(version.waitForFinished(30000));
    QCOMPARE(version.readAllStandardOutput().trimmed(), QByteArray("Quillmark " QM_PROJECT_VERSION));

    const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
    if (validate.isEmpty())
        QSKIP("desktop-file-validate is not installed");
    QProcess check;
    check.start(validate, {root.filePath("share/applications/" + id + ".desktop")});
    QVERIFY(check.waitForFinished(30000));
    QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
}

QTEST_GUILESS_MAIN(tst_Install)
#include "tst_Install.moc"
