/*
 * Keeps a QSystemTrayIcon that goes into the notification area only when wanted and when the
 * desktop has one, trying again whenever Dock is called, forwards single clicks to OnClick and
 * brings the owner window back on request. A process-wide check can replace the desktop's answer
 * about the notification area.
 */
#include "TrayIcon.h"

#include "base/Utils2.h"
#include "ui/common/AppIcon.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace {
// Shared by every instance; while empty, IsAvailable asks Qt.
std::function<bool()> gAvailabilityCheck;
} // namespace

// The icon is a child of this object, which is a child of the owner, so both go away with the
// window.
TTrayIconW::TTrayIconW(QWidget* owner)
    : QObject(owner)
    , FOwner(owner)
    , FIcon(new QSystemTrayIcon(AppIcon(), this))
{
    FIcon->setObjectName(QStringLiteral("TrayIcon"));
    FIcon->setToolTip(TUtils2::GetAppTitle());
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // A double click starts with a click: the window comes back once.
        if (reason == QSystemTrayIcon::Trigger && OnClick)
            OnClick();
    });
}

TTrayIconW::~TTrayIconW()
{
    FIcon->hide();
}

void TTrayIconW::SetVisible(bool visible)
{
    // Repeating the current state does nothing; showing goes through Dock so the availability
    // check applies.
    if (visible == FVisible)
        return;
    FVisible = visible;
    if (!visible)
        FIcon->hide();
    else
        Dock();
}

void TTrayIconW::Dock()
{
    // A desktop may have no notification area when the program starts and one later.
    if (FVisible && !FIcon->isVisible() && IsAvailable())
        FIcon->show();
}

void TTrayIconW::SetPopupMenu(QMenu* menu)
{
    FIcon->setContextMenu(menu);
}

void TTrayIconW::ShowMainWindow()
{
    if (!FOwner)
        return;
    if (FOwner->isMinimized())
        FOwner->showNormal();
    else
        FOwner->show();
    FOwner->raise();
    FOwner->activateWindow();
}

bool TTrayIconW::IsAvailable()
{
    return gAvailabilityCheck ? gAvailabilityCheck() : QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIconW::SetAvailabilityCheck(std::function<bool()> check)
{
    gAvailabilityCheck = std::move(check);
}
