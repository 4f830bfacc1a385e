/*
 * Runs the headless summary command against one store, filled once with generated shop data, and
 * checks what it prints, the CSV and JSON it writes, and its exit codes. Each test calls Run,
 * which gathers the command's output and error text into strings and returns its code. Expected
 * numbers come from computing TShopFigures over November directly, the period the command picks by
 * default for the fixed December clock.
 */
#include "ShopFixture.h"
#include "reports/ShopFigures.h"
#include "reports/SummaryCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTextStream>

// The headless summary: what it prints and writes, and its exit codes.
class TestSummaryCommand : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and shared by every test until cleanupTestCase deletes it.
    TFreshStore* FStore = nullptr;
    QString FOut, FErr;

    // An empty file means the fixture's own store file; only the missing-store case passes
    // another.
    int Run(const TSummaryRequest& request, const QString& file = QString())
    {
        FOut.clear();
        FErr.clear();
        QTextStream out(&FOut);
        QTextStream err(&FErr);
        const int code = RunSummaryCommand(request, file.isEmpty() ? FStore->File() : file, out, err);
        // The streams buffer, so they are flushed before the caller reads FOut and FErr.
        out.flush();
        err.flush();
        return code;
    }
    static TSummaryRequest December(const QString& out = QString())
    {
        TSummaryRequest request;
        request.Out = out;
        // A fixed clock of 1 December 2026, 09:00, makes the default period November 2026 whatever
        // the real date.
        request.Clock = [] { return QDateTime(QDate(2026, 12, 1), QTime(9, 0)); };
        return request;
    }
    // Expected figures over the whole of November, ending at 23:59:59 on the 30th to match the
    // command's range.
    TShopFigures November()
    {
        TShopFigureChoices choices;
        choices.Start = DateTimeFromParts(QDate(2026, 11, 1), QTime(0, 0));
        choices.End = DateTimeFromParts(QDate(2026, 11, 30), QTime(23, 59, 59));
        TShopFigures figures;
        figures.Compute(FStore->Store.Database(), GetOrderTableName(), choices);
        return figures;
    }

private slots:
    void initTestCase()
    {
        FStore = new TFreshStore;
        QVERIFY(ShopFixture::Write(FStore->Store.Database(), ShopFixture::Generate()));
    }
    void cleanupTestCase() { delete FStore; }

    void printsEveryFigureWithItsChanges()
    {
        QCOMPARE(Run(December()), int(ecDone));
        const TShopFigures figures = November();
        // The second non-empty line is expected to carry the period; SkipEmptyParts keeps blank
        // lines from shifting that index.
        const QStringList lines = FOut.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.value(1).contains(QStringLiteral("2026-11-01 至 2026-11-30")), qPrintable(FOut));
        for (const TShopFigureInfo& info : ShopFigureInfos()) {
            // Gross profit is left out of the summary, which the check for its caption below
            // confirms.
            if (info.Figure == TShopFigure::GrossProfit)
                continue;
            const QString change = figures.ChangeText(info.Figure, TShopFigures::TPeriod::Previous);
            const QString year = figures.ChangeText(info.Figure, TShopFigures::TPeriod::YearBefore);
            const QString line =
                QStringLiteral("%1: %2  环比 %3  同比 %4")
                    .arg(info.Caption, figures.ValueText(info.Figure), change.isEmpty() ? QStringLiteral("-") : change,
                        year.isEmpty() ? QStringLiteral("-") : year);
            QVERIFY2(lines.contains(line), qPrintable(line + QStringLiteral("\n") + FOut));
        }
        QVERIFY(!FOut.contains(QStringLiteral("毛利")));
    }

    void writesCsvAndJson()
    {
        QTemporaryDir dir;
        const TShopFigures figures = November();
        const QString csv = dir.filePath(QStringLiteral("概况.csv"));
        QCOMPARE(Run(December(csv)), int(ecDone));
        QFile csvFile(csv);
        QVERIFY(csvFile.open(QIODevice::ReadOnly));
        const QByteArray bytes = csvFile.readAll();
        // The file starts with a UTF-8 byte order mark, which is why the rows are split from byte
        // 3 on.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes, SummaryCsv(figures));
        const QStringList rows = QString::fromUtf8(bytes.mid(3)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.first(), QStringLiteral("指标,本期,上期,环比%,去年同期,同比%"));
        // The row at index 2 is expected to be sales; its value is written with two decimals.
        const QStringList sales = rows.at(2).split(QLatin1Char(','));
        QCOMPARE(sales.at(0), QStringLiteral("销售额"));
        QCOMPARE(sales.at(1), QString::number(*figures.Value(TShopFigure::Sales), 'f', 2));

        const QString json = dir.filePath(QStringLiteral("概况.json"));
        QCOMPARE(Run(December(json)), int(ecDone));
        QFile jsonFile(json);
        QVERIFY(jsonFile.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(jsonFile.readAll()).object();
        QCOMPARE(root.value("current").toObject().value("from").toString(), QStringLiteral("2026-11-01 00:00:00"));
        // The year-before period is November 2025, the current range moved back one year.
        QCOMPARE(root.value("yearBefore").toObject().value("to").toString(), QStringLiteral("2025-11-30 23:59:59"));
        const QJsonArray list = root.value("figures").toArray();
        // One entry fewer than the figure list, since gross profit is omitted here too.
        QCOMPARE(list.size(), ShopFigureInfos().size() - 1);
        for (const QJsonValue& entry : list) {
            const QJsonObject o = entry.toObject();
            for (const TShopFigureInfo& info : ShopFigureInfos()) {
                if (o.value("key").toString() != QLatin1String(info.Key))
                    continue;
                const std::optional<double> value = figures.Value(info.Figure);
                // A figure without a value is written as JSON null rather than as a number.
                QCOMPARE(o.value("value").isNull(), !value);
                if (value)
                    QCOMPARE(o.value("value").toDouble(), *value);
                const std::optional<double> change = figures.Change(info.Figure, TShopFigures::TPeriod::Previous);
                QCOMPARE(o.value("change").isNull(), !change);
            }
        }
    }

    void exitCodes_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("missingStore");
        QTest::addColumn<int>("code");
        QTest::newRow("a range given") << "2026-11-01"
                                       << "2026-11-30" << QString() << false << int(ecDone);
        // With no end given, the range runs to the last stored order.
        QTest::newRow("from only: to the last order") << "2026-11-01" << QString() << QString() << false << int(ecDone);
        QTest::newRow("a time it cannot read") << "2026-13-01" << QString() << QString() << false << int(ecBadOptions);
        QTest::newRow("from after to") << "2026-11-30"
                                       << "2026-11-01" << QString() << false << int(ecBadOptions);
        QTest::newRow("not csv or json") << QString() << QString() << "summary.xlsx" << false << int(ecBadOptions);
        QTest::newRow("no store") << QString() << QString() << QString() << true << int(ecStoreUnavailable);
        QTest::newRow("a folder that is not there")
            << QString() << QString() << "/nonexistent-folder/summary.csv" << false << int(ecOutputUnwritable);
    }
    void exitCodes()
    {
        QFETCH(QString, out);
        QFETCH(QString, from);
        QFETCH(QString, to);
        TSummaryRequest request = December(out);
        QFETCH(bool, missingStore);
        request.From = from;
        request.To = to;
        QTemporaryDir dir;
        QFETCH(int, code);
        // For the missing-store case the store path points into a fresh temporary folder where no
        // file exists.
        QVERIFY2(Run(request, missingStore ? dir.filePath(QStringLiteral("none.dat")) : QString()) == code,
            qPrintable(FErr));
        // Error text appears exactly when the code is not ecDone.
        QCOMPARE(FErr.isEmpty(), code == ecDone);
        // Running against a missing store must not create the file.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none.dat"))));
    }
};

QTEST_GUILESS_MAIN(TestSummaryCommand)
#include "tst_SummaryCommand.moc"
