#pragma once

#include <QThread>
#include <functional>

/// A short-lived thread that opens one web address in the browser and deletes itself when done,
/// so a slow browser start never blocks a window. Never waited for.
class TASyncAction : public QThread
{
    Q_OBJECT
public:
    /// Starts at once; `failed` runs on the thread that made it (its event loop) when no browser took the
    /// address.
    explicit TASyncAction(const QString& address, std::function<void()> failed = {});

protected:
    void run() override;

private:
    QString FAddress;
    std::function<void()> FFailed;
    bool FOpened = true;
};
