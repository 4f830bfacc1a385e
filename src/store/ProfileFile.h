#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

/// An INI ("profile") file read and edited the way the desktop's profile API does it: sections and keys
/// match without regard to case, values are trimmed (and unquoted when wholly quoted), integers may be
/// decimal, 0x or $ hexadecimal. Lines the caller never writes stay byte for byte as they were, so
/// comments, foreign sections and text in another encoding survive a save.
/// The file is GBK (decoded as GB18030) unless it starts with a UTF-8 byte-order mark.
/// Not thread-safe; one object per load or save.
class TProfileFile
{
public:
    /// Reads the file; a missing or unreadable file reads as empty.
    explicit TProfileFile(const QString& fileName);

    /// Why a file that exists could not be read as a profile (a folder, cannot be opened, too large, binary:
    /// a zero byte, or text in none of its encodings); empty when it was read or does not exist. Writing such a file
    /// would replace whatever it holds.
    QString ReadError() const { return FReadError; }

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    /// The keys of a section, in file order (the first section of that name, as the reads use).
    QStringList ReadKeys(const QString& section) const;

    /// Changes the file in memory; nothing reaches the disk before UpdateFile.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value)
    {
        WriteString(section, key, QString::number(value));
    }
    void WriteBool(const QString& section, const QString& key, bool value)
    {
        WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
    }

    /// Writes the whole file at once (all or nothing). False, with ErrorString set, when it cannot.
    bool UpdateFile();
    QString ErrorString() const { return FErrorString; }

    /// Delphi-style StrToIntDef: optional sign, decimal or 0x/$ hexadecimal, nothing else.
    static bool ParseInteger(const QString& text, int* value);

private:
    struct Line
    {
        QByteArray raw; ///< without the line break
        QString section; ///< set for a "[name]" line
        QString key; ///< set for a "key=value" line
        QString value;
    };
    int FindSection(const QString& section) const;
    int FindKey(const QString& section, const QString& key) const;
    QByteArray Encode(const QString& text) const;
    QString Decode(const QByteArray& bytes) const;
    Line ParseLine(const QByteArray& raw) const;

    QString FFileName;
    QList<Line> FLines;
    bool FUtf8 = false;
    QByteArray FLineBreak = "\r\n";
    QString FErrorString;
    QString FReadError;
};
