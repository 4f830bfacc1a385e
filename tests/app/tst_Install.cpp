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
    for (const char* file :
        {"bin/quillmark", "share/applications/quillmark.desktop", "share/icons/hicolor/scalable/apps/quillmark.svg",
            "share/icons/hicolor/16x16/apps/quillmark.png", "share/icons/hicolor/48x48/apps/quillmark.png",
            "share/icons/hicolor/256x256/apps/quillmark.png", "share/quillmark/help/contents.txt",
            "share/quillmark/help/index.htm", "share/quillmark/help/exportfromtaobao.htm"})
        QVERIFY2(QFileInfo(root.filePath(file)).isFile(), file);
    QVERIFY(QFileInfo(root.filePath("bin/quillmark")).isExecutable());

    // The installed program finds its help in the data folder, not beside itself.
    QCOMPARE(TAppCore::FindResourceFolder(root.filePath("bin") + "/", "help"), root.filePath("share/quillmark/help"));

    QProcess version;
    version.start(root.filePath("bin/quillmark"), {"--version"});
    QVERIFY(version.waitForFinished(30000));
    QCOMPARE(version.readAllStandardOutput().trimmed(), QByteArray("Quillmark 1.1"));

    const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
    if (validate.isEmpty())
        QSKIP("desktop-file-validate is not installed");
    QProcess check;
    check.start(validate, {root.filePath("share/applications/quillmark.desktop")});
    QVERIFY(check.waitForFinished(30000));
    QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput().constData());
}

QTEST_GUILESS_MAIN(tst_Install)
#include "tst_Install.moc"
