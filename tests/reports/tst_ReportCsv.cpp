// The report's CSV file: what buyers and the marketplace wrote never begins a cell as a formula, while
// numbers and dates are written as they are.
#include "reports/ReportCsv.h"

#include <QBuffer>
#include <QTest>

class tst_ReportCsv : public QObject
{
    Q_OBJECT
private slots:
    void outsideTextsAreGuarded();
};

void tst_ReportCsv::outsideTextsAreGuarded()
{
    TReportData data;
    data.Master = TReportDataset(QStringLiteral("Master"),
        {QStringLiteral("OrderStatus"), QStringLiteral("OrderCreateDate"), QStringLiteral("cnt"),
            QStringLiteral("total")},
        {TReportColumnType::Text, TReportColumnType::DateTime, TReportColumnType::Integer, TReportColumnType::Money});
    data.Detail = TReportDataset(QStringLiteral("Detail"), {QStringLiteral("itemtitle"), QStringLiteral("itemcount")},
        {TReportColumnType::Text, TReportColumnType::Integer});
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
        data.Master.AppendDateTime(QStringLiteral("2024-06-15 09:30:00"));
        data.Master.AppendInteger(row.Count);
        data.Master.AppendCents(row.Cents);
        const int detail = data.Detail.RowCount();
        data.Detail.AppendText(QString::fromUtf8(row.Title));
        data.Detail.AppendInteger(1);
        data.DetailRange.emplace_back(detail, detail + 1);
    }
    QBuffer out;
    QVERIFY(out.open(QIODevice::WriteOnly));
    QVERIFY(WriteReportCsv(data, TReportKind::OrderStatuses, out));
    QCOMPARE(QString::fromUtf8(out.data().mid(3)),
        QStringLiteral("OrderStatus,OrderCreateDate,cnt,total\n"
                       "'=cmd|' /C calc'!A0,2024-06-15 09:30:00,-2,-1.50\n"
                       "交易成功,2024-06-15 09:30:00,3,29.90\n"
                       "'+1,2024-06-15 09:30:00,0,0.00\n"
                       "\n"
                       "OrderStatus,itemtitle,itemcount\n"
                       "'=cmd|' /C calc'!A0,'@SUM(A1),1\n"
                       "交易成功,'-5折 羊毛围巾,1\n"
                       "'+1,羊毛=手套,1\n"));
}

QTEST_GUILESS_MAIN(tst_ReportCsv)
#include "tst_ReportCsv.moc"
