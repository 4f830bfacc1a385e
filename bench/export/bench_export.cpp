// Times the export of a store of synthetic orders, all 24 columns, against the sqlite3 shell writing the same
// columns of the same statement with .mode csv and .once, measured in the same run:
//   the GBK CSV file through the export window (writer thread, notices handled on the window thread);
//   the same file, the UTF-8 file and the workbook by the headless export, each in a process of its own,
//   with that process's peak memory; and the workbook of a 100,000-order store.
//
//   bench_export [COUNT] [--db FILE]
//
// COUNT defaults to 1,000,000. Without --db the stores are built in a temporary folder; with --db an existing
// file of at least COUNT orders is reused (and a missing one is built there).
#include "BenchMain.h"
#include "SyntheticOrders.h"
#include "base/EventManager.h"
#include "base/MessageBox.h"
#include "export/ExportCommand.h"
#include "export/ExportQuery.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/OrderFields.h"
#include "store/OrderSelection.h"
#include "store/OrderTable.h"
#include "ui/export/ExportDataForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <sys/resource.h>

namespace {
QTextStream out(stdout);

/// CPU seconds (user and system, all threads) of this process or of its waited-for children: unlike the
/// wall clock, they hardly change with other work on the machine.
double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// The headless export in this process: "seconds peak-KiB orders" on the last line.
int headless(const QString& database, const QString& file, bool utf8)
{
    TExportRequest request;
    request.FileName = file;
    request.Utf8 = utf8;
    QString log;
    QTextStream sink(&log);
    QElapsedTimer timer;
    timer.start();
    const double cpu = cpuSeconds(RUSAGE_SELF);
    const int code = RunExportCommand(request, database, sink, sink);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (code != ecDone) {
        out << log << Qt::endl;
        return code;
    }
    out << seconds << ' ' << cpuSeconds(RUSAGE_SELF) - cpu << ' ' << ProcStatusKb("VmHWM:") << Qt::endl;
    return 0;
}

struct TChildResult
{
    double Seconds = -1;
    double Cpu = -1;
    double PeakMb = -1;
};

TChildResult runHeadless(const QString& database, const QString& file, bool utf8)
{
    QProcess child;
    QStringList args {QStringLiteral("--headless"), database, file};
    if (utf8)
        args << QStringLiteral("--utf8");
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    const QStringList fields = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    TChildResult result;
    if (child.exitCode() == 0 && fields.size() == 3) {
        result.Seconds = fields[0].toDouble();
        result.Cpu = fields[1].toDouble();
        result.PeakMb = fields[2].toDouble() / 1024;
    } else {
        out << "  headless export failed: " << fields.join(QLatin1Char(' ')) << Qt::endl;
    }
    return result;
}

/// The 24 columns of the same statement with the values written in, for the shell.
QString shellStatement(const TExportChoice& choice)
{
    QStringList columns;
    for (const TOrderField* f : ExportFields())
        columns << f->Column;
    const TOrderSelection where = BuildExportWhere(choice);
    return QStringLiteral("select %1 from %2%3 order by OrderCreateDate Desc;")
        .arg(columns.join(QLatin1Char(',')), GetOrderTableName(), where.LiteralWhere());
}

/// Wall-clock seconds; `cpu` receives the shell's CPU seconds.
double runShell(
    const QString& shell, const QString& database, const QString& statement, const QString& file, double& cpu)
{
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    QProcess process;
    process.start(shell, {database});
    process.write(QStringLiteral(".mode csv\n.once %1\n%2\n").arg(file, statement).toUtf8());
    process.closeWriteChannel();
    QElapsedTimer timer;
    timer.start();
    process.waitForFinished(-1);
    const double wall = timer.nsecsElapsed() / 1e9;
    cpu = cpuSeconds(RUSAGE_CHILDREN) - before;
    return process.exitCode() == 0 ? wall : -1;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QStringLiteral("unknown");
}

QString seconds(double s)
{
    return s < 0 ? QStringLiteral("failed") : QString::number(s, 'f', 2) + QStringLiteral(" s");
}

void row(const QString& what, const QString& figure, const QString& target = QString())
{
    out << "  " << qSetFieldWidth(58) << Qt::left << what << qSetFieldWidth(0) << figure
        << (target.isEmpty() ? QString() : QStringLiteral("   (target ") + target + QLatin1Char(')')) << Qt::endl;
}
} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    if (const std::optional<int> filled = StartBench(argc, argv, args))
        return *filled;
    if (args.size() >= 3 && args[0] == QLatin1String("--headless")) {
        QCoreApplication app(argc, argv);
        return headless(args[1], args[2], args.contains(QLatin1String("--utf8")));
    }

    QApplication app(argc, argv);
    const TBenchOptions options = ParseBenchArgs(args);
    const int count = options.Count;
    QString database = options.Database;
    QTemporaryDir dir;
    if (database.isEmpty())
        database = dir.filePath(QStringLiteral("orders.dat"));
    const QString small = dir.filePath(QStringLiteral("orders-100k.dat"));
    const int smallCount = qMin(count, 100000);
    for (const auto& [file, n] : {std::pair(database, count), std::pair(small, smallCount)}) {
        if (QProcess::execute(
                QCoreApplication::applicationFilePath(), {QStringLiteral("--fill"), file, QString::number(n)})
            != 0) {
            out << "Filling the store failed." << Qt::endl;
            return 1;
        }
    }
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shell.isEmpty()) {
        out << "The sqlite3 shell is needed for the reference (Debian package sqlite3)." << Qt::endl;
        return 1;
    }

    TConfig config(dir.filePath(QStringLiteral("dbconfig.ini")));
    TConfig::SetInstance(&config);
    TEventManager::Instance();
    TMessageBox::SetRecorder([](const TMessageBox::TRecord& record) {
        out << "  message: " << record.Text << Qt::endl;
        return QMessageBox::Ok;
    });
    TDataModule1 dataModule;
    if (dataModule.OpenShopTable(database) != TDataModule1::TOpenShop::Ready)
        return 1;

    out << "Export of " << count << " orders, all 24 columns, newest first (the window's defaults); load average "
        << loadAverage() << Qt::endl;
    // The window's defaults: its first and last order date, every status and title.
    TExportChoice choice;
    dataModule.GetFirstLastOrderDate(choice.StartDateTime, choice.EndDateTime);
    const QString statement = shellStatement(choice);
    const QString shellFile = dir.filePath(QStringLiteral("shell.csv"));
    double shellCpu = 0;
    runShell(shell, database, statement, shellFile, shellCpu); // the file's pages into the system's cache
    const double shellSeconds = runShell(shell, database, statement, shellFile, shellCpu);
    row(QStringLiteral("sqlite3 shell, .mode csv .once (reference)"),
        QStringLiteral("%1, CPU %2").arg(seconds(shellSeconds), seconds(shellCpu)));
    out << "    " << QFileInfo(shellFile).size() / 1e6 << " MB" << Qt::endl;
    QFile::remove(shellFile);
    const auto ratios = [&](double wall, double cpu) {
        return QStringLiteral("%1, CPU %2: %3 × the shell (CPU %4 ×)")
            .arg(seconds(wall), seconds(cpu))
            .arg(wall / shellSeconds, 0, 'f', 2)
            .arg(cpu / shellCpu, 0, 'f', 2);
    };

    // The window's own path: 开始导出, the writer on its thread, every notice handled here.
    const QString windowFile = dir.filePath(QStringLiteral("window.csv"));
    double windowSeconds = -1, windowCpu = -1;
    {
        TExportDataForm form(&dataModule);
        form.SetFileChooser([&windowFile] { return TExportDataForm::TChosenFile {windowFile, TExportFormat::CsvGbk}; });
        form.SetFileShower([](const QString&) {});
        form.show();
        QCoreApplication::processEvents();
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (form.State() == TExportState::Done && !form.IsRunning())
                loop.quit();
        });
        QElapsedTimer timer;
        timer.start();
        const double cpu = cpuSeconds(RUSAGE_SELF);
        form.findChild<QPushButton*>(QStringLiteral("btnExport"))->click();
        poll.start(5);
        loop.exec();
        windowSeconds = timer.nsecsElapsed() / 1e9;
        windowCpu = cpuSeconds(RUSAGE_SELF) - cpu;
    }
    row(QStringLiteral("CSV (GBK) through the export window"), ratios(windowSeconds, windowCpu),
        QStringLiteral("≤ 2 × the shell"));
    out << "    " << QFileInfo(windowFile).size() / 1e6 << " MB; peak memory of the window's process "
        << ProcStatusKb("VmHWM:") / 1024.0 << " MB" << Qt::endl;
    QFile::remove(windowFile);
    dataModule.Close();

    const QString csv = dir.filePath(QStringLiteral("headless.csv"));
    TChildResult r = runHeadless(database, csv, false);
    row(QStringLiteral("CSV (GBK), headless export"), ratios(r.Seconds, r.Cpu), QStringLiteral("≤ 2 × the shell"));
    out << "    peak memory " << r.PeakMb << " MB (target ≤ 200 MB)" << Qt::endl;
    QFile::remove(csv);
    r = runHeadless(database, csv, true);
    row(QStringLiteral("CSV (UTF-8), headless export"), ratios(r.Seconds, r.Cpu));
    out << "    peak memory " << r.PeakMb << " MB" << Qt::endl;
    QFile::remove(csv);
    const QString xlsx = dir.filePath(QStringLiteral("headless.xlsx"));
    r = runHeadless(small, xlsx, false);
    row(QStringLiteral("Excel workbook of %1 orders, headless").arg(smallCount),
        QStringLiteral("%1, CPU %2, peak %3 MB").arg(seconds(r.Seconds), seconds(r.Cpu)).arg(r.PeakMb, 0, 'f', 1),
        QStringLiteral("≤ 6 s, ≤ 200 MB"));
    QFile::remove(xlsx);
    r = runHeadless(database, xlsx, false);
    row(QStringLiteral("Excel workbook of %1 orders, headless").arg(count),
        QStringLiteral("%1, CPU %2, peak %3 MB, %4 MB")
            .arg(seconds(r.Seconds), seconds(r.Cpu))
            .arg(r.PeakMb, 0, 'f', 1)
            .arg(QFileInfo(xlsx).size() / 1e6, 0, 'f', 1),
        QStringLiteral("≤ 60 s, ≤ 200 MB"));
    out << "Load average of the machine at the end: " << loadAverage() << Qt::endl;
    return 0;
}
