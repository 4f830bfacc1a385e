/*
 * Checks that both helpers refuse bad input: showing a file that does not exist in a fresh
 * temporary folder fails, and so does opening an address with an encoded NUL or a malformed
 * percent escape.
 */
#include "base/Utils2.h"

#include <QTemporaryDir>
#include <QTest>

class tst_Utils2 : public QObject
{
    Q_OBJECT
private slots:
    void missingFileIsNotShown();
    void unsafeAddressIsNotOpened();
};

void tst_Utils2::missingFileIsNotShown()
{
    QTemporaryDir dir;
    QVERIFY(!TUtils2::ShowFileInExplorer(dir.filePath("missing.csv")));
}

void tst_Utils2::unsafeAddressIsNotOpened()
{
    QVERIFY(!TUtils2::OpenUrl(QStringLiteral("https://example.com/%00evil")));
    QVERIFY(!TUtils2::OpenUrl(QStringLiteral("https://example.com/%G0")));
}

QTEST_MAIN(tst_Utils2)
#include "tst_Utils2.moc"
