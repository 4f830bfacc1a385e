#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QtGlobal>
#include <atomic>

/// A request to stop a long run: any thread may raise it, the run polls it between steps and ends soon
/// after, keeping what it has done.
class TStopFlag
{
public:
    void Request() { FRequested.store(true, std::memory_order_relaxed); }
    bool Requested() const { return FRequested.load(std::memory_order_relaxed); }
    /// The flag itself, for code that polls a bare atomic (a statement's progress handler).
    const std::atomic_bool* Flag() const { return &FRequested; }

private:
    std::atomic_bool FRequested {false};
};

/// Hears how a run goes. Called on the run's thread, in order: Started once (or never, when the run
/// ends before there is anything to do), Progress now and then, Ended once, always last; the run waits
/// while a call is handled. A window's sink forwards the calls as notices, a console's prints them, tests
/// record them.
class TProgressSink
{
public:
    virtual ~TProgressSink() = default;
    /// There are `total` steps to do.
    virtual void Started(qint64 total) { Q_UNUSED(total); }
    /// `done` of `total` steps are done.
    virtual void Progress(qint64 done, qint64 total)
    {
        Q_UNUSED(done);
        Q_UNUSED(total);
    }
    /// The run is over, also when it was stopped (error empty) or failed (error says why).
    virtual void Ended(qint64 done, const QString& error)
    {
        Q_UNUSED(done);
        Q_UNUSED(error);
    }
};

/// At most one "yes" an interval: the one clock behind every throttled progress.
class TProgressThrottle
{
public:
    explicit TProgressThrottle(int intervalMs)
        : FInterval(intervalMs)
    { }
    void SetInterval(int ms) { FInterval = ms; }
    int Interval() const { return FInterval; }
    /// Starts the interval anew.
    void Restart() { FClock.start(); }
    /// Whether the interval has passed since the last Restart (always for an interval of 0).
    bool Due() const { return FInterval <= 0 || !FClock.isValid() || FClock.elapsed() >= FInterval; }

private:
    int FInterval;
    QElapsedTimer FClock;
};

/// What a run holds to tell its sink (which may be null) how it goes: the run calls Advance after every
/// step and the sink hears at most one Progress an interval, always with the count of that moment. Start
/// comes first; End sends the final count when the sink has not heard it yet (after a start), then Ended.
/// No run throttles by itself. The run's thread only.
class TWorkerProgress
{
public:
    /// Often enough for the eye; a notice per step would make a long run crawl.
    static constexpr int DefaultIntervalMs = 50;

    explicit TWorkerProgress(TProgressSink* sink = nullptr, int intervalMs = DefaultIntervalMs)
        : FSink(sink)
        , FThrottle(intervalMs)
    { }

    /// Progress at most every `ms` milliseconds (0: after every step).
    void SetInterval(int ms) { FThrottle.SetInterval(ms); }
    void Start(qint64 total);
    void Advance(qint64 done);
    void End(const QString& error);

    bool WasStarted() const { return FStarted; }
    qint64 Done() const { return FDone; }

private:
    TProgressSink* const FSink;
    TProgressThrottle FThrottle;
    bool FStarted = false;
    qint64 FTotal = 0;
    qint64 FDone = 0;
    qint64 FReported = 0;
};

/// The shape every long run shares: Execute runs it on the thread the object lives on (a worker thread,
/// or the caller's own for a headless command) and always ends with the sink's Ended, then Finished.
/// RequestStop may be called from any thread. ErrorText and Stopped may be read once Finished has been
/// emitted, or by the sink's Ended (the run waits while it runs).
class TWorker : public QObject
{
    Q_OBJECT
public:
    explicit TWorker(TProgressSink* sink = nullptr, QObject* parent = nullptr)
        : QObject(parent)
        , FProgress(sink)
    { }

    /// Ends the run before its next step; what was done is kept.
    void RequestStop() { FStop.Request(); }
    /// Progress at most every `ms` milliseconds (0: after every step); TWorkerProgress::DefaultIntervalMs
    /// unless set.
    void SetProgressInterval(int ms) { FProgress.SetInterval(ms); }

    /// Why the run failed; empty when it ended well or was stopped.
    QString ErrorText() const { return FErrorText; }
    bool Stopped() const { return FStopped; }

public slots:
    void Execute();

signals:
    void Finished();

protected:
    /// The run itself: reports through Progress(), polls StopRequested() between steps, sets FErrorText
    /// when it fails and FStopped when it ended on a stop request.
    virtual void Run() = 0;

    bool StopRequested() const { return FStop.Requested(); }
    TWorkerProgress& Progress() { return FProgress; }

    QString FErrorText;
    bool FStopped = false;

private:
    TStopFlag FStop;
    TWorkerProgress FProgress;
};
