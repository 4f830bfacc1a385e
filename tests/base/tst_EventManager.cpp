/*
 * Checks how TEventManager hands notices to TEventSource subscribers. A Send from a worker is
 * walked on the window thread in subscription order, and the worker waits for it. Handlers may
 * destroy sources or throw in the middle of a walk, settings notices go out as the SettingsChanged
 * signal, and TCoalescedNotices drops intermediate counts without ever showing a stale or future
 * one. The manager is a single shared instance and a source unsubscribes when it is destroyed, so
 * the SubscriberCount checks rely on each test leaving no source alive.
 */
#include "base/EventManager.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <memory>
#include <stdexcept>

namespace {
// Q_OBJECT gives the form its own class name, which TEventSource::Name uses.
class TSomeForm : public QObject
{
    Q_OBJECT
};

// Records one handler call, including whether it ran on the application's thread.
struct TNotice
{
    QString Source;
    int Kind;
    int Value;
    bool OnWindowThread;
    bool operator==(const TNotice& o) const
    {
        return Source == o.Source && Kind == o.Kind && Value == o.Value && OnWindowThread == o.OnWindowThread;
    }
};

// QCOMPARE finds this overload, so a mismatch prints each notice and marks calls made off the
// window thread.
char* toString(const TNotice& n)
{
    return QTest::toString(QStringLiteral("%1 %2 %3%4")
                               .arg(n.Source)
                               .arg(n.Kind)
                               .arg(n.Value)
                               .arg(n.OnWindowThread ? "" : " (wrong thread)"));
}
} // namespace

class tst_EventManager : public QObject
{
    Q_OBJECT
private slots:
    void nameComesFromTheWindowClass();
    void noticesReachSubscribersInOrderOnWindowThread();
    void workerWaitsUntilHandled();
    void unsubscribeDuringWalk_data();
    void unsubscribeDuringWalk();
    void throwingHandlerHarmsNobody();
    void settingsChangedIsSignalled();
    void closedWindowGetsNoMoreNotices();
    void coalescedCountsArriveTrueAndInOrder_data();
    void coalescedCountsArriveTrueAndInOrder();
};

void tst_EventManager::nameComesFromTheWindowClass()
{
    TSomeForm form;
    TEventSource source(&form);
    QCOMPARE(source.Name(), QStringLiteral("EventSource_TSomeForm"));
}

void tst_EventManager::noticesReachSubscribersInOrderOnWindowThread()
{
    QList<TNotice> seen;
    QObject mainForm, importForm;
    TEventSource main(&mainForm), import(&importForm);
    // Each handler returned here records its name together with the kind and value it received.
    auto record = [&seen](const QString& name) {
        return [&seen, name](TEventSource*, quint8 kind, int value) {
            seen.append({name, kind, value, QThread::currentThread() == qApp->thread()});
        };
    };
    // main subscribes first, so its handler runs before import's for each notice. Only import has
    // an export handler.
    main.OnImportEvent = record("main");
    import.OnImportEvent = record("import");
    import.OnExportEvent = record("import-export");

    // Sent by a worker: the walk runs on the window thread, the main window first (it subscribed first).
    QThread* worker = QThread::create([] {
        TEventManager::Instance()->Send(WM_ORDER_IMPORT, ImportStarted, 0);
        TEventManager::Instance()->Send(WM_ORDER_IMPORT, 0x100 | ImportInserted, 1); // only the low byte counts
        TEventManager::Instance()->Send(WM_ORDER_EXPORT, ExportFinished, 0);
        TEventManager::Instance()->Send(4711, 1, 1); // unknown: dropped
    });
    worker->start();
    // QTRY_VERIFY keeps the main event loop running while it waits, which is what lets the
    // worker's Sends be walked on the window thread and then return.
    QTRY_VERIFY(worker->isFinished());
    delete worker;
    // The expected kinds 1, 2 and 3 are ImportStarted, ImportInserted and ExportFinished. The
    // second notice arrives with value 1, and the unknown 4711 reaches no one.
    const QList<TNotice> expected {{"main", 1, 0, true}, {"import", 1, 0, true}, {"main", 2, 1, true},
        {"import", 2, 1, true}, {"import-export", 3, 0, true}};
    QCOMPARE(seen, expected);
}

void tst_EventManager::workerWaitsUntilHandled()
{
    QObject form;
    TEventSource source(&form);
    // This counter is atomic because the window thread writes it while the worker reads it right
    // after each Send.
    std::atomic<int> handled {0};
    std::atomic<bool> workerSawAllHandled {true};
    source.OnImportEvent = [&handled](TEventSource*, quint8, int) {
        QThread::msleep(2); // a slow window
        ++handled;
    };
    QThread* worker = QThread::create([&] {
        for (int i = 1; i <= 50; ++i) {
            TEventManager::Instance()->Send(WM_ORDER_IMPORT, ImportInserted, i);
            // If Send returned before the handler finished, handled would lag behind i at this
            // point.
            if (handled != i)
                workerSawAllHandled = false;
        }
    });
    worker->start();
    QTRY_VERIFY(worker->isFinished());
    delete worker;
    QCOMPARE(handled.load(), 50);
    QVERIFY(workerSawAllHandled);
}

void tst_EventManager::unsubscribeDuringWalk_data()
{
    QTest::addColumn<int>("removed"); // which source the second handler destroys
    QTest::addColumn<QString>("expected"); // handlers called, in order
    // Destroying the running source or an earlier one leaves the rest of the walk intact, whereas
    // destroying a later one skips it, giving abd.
    QTest::newRow("itself") << 1 << "abcd";
    QTest::newRow("earlier one") << 0 << "abcd";
    QTest::newRow("later one") << 2 << "abd";
}

void tst_EventManager::unsubscribeDuringWalk()
{
    QFETCH(int, removed);
    QFETCH(QString, expected);
    QObject form;
    // Four sources on one form subscribe in the order a, b, c, d.
    std::unique_ptr<TEventSource> sources[4];
    QString calls;
    for (int i = 0; i < 4; ++i) {
        sources[i] = std::make_unique<TEventSource>(&form);
        const QChar letter = QLatin1Char(char('a' + i));
        sources[i]->OnImportEvent = [&, i, letter](TEventSource* self, quint8, int) {
            QCOMPARE(self, sources[i].get());
            calls += letter;
            if (i == 1)
                sources[removed].reset(); // e.g. a window that closes on the notice
        };
    }
    TEventManager::Instance()->Send(WM_ORDER_IMPORT, ImportFinished, 0);
    QCOMPARE(calls, expected);
    // One of the four sources is gone in every row, whichever it was.
    QCOMPARE(TEventManager::Instance()->SubscriberCount(), 3);

    calls.clear();
    TEventManager::Instance()->Send(WM_ORDER_IMPORT, ImportFinished, 0);
    QCOMPARE(calls.size(), 3);
}

void tst_EventManager::throwingHandlerHarmsNobody()
{
    QObject form;
    TEventSource first(&form), second(&form);
    int secondCalls = 0;
    // The first handler throws on the window thread, yet the worker's Send still returns and the
    // second handler is still called once.
    first.OnImportEvent = [](TEventSource*, quint8, int) { throw std::runtime_error("broken window"); };
    second.OnImportEvent = [&secondCalls](TEventSource*, quint8, int) { ++secondCalls; };
    std::atomic<bool> workerDone {false};
    QThread* worker = QThread::create([&] {
        TEventManager::Instance()->Send(WM_ORDER_IMPORT, ImportStarted, 0);
        workerDone = true;
    });
    worker->start();
    QTRY_VERIFY(worker->isFinished());
    delete worker;
    QVERIFY(workerDone);
    QCOMPARE(secondCalls, 1);
}

void tst_EventManager::settingsChangedIsSignalled()
{
    QSignalSpy spy(TEventManager::Instance(), &TEventManager::SettingsChanged);
    QObject form;
    TEventSource source(&form);
    int importCalls = 0;
    source.OnImportEvent = [&importCalls](TEventSource*, quint8, int) { ++importCalls; };
    // Sent from the window thread itself, the notice has fired the signal by the time Send
    // returns. The signal's argument is the kind, and no import handler sees it.
    TEventManager::Instance()->Send(WM_SETTINGS_CHANGED, AllOrdersCleared, 0);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), int(AllOrdersCleared));
    QCOMPARE(importCalls, 0);
}

void tst_EventManager::closedWindowGetsNoMoreNotices()
{
    QObject form;
    int calls = 0;
    {
        TEventSource exportSource(&form);
        exportSource.OnExportEvent = [&calls](TEventSource*, quint8, int) { ++calls; };
        TEventManager::Instance()->Send(WM_ORDER_EXPORT, ExportStarted, 10);
    }
    // exportSource was destroyed at the end of its block, so this notice reaches no one and the
    // count drops to zero.
    TEventManager::Instance()->Send(WM_ORDER_EXPORT, ExportRowWritten, 1);
    QCOMPARE(calls, 1);
    QCOMPARE(TEventManager::Instance()->SubscriberCount(), 0);
}

void tst_EventManager::coalescedCountsArriveTrueAndInOrder_data()
{
    QTest::addColumn<bool>("fromWorker");
    QTest::newRow("from a worker") << true;
    QTest::newRow("from the window thread") << false; // the headless import runs there
}

void tst_EventManager::coalescedCountsArriveTrueAndInOrder()
{
    QFETCH(bool, fromWorker);
    QObject form;
    TEventSource source(&form);
    QList<QPair<int, int>> seen; // kind, value
    std::atomic<int> inserted {0};
    bool valuesTrue = true;
    int lastInserted = 0;
    // inserted is set before each Update. A handled count above it would be one the worker has not
    // reached yet, and one below the last count seen would be out of order.
    source.OnImportEvent = [&](TEventSource*, quint8 kind, int value) {
        // Every count handled is one the worker has reached, and none goes back.
        if (kind == ImportInserted) {
            if (value < lastInserted || value > inserted)
                valuesTrue = false;
            lastInserted = value;
        }
        seen.append({kind, value});
        QThread::usleep(200); // a window slower than the worker
    };
    constexpr int orders = 3000;
    const auto run = [&inserted] {
        // Every Send notice is expected to arrive, while Update counts may be skipped. The checks
        // below require only that the last count of each kind arrives before ImportFinished.
        TCoalescedNotices notices(WM_ORDER_IMPORT);
        notices.Send(ImportStarted, 0);
        for (int i = 1; i <= orders; ++i) {
            inserted = i;
            notices.Update(ImportInserted, i);
            // Every thousandth order adds an ImportFailed count, so the failures go 1, 2, 3.
            if (i % 1000 == 0)
                notices.Update(ImportFailed, i / 1000);
        }
        notices.Send(ImportFinished, 0);
    };
    if (fromWorker) {
        QThread* worker = QThread::create(run);
        worker->start();
        QTRY_VERIFY(worker->isFinished());
        delete worker;
    } else {
        run();
    }
    // Anything still queued after run() returns must not add a notice after ImportFinished, which
    // the checks below require to be last.
    QCoreApplication::processEvents(); // updates still queued must change nothing
    QVERIFY(seen.size() >= 4);
    QCOMPARE(seen.first(), qMakePair(int(ImportStarted), 0));
    QCOMPARE(seen.last(), qMakePair(int(ImportFinished), 0));
    // Before the end: the last counts of each kind.
    QCOMPARE(seen.at(seen.size() - 3), qMakePair(int(ImportInserted), orders));
    QCOMPARE(seen.at(seen.size() - 2), qMakePair(int(ImportFailed), 3));
    QVERIFY(valuesTrue);
    // The handler sleeps 200 microseconds per notice, so a worker that skips intermediate counts
    // delivers fewer than 1500 notices for the 3000 orders.
    if (fromWorker)
        QVERIFY2(seen.size() < orders / 2, "the worker should not have waited for every order");
}

QTEST_GUILESS_MAIN(tst_EventManager)
#include "tst_EventManager.moc"
