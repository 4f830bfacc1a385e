/*
 * Builds one icon from the bundled PNGs, adding each of the seven sizes under its own pixel size.
 */
#include "AppIcon.h"

#include <QString>

QIcon AppIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/quillmark-%1.png").arg(size), QSize(size, size));
    return icon;
}
