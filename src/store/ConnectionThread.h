#pragma once

#include "Sqlite.h"

#include <functional>
#include <thread>
#include <utility>

/// Work on a second connection to the store, on a thread of its own, while the starting thread reads on the first:
/// the connection is the work's thread's while it runs and the starting thread's again once joined. Joined on every
/// way out of the scope that holds it, so the work may use what that scope holds.
class TConnectionThread
{
public:
    TConnectionThread() = default;
    TConnectionThread(TSqliteDatabase& db, std::function<void(TSqliteDatabase&)> work) { Start(db, std::move(work)); }
    TConnectionThread(const TConnectionThread&) = delete;
    TConnectionThread& operator=(const TConnectionThread&) = delete;
    ~TConnectionThread() { Join(); }

    void Start(TSqliteDatabase& db, std::function<void(TSqliteDatabase&)> work)
    {
        FDb = &db;
        FThread = std::thread([&db, work = std::move(work)] {
            db.AdoptByCurrentThread();
            work(db);
        });
    }
    bool IsRunning() const { return FThread.joinable(); }
    /// Waits for the work, if any runs, and takes the connection back to this thread.
    void Join()
    {
        if (!FThread.joinable())
            return;
        FThread.join();
        FDb->AdoptByCurrentThread();
    }

private:
    std::thread FThread;
    TSqliteDatabase* FDb = nullptr;
};
