#include "ProfileFile.h"

#include "base/FileReplacement.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cctype>
#include <climits>

namespace {
constexpr int kMaxValueLength = 2047; // the profile API's read buffer
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024; // anything larger is not a settings file
const QByteArray kUtf8Bom("\xEF\xBB\xBF");

bool decodesCleanly(const QByteArray& bytes, const char* encoding)
{
    QStringDecoder decoder(encoding);
    const QString text = decoder.decode(bytes);
    // The GB18030 decoder ICU provides replaces what it cannot read without raising the error flag.
    return !decoder.hasError() && !text.contains(QChar::ReplacementCharacter);
}

/// Bytes no text file holds: zero, and the control characters besides tab, line and page breaks, the old
/// end-of-file mark and escape.
bool holdsBinaryBytes(const QByteArray& bytes)
{
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\v' && u != '\f' && u != '\r' && u != 0x1A && u != 0x1B)
            return true;
    }
    return false;
}

/// Text in one of the encodings a settings file has ever had: GBK (read as GB18030) from the Windows version or
/// an old editor, UTF-8 with or without its mark from a newer one; whatever its mark says, since the Windows
/// version reads any of them.
bool decodesAsText(const QByteArray& body)
{
    return decodesCleanly(body, "UTF-8") || decodesCleanly(body, "GB18030");
}
} // namespace

TProfileFile::TProfileFile(const QString& fileName)
    : FFileName(fileName)
{
    QFile file(fileName);
    const QFileInfo info(fileName);
    if (!info.exists())
        return;
    if (info.isDir()) {
        FReadError = QStringLiteral("这是一个文件夹, 不是文件");
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        FReadError = info.exists() && !info.isReadable() ? QStringLiteral("没有读取这个文件的权限")
                                                         : QStringLiteral("文件无法打开: %1").arg(file.errorString());
        return;
    }
    if (file.size() > kMaxFileSize) {
        FReadError = QStringLiteral("文件太大");
        return;
    }
    QByteArray data = file.readAll();
    if (data.size() != file.size()) {
        FReadError = QStringLiteral("文件读取出错: %1").arg(file.errorString());
        return;
    }
    const QString notText = QStringLiteral("不是设置文件 (内容不是文本)");
    if (holdsBinaryBytes(data)) {
        FReadError = notText;
        return;
    }
    if (data.startsWith(kUtf8Bom)) {
        FUtf8 = true;
        data.remove(0, kUtf8Bom.size());
    }
    if (!data.isEmpty() && !data.contains("\r\n") && data.contains('\n'))
        FLineBreak = "\n";
    const QList<QByteArray> raws = data.split('\n');
    for (int i = 0; i < raws.size(); ++i) {
        QByteArray raw = raws[i];
        if (i == raws.size() - 1 && raw.isEmpty())
            break; // the final line break ends the last line, it does not start another
        if (raw.endsWith('\r'))
            raw.chop(1);
        FLines.append(ParseLine(raw));
    }
    // Raw bytes of yet another encoding in a value or two still make a settings file (the Windows version
    // keeps them); bytes that are text in no encoding and mostly not settings lines do not.
    if (!decodesAsText(data)) {
        int settingsLines = 0;
        int otherLines = 0;
        for (const Line& line : qAsConst(FLines)) {
            const QByteArray trimmed = line.raw.trimmed();
            if (trimmed.isEmpty())
                continue;
            if (!line.section.isEmpty() || !line.key.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#'))
                ++settingsLines;
            else
                ++otherLines;
        }
        if (otherLines >= settingsLines) {
            FLines.clear();
            FReadError = notText;
        }
    }
}

QString TProfileFile::Decode(const QByteArray& bytes) const
{
    QStringDecoder decoder(FUtf8 ? "UTF-8" : "GB18030");
    return decoder.decode(bytes);
}

QByteArray TProfileFile::Encode(const QString& text) const
{
    QStringEncoder encoder(FUtf8 ? "UTF-8" : "GB18030");
    return encoder.encode(text);
}

TProfileFile::Line TProfileFile::ParseLine(const QByteArray& raw) const
{
    Line line;
    line.raw = raw;
    const QString text = Decode(raw).trimmed();
    if (text.isEmpty() || text.startsWith(QLatin1Char(';')))
        return line;
    if (text.startsWith(QLatin1Char('['))) {
        const int close = text.indexOf(QLatin1Char(']'));
        if (close > 0)
            line.section = text.mid(1, close - 1).trimmed();
        return line;
    }
    const int eq = text.indexOf(QLatin1Char('='));
    if (eq > 0) {
        line.key = text.left(eq).trimmed();
        QString value = text.mid(eq + 1).trimmed();
        if (value.size() >= 2
            && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))))
            value = value.mid(1, value.size() - 2);
        line.value = value;
    }
    return line;
}

int TProfileFile::FindSection(const QString& section) const
{
    for (int i = 0; i < FLines.size(); ++i)
        if (!FLines[i].section.isEmpty() && FLines[i].section.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TProfileFile::FindKey(const QString& section, const QString& key) const
{
    const int start = FindSection(section);
    if (start < 0)
        return -1;
    for (int i = start + 1; i < FLines.size() && FLines[i].section.isEmpty(); ++i)
        if (!FLines[i].key.isEmpty() && FLines[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString TProfileFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int i = FindKey(section, key);
    return i < 0 ? defaultValue : FLines[i].value.left(kMaxValueLength);
}

QStringList TProfileFile::ReadKeys(const QString& section) const
{
    QStringList keys;
    const int start = FindSection(section);
    if (start < 0)
        return keys;
    for (int i = start + 1; i < FLines.size() && FLines[i].section.isEmpty(); ++i)
        if (!FLines[i].key.isEmpty())
            keys << FLines[i].key;
    return keys;
}

bool TProfileFile::ParseInteger(const QString& text, int* value)
{
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    for (const QChar c : qAsConst(t))
        if (!(base == 16 ? isxdigit(c.unicode()) && c.unicode() < 128 : c.isDigit() && c.unicode() < 128))
            return false;
    bool ok = false;
    const qint64 magnitude = t.toLongLong(&ok, base);
    if (!ok)
        return false;
    const qint64 result = negative ? -magnitude : magnitude;
    // Hexadecimal may spell a negative 32-bit value (0xFFFFFFFF is -1), decimal may not overflow.
    if (base == 16 && !negative && result <= 0xFFFFFFFFLL)
        *value = int(quint32(result));
    else if (result >= INT_MIN && result <= INT_MAX)
        *value = int(result);
    else
        return false;
    return true;
}

int TProfileFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    int value = defaultValue;
    if (!ParseInteger(ReadString(section, key, QString()), &value))
        return defaultValue;
    return value;
}

bool TProfileFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TProfileFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    const QByteArray raw = Encode(key + QLatin1Char('=') + value);
    const int existing = FindKey(section, key);
    if (existing >= 0) {
        FLines[existing] = ParseLine(raw);
        return;
    }
    int start = FindSection(section);
    if (start < 0) {
        if (!FLines.isEmpty() && !FLines.last().raw.trimmed().isEmpty())
            FLines.append(ParseLine(QByteArray()));
        FLines.append(ParseLine(Encode(QLatin1Char('[') + section + QLatin1Char(']'))));
        FLines.append(ParseLine(raw));
        return;
    }
    // After the section's last key, so blank lines and comments between sections stay where they are.
    int insertAt = start + 1;
    for (int i = start + 1; i < FLines.size() && FLines[i].section.isEmpty(); ++i)
        if (!FLines[i].key.isEmpty())
            insertAt = i + 1;
    FLines.insert(insertAt, ParseLine(raw));
}

bool TProfileFile::UpdateFile()
{
    QByteArray data;
    if (FUtf8)
        data += kUtf8Bom;
    for (const Line& line : qAsConst(FLines))
        data += line.raw + FLineBreak;
    return TFileReplacement::WriteWhole(FFileName, data, &FErrorString);
}
