/*
 * Routes notices from workers to window subscribers on the dispatcher's thread. Each TEventSource
 * adds itself to the singleton's list on construction. Send runs Handle directly on that thread,
 * or otherwise blocks its caller with a blocking queued call. Dispatch takes the lock only to step
 * through the list, so handlers run unlocked, and it registers its position in FWalks so
 * Unsubscribe can shift it. TCoalescedNotices keeps the latest values in shared state and posts
 * one Flush at a time, which forwards the changed kinds through Send.
 */
#include "EventManager.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

TEventSource::TEventSource(const QObject* window)
{
    // A null window gives plain "EventSource_". A namespace is dropped, so "ns::TForm" becomes
    // "TForm".
    QString className = window ? QString::fromLatin1(window->metaObject()->className()) : QString();
    const int colons = className.lastIndexOf(QLatin1String("::"));
    if (colons >= 0)
        className = className.mid(colons + 2);
    FName = QStringLiteral("EventSource_") + className;
    TEventManager::Instance()->Subscribe(this);
}

TEventSource::~TEventSource()
{
    TEventManager::Instance()->Unsubscribe(this);
}

TEventManager* TEventManager::Instance()
{
    static TEventManager* instance = [] {
        auto* manager = new TEventManager;
        // Made before the application object in a test, it still has to serve the window thread.
        if (QCoreApplication* app = QCoreApplication::instance())
            manager->moveToThread(app->thread());
        return manager;
    }();
    return instance;
}

bool TEventManager::Subscribe(TEventSource* source)
{
    QMutexLocker locker(&FLock);
    // A null source or one already listed is ignored, so a source's handlers run once per walk.
    if (source && !FSources.contains(source))
        FSources.append(source);
    return true;
}

bool TEventManager::Unsubscribe(TEventSource* source)
{
    QMutexLocker locker(&FLock);
    const int index = FSources.indexOf(source);
    if (index < 0)
        return true;
    // A walk that has passed this source steps back one, so it goes on with the same next source.
    for (int* position : qAsConst(FWalks))
        if (index < *position)
            --*position;
    FSources.removeAt(index);
    return true;
}

int TEventManager::SubscriberCount() const
{
    QMutexLocker locker(&FLock);
    return int(FSources.size());
}

void TEventManager::Send(int message, int wParam, int lParam)
{
    // On its own thread a blocking queued call would wait on itself forever, so Handle is called
    // directly.
    if (QThread::currentThread() == thread()) {
        Handle(message, wParam, lParam);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, message, wParam, lParam] { Handle(message, wParam, lParam); }, Qt::BlockingQueuedConnection);
}

void TEventManager::Handle(int message, int wParam, int lParam)
{
    switch (message) {
    case WM_ORDER_IMPORT:
    case WM_ORDER_EXPORT:
        // Only the low byte becomes the kind: wParam 0x106 gives kind 6.
        Dispatch(message, quint8(wParam & 0xFF), lParam);
        break;
    case WM_SETTINGS_CHANGED:
        emit SettingsChanged(wParam);
        break;
    default:
        break;
    }
}

void TEventManager::Dispatch(int message, quint8 kind, int value)
{
    int position = 0;
    {
        QMutexLocker locker(&FLock);
        // The position lives on this stack frame and is registered by address, so Unsubscribe can
        // adjust it while no lock is held.
        FWalks.append(&position);
    }
    for (;;) {
        TEventSource* source = nullptr;
        TEventSource::THandler handler;
        {
            QMutexLocker locker(&FLock);
            // The size is read again at each step, so a source appended during the walk is still
            // reached.
            if (position >= FSources.size())
                break;
            source = FSources.at(position);
            ++position;
            // A copy: the handler may destroy its own source (and window) while it runs.
            handler = message == WM_ORDER_IMPORT ? source->OnImportEvent : source->OnExportEvent;
        }
        if (!handler)
            continue;
        try {
            handler(source, kind, value);
        } catch (...) {
            // One failing window must neither stop the others nor reach the sending worker.
        }
    }
    QMutexLocker locker(&FLock);
    FWalks.removeOne(&position);
}

TCoalescedNotices::TCoalescedNotices(int message)
    : FState(std::make_shared<TState>())
{
    FState->Message = message;
}

void TCoalescedNotices::TState::Flush()
{
    std::map<quint8, int> changed;
    {
        QMutexLocker locker(&Lock);
        // Posted is cleared before the sends, so an Update that arrives meanwhile posts a fresh
        // Flush and is not lost.
        Posted = false;
        for (const auto& [kind, value] : Latest) {
            const auto sent = Sent.find(kind);
            // Only kinds whose latest value differs from the last one sent go out; with Latest {2:
            // 5} and Sent {2: 5}, nothing is sent.
            if (sent == Sent.end() || sent->second != value) {
                changed[kind] = value;
                Sent[kind] = value;
            }
        }
    }
    // The sends happen outside the lock, so a worker's Update never waits for the window handlers.
    for (const auto& [kind, value] : changed)
        TEventManager::Instance()->Send(Message, kind, value);
}

void TCoalescedNotices::Update(quint8 kind, int value)
{
    QMutexLocker locker(&FState->Lock);
    FState->Latest[kind] = value;
    // At most one Flush is queued at a time; later updates only overwrite Latest.
    if (FState->Posted)
        return;
    FState->Posted = true;
    // The state, not this object, travels with the call: the worker may be gone when it runs.
    QMetaObject::invokeMethod(
        TEventManager::Instance(), [state = FState] { state->Flush(); }, Qt::QueuedConnection);
}

void TCoalescedNotices::Send(quint8 kind, int value)
{
    TEventManager* manager = TEventManager::Instance();
    const auto flushThenSend = [state = FState, kind, value] {
        state->Flush();
        TEventManager::Instance()->Send(state->Message, kind, value);
    };
    // Flush runs first, so every update recorded earlier reaches the windows before this notice.
    // On the manager's thread it runs directly, because a blocking call there would wait on
    // itself.
    if (QThread::currentThread() == manager->thread())
        flushThenSend();
    else
        QMetaObject::invokeMethod(manager, flushThenSend, Qt::BlockingQueuedConnection);
}
