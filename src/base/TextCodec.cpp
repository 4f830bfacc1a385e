/*
 * Converts between QString and GB18030 bytes with a fresh encoder or decoder per call.
 */
#include "TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

QByteArray ToGbk(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}

QString FromGbk(const QByteArray& bytes)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}
