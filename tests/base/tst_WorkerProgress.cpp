/*
 * Runs a counting worker through each way a run can end and checks the notices its progress sink
 * hears, in order, along with the one finished signal, the error text and the stop flag. The
 * recording sink turns each notice into a short string. The counting worker drives
 * Progress().Start and Advance, may ask for its own stop partway through, and sets its error text
 * last. Each data row gives the step count, the progress interval, the step to stop at and the
 * failure text, and lists what the sink should hear.
 */
#include "base/WorkerProgress.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// What the sink heard, as "S:total", "P:done/total", "E:done error".
struct TRecordingSink : TProgressSink
{
    QStringList Heard;
    void Started(qint64 total) override { Heard << QStringLiteral("S:%1").arg(total); }
    void Progress(qint64 done, qint64 total) override { Heard << QStringLiteral("P:%1/%2").arg(done).arg(total); }
    void Ended(qint64 done, const QString& error) override
    {
        // With no error the format leaves a trailing space, so trimming makes an ended run with 3
        // steps read "E:3", not "E:3 ".
        Heard << QStringLiteral("E:%1 %2").arg(done).arg(error).trimmed();
    }
};

// Ten steps, or only `steps`; a stop request at `stopAt` ends the run there.
class TCountingWorker : public TWorker
{
public:
    TCountingWorker(TProgressSink* sink, int steps, int stopAt, const QString& failure)
        : TWorker(sink)
        , FSteps(steps)
        , FStopAt(stopAt)
        , FFailure(failure)
    { }

protected:
    // A negative step count fails without calling Start, zero returns without calling Start, and
    // any other count advances one step at a time.
    void Run() override
    {
        if (FSteps < 0) {
            FErrorText = FFailure; // failed before there was anything to do
            return;
        }
        if (FSteps == 0)
            return;
        Progress().Start(FSteps);
        for (int done = 1; done <= FSteps; ++done) {
            // The stop is checked before the next Advance. With stopAt 2, the pass for done 3 sees
            // the request and returns, so the reached count stays at 2.
            if (StopRequested()) {
                FStopped = true;
                return;
            }
            Progress().Advance(done);
            if (done == FStopAt)
                RequestStop();
        }
        FErrorText = FFailure;
    }

private:
    const int FSteps;
    const int FStopAt;
    const QString FFailure;
};
} // namespace

class tst_WorkerProgress : public QObject
{
    Q_OBJECT
private slots:
    void noticesInOrder_data();
    void noticesInOrder();
};

void tst_WorkerProgress::noticesInOrder_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QStringList>("heard");
    // An interval of 0 lets every Advance through to the sink.
    QTest::newRow("every step") << 3 << 0 << 0 << QString() << QStringList {"S:3", "P:1/3", "P:2/3", "P:3/3", "E:3"};
    // Within one interval the sink still hears the final count, once, before the end.
    QTest::newRow("throttled: the final count") << 3 << 60000 << 0 << QString() << QStringList {"S:3", "P:3/3", "E:3"};
    QTest::newRow("stopped: the count reached")
        << 5 << 0 << 2 << QString() << QStringList {"S:5", "P:1/5", "P:2/5", "E:2"};
    // A stop inside a long interval still gives the sink the count reached, 2 of 5, before the
    // end.
    QTest::newRow("stopped, throttled") << 5 << 60000 << 2 << QString() << QStringList {"S:5", "P:2/5", "E:2"};
    QTest::newRow("failed after the start")
        << 2 << 60000 << 0 << QStringLiteral("写入文件出错") << QStringList {"S:2", "P:2/2", "E:2 写入文件出错"};
    // No start, no progress: only the end.
    QTest::newRow("nothing to do") << 0 << 0 << 0 << QString() << QStringList {"E:0"};
    QTest::newRow("failed before the start")
        << -1 << 0 << 0 << QStringLiteral("无法打开") << QStringList {"E:0 无法打开"};
}

void tst_WorkerProgress::noticesInOrder()
{
    QFETCH(int, steps);
    QFETCH(int, interval);
    QFETCH(int, stopAt);
    QFETCH(QString, failure);
    QFETCH(QStringList, heard);
    TRecordingSink sink;
    TCountingWorker worker(&sink, steps, stopAt, failure);
    worker.SetProgressInterval(interval);
    QSignalSpy finished(&worker, &TWorker::Finished);
    worker.Execute();
    QCOMPARE(sink.Heard, heard);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(worker.ErrorText(), failure);
    // Only rows with a positive stopAt ask for a stop, and each of them stops before its last
    // step.
    QCOMPARE(worker.Stopped(), stopAt > 0);

    // Without a sink the run goes the same way.
    TCountingWorker quiet(nullptr, steps, stopAt, failure);
    // A null sink has nothing to record, so only the error text can be compared.
    quiet.Execute();
    QCOMPARE(quiet.ErrorText(), failure);
}

QTEST_GUILESS_MAIN(tst_WorkerProgress)
#include "tst_WorkerProgress.moc"
