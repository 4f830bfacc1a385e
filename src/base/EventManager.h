#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>

/// Messages a worker or a window sends through the dispatcher.
enum : int { WM_ORDER_IMPORT = 1034, WM_ORDER_EXPORT = 1035, WM_SETTINGS_CHANGED = 1124 };

/// Kinds carried by WM_ORDER_IMPORT.
enum : quint8 {
    ImportStarted = 1,
    ImportInserted = 2,
    ImportUpdated = 3,
    ImportFailed = 4,
    ImportFinished = 5,
    /// How far the file is read, in ImportPositionScale parts of the whole; before ImportFinished when the
    /// whole file was read.
    ImportPosition = 6,
};
inline constexpr int ImportPositionScale = 10000;

/// Kinds carried by WM_ORDER_EXPORT.
enum : quint8 {
    ExportStarted = 1,
    ExportRowWritten = 2,
    ExportFinished = 3,
};

/// Codes carried by WM_SETTINGS_CHANGED.
enum : int {
    SettingsSaved = 102,
    AllOrdersCleared = 103,
};

/// One window's subscription to import and export notices. Creating it subscribes it, destroying it
/// unsubscribes it. Window thread only; the handlers are called on the window thread.
class TEventSource
{
public:
    using THandler = std::function<void(TEventSource* source, quint8 kind, int value)>;

    explicit TEventSource(const QObject* window);
    ~TEventSource();
    TEventSource(const TEventSource&) = delete;
    TEventSource& operator=(const TEventSource&) = delete;

    /// "EventSource_" followed by the window's class name, e.g. EventSource_TAppMainForm.
    QString Name() const { return FName; }

    THandler OnImportEvent;
    THandler OnExportEvent;

private:
    QString FName;
};

/// The one event dispatcher. It lives on the window thread; workers hand it their notices with Send,
/// which waits until every subscribed handler has run on the window thread, so notices of one worker
/// arrive in the order sent and a worker never runs ahead of the windows.
/// Send may be called from any thread. Subscribe and Unsubscribe are for the window thread.
/// A worker must not Send while the window thread waits for that worker: the window thread would never
/// handle the notice.
class TEventManager : public QObject
{
    Q_OBJECT
public:
    /// The dispatcher, created on first use; start-up makes that first use happen on the window thread.
    /// Never freed before the process ends.
    static TEventManager* Instance();

    /// Appends the source when it is not subscribed yet. Always true.
    bool Subscribe(TEventSource* source);
    /// Removes the source; a walk in progress goes on with the source that followed it. Always true.
    bool Unsubscribe(TEventSource* source);
    int SubscriberCount() const;

    /// WM_ORDER_IMPORT and WM_ORDER_EXPORT reach each subscriber's handler with the low 8 bits of wParam
    /// as the kind and lParam as the value; WM_SETTINGS_CHANGED becomes SettingsChanged(wParam); any other
    /// message is dropped. Returns once the message has been handled.
    void Send(int message, int wParam, int lParam);

signals:
    /// Settings saved (102) or all orders cleared (103). Emitted on the window thread.
    void SettingsChanged(int code);

private:
    TEventManager() = default;
    void Handle(int message, int wParam, int lParam);
    void Dispatch(int message, quint8 kind, int value);

    mutable QMutex FLock;
    QList<TEventSource*> FSources;
    /// Positions of the walks in progress; a handler may start another walk (a nested event loop).
    QList<int*> FWalks;
};

/// Carries a worker's running counts to the windows without making the worker wait for each one: the
/// worker only records the latest value of a kind, and the window thread, whenever it gets to it, dispatches
/// every kind whose value changed since, with its value at that moment. Send (for the start and the end)
/// waits as TEventManager::Send does and arrives after every update recorded before it.
/// Update and Send may be called from any thread; the object may go before updates still on their way.
class TCoalescedNotices
{
public:
    /// WM_ORDER_IMPORT or WM_ORDER_EXPORT.
    explicit TCoalescedNotices(int message);
    TCoalescedNotices(const TCoalescedNotices&) = delete;
    TCoalescedNotices& operator=(const TCoalescedNotices&) = delete;

    void Update(quint8 kind, int value);
    void Send(quint8 kind, int value);

private:
    struct TState
    {
        QMutex Lock;
        std::map<quint8, int> Latest;
        std::map<quint8, int> Sent;
        bool Posted = false;
        int Message = 0;
        /// Window thread: dispatches what changed since the last time.
        void Flush();
    };
    std::shared_ptr<TState> FState;
};
