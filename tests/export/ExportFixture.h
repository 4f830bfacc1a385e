#pragma once

#include "base/WorkerProgress.h"
#include "store/DataModuleFixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <functional>

// A store of three orders chosen for what an export must get right: a long order number, a title with
// double quotes and one equal to a column name, amounts with and without cents, a negative count of points,
// an unpaid order, a buyer name outside GBK, a comma in a remark.
struct TExportStore : TStoreFixture
{
    bool Fill()
    {
        if (!Open())
            return false;
        TDBOrderDetailModel o1 = MakeOrder(QStringLiteral("35153131473293579"), QStringLiteral("2019-03-05 08:03:07"));
        o1.ItemTitle = QStringLiteral("羊毛围巾 \"加厚\"");
        o1.OrderPayDate = QStringLiteral("2019-03-05 08:10:00");
        o1.ItemCount = 2;
        o1.ActuallyPaid = 30.00;
        o1.TotalAmount = 30.00;
        o1.Payables = 30.00;
        o1.Postage = 0;
        o1.PayScore = 0;
        o1.ActualScore = 120;
        o1.BackScore = -3;
        o1.ContactTel = QStringLiteral("0571-88886666");
        o1.OrderRemark = QString();

        TDBOrderDetailModel o2 = MakeOrder(QStringLiteral("35153131473293580"), QStringLiteral("2019-03-06 21:15:00"));
        o2.ItemTitle = QStringLiteral("ItemTitle");
        o2.OrderPayDate = QString();
        o2.OrderStatus = QStringLiteral("等待买家付款");
        o2.Username = QStringLiteral("𠮷野家");
        o2.recvUserName = QStringLiteral("𠮷野家");
        o2.addressee = QStringLiteral("上海 上海市 浦东新区");
        o2.ActuallyPaid = 12.50;
        o2.TotalAmount = 12.50;
        o2.ItemCount = 1;
        o2.OrderRemark = QStringLiteral("尽快发货🙂");

        TDBOrderDetailModel o3 = MakeOrder(QStringLiteral("35153131473293581"), QStringLiteral("2019-04-01 00:00:00"));
        o3.ItemTitle = QStringLiteral("羊毛围巾 \"加厚\"");
        o3.OrderPayDate = QStringLiteral("2019-04-01 00:00:01");
        o3.OrderStatus = QStringLiteral("交易关闭");
        o3.ItemCount = 10;
        o3.ActuallyPaid = 99.99;
        o3.TotalAmount = 1234567.89;
        o3.OrderRemark = QStringLiteral("含,逗号");

        for (const TDBOrderDetailModel& o : {o1, o2, o3})
            if (!Store.InsertOrder(o))
                return false;
        return true;
    }
};

// What the sink heard, as "kind:value" with the export notices' kinds (kind 3 carries the error too).
struct TRecordingListener : TProgressSink
{
    QStringList Heard;
    std::function<void(int written)> OnProgress;

    void Started(qint64 rowCount) override { Heard << QStringLiteral("1:%1").arg(rowCount); }
    void Progress(qint64 written, qint64) override
    {
        Heard << QStringLiteral("2:%1").arg(written);
        if (OnProgress)
            OnProgress(int(written));
    }
    void Ended(qint64 written, const QString& error) override
    {
        Heard << QStringLiteral("3:%1%2").arg(written).arg(error.isEmpty() ? QString() : QStringLiteral(" ") + error);
    }
};

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// Compares a written file with its reference in tests/data; a missing reference fails. On a difference the
// file is kept beside the test as actual_NAME for a look.
inline bool MatchesGolden(const QString& written, const QString& goldenName)
{
    const QString golden = QStringLiteral(QM_TEST_DATA_DIR "/") + goldenName;
    if (!QFile::exists(golden)) {
        qWarning("reference file %s is missing", qPrintable(golden));
        QFile::copy(written, QStringLiteral("actual_") + goldenName);
        return false;
    }
    if (ReadAll(written) == ReadAll(golden))
        return true;
    QFile::remove(QStringLiteral("actual_") + goldenName);
    QFile::copy(written, QStringLiteral("actual_") + goldenName);
    qWarning("%s differs from %s; written kept as actual_%s", qPrintable(written), qPrintable(golden),
        qPrintable(goldenName));
    return false;
}
