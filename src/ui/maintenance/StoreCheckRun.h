#pragma once

#include "store/StoreCheck.h"

#include <QObject>
#include <memory>

class QThread;
class QWidget;
class TConfig;
class TDataModule1;

/// The window's check of its orders database once it shows: SQLite's quick check on a worker thread with a
/// connection of its own (the first page does not wait for it), skipped when the file is unchanged since the
/// last check. A damaged file is said, naming it, with the newest backup offered for a restore.
/// Destroying it stops a check that still runs. Window thread only.
class TStoreCheckRun : public QObject
{
    Q_OBJECT
public:
    TStoreCheckRun(TDataModule1* dataModule, const TConfig* config, QWidget* window);
    ~TStoreCheckRun() override;

    /// Returns at once; Done follows, on the window thread.
    void Start();
    TStoreCheck::TState State() const { return FState; }

signals:
    void Done(int state);

private:
    void Finish(int state, const QString& reason);
    void SayDamaged(const QString& reason);

    TDataModule1* FDataModule;
    const TConfig* FConfig;
    QWidget* FWindow;
    QString FDatabaseFile;
    std::unique_ptr<TStoreCheck> FCheck;
    QThread* FThread = nullptr;
    TStoreCheck::TState FState = TStoreCheck::csUnknown;
};
