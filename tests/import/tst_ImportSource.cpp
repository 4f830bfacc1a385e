/*
 * Tests the importer's file check and full run against files built in memory. Each case writes
 * bytes to a temporary file, asks TCSVReader::CheckFileFormat for a verdict and a reason, then
 * runs an import into a fresh store through import() and compares the counts line, the error and
 * the stored orders. Zip, workbook and compound-file bytes come from shared builders. TLimitsScope
 * installs small import limits for one test and restores the old ones afterwards. Endless input
 * reaches the importer through a named pipe that TPipeWriter fills from its own thread, which is
 * started before the check runs and joined when the test ends.
 */
#include "ExportGenerator.h"
#include "common/WorkbookFiles.h"
#include "import/CSVReader.h"
#include "import/FileKind.h"
#include "import/ImportSource.h"
#include "import/InputFile.h"
#include "store/DataModule1.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"

#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {
QByteArray gbk(const QString& text)
{
    // GB18030 encodes these Chinese characters with the same bytes as GBK, and the refusal texts
    // below report such files as GBK text.
    return QStringEncoder("GB18030").encode(text);
}

QByteArray utf16(const QString& text, QStringEncoder::Encoding encoding)
{
    // QStringEncoder writes no byte-order mark unless its flags ask for one, so callers prepend FF
    // FE or FE FF themselves, and the unmarked UTF-16 row depends on there being none.
    return QStringEncoder(encoding).encode(text);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written, so a short write counts as a
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// The bytes of a zip of the given members.
QByteArray zipBytes(const QMap<QString, QByteArray>& members, const char* password = nullptr)
{
    // The zip is built on disk by writeZip and then read back. The temporary folder and its file
    // are removed when this returns, and any failure gives an empty array.
    QTemporaryDir dir;
    const QString path = dir.filePath("z.zip");
    if (!writeZip(path, members, password))
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray workbookBytes(const QList<QPair<QString, QByteArray>>& sheets)
{
    // The sheets are turned into workbook members and zipped into the bytes of an xlsx file.
    return zipBytes(workbookMembers(sheets));
}

/// The limits for the life of the object.
class TLimitsScope
{
public:
    explicit TLimitsScope(const TImportLimits& limits)
        : FOld(TImportLimits::Current())
    {
        // The current limits are saved in FOld before the new ones are installed, so the
        // destructor puts them back even when a QCOMPARE returns early from the test.
        TImportLimits::SetCurrent(limits);
    }
    ~TLimitsScope() { TImportLimits::SetCurrent(FOld); }

private:
    TImportLimits FOld;
};

TImportLimits smallLimits()
{
    TImportLimits limits;
    // These sizes match the texts the endless-input cases expect: 1024 characters per line is the
    // 1K in the refusal, 64 * 1024 = 65536 is the 64K run-on limit, and 300 ms is the 0.3 s wait
    // in the run's error.
    limits.MaxLineChars = 1024;
    limits.MaxRunOnChars = 64 * 1024;
    limits.LineWaitMs = 300;
    return limits;
}

/// Imports into a fresh store in `dir`: the counts and error, then each stored order's number, creation time
/// and total.
QStringList import(const QString& file, const QTemporaryDir& dir)
{
    TDataModule1 store;
    // The store file sits in the same folder as the file under test. The reader is given the
    // database path, not the store object.
    const QString databaseFile = dir.filePath("Orders_1.dat");
    store.Open(databaseFile);
    store.CreateOrderTable(GetOrderTableName());
    TCSVReader reader(file, databaseFile);
    reader.Execute();
    // The first line holds the new and failed counts, with ": " and the error added only when
    // there is one. An empty file, for example, gives "新增0条,失败0条: 文件是空的".
    QStringList result {QStringLiteral("新增%1条,失败%2条%3")
                            .arg(reader.NewCount())
                            .arg(reader.FailCount())
                            .arg(reader.ErrorText().isEmpty() ? QString() : ": " + reader.ErrorText())};
    TSqliteStatement query(store.Database(),
        QStringLiteral("select OrderID, OrderCreateDate, TotalAmount from %1 order by OrderID")
            .arg(GetOrderTableName()));
    while (query.Next())
        result << QStringLiteral("%1 %2 %3").arg(query.Text(0), query.Text(1)).arg(query.Double(2));
    return result;
}

/// Writes to a pipe from a thread of its own: `first`, then `endless` over and over (or nothing) until told
/// to stop or the reader goes.
class TPipeWriter
{
public:
    TPipeWriter(const QString& path, const QByteArray& first, const QByteArray& endless)
        : FThread([=] {
            // Opening a FIFO for writing blocks until a reader opens it, so the thread waits here
            // for the importer. If the open fails, the thread ends without writing anything.
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            // `first` goes out in one blocking write. If that write falls short, the loop never
            // runs and the pipe is closed.
            bool open = ::write(fd, first.constData(), size_t(first.size())) == first.size();
            // From here on a full pipe does not hold the writer: it sees the stop even if the reader stalls.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            // Each pass writes another copy of `endless`. EAGAIN means the pipe is full, so the
            // thread sleeps 5 ms and tries again. Any other error, such as EPIPE once the reader
            // has closed, ends the loop. With `endless` empty the thread only sleeps, which keeps
            // the pipe open without data until FStop is set.
            while (open && !FStop) {
                const bool wrote = !endless.isEmpty() && ::write(fd, endless.constData(), size_t(endless.size())) > 0;
                if (!wrote && !endless.isEmpty() && errno != EAGAIN)
                    open = false;
                else if (!wrote)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ::close(fd);
        })
    { }
    ~TPipeWriter()
    {
        // FStop is set before the join, so the loop ends after at most one more 5 ms sleep or one
        // write.
        FStop = true;
        FThread.join();
    }

private:
    // FStop is declared before FThread, so it is constructed before the thread starts and reads
    // it.
    std::atomic<bool> FStop {false};
    std::thread FThread;
};
} // namespace

/// What the importer makes of files as sellers hand them: their kind, encoding, separator, title rows and
/// order sheet, the reason a file is refused for, and the limits that end a file without end.
class tst_ImportSource : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusals_data();
    void refusals();
    void oddFilesAreRead_data();
    void oddFilesAreRead();
    void damagedWorkbooksAreToldInChinese_data();
    void damagedWorkbooksAreToldInChinese();
    void endlessInput_data();
    void endlessInput();
    void fileOfTenGigabytes();
};

void tst_ImportSource::initTestCase()
{
    SetShopIdentity(QStringLiteral("TEST"));
    std::signal(SIGPIPE, SIG_IGN); // a writer whose reader has gone gets an error instead
}

void tst_ImportSource::refusals_data()
{
    // Each row gives a file name, its bytes, and the exact reason expected both from the check and
    // from the run.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The common ending for formats that must be saved again as xlsx or CSV.
    const QString saveAs = QStringLiteral("请在表格程序中另存为xlsx或CSV后再导入");

    // Text: what the header lacks, then the encoding, the separator and the row taken for the header.
    QTest::newRow("GBK, creation time missing")
        << "export.csv" << gbk("订单编号,买家会员名,总金额\r\n=\"1\",王,1.00\r\n")
        << "文件的标题行缺少这些列: 订单创建时间\n(读到的是: GBK编码的文本, 逗号分隔; 当作标题行的是第1行: "
           "订单编号,买家会员名,总金额)";
    // The third line is taken for the header even with one name misspelt, so only the
    // creation-time column is reported missing and the two title lines are passed over.
    QTest::newRow("misspelt name under title rows")
        << "export.csv" << gbk("订单报表\r\n导出时间: 2019-03-06\r\n订单编号,订单创建时闻,总金额\r\n")
        << "文件的标题行缺少这些列: 订单创建时间\n(读到的是: GBK编码的文本, 逗号分隔; 当作标题行的是第3行: "
           "订单编号,订单创建时闻,总金额)";
    QTest::newRow("semicolons")
        << "export.csv" << QString("订单编号;买家会员名;总金额\n").toUtf8()
        << "文件的标题行缺少这些列: 订单创建时间\n(读到的是: UTF-8编码的文本, 分号分隔; 当作标题行的是第1行: "
           "订单编号;买家会员名;总金额)";
    // The tab-separated header is quoted in the message with spaces between the names.
    QTest::newRow("Unicode text") << "export.txt"
                                  << "\xFF\xFE" + utf16("订单编号\t买家会员名\t总金额\r\n", QStringEncoder::Utf16LE)
                                  << "文件的标题行缺少这些列: 订单创建时间\n(读到的是: UTF-16LE编码(Unicode文本)(带BOM)"
                                     "的文本, 制表符(Tab)分隔; 当作标题行的是第1行: 订单编号 买家会员名 总金额)";
    QTest::newRow("GB18030 with its mark")
        << "export.csv"
        << "\x84\x31\x95\x33" + gbk("订单编号,买家会员名,总金额\r\n")
        << "文件的标题行缺少这些列: 订单创建时间\n(读到的是: GB18030编码(带BOM)的文本, 逗号分隔; "
           "当作标题行的是第1行: 订单编号,买家会员名,总金额)";
    // No line has a known column name, so both required columns are reported missing and the
    // reason quotes the first line. These plain bytes are read as GBK.
    QTest::newRow("no header at all") << "notes.csv" << QByteArray("hello,world\r\nfoo\r\n")
                                      << "文件的标题行缺少这些列: 订单编号、订单创建时间\n(读到的是: GBK编码的文本, "
                                         "逗号分隔; 前2行里没有一个认识的列名, 第1行是: hello,world)";
    QTest::newRow("empty") << "export.csv" << QByteArray() << "文件是空的";
    // A valid header followed by 64 zero bytes is still refused as not being text.
    QTest::newRow("zero bytes") << "export.csv" << gbk("订单编号,订单创建时间,总金额\r\n") + QByteArray(64, '\0')
                                << "这不是文本文件(含有空字节0x00), 无法当作CSV读取";
    QTest::newRow("PDF") << "export.csv" << QByteArray("%PDF-1.7\n%\xE2\xE3\n") << "这是PDF文件, 不是订单导出文件";
    // The byte-order mark in front of the markup does not stop the file from being recognised as a
    // web page.
    QTest::newRow("web page saved as xls")
        << "export.xls" << QByteArray("\xEF\xBB\xBF<html><table><tr><td>订单编号</td></tr></table></html>")
        << "这是网页(HTML)文件, 不是CSV或xlsx(有的“xls”文件其实是网页); " + saveAs;
    QTest::newRow("gzip") << "export.csv.gz" << QByteArray("\x1F\x8B\x08\x00\x00\x00\x00\x00")
                          << "这是压缩文件(gzip、rar或7z), 请先解压, 再导入解压出的订单文件";

    // Zip archives: by what they hold.
    QTest::newRow("ods") << "export.xlsx"
                         << zipBytes({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                {"content.xml", "<office:document-content/>"}})
                         << "这是OpenDocument表格(.ods), 无法读取; " + saveAs;
    // A zip without workbook members is reported together with the names of its members.
    QTest::newRow("zip of an export") << "export.zip" << zipBytes({{"ExportOrderList.csv", "订单编号"}})
                                      << "这是一个zip压缩包, 不是Excel工作簿(包里有: ExportOrderList.csv); "
                                         "请先解压, 再导入其中的订单文件";
    QTest::newRow("docx") << "export.xlsx" << zipBytes({{"word/document.xml", "<document/>"}})
                          << "这是Word文档(.docx), 不是订单导出文件";
    QTest::newRow("xlsb") << "export.xlsb" << zipBytes({{"xl/workbook.bin", "\x83\x01"}})
                          << "这是Excel二进制工作簿(.xlsb), 无法读取; " + saveAs;
    // The same one-sheet workbook is reused. Its first half keeps the start of the zip but loses
    // the directory that the zip format keeps at the end, which is what the message reports.
    const QByteArray book = workbookBytes({{"export", inlineRow(1, {"订单编号", "订单创建时间", "总金额"})}});
    QTest::newRow("xlsx cut short") << "export.xlsx" << book.left(book.size() / 2)
                                    << "这个xlsx文件已损坏或不完整, 无法读取: "
                                       "找不到压缩包的目录(文件可能只下载或复制了一部分)";
    // The same workbook members, zipped with a password, give the same refusal as the encrypted
    // compound file below.
    QTest::newRow("zip with a password")
        << "export.xlsx"
        << zipBytes(workbookMembers({{"export", inlineRow(1, {"订单编号", "订单创建时间", "总金额"})}}), "secret")
        << "这个工作簿设置了打开密码(已加密), 无法读取; 请在表格程序中取消密码, 另存后再导入";

    // OLE compound files: by the streams in their directory.
    QTest::newRow("workbook with a password")
        << "export.xlsx" << compoundFile({"EncryptionInfo", "EncryptedPackage"})
        << "这个工作簿设置了打开密码(已加密), 无法读取; 请在表格程序中取消密码, 另存后再导入";
    QTest::newRow("xls") << "export.xlsx" << compoundFile({"Workbook", "\x05SummaryInformation"})
                         << "这是旧格式的Excel工作簿(.xls), 无法读取; " + saveAs;
    QTest::newRow("doc") << "export.xls" << compoundFile({"WordDocument", "1Table"})
                         << "这是Word文档(.doc), 不是订单导出文件";
    // 8 leading bytes and 504 zero bytes, 512 in all, with no directory streams to tell the file's
    // kind.
    QTest::newRow("compound file without a directory")
        << "export.xls" << QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0')
        << "这是一个旧格式的Office文件(OLE复合文档), 但已损坏, 看不出是什么文件; " + saveAs;

    // Workbooks: the sheet read and the sheets present.
    QTest::newRow("header under a title, misspelt, second sheet")
        << "export.xlsx"
        << workbookBytes({{"说明", inlineRow(1, {"本表由卖家中心导出"})},
               {"Sheet2", inlineRow(1, {"2019年3月订单"}) + inlineRow(3, {"订单编号", "", "总金额"})}})
        << "文件的标题行缺少这些列: 订单创建时间\n(读到的是: 工作表“Sheet2”, 当作标题行的是第3行: 订单编号 | | 总金额; "
           "工作簿里的工作表: 说明、Sheet2)";
    // No sheet has a known name in its first 10 rows, so the message lists the sheets instead of
    // quoting a row.
    QTest::newRow("no header in any sheet")
        << "export.xlsx"
        << workbookBytes({{"说明", inlineRow(1, {"本表由卖家中心导出"})}, {"Sheet2", inlineRow(2, {"a", "b"})}})
        << "文件的标题行缺少这些列: 订单编号、订单创建时间\n(读到的是: 每个工作表的前10行, 没有一个认识的列名; "
           "工作簿里的工作表: 说明、Sheet2)";
    // The sheet's data breaks off inside an unclosed row. The message names the sheet read and
    // every sheet in the workbook.
    QTest::newRow("sheet ends early") << "export.xlsx"
                                      << workbookBytes({{"export", "<row r=\"1\"><c t=\"inlineStr\"><is><t>订单"}})
                                      << "这个xlsx文件已损坏或不完整, 无法读取: 工作表在一行中间中断\n"
                                         "(读到的是: 工作表“export”; 工作簿里的工作表: export)";
    QTest::newRow("one empty sheet") << "export.xlsx" << workbookBytes({{"Sheet1", QByteArray()}})
                                     << "工作表“Sheet1”是空的";
}

void tst_ImportSource::refusals()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // The file is written into the folder that import() then also uses for its store.
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(writeFile(path, bytes));
    QString given;
    // The check must refuse the file and fill in the reason.
    QVERIFY(!TCSVReader::CheckFileFormat(path, &given));
    QCOMPARE(given, reason);
    // The run refuses it alike, before storing anything.
    QCOMPARE(import(path, dir), QStringList {"新增0条,失败0条: " + reason});
}

void tst_ImportSource::oddFilesAreRead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // ~ stands for the separator.
    const auto rows = [](char separator) {
        return QStringLiteral("订单编号~订单创建时间~总金额\r\n1001~2019-03-06 09:05:07~12.50\r\n"
                              "1002~2019-03-07 10:00:00~8\r\n")
            .replace(QLatin1Char('~'), QLatin1Char(separator));
    };
    const QString comma = rows(',');
    const QString tab = rows('\t');
    QTest::newRow("semicolons") << "export.csv" << rows(';').toUtf8();
    QTest::newRow("Unicode text, little-endian") << "export.txt"
                                                 << "\xFF\xFE" + utf16(tab, QStringEncoder::Utf16LE);
    QTest::newRow("Unicode text, big-endian") << "export.txt"
                                              << "\xFE\xFF" + utf16(tab, QStringEncoder::Utf16BE);
    // The encoding is found without a byte-order mark.
    QTest::newRow("UTF-16 without its mark") << "export.txt" << utf16(tab, QStringEncoder::Utf16LE);
    QTest::newRow("GB18030 with its mark") << "export.csv"
                                           << "\x84\x31\x95\x33" + gbk(comma);
    // Title lines, one of them blank, come before the header.
    QTest::newRow("title rows above the header") << "export.csv" << gbk("淘宝订单\r\n\r\n店铺: 小王的店\r\n" + comma);
    QTest::newRow("bars") << "export.csv" << gbk(rows('|'));
    const auto order = [](int row, const char* id, const char* time, const char* total) {
        return inlineRow(row, {id, time, total});
    };
    // The order sheet is the third, its header is on row 3 under a title, and row 2 is left out.
    QTest::newRow("order sheet third, under a title")
        << "orders.xlsx"
        << workbookBytes({{"说明", inlineRow(1, {"本表由卖家中心导出"})}, {"汇总", inlineRow(1, {"合计", "20.50"})},
               {"订单",
                   inlineRow(1, {"2019年3月订单"}) + inlineRow(3, {"订单编号", "订单创建时间", "总金额"})
                       + order(4, "1001", "2019-03-06 09:05:07", "12.50")
                       + order(5, "1002", "2019-03-07 10:00:00", "8")}});
}

void tst_ImportSource::oddFilesAreRead()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(writeFile(path, bytes));
    QString reason;
    // On failure, the refusal reason is printed.
    QVERIFY2(TCSVReader::CheckFileFormat(path, &reason), qPrintable(reason));
    QCOMPARE(import(path, dir),
        QStringList({"新增2条,失败0条", "1001 2019-03-06 09:05:07 12.5", "1002 2019-03-07 10:00:00 8"}));
}

void tst_ImportSource::damagedWorkbooksAreToldInChinese_data()
{
    QTest::addColumn<bool>("resaved");
    QTest::newRow("as the seller centre writes it") << false;
    QTest::newRow("saved again by a spreadsheet program") << true;
}

void tst_ImportSource::damagedWorkbooksAreToldInChinese()
{
    // Bytes overwritten or the file cut at points all through it: whatever the damage, the seller reads why in
    // Chinese, never a library's English (two Latin words in a row).
    QFETCH(bool, resaved);
    QTemporaryDir dir;
    TExportGenerator::TOptions options;
    options.Count = 200;
    // A generated export of 200 orders in the 2025 layout as an xlsx workbook. The resaved row
    // writes it the way a spreadsheet program saves it again.
    options.Layout = TExportGenerator::Layout2025;
    options.Form = TExportGenerator::FormXlsx;
    options.Resaved = resaved;
    QVERIFY(TExportGenerator::Write(dir.filePath("good.xlsx"), options));
    QFile good(dir.filePath("good.xlsx"));
    QVERIFY(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    // This matches two Latin words of two or more letters separated by a space, such as an English
    // library message. Single words such as xlsx in a Chinese sentence do not match.
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,} [A-Za-z]{2,}"));
    constexpr int points = 40;
    int told = 0;
    for (int k = 0; k < points; ++k) {
        // The 40 points are spread evenly: for a file of 41,000 bytes, k = 0 gives 1000 and k = 39
        // gives 40,000.
        const qsizetype at = bytes.size() * (k + 1) / (points + 1);
        // For k = 3, 7, ..., 39, 10 of the 40 points, the file is cut at `at`. At the other 30
        // points, 24 bytes from `at` are overwritten with 'U'.
        const QByteArray damaged = k % 4 == 3 ? bytes.left(at) : QByteArray(bytes).replace(at, 24, QByteArray(24, 'U'));
        const QString path = dir.filePath(QStringLiteral("damaged%1.xlsx").arg(k));
        QVERIFY(writeFile(path, damaged));
        QString reason;
        // When the check accepts the damaged file, the run's error is taken instead. It is the
        // part of the first result line after ": ", and empty when the run succeeded.
        if (TCSVReader::CheckFileFormat(path, &reason)) {
            QTemporaryDir store;
            const QString result = import(path, store).first();
            reason = result.section(QStringLiteral(": "), 1, -1);
        }
        // Only damage that was reported counts toward the threshold below.
        told += !reason.isEmpty();
        QVERIFY2(!english.match(reason).hasMatch(),
            qPrintable(QStringLiteral("%1 at %2: %3").arg(path).arg(at).arg(reason)));
    }
    QVERIFY(told > points / 2); // the damage is mostly seen, so the texts above were looked at
}

void tst_ImportSource::endlessInput_data()
{
    QTest::addColumn<QString>("file"); // "fifo": a pipe written by `first`, then `endless` for ever
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("endless");
    QTest::addColumn<QString>("refusal"); // of the header check; empty when it passes
    QTest::addColumn<QString>("runError"); // of the run that follows
    const QByteArray header = gbk("订单编号,订单创建时间,总金额\r\n");
    // Reading the device gives zero bytes at once, so the check refuses it and the run is skipped.
    QTest::newRow("device without end") << "/dev/zero" << QByteArray() << QByteArray()
                                        << "这不是文本文件(含有空字节0x00), 无法当作CSV读取"
                                        << "";
    // The check refuses the file once the first line passes 1024 characters without a line end.
    QTest::newRow("pipe without a line end") << "fifo" << QByteArray() << QByteArray(4096, 'x')
                                             << "第1行超过1K个字符还没有换行; 一行最长1K个字符, 这不是订单导出文件"
                                             << "";
    QTest::newRow("pipe that stops after the header")
        << "fifo" << header << QByteArray() << ""
        << "读取文件出错: 等待了0.3秒, 没有读到完整的一行(第2行); 文件来自管道或设备, 写入的一方可能停住了";
    QTest::newRow("pipe without a line end after the header")
        << "fifo" << header << QByteArray(4096, 'x') << ""
        << "读取文件出错: 从第2行起超过64K个字符还没有结束(没有换行, 或引号没有闭合), 文件已损坏或不是订单导出文件";
    // 3 << 20 = 3,145,728 bytes of 'x' after the header, far over the 65,536-character run-on
    // limit, without any pipe.
    QTest::newRow("file without a line end after the header")
        << "file" << header + QByteArray(3 << 20, 'x') << QByteArray() << ""
        << "读取文件出错: 从第2行起超过64K个字符还没有结束(没有换行, 或引号没有闭合), 文件已损坏或不是订单导出文件";
}

void tst_ImportSource::endlessInput()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, endless);
    QFETCH(QString, refusal);
    QFETCH(QString, runError);
    // This is declared first so it is destroyed last. The writer is joined and the folder removed
    // before the old limits return.
    const TLimitsScope limits(smallLimits());
    QTemporaryDir dir;
    // Declared after `dir`, so the writer thread is joined before the folder holding the FIFO is
    // removed.
    std::unique_ptr<TPipeWriter> writer;
    if (file == "fifo") {
        file = dir.filePath("orders.fifo");
        // The FIFO is readable and writable only by the owner. The writer starts before the check
        // so it is waiting when the pipe is opened.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        writer = std::make_unique<TPipeWriter>(file, first, endless);
    } else if (file == "file") {
        file = dir.filePath("orders.csv");
        QVERIFY(writeFile(file, first));
    }
    QString reason;
    const bool accepted = TCSVReader::CheckFileFormat(file, &reason);
    // When the check passes, the reason must be empty, since every accepted row expects an empty
    // refusal.
    QCOMPARE(reason, refusal);
    // Only a file that passed the check is run, and the run must store nothing and end with the
    // expected error.
    if (accepted)
        QCOMPARE(import(file, dir).first(), "新增0条,失败0条: " + runError);
}

void tst_ImportSource::fileOfTenGigabytes()
{
    // Sparse: it takes no room, but it reads as ten gigabytes of zero bytes.
    QTemporaryDir dir;
    QFile file(dir.filePath("export.csv"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(gbk("订单编号,订单创建时间,总金额\r\n")) > 0);
    // qint64(10) << 30 = 10,737,418,240 bytes. Everything after the header reads as zero bytes.
    QVERIFY(file.resize(qint64(10) << 30));
    file.close();
    QString reason;
    QVERIFY(!TCSVReader::CheckFileFormat(file.fileName(), &reason));
    QCOMPARE(reason, QStringLiteral("这不是文本文件(含有空字节0x00), 无法当作CSV读取"));
}

QTEST_GUILESS_MAIN(tst_ImportSource)
#include "tst_ImportSource.moc"
