#pragma once

#include <QObject>
#include <functional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

/// The program's icon in the desktop's notification area, with the application's icon and title as its
/// tip. A left click calls OnClick; a right click shows PopupMenu. The owner (the main window) is what
/// ShowMainWindow brings back. Window thread only.
class TTrayIconW : public QObject
{
    Q_OBJECT
public:
    explicit TTrayIconW(QWidget* owner);
    ~TTrayIconW() override;

    /// Adds the icon to the notification area or takes it away.
    void SetVisible(bool visible);
    bool Visible() const { return FVisible; }
    /// Puts a visible icon into the notification area when the desktop has one now and it is not there yet.
    void Dock();
    void SetPopupMenu(QMenu* menu);
    /// Restores the owner from minimised or hidden, shows it and brings it to the front.
    void ShowMainWindow();

    /// Whether the desktop has a notification area now; some Linux desktops have none. A window may hide
    /// itself to the icon only when it is there.
    static bool IsAvailable();
    /// Tests decide whether a notification area is there; an empty check asks the desktop again.
    static void SetAvailabilityCheck(std::function<bool()> check);

    QSystemTrayIcon* Icon() const { return FIcon; }

    std::function<void()> OnClick;

private:
    QWidget* FOwner;
    QSystemTrayIcon* FIcon;
    bool FVisible = false;
};
