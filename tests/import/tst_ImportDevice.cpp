// The real program's --import on a device that never ends: it must stop at once with a reason, not spin.
#include "common/ProgramHome.h"

#include <QTest>

class tst_ImportDevice : public QObject
{
    Q_OBJECT
private slots:
    void endlessDeviceIsRefused();
};

void tst_ImportDevice::endlessDeviceIsRefused()
{
    TProgramHome home;
    QProcess* process = home.Start({"--import", "/dev/zero"});
    QVERIFY(process->waitForFinished(60000));
    const QString err = QString::fromUtf8(process->readAllStandardError());
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 3);
    QVERIFY2(
        err.contains(QStringLiteral("/dev/zero: 这不是文本文件(含有空字节0x00), 无法当作CSV读取")), qPrintable(err));
}

QTEST_GUILESS_MAIN(tst_ImportDevice)
#include "tst_ImportDevice.moc"
