// The report's CSV file: the preview's captions and order, detail rows under their master row, the total row;
// what buyers and the marketplace wrote never begins a cell as a formula, while numbers are written as they are.
#include "reports/PreparedReport.h"
#include "reports/ReportCsv.h"

#include <QBuffer>
#include <QTest>

class tst_ReportCsv : public QObject
{
    Q_OBJECT
private slots:
    void rowsAsThePreviewShowsThem();
    void templateWithoutHeaderOrTotals();
};

namespace {
// Statuses with their item count, amount and one item title each.
TReportData StatusData()
{
    TReportData data = EmptyReportData(TReportKind::OrderStatuses);
    const struct
    {
        const char* Status;
        qint64 Count;
        qint64 Cents;
        const char* Title;
    } rows[] = {{"=cmd|' /C calc'!A0", -2, -150, "@SUM(A1)"}, {"交易成功", 3, 2990, "-5折 羊毛围巾"},
        {"+1", 0, 0, "羊毛=手套"}};
    for (const auto& row : rows) {
        data.Master.AppendText(QString::fromUtf8(row.Status));
        data.Master.AppendInteger(row.Count);
        data.Master.AppendCents(0);
        data.Master.AppendCents(row.Cents);
        // The seller's figures: one order, paid its amount, nothing refunded.
        data.Master.AppendInteger(1);
        for (int figure = 0; figure < 2; ++figure)
            data.Master.AppendCents(figure == 0 ? row.Cents : 0);
        data.Master.AppendCents(row.Cents);
        data.Master.AppendCents(row.Cents);
        // No costs: 成本, 毛利 and 毛利率 blank.
        for (int cost = 0; cost < 3; ++cost)
            data.Master.AppendNull();
        const int detail = data.Detail.RowCount();
        data.Detail.AppendCents(row.Cents);
        data.Detail.AppendCents(0);
        data.Detail.AppendInteger(row.Count);
        data.Detail.AppendText(QString::fromUtf8(row.Title));
        data.DetailRange.emplace_back(detail, detail + 1);
    }
    return data;
}

QString Csv(const char* bands)
{
    const QByteArray xml =
        QByteArray("<report title=\"订单状态汇总\"><page width=\"210\" height=\"297\" margin=\"10\"/>") + bands
        + "</report>";
    TReportTemplate reportTemplate;
    QString error;
    if (!reportTemplate.Parse(xml, TReportKind::OrderStatuses, &error))
        return error;
    TPreparedReport report(reportTemplate, StatusData());
    report.Prepare();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    if (!WriteReportCsv(report, out))
        return QStringLiteral("write failed");
    if (!out.data().startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("no byte-order mark");
    return QString::fromUtf8(out.data().mid(3));
}
} // namespace

void tst_ReportCsv::rowsAsThePreviewShowsThem()
{
    // Captions in the order of their left edges (not of the file), the amount left out of the page is left
    // out of the file, the detail title under 状态 where the page indents it, and the total row last.
    QCOMPARE(Csv(R"(
        <band type="PageHeader" height="8">
          <memo left="120" width="40">金额</memo>
          <memo left="0" width="80">状态</memo>
          <memo left="80" width="40">数量</memo>
        </band>
        <band type="MasterData" height="7" dataset="Dataset_OrderStatus">
          <memo left="0" width="80">[Dataset_OrderStatus.OrderStatus]</memo>
          <memo left="80" width="40">[Dataset_OrderStatus.TotalItemCount]</memo>
          <memo left="120" width="40">[Dataset_OrderStatus.TotalTotalAmount]</memo>
        </band>
        <band type="DetailData" height="6" dataset="Dataset_OrderStatus2">
          <memo left="6" width="74">[Dataset_OrderStatus2.ItemTitle]</memo>
          <memo left="80" width="40">[Dataset_OrderStatus2.SubItemCount]</memo>
          <memo left="120" width="40">[Dataset_OrderStatus2.SubTotal]</memo>
        </band>
        <band type="ReportSummary" height="8">
          <memo left="0" width="80">合计: [COUNT(Dataset_OrderStatus)] 种状态</memo>
          <memo left="80" width="40">[SUM(Dataset_OrderStatus.TotalItemCount)]</memo>
          <memo left="120" width="40">[SUM(Dataset_OrderStatus.TotalTotalAmount)]</memo>
        </band>)"),
        QStringLiteral("状态,数量,金额\n"
                       "'=cmd|' /C calc'!A0,-2,-1.50\n"
                       "'@SUM(A1),-2,-1.50\n"
                       "交易成功,3,29.90\n"
                       "'-5折 羊毛围巾,3,29.90\n"
                       "'+1,0,0.00\n"
                       "羊毛=手套,0,0.00\n"
                       "合计: 3 种状态,1,28.40\n"));
}

void tst_ReportCsv::templateWithoutHeaderOrTotals()
{
    // A seller's template with no page header and no total row: the columns under their field names, and the
    // numbers added up under 合计.
    QCOMPARE(Csv(R"(
        <band type="MasterData" height="7" dataset="Dataset_OrderStatus">
          <memo left="0" width="80">[Dataset_OrderStatus.OrderStatus]</memo>
          <memo left="80" width="40">[Dataset_OrderStatus.TotalTotalAmount]</memo>
        </band>)"),
        QStringLiteral("OrderStatus,TotalTotalAmount\n"
                       "'=cmd|' /C calc'!A0,-1.50\n"
                       "交易成功,29.90\n"
                       "'+1,0.00\n"
                       "合计,28.40\n"));
}

QTEST_GUILESS_MAIN(tst_ReportCsv)
#include "tst_ReportCsv.moc"
