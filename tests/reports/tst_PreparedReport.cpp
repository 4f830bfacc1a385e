/*
 * Tests the page layout of a prepared by-day report. ByDayData builds master and detail rows in
 * memory, TPreparedReport lays them out against the OrderByDayReport.fr3 template, and the test
 * walks every page's band placements. It checks the bottom margin, the bands that open and close
 * each page, and the page-number text. It also checks that master and detail rows appear in order,
 * each master with its first details, and that the last page's summary equals the sum of the
 * masters' totals. A second test sets the stop flag before Prepare and expects it to fail.
 */
#include "reports/PreparedReport.h"

#include <QDir>
#include <QTest>

namespace {
// A by-day report of `days` days; day d has d % 5 detail rows.
TReportData ByDayData(int days)
{
    // Starting from the kind's empty data gives Master its column count, which the blank loop
    // below fills up to.
    TReportData data = EmptyReportData(TReportKind::Days);
    for (int d = 0; d < days; ++d) {
        // Every month is taken as 28 days: d = 30 gives month 1 + 30 / 28 = 2 and day 1 + 30 % 28
        // = 3, so 2024-02-03.
        const QString day = QStringLiteral("2024-%1-%2")
                                .arg(1 + d / 28, 2, 10, QLatin1Char('0'))
                                .arg(1 + d % 28, 2, 10, QLatin1Char('0'));
        // Index of this day's first detail row; together with the row count after the loop it
        // forms the day's DetailRange, which is empty when d % 5 is 0.
        const int first = data.Detail.RowCount();
        qint64 total = 0;
        // Day d gets d % 5 rows worth 5000, 4000, … cents; d = 3 gives 5000 + 4000 + 3000 = 12000
        // as its total.
        for (int t = 0; t < d % 5; ++t) {
            data.Detail.AppendText(day);
            data.Detail.AppendCents(1000 * (5 - t));
            data.Detail.AppendCents(100);
            data.Detail.AppendInteger(1);
            data.Detail.AppendText(QStringLiteral("宝贝%1").arg(t));
            total += 1000 * (5 - t);
        }
        // Cells are appended in the template's master column order: key, count, postage of 100
        // cents a row, total, then the seller's figures.
        data.Master.AppendText(day);
        data.Master.AppendInteger(d % 5);
        data.Master.AppendCents(100 * (d % 5));
        data.Master.AppendCents(total);
        // The seller's figures: as many orders as detail rows, paid the amount, nothing refunded.
        data.Master.AppendInteger(d % 5);
        data.Master.AppendCents(total);
        data.Master.AppendCents(0);
        data.Master.AppendCents(total);
        // The per-order amount is total over the order count, e.g. 12000 / 3 = 4000. With no
        // orders it is NULL instead of a division by zero.
        if (d % 5 == 0)
            data.Master.AppendNull();
        else
            data.Master.AppendCents(total / (d % 5));
        // No costs and no comparisons: the rest of the row blank.
        for (int blank = 9; blank < data.Master.ColumnCount(); ++blank)
            data.Master.AppendNull();
        // One range per master row, so master row d owns detail rows [first, end).
        data.DetailRange.emplace_back(first, data.Detail.RowCount());
    }
    return data;
}
} // namespace

class tst_PreparedReport : public QObject
{
    Q_OBJECT
private slots:
    void pagesRepeatHeadersAndKeepMastersWithDetails_data();
    void pagesRepeatHeadersAndKeepMastersWithDetails();
    void stopEndsPreparing();
};

void tst_PreparedReport::pagesRepeatHeadersAndKeepMastersWithDetails_data()
{
    QTest::addColumn<int>("days");
    // Zero days checks that an empty report still lays out a page with its header and footer.
    QTest::newRow("no rows") << 0;
    QTest::newRow("one page") << 3;
    QTest::newRow("many pages") << 300;
}

void tst_PreparedReport::pagesRepeatHeadersAndKeepMastersWithDetails()
{
    QFETCH(int, days);
    TReportTemplate reportTemplate;
    QString error;
    QVERIFY2(
        reportTemplate.Load(QStringLiteral(QM_REPORT_SOURCE_DIR "/OrderByDayReport.fr3"), TReportKind::Days, &error),
        qPrintable(error));
    TPreparedReport report(reportTemplate, ByDayData(days));
    QVERIFY(report.Prepare());
    // Even a report with no rows must have one page.
    QVERIFY(report.PageCount() >= 1);
    const QList<TReportBand>& bands = report.Template().Bands();
    // No placed band may end below this line; the comparison allows 1e-3 for rounding.
    const double bottom = reportTemplate.PageHeight() - 2 * reportTemplate.Margin();
    // Running counters carried across pages: masters and details must come in order with none
    // skipped or repeated, and they are checked against the totals after the loop.
    int nextMaster = 0;
    int nextDetail = 0;
    for (int p = 0; p < report.PageCount(); ++p) {
        const auto& placements = report.Placements(p);
        QList<TBandType> types;
        for (const auto& placement : placements) {
            types << bands.at(placement.Band).Type;
            QVERIFY(placement.Top + bands.at(placement.Band).Height <= bottom + 1e-3);
        }
        // The title and chart open the report; the column header opens every page; the footer closes it.
        if (p == 0)
            QCOMPARE(
                types.mid(0, 3), (QList<TBandType> {TBandType::ReportTitle, TBandType::Chart, TBandType::PageHeader}));
        else
            QCOMPARE(types.first(), TBandType::PageHeader);
        QCOMPARE(types.last(), TBandType::PageFooter);
        QStringList texts;
        for (const TReportItem& item : report.PageItems(p))
            texts << item.Text;
        // Each page's text carries its own number and the total page count.
        QVERIFY(texts.contains(QStringLiteral("第 %1 页 / 共 %2 页").arg(p + 1).arg(report.PageCount())));
        for (int i = 0; i < int(placements.size()); ++i) {
            const auto& placement = placements[i];
            if (types[i] == TBandType::MasterData) {
                QCOMPARE(placement.MasterRow, nextMaster++);
                // The row's first detail rows share its page.
                const int details =
                    report.Data().DetailEnd(placement.MasterRow) - report.Data().DetailBegin(placement.MasterRow);
                // Only the first two detail rows (fewer if the master has fewer) must follow their
                // master directly, so a master is never left alone at the foot of a page.
                for (int k = 1; k <= qMin(2, details); ++k)
                    QCOMPARE(types.value(i + k), TBandType::DetailData);
            } else if (types[i] == TBandType::DetailData) {
                QCOMPARE(placement.DetailRow, nextDetail++);
                // A detail row belongs to the last master placed, which may be on an earlier page.
                QCOMPARE(placement.MasterRow, nextMaster - 1);
            }
        }
    }
    QCOMPARE(nextMaster, days);
    QCOMPARE(nextDetail, report.Data().Detail.RowCount());
    // The summary on the last page adds up every master row.
    QStringList last;
    for (const TReportItem& item : report.PageItems(report.PageCount() - 1))
        last << item.Text;
    qint64 total = 0;
    for (int m = 0; m < report.Data().Master.RowCount(); ++m)
        total += report.Data().Master.Number(m, 3);
    QVERIFY(last.contains(TReportDataset::MoneyText(total)));
}

void tst_PreparedReport::stopEndsPreparing()
{
    TReportTemplate reportTemplate;
    QVERIFY(reportTemplate.Load(QStringLiteral(QM_REPORT_SOURCE_DIR "/OrderByDayReport.fr3"), TReportKind::Days));
    TPreparedReport report(reportTemplate, ByDayData(100));
    // The flag is already set when Prepare starts, so Prepare must return false instead of
    // finishing the layout.
    const std::atomic_bool stop {true};
    QVERIFY(!report.Prepare(&stop));
}

QTEST_GUILESS_MAIN(tst_PreparedReport)
#include "tst_PreparedReport.moc"
