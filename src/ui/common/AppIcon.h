#pragma once

#include <QIcon>

/// The application's icon at every size it ships (16 to 256 pixels), for the windows, the tray and the
/// About window. Needs a QGuiApplication; window thread.
QIcon AppIcon();
