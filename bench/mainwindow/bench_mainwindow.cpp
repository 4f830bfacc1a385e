// Drives the main window headless on a store of synthetic orders and prints how long the user waits:
// start to the first page shown, a page change, a filter change, a sort of the whole list by a column and its
// later pages; and the process's peak memory.
//
//   bench_mainwindow [COUNT] [--db FILE] [--items PER_ORDER]
//
// COUNT defaults to 1,000,000. Without --db the store is built in a temporary folder; with --db an existing
// file of at least COUNT orders is reused (and a missing one is built there). The store is filled by a
// child process, so the memory figure is the window's alone.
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
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>

namespace {
QTextStream out(stdout);

/// Runs the action and paints the list as the user would see it; the milliseconds taken.
double timed(TAppMainForm& form, const std::function<void()>& action)
{
    auto* list = form.findChild<QTableView*>(QStringLiteral("lvData"));
    QElapsedTimer timer;
    timer.start();
    action();
    list->viewport()->repaint();
    QCoreApplication::processEvents();
    return timer.nsecsElapsed() / 1e6;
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

void report(const QString& what, double ms, double target)
{
    out << qSetFieldWidth(9) << Qt::right << QString::number(ms, 'f', 1) << qSetFieldWidth(0) << " ms  " << what
        << (ms <= target ? "" : "   (over the target)") << Qt::endl;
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
    int itemsPerOrder = 0;
    if (const qsizetype at = args.indexOf(QStringLiteral("--items")); at >= 0 && at + 1 < args.size()) {
        itemsPerOrder = args[at + 1].toInt();
        args.remove(at, 2);
    }

    QApplication app(argc, argv);
    const TBenchOptions options = ParseBenchArgs(openOnly ? QStringList() : args);
    const int count = options.Count;
    QString file = openOnly ? args[1] : options.Database;
    QTemporaryDir dir;
    if (file.isEmpty())
        file = dir.filePath(QStringLiteral("orders.dat"));

    // Checked and filled by a child process, so nothing the store did for that counts in this one's memory.
    if (!openOnly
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
    QElapsedTimer start;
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
    const double startMs = start.nsecsElapsed() / 1e6;
    report(QStringLiteral("start to first page shown"), startMs, 1500);
    out << "  " << form->StatusPanel(1)->text() << Qt::endl;
    if (openOnly) {
        out << "  peak memory (VmHWM)      " << QString::number(ProcStatusKb("VmHWM:") / 1024.0, 'f', 1) << " MB"
            << Qt::endl;
        delete form;
        return 0;
    }

    const double pageTarget = 150;
    double worstPage = 0;
    auto page = [&](const QString& what, const std::function<void()>& action) {
        const double ms = timed(*form, action);
        worstPage = std::max(worstPage, ms);
        report(what, ms, pageTarget);
    };
    page(QStringLiteral("page change: next page"), [&] { form->btnNextClick(); });
    page(QStringLiteral("page change: next page again"), [&] { form->btnNextClick(); });
    page(QStringLiteral("page change: jump to the middle"), [&] { form->cbJumpPageChange(form->PageCount() / 2); });
    page(QStringLiteral("page change: the page before the middle"), [&] { form->btnPrevClick(); });
    page(QStringLiteral("page change: a quarter in"), [&] { form->cbJumpPageChange(form->PageCount() / 4); });
    page(QStringLiteral("page change: last page"), [&] { form->btnLastClick(); });
    page(QStringLiteral("page change: first page"), [&] { form->btnFirstClick(); });

    auto* statuses = form->findChild<QComboBox*>(QStringLiteral("cbOrderStatus"));
    auto* items = form->findChild<QComboBox*>(QStringLiteral("cbItemTitle"));
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("edtUsername"));
    auto* orderId = form->findChild<QLineEdit*>(QStringLiteral("edtOrderId"));
    double worstFilter = 0;
    auto filter = [&](const QString& what, const std::function<void()>& action) {
        const double ms = timed(*form, action);
        worstFilter = std::max(worstFilter, ms);
        report(what, ms, pageTarget);
    };
    filter(QStringLiteral("filter: a status"), [&] {
        statuses->setCurrentIndex(std::min(2, statuses->count() - 1));
        form->cbOrderStatusChange(statuses->currentIndex());
    });
    filter(QStringLiteral("filter: an item title (with the status)"), [&] {
        items->setCurrentIndex(std::min(5, items->count() - 1));
        form->cbItemTitleChange(items->currentIndex());
    });
    filter(QStringLiteral("filter: 所有订单"), [&] { form->btnShowAllRecordClick(); });
    filter(QStringLiteral("filter: quick range 最近半年"),
        [&] { form->DateMenu()->ApplyEntry(QStringLiteral("s_D6_6")); });
    filter(
        QStringLiteral("filter: quick range, a month"), [&] { form->DateMenu()->ApplyEntry(QStringLiteral("s_D3")); });
    filter(QStringLiteral("filter: buyer name search"), [&] {
        name->setText(QStringLiteral("王"));
        form->btnQueryOrderClick();
    });
    filter(QStringLiteral("filter: order number search"), [&] {
        orderId->setText(form->PageOrders().isEmpty() ? QStringLiteral("0") : form->PageOrders().last().OrderID);
        form->btnQueryOrderClick();
    });
    filter(QStringLiteral("filter: 所有订单 again"), [&] { form->btnShowAllRecordClick(); });

    double worstSort = 0;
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
    const double sortTarget = 1000;
    double worstSortPage = 0;
    auto sortPage = [&](const QString& what, const std::function<void()>& action) {
        const double ms = timed(*form, action);
        worstSortPage = std::max(worstSortPage, ms);
        report(what, ms, pageTarget);
    };
    for (const QString& caption : {QStringLiteral("总金额"), QStringLiteral("宝贝标题"), QStringLiteral("创建时间"),
             QStringLiteral("会员名"), QStringLiteral("付款时间")}) {
        const double ms = timed(*form, [&] { form->lvDataColumnClick(sectionOf(caption)); });
        worstSort = std::max(worstSort, ms);
        report(QStringLiteral("sort by %1: first page").arg(caption), ms, sortTarget);
        sortPage(QStringLiteral("sort by %1: next page").arg(caption), [&] { form->btnNextClick(); });
        sortPage(QStringLiteral("sort by %1: jump to the middle").arg(caption),
            [&] { form->cbJumpPageChange(form->PageCount() / 2); });
        sortPage(QStringLiteral("sort by %1: last page").arg(caption), [&] { form->btnLastClick(); });
    }
    // The same header again turns the order round: sorted once more.
    {
        const double ms = timed(*form, [&] { form->lvDataColumnClick(sectionOf(QStringLiteral("付款时间"))); });
        worstSort = std::max(worstSort, ms);
        report(QStringLiteral("sort by 付款时间 the other way: first page"), ms, sortTarget);
    }
    // A filter change keeps the sort: the new selection is sorted.
    {
        const double ms = timed(*form, [&] {
            statuses->setCurrentIndex(std::min(2, statuses->count() - 1));
            form->cbOrderStatusChange(statuses->currentIndex());
        });
        worstSort = std::max(worstSort, ms);
        report(QStringLiteral("sorted, filter: a status: first page"), ms, sortTarget);
        sortPage(QStringLiteral("sorted, filter: a status: jump to the middle"),
            [&] { form->cbJumpPageChange(form->PageCount() / 2); });
    }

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
            << "  no filter:                  page 1 with totals " << QString::number(first, 'f', 1) << " ms, page 2 "
            << QString::number(second, 'f', 1) << " ms" << Qt::endl
            << "  the store's whole date span: page 1 with totals " << QString::number(spanFirst, 'f', 1)
            << " ms, page 2 " << QString::number(spanSecond, 'f', 1) << " ms" << Qt::endl;
    }

    const qint64 hwm = ProcStatusKb("VmHWM:");
    const qint64 rss = ProcStatusKb("VmRSS:");
    out << Qt::endl
        << "Summary (targets: start <= 1500 ms, each page/filter <= 150 ms, first page of a sort <= 1000 ms, "
           "later pages of a sort <= 150 ms, memory <= 150 MB)"
        << Qt::endl;
    out << "  start to first page      " << QString::number(startMs, 'f', 1) << " ms" << Qt::endl;
    out << "  worst page change        " << QString::number(worstPage, 'f', 1) << " ms" << Qt::endl;
    out << "  worst filter change      " << QString::number(worstFilter, 'f', 1) << " ms" << Qt::endl;
    out << "  worst sort, first page   " << QString::number(worstSort, 'f', 1) << " ms" << Qt::endl;
    out << "  worst sort, later page   " << QString::number(worstSortPage, 'f', 1) << " ms" << Qt::endl;
    out << "  peak memory (VmHWM)      " << QString::number(hwm / 1024.0, 'f', 1) << " MB (now "
        << QString::number(rss / 1024.0, 'f', 1) << " MB)" << Qt::endl;
    delete form;
    return 0;
}
