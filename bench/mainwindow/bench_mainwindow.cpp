// Drives the main window headless on a store of synthetic orders and prints how long the user waits:
// start to the first page shown, a page change, a filter change, a sort of the whole list by a column and its
// later pages; and the process's peak memory.
//
//   bench_mainwindow [COUNT] [--db FILE] [--items PER_ORDER] [--as-is] [--cold]
//
// COUNT defaults to 1,000,000. Without --db the store is built in a temporary folder; with --db an existing
// file of at least COUNT orders is reused (and a missing one is built there). The store is filled by a
// child process, so the memory figure is the window's alone. With --as-is the file is used as it is, neither
// checked nor filled: for a store kept on a read-only mount, which the window then only reads. With --cold the
// whole run is made twice, each in a process of its own: warm, then with the page cache dropped before each figure
// (as after a restart; it takes root), and each figure is printed cold beside warm.
//
// Every figure is printed with the processor time the process took for it (the machine may be shared, so the
// wall time can wait on others) and against its target.
//
// With --items the benchmark compares the window's start on the store without items and with PER_ORDER items
// of every order (filled from the orders with plain SQL), each start in a process of its own, and prints both;
// the item table is left filled.
#include "BenchMain.h"
#include "SyntheticOrders.h"
#include "base/EventManager.h"
#include "store/Config.h"
#include "store/DataModule1.h"
#include "store/ItemTables.h"
#include "store/OrderTable.h"
#include "store/Sqlite.h"
#include "ui/common/PopupMenuDate.h"
#include "ui/main/AppMainForm.h"
#include "ui/main/OrderListModel.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>

namespace {
QTextStream out(stdout);
/// --drop-each: the page cache is dropped before each figure (the child of --cold that times them cold).
bool gDropEach = false;
/// Each figure as "what<TAB>wall ms<TAB>processor ms", for the parent of --cold to set warm and cold side by side.
QStringList gFigures;

/// The processor time of the whole process so far, in milliseconds.
double CpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct TTimed
{
    double Ms = 0; ///< wall time
    double CpuMs = 0; ///< processor time of the process
};

/// Runs the action and paints the list as the user would see it; the time taken.
TTimed timed(TAppMainForm& form, const std::function<void()>& action)
{
    auto* list = form.findChild<QTableView*>(QStringLiteral("lvData"));
    QElapsedTimer timer;
    const double cpu = CpuMs();
    timer.start();
    action();
    list->viewport()->repaint();
    QCoreApplication::processEvents();
    return {timer.nsecsElapsed() / 1e6, CpuMs() - cpu};
}

/// Empties the shop's item table and fills it with `perOrder` items of every order; the exit code.
int FillItems(const QString& file, int perOrder)
{
    TDataModule1 store;
    if (store.OpenShopTable(file) != TDataModule1::TOpenShop::Ready)
        return 1;
    TSqliteDatabase& db = store.Database();
    const QString table = GetOrderTableName();
    if (!TItemTables(db, table).Create())
        return 1;
    QElapsedTimer timer;
    timer.start();
    const QString items = TItemTables::ItemsTable(table);
    TSqliteTransaction transaction(db);
    if (!db.Exec(QStringLiteral("delete from %1").arg(items)))
        return 1;
    for (int place = 1; place <= perOrder; ++place) {
        TSqliteStatement fill(db,
            QStringLiteral("insert into %1 (ItemKey, SubOrderID, MainOrderID, Title, Sku, Price, Quantity, Paid, "
                           "Refund, Status, CreateDate, PayDate, LastRun) select OrderID || '-' || ?1, OrderID || "
                           "'-' || ?1, OrderID, ItemTitle, '颜色分类:黑色;尺码:M', round(TotalAmount / ?2, 2), 1, "
                           "round(ActuallyPaid / ?2, 2), null, OrderStatus, OrderCreateDate, OrderPayDate, 1 from %2")
                .arg(items, table));
        fill.Bind(1, place);
        fill.Bind(2, perOrder);
        if (!fill.Exec())
            return 1;
    }
    if (!transaction.Commit())
        return 1;
    TSqliteStatement count(db, QStringLiteral("select count(*) from %1").arg(items));
    out << "Item table: " << (count.Next() ? count.Int64(0) : -1) << " items, filled in "
        << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s" << Qt::endl;
    return 0;
}

QString Ms(double ms)
{
    return QString::number(ms, 'f', 1);
}

void report(const QString& what, const TTimed& t, double target)
{
    gFigures << QStringLiteral("%1\t%2\t%3").arg(what, Ms(t.Ms), Ms(t.CpuMs));
    out << qSetFieldWidth(9) << Qt::right << Ms(t.Ms) << qSetFieldWidth(0) << " ms (cpu " << qSetFieldWidth(7)
        << Ms(t.CpuMs) << qSetFieldWidth(0) << ")  target " << qSetFieldWidth(5) << target << qSetFieldWidth(0) << "  "
        << (t.Ms <= target ? "ok   " : "OVER ") << what << Qt::endl;
}

double PeakMb()
{
    return ProcStatusKb("VmHWM:") / 1024.0;
}
/// Reads the file through once, so that its pages are in the system's cache.
bool ReadWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    while (file.read(block.data(), block.size()) > 0) { }
    return true;
}

/// --cold: the whole run twice, each in a process of its own: warm (as without --cold), then with the page cache
/// dropped before each figure, as after a restart; then each figure cold beside warm.
int RunWarmAndCold(const QStringList& args)
{
    const QString store = ParseBenchArgs(args).Database;
    if (store.isEmpty()) {
        out << "--cold needs --db FILE: both runs read the same store." << Qt::endl;
        return 1;
    }
    QTemporaryDir dir;
    const QString self = QCoreApplication::applicationFilePath();
    const QString warmFile = dir.filePath(QStringLiteral("warm.tsv"));
    const QString coldFile = dir.filePath(QStringLiteral("cold.tsv"));
    // Warm means every page of the store in the cache, as after the seller has used it a while: read once first.
    if (!ReadWholeFile(store)) {
        out << "Cannot read " << store << Qt::endl;
        return 1;
    }
    out << "Warm (the store read once before):" << Qt::endl;
    if (QProcess::execute(self, args + QStringList {QStringLiteral("--figures-to"), warmFile}) != 0)
        return 1;
    out << Qt::endl << "Cold (the page cache dropped before each figure):" << Qt::endl;
    QStringList coldArgs = args;
    if (!coldArgs.contains(QStringLiteral("--as-is")))
        coldArgs << QStringLiteral("--as-is"); // filled by the warm run
    if (QProcess::execute(
            self, coldArgs + QStringList {QStringLiteral("--drop-each"), QStringLiteral("--figures-to"), coldFile})
        != 0)
        return 1;
    auto read = [](const QString& path) {
        QList<QStringList> figures;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                figures << line.split(QLatin1Char('\t'));
        return figures;
    };
    const QList<QStringList> warm = read(warmFile), cold = read(coldFile);
    out << Qt::endl << "Cold against warm (wall ms; target: cold within 3x warm):" << Qt::endl;
    for (qsizetype i = 0; i < std::min(warm.size(), cold.size()); ++i) {
        if (warm[i].size() < 3 || cold[i].size() < 3 || warm[i][0] != cold[i][0])
            continue;
        const double w = warm[i][1].toDouble(), c = cold[i][1].toDouble();
        out << qSetFieldWidth(9) << Qt::right << warm[i][1] << cold[i][1] << QString::number(w > 0 ? c / w : 0, 'f', 1)
            << qSetFieldWidth(0) << "x  " << (c <= 3 * w ? "ok   " : "OVER ") << warm[i][0] << Qt::endl;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    if (const std::optional<int> filled = StartBench(argc, argv, args))
        return *filled;

    // The children of the item comparison: the item table filled, and the window's start alone.
    if (args.size() == 3 && args[0] == QLatin1String("--fill-items"))
        return FillItems(args[1], args[2].toInt());
    const bool openOnly = args.size() == 2 && args[0] == QLatin1String("--open");
    const bool warmAndCold = args.removeAll(QStringLiteral("--cold")) > 0;
    gDropEach = args.removeAll(QStringLiteral("--drop-each")) > 0;
    QString figuresFile;
    if (const qsizetype at = args.indexOf(QStringLiteral("--figures-to")); at >= 0 && at + 1 < args.size()) {
        figuresFile = args[at + 1];
        args.remove(at, 2);
    }
    const bool asIs = args.removeAll(QStringLiteral("--as-is")) > 0;
    int itemsPerOrder = 0;
    if (const qsizetype at = args.indexOf(QStringLiteral("--items")); at >= 0 && at + 1 < args.size()) {
        itemsPerOrder = args[at + 1].toInt();
        args.remove(at, 2);
    }

    QApplication app(argc, argv);
    if (warmAndCold)
        return RunWarmAndCold(args);
    const TBenchOptions options = ParseBenchArgs(openOnly ? QStringList() : args);
    const int count = options.Count;
    QString file = openOnly ? args[1] : options.Database;
    QTemporaryDir dir;
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("orders.dat"));

    // Checked and filled by a child process, so nothing the store did for that counts in this one's memory.
    if (!openOnly && !asIs
        && QProcess::execute(
               QCoreApplication::applicationFilePath(), {QStringLiteral("--fill"), file, QString::number(count)})
            != 0) {
        out << "Filling the store failed." << Qt::endl;
        return 1;
    }
    if (itemsPerOrder > 0) {
        // Each start in a fresh process, so neither start's memory nor its page cache of the process counts in
        // the other's figures; the file's pages in the system's cache are warm for both.
        const QString self = QCoreApplication::applicationFilePath();
        for (int perOrder : {0, itemsPerOrder}) {
            if (QProcess::execute(self, {QStringLiteral("--fill-items"), file, QString::number(perOrder)}) != 0) {
                out << "Filling the item table failed." << Qt::endl;
                return 1;
            }
            out << (perOrder == 0 ? "Without items:" : "With items:") << Qt::endl;
            QProcess::execute(self, {QStringLiteral("--open"), file});
            QProcess::execute(self, {QStringLiteral("--open"), file});
        }
        return 0;
    }

    TConfig config(dir.filePath(QStringLiteral("dbconfig.ini")));
    config.DataSource = file;
    TConfig::SetInstance(&config);
    TEventManager::Instance();

    if (!openOnly)
        out << "Main window on " << count << " orders, page size " << config.PageSize << Qt::endl;
    TDataModule1 dataModule;
    TAppMainForm* form = nullptr;
    if (gDropEach && !DropPageCache()) {
        out << "The page cache cannot be dropped here (it takes root): no cold figures." << Qt::endl;
        return 1;
    }
    QElapsedTimer start;
    const double startCpu = CpuMs();
    start.start();
    form = new TAppMainForm(&dataModule);
    form->SetImportWindowOpener([](TAppMainForm*) {});
    if (!form->FormCreate()) {
        out << "The window could not open the store." << Qt::endl;
        return 1;
    }
    form->show();
    form->findChild<QTableView*>(QStringLiteral("lvData"))->viewport()->repaint();
    QCoreApplication::processEvents();
    const TTimed started {start.nsecsElapsed() / 1e6, CpuMs() - startCpu};
    const double startTarget = 500;
    report(QStringLiteral("start to first page shown"), started, startTarget);
    out << "  " << form->StatusPanel(1)->text() << Qt::endl;
    if (openOnly) {
        out << "  peak memory (VmHWM)      " << Ms(PeakMb()) << " MB" << Qt::endl;
        delete form;
        return 0;
    }

    // The worst figure of each kind, for the summary.
    struct TWorst
    {
        QString Kind;
        double Target;
        TTimed Worst;
        QString What;
    };
    QList<TWorst> worst {{QStringLiteral("start to first page"), startTarget, started, QString()}};
    auto step = [&](const QString& kind, double target, const QString& what, const std::function<void()>& action) {
        if (gDropEach)
            DropPageCache();
        const TTimed t = timed(*form, action);
        report(what, t, target);
        auto w = std::find_if(worst.begin(), worst.end(), [&kind](const TWorst& x) { return x.Kind == kind; });
        if (w == worst.end())
            worst.append({kind, target, t, what});
        else if (t.Ms > w->Worst.Ms)
            *w = {kind, target, t, what};
    };
    const double pageTarget = 150;
    const QString pageChange = QStringLiteral("page change");
    auto page = [&](const QString& what, const std::function<void()>& action) {
        step(pageChange, pageTarget, what, action);
    };
    page(QStringLiteral("page change: next page"), [&] { form->btnNextClick(); });
    page(QStringLiteral("page change: next page again"), [&] { form->btnNextClick(); });
    page(QStringLiteral("page change: jump to the middle"), [&] { form->cbJumpPageChange(form->PageCount() / 2); });
    page(QStringLiteral("page change: the page before the middle"), [&] { form->btnPrevClick(); });
    page(QStringLiteral("page change: a quarter in"), [&] { form->cbJumpPageChange(form->PageCount() / 4); });
    page(QStringLiteral("page change: three quarters in"), [&] { form->cbJumpPageChange(form->PageCount() * 3 / 4); });
    page(QStringLiteral("page change: last page"), [&] { form->btnLastClick(); });
    page(QStringLiteral("page change: first page"), [&] { form->btnFirstClick(); });

    auto* statuses = form->findChild<QComboBox*>(QStringLiteral("cbOrderStatus"));
    auto* items = form->findChild<QComboBox*>(QStringLiteral("cbItemTitle"));
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("edtUsername"));
    auto* orderId = form->findChild<QLineEdit*>(QStringLiteral("edtOrderId"));
    const QString filterChange = QStringLiteral("filter, quick range, exact search");
    auto filter = [&](const QString& what, const std::function<void()>& action) {
        step(filterChange, pageTarget, what, action);
    };
    filter(QStringLiteral("filter: a status"), [&] {
        statuses->setCurrentIndex(std::min(2, statuses->count() - 1));
        form->cbOrderStatusChange(statuses->currentIndex());
    });
    page(QStringLiteral("page change: a status, jump to the middle"),
        [&] { form->cbJumpPageChange(form->PageCount() / 2); });
    filter(QStringLiteral("filter: an item title (with the status)"), [&] {
        items->setCurrentIndex(std::min(5, items->count() - 1));
        form->cbItemTitleChange(items->currentIndex());
    });
    filter(QStringLiteral("filter: 所有订单"), [&] { form->btnShowAllRecordClick(); });
    filter(QStringLiteral("filter: quick range 最近半年"),
        [&] { form->DateMenu()->ApplyEntry(QStringLiteral("s_D6_6")); });
    page(QStringLiteral("page change: 最近半年, jump to the middle"),
        [&] { form->cbJumpPageChange(form->PageCount() / 2); });
    filter(
        QStringLiteral("filter: quick range, a month"), [&] { form->DateMenu()->ApplyEntry(QStringLiteral("s_D3")); });
    filter(QStringLiteral("filter: 所有订单 again"), [&] { form->btnShowAllRecordClick(); });
    // A buyer's name by three of its characters: every entry of the list index is tested.
    const QString namePart =
        form->PageOrders().isEmpty() ? QStringLiteral("王小明") : form->PageOrders().first().Username.left(3);
    step(QStringLiteral("substring search of 3+ characters"), 1000,
        QStringLiteral("search: buyer name \"%1\"").arg(namePart), [&] {
            name->setText(namePart);
            form->btnQueryOrderClick();
        });
    step(QStringLiteral("substring search of 3+ characters"), 1000, QStringLiteral("search: buyer name, its page 2"),
        [&] { form->btnNextClick(); });
    name->clear();
    // A tracking number by its tail, as sellers paste it from the courier's message (a store filled without them
    // has none to look for).
    auto* tracking = form->findChild<QLineEdit*>(QStringLiteral("edtLogisticsID"));
    QString trackingPart;
    for (const TDBOrderDetailModel& o : form->PageOrders())
        if (trackingPart.isEmpty() && o.LogisticsID.size() >= 7)
            trackingPart = o.LogisticsID.right(7);
    if (!trackingPart.isEmpty())
        step(QStringLiteral("substring search of 3+ characters"), 1000,
            QStringLiteral("search: tracking number \"%1\"").arg(trackingPart), [&] {
                tracking->setText(trackingPart);
                form->btnQueryOrderClick();
            });
    tracking->clear();
    filter(QStringLiteral("search: order number"), [&] {
        orderId->setText(form->PageOrders().isEmpty() ? QStringLiteral("0") : form->PageOrders().last().OrderID);
        form->btnQueryOrderClick();
    });
    orderId->clear();
    filter(QStringLiteral("filter: 所有订单 again"), [&] { form->btnShowAllRecordClick(); });
    const double peakBeforeSorts = PeakMb();

    auto* model = form->ListModel();
    auto sectionOf = [model](const QString& caption) {
        for (int i = 0; i < model->columnCount(); ++i) {
            if (model->headerData(i, Qt::Horizontal).toString() == caption)
                return i;
        }
        return -1;
    };
    // Each header sorts every order of the selection: its first page sorts them all once, later pages and
    // jumps read the kept order.
    const double sortTarget = 3000;
    const QString sortFirst = QStringLiteral("sort, first page");
    const QString sortLater = QStringLiteral("sort, later page");
    for (const QString& caption : {QStringLiteral("总金额"), QStringLiteral("宝贝标题"), QStringLiteral("创建时间"),
             QStringLiteral("会员名"), QStringLiteral("付款时间")}) {
        step(sortFirst, sortTarget, QStringLiteral("sort by %1: first page").arg(caption),
            [&] { form->lvDataColumnClick(sectionOf(caption)); });
        step(
            sortLater, pageTarget, QStringLiteral("sort by %1: next page").arg(caption), [&] { form->btnNextClick(); });
        step(sortLater, pageTarget, QStringLiteral("sort by %1: jump to the middle").arg(caption),
            [&] { form->cbJumpPageChange(form->PageCount() / 2); });
        step(
            sortLater, pageTarget, QStringLiteral("sort by %1: last page").arg(caption), [&] { form->btnLastClick(); });
        out << "  peak memory so far " << Ms(PeakMb()) << " MB" << Qt::endl;
    }
    // The same header again turns the order round: sorted once more.
    step(sortFirst, sortTarget, QStringLiteral("sort by 付款时间 the other way: first page"),
        [&] { form->lvDataColumnClick(sectionOf(QStringLiteral("付款时间"))); });
    // A filter change keeps the sort: the new selection is sorted.
    step(sortFirst, sortTarget, QStringLiteral("sorted, filter: a status: first page"), [&] {
        statuses->setCurrentIndex(std::min(2, statuses->count() - 1));
        form->cbOrderStatusChange(statuses->currentIndex());
    });
    step(sortLater, pageTarget, QStringLiteral("sorted, filter: a status: jump to the middle"),
        [&] { form->cbJumpPageChange(form->PageCount() / 2); });

    // What the store alone takes, for comparison with the window's figures.
    {
        QList<TDBOrderDetailModel> orders;
        int total = 0;
        TOrderTotals totals;
        QElapsedTimer t;
        t.start();
        dataModule.QueryOrderPage(orders, 1, TOrderFilter(), total, totals);
        const double first = t.nsecsElapsed() / 1e6;
        orders.clear();
        t.restart();
        dataModule.QueryOrderPage(orders, 2, TOrderFilter(), total, totals);
        const double second = t.nsecsElapsed() / 1e6;
        // The window always passes the pickers' range, which spans the whole store after 所有订单.
        TOrderFilter span;
        span.StartDateTime = form->FirstOrderDate();
        span.EndDateTime = form->LastOrderDate();
        orders.clear();
        t.restart();
        dataModule.QueryOrderPage(orders, 1, span, total, totals);
        const double spanFirst = t.nsecsElapsed() / 1e6;
        orders.clear();
        t.restart();
        dataModule.QueryOrderPage(orders, 2, span, total, totals);
        const double spanSecond = t.nsecsElapsed() / 1e6;
        out << Qt::endl
            << "The store alone (QueryOrderPage):" << Qt::endl
            << "  no filter:                  page 1 with totals " << Ms(first) << " ms, page 2 " << Ms(second) << " ms"
            << Qt::endl
            << "  the store's whole date span: page 1 with totals " << Ms(spanFirst) << " ms, page 2 " << Ms(spanSecond)
            << " ms" << Qt::endl;
    }

    const double peak = PeakMb();
    out << Qt::endl << "Summary on " << count << " orders (worst of each kind; wall ms, processor ms):" << Qt::endl;
    for (const TWorst& w : qAsConst(worst))
        out << "  " << qSetFieldWidth(36) << Qt::left << w.Kind << qSetFieldWidth(9) << Qt::right << Ms(w.Worst.Ms)
            << qSetFieldWidth(0) << " ms (cpu " << Ms(w.Worst.CpuMs) << ")  target " << w.Target << "  "
            << (w.Worst.Ms <= w.Target ? "ok" : "OVER") << (w.What.isEmpty() ? QString() : "  " + w.What) << Qt::endl;
    out << "  " << qSetFieldWidth(36) << Qt::left << "peak memory before the sorts" << qSetFieldWidth(9) << Qt::right
        << Ms(peakBeforeSorts) << qSetFieldWidth(0) << " MB" << Qt::endl;
    out << "  " << qSetFieldWidth(36) << Qt::left << "peak memory (VmHWM)" << qSetFieldWidth(9) << Qt::right << Ms(peak)
        << qSetFieldWidth(0) << " MB             target 150  " << (peak <= 150 ? "ok" : "OVER") << "  (now "
        << Ms(ProcStatusKb("VmRSS:") / 1024.0) << " MB)" << Qt::endl;
    delete form;
    if (!figuresFile.isEmpty()) {
        QFile figures(figuresFile);
        if (!figures.open(QIODevice::WriteOnly) || figures.write(gFigures.join(QLatin1Char('\n')).toUtf8()) < 0)
            return 1;
    }
    return 0;
}
