#include "MainWindowState.h"

#include "base/FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {
const QString kGeometry = QStringLiteral("MainWindow/Geometry");
const QString kOrder = QStringLiteral("OrderList/ColumnOrder");
const QString kWidths = QStringLiteral("OrderListWidths");
} // namespace

QString TMainWindowState::FileNameBeside(const QString& configFile)
{
    if (configFile.isEmpty())
        return QString();
    return QFileInfo(configFile).absoluteDir().filePath(QStringLiteral("quillmark-window.ini"));
}

void TMainWindowState::Load(const QString& fileName)
{
    *this = TMainWindowState();
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    QSettings file(fileName, QSettings::IniFormat);
    Geometry = file.value(kGeometry).toByteArray();
    ColumnOrder = file.value(kOrder).toStringList();
    file.beginGroup(kWidths);
    for (const QString& key : file.childKeys()) {
        bool ok = false;
        const int width = file.value(key).toInt(&ok);
        // A width no one could have dragged is a damaged file, not a layout.
        if (ok && width >= 8 && width <= 4000)
            ColumnWidths.insert(key, width);
    }
    file.endGroup();
}

bool TMainWindowState::Save(const QString& fileName) const
{
    if (fileName.isEmpty())
        return false;
    // QSettings writes the file's text; the checked replacement puts it in place, so a full disk or a killed
    // program leaves the older layout rather than an empty or half file.
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return false;
    const QString text = scratch.filePath(QStringLiteral("state.ini"));
    {
        QSettings file(text, QSettings::IniFormat);
        file.setValue(kGeometry, Geometry);
        file.setValue(kOrder, ColumnOrder);
        file.beginGroup(kWidths);
        for (auto it = ColumnWidths.cbegin(); it != ColumnWidths.cend(); ++it)
            file.setValue(it.key(), it.value());
        file.endGroup();
        file.sync();
        if (file.status() != QSettings::NoError)
            return false;
    }
    QFile written(text);
    if (!written.open(QIODevice::ReadOnly))
        return false;
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    return TFileReplacement::WriteWhole(fileName, written.readAll());
}
