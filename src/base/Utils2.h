#pragma once

#include "AppCore.h"

#include <functional>

class QUrl;

/// Every application-wide operation: those of TAppCore and the ones that need the desktop (clipboard,
/// file manager, browser). The desktop operations need a running QGuiApplication and the window thread
/// (OpenUrlAsync may be called from the window thread and runs OpenUrl elsewhere).
class TUtils2 : public TAppCore
{
public:
    static void CopyTextToClipboard(const QString& text);
    /// Opens the file manager with the file selected where the desktop supports it, else its folder.
    /// False for a missing file.
    static bool ShowFileInExplorer(const QString& filePath);
    /// Opens a web address in the user's browser; refused when URLDecode fails or it contains "%00".
    static bool OpenUrl(const QString& address);
    /// Opens it on a thread of its own; when no browser takes it, `failed` runs on the window thread, with the
    /// address, and unless it is given the seller is told (the address copied to the clipboard).
    static void OpenUrlAsync(const QString& address, std::function<void(const QString&)> failed = {});

    static void OpenWebsite();
    static void OpenQQChat();
    static void OpenWangWangChat();
    /// What hands an address to the browser; tests replace it. Empty restores the desktop's.
    static void SetUrlOpener(std::function<bool(const QUrl&)> opener);
};
