#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

struct zip;
struct zip_file;

/// A zip archive opened for reading with libzip; discarded (never written) when it goes.
class TZipArchive
{
public:
    TZipArchive() = default;
    ~TZipArchive();
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;

    /// False when libzip cannot open the file as an archive; `code` is libzip's reason (ZIP_ER_...).
    bool Open(const QString& fileName, int& code);
    bool Contains(const char* name) const;
    zip* Handle() const { return FZip; }
    /// What one of libzip's error codes means for the file, in words for the seller.
    static QString ErrorText(int code);

private:
    zip* FZip = nullptr;
};

/// One member of an archive, inflated a chunk at a time, as bytes (ReadRaw) or as XML tokens (Next); never held
/// whole. One thread at a time; the archive must outlive it.
class TZipMember
{
public:
    /// Opens the member by its name; see Missing, Encrypted, IsOpen and Error for how that went.
    TZipMember(const TZipArchive& archive, const QString& name);
    ~TZipMember();
    TZipMember(const TZipMember&) = delete;
    TZipMember& operator=(const TZipMember&) = delete;

    bool IsOpen() const { return FFile != nullptr; }
    /// The archive has no member of that name.
    bool Missing() const { return FMissing; }
    /// The member is encrypted (a workbook saved with a password): it is not opened.
    bool Encrypted() const { return FEncrypted; }
    /// Why the member could not be opened or read, in words for the seller.
    QString Error() const { return FError; }

    /// The next token of the member read as XML; Invalid at an error of the archive (Error) or of the XML.
    QXmlStreamReader::TokenType Next();
    /// The XML reader Next moves on; its name, attributes and text are those of the last token.
    const QXmlStreamReader& Xml() const { return FXml; }
    /// Why the member could not be read (the archive or its XML), in words for the seller.
    QString ErrorText() const;

    /// Appends the next chunk of the inflated member to `bytes`; false at an error of the archive (Error).
    /// AtEnd once the member is read whole.
    bool ReadRaw(QByteArray& bytes, qint64 chunkBytes);
    bool AtEnd() const { return FAtEnd; }
    /// Inflated bytes read so far.
    qint64 Inflated() const { return FInflated; }
    /// The inflated size, as the archive's directory gives it; 0 when it does not.
    qint64 Size() const { return FSize; }

private:
    zip_file* FFile = nullptr;
    qint64 FSize = 0;
    qint64 FInflated = 0;
    QXmlStreamReader FXml;
    bool FMissing = false;
    bool FEncrypted = false;
    bool FAtEnd = false;
    QString FError;
};
