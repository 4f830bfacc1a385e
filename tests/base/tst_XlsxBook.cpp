/*
 * Checks that a workbook is written to a temporary file beside its target and replaces the target
 * only when Commit succeeds. One test commits and expects the older file to become a zip archive,
 * with no other entry left in the folder, not even a leftover named after a process that has
 * ended. Another makes the commit fail, discards the book, destroys it, or opens it in a folder
 * that does not exist, and expects the folder's entries and the older content unchanged. A third
 * checks that numbers print with a decimal point while any TCNumbers is alive under a
 * decimal-comma locale.
 */
#include "base/FileReplacement.h"
#include "base/XlsxBook.h"
#include "common/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstdio>
#include <memory>
#include <xlsxwriter.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable file yields a marker that no expected content equals, so a missing file fails
    // the comparison instead of matching empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A sheet of a few thousand cells: more than a small file size limit lets through.
bool writeSheet(TXlsxBook& book)
{
    lxw_worksheet* sheet = book.AddSheet(QStringLiteral("订单数据"));
    if (!sheet)
        return false;
    // 2000 rows, each with a text cell and a number cell. The first write that does not return
    // LXW_NO_ERROR stops the loop and reports false.
    for (lxw_row_t row = 0; row < 2000; ++row)
        if (worksheet_write_string(sheet, row, 0, "35153131473293579 羊毛围巾", nullptr) != LXW_NO_ERROR
            || worksheet_write_number(sheet, row, 1, row * 1.5, nullptr) != LXW_NO_ERROR)
            return false;
    return true;
}
} // namespace

class tst_XlsxBook : public QObject
{
    Q_OBJECT
private slots:
    void committedBookReplacesTheOlderFile();
    void failureLeavesTheOlderFileAndNoTemporaryFile_data();
    void failureLeavesTheOlderFileAndNoTemporaryFile();
    void numbersKeepADecimalPoint();
};

void tst_XlsxBook::committedBookReplacesTheOlderFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("订单.xlsx"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
#ifdef Q_OS_UNIX
    // What a killed run left goes when the next workbook of that name is begun.
    QProcess ended;
    // Starting a process and waiting for it to end gives a pid that no running process owns. The
    // leftover temporary file is named after that pid.
    ended.start(QStringLiteral("true"), {});
    QVERIFY(ended.waitForStarted());
    const qint64 deadPid = ended.processId();
    QVERIFY(ended.waitForFinished());
    QFile leftover(dir.filePath(QStringLiteral(".订单.xlsx.%1.tmp").arg(deadPid)));
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.close();
#endif
    TXlsxBook book;
    QVERIFY2(book.Open(target, TXlsxBook::TOptions()), qPrintable(book.ErrorText()));
    // Open has already created the temporary file under the name that TFileReplacement gives for
    // the target.
    QVERIFY(QFile::exists(TFileReplacement::TemporaryName(target)));
    // Until the commit the older file is what the name holds.
    QVERIFY(writeSheet(book));
    QCOMPARE(readAll(target), QByteArray("old"));
    QVERIFY2(book.Commit(), qPrintable(book.ErrorText()));
    // An xlsx file is a zip archive, and a zip archive begins with the bytes "PK".
    QVERIFY(readAll(target).startsWith("PK"));
    // Only the committed target remains: the dead process's leftover and the book's own temporary
    // file are both gone.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("订单.xlsx")});
}

void tst_XlsxBook::failureLeavesTheOlderFileAndNoTemporaryFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    // An empty expected error matches any text through startsWith. Rows that never reach Commit do
    // not check it.
    QTest::newRow("write fails (disk full)") << "full"
                                             << "";
    QTest::newRow("rename fails (a folder of the name)") << "folder"
                                                         << "无法替换文件";
    QTest::newRow("discarded (stopped)") << "discard"
                                         << "";
    QTest::newRow("destroyed uncommitted") << "destroy"
                                           << "";
    QTest::newRow("folder missing") << "missing"
                                    << "";
}

void tst_XlsxBook::failureLeavesTheOlderFileAndNoTemporaryFile()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString target = fault == "missing" ? dir.filePath(QStringLiteral("none/orders.xlsx"))
                                              : dir.filePath(QStringLiteral("orders.xlsx"));
    if (fault == "folder") {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("orders.xlsx")));
    } else if (fault != "missing") {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    // Snapshot taken before the book is opened. Afterwards the folder must list exactly these
    // entries again.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    auto book = std::make_unique<TXlsxBook>();
    if (fault == "missing") {
        QVERIFY(!book->Open(target, TXlsxBook::TOptions()));
        QVERIFY(!book->ErrorText().isEmpty());
    } else {
        QVERIFY2(book->Open(target, TXlsxBook::TOptions()), qPrintable(book->ErrorText()));
        QVERIFY(writeSheet(*book));
        if (fault == "discard") {
            book->Discard();
        } else if (fault == "destroy") {
            book.reset();
        } else {
#ifdef Q_OS_UNIX
            // The 4096-byte limit lives until this branch ends, so it covers Commit. writeSheet
            // has already written more cells than such a file can hold.
            std::unique_ptr<TFileSizeLimit> full;
            if (fault == "full")
                full = std::make_unique<TFileSizeLimit>(4096);
#else
            if (fault == "full")
                QSKIP("a full disk is made with a file size limit");
#endif
            QVERIFY(!book->Commit());
            QVERIFY(!book->ErrorText().isEmpty());
            QVERIFY2(book->ErrorText().startsWith(error), qPrintable(book->ErrorText()));
        }
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    // In the folder and missing cases the target name never held a file, so there is no older
    // content to compare.
    if (fault != "folder" && fault != "missing")
        QCOMPARE(readAll(target), QByteArray("old"));
}

void tst_XlsxBook::numbersKeepADecimalPoint()
{
    // A regional setting with a decimal comma; two workbooks written together, ending in either order.
    const QByteArray before = std::setlocale(LC_NUMERIC, nullptr);
    // The test depends on a decimal-comma locale and is skipped where that locale is missing.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        QSKIP("the de_DE.UTF-8 locale is not installed");
    const auto printed = [] {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 12.5);
        return QByteArray(text);
    };
    // Before any TCNumbers exists, the locale prints 12.5 with a comma.
    QCOMPARE(printed(), QByteArray("12,5"));
    auto first = std::make_unique<TCNumbers>();
    auto second = std::make_unique<TCNumbers>();
    QCOMPARE(printed(), QByteArray("12.5"));
    first.reset();
    // With one of the two still alive, the point remains. Only when the last one is destroyed does
    // the comma come back.
    QCOMPARE(printed(), QByteArray("12.5"));
    second.reset();
    QCOMPARE(printed(), QByteArray("12,5"));
    // Restores the numeric locale that was active before the test, so later tests are unaffected.
    std::setlocale(LC_NUMERIC, before.constData());
}

QTEST_GUILESS_MAIN(tst_XlsxBook)
#include "tst_XlsxBook.moc"
