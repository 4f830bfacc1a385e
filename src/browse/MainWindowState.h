#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

/// What the seller arranged in the main window (its size and place, the list's column widths and order),
/// kept between runs in a settings file of the window's own beside dbconfig.ini, whose sections stay
/// exactly those every copy of the program reads and writes.
class TMainWindowState
{
public:
    /// The window's file beside that settings file; empty when there is none.
    static QString FileNameBeside(const QString& configFile);

    /// Empty values when the file is missing or unreadable.
    void Load(const QString& fileName);
    /// False when the file cannot be written.
    bool Save(const QString& fileName) const;

    QByteArray Geometry; ///< as QWidget::saveGeometry gives it
    QStringList ColumnOrder; ///< column keys in the order shown
    QHash<QString, int> ColumnWidths; ///< by column key: only widths the seller set
};
