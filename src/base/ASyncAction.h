#pragma once

#include <QThread>

/// A short-lived thread that opens one web address in the browser and deletes itself when done,
/// so a slow browser start never blocks a window. Never waited for.
class TASyncAction : public QThread
{
    Q_OBJECT
public:
    /// Starts at once.
    explicit TASyncAction(const QString& address);

protected:
    void run() override;

private:
    QString FAddress;
};
