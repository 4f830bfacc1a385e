#pragma once

#include <QByteArray>
#include <QString>

/// Text as GBK (GB18030 superset) bytes; characters GBK lacks become their GB18030 four-byte codes.
QByteArray ToGbk(const QString& text);
/// GBK/GB18030 bytes as text.
QString FromGbk(const QByteArray& bytes);
