#pragma once

#include <QStringList>

class QMimeData;

/// The local files of a drop (from the file manager or a browser's downloads), in their order; none for a drop
/// of text or of web addresses.
QStringList DroppedFiles(const QMimeData* data);
