#include "ZipMember.h"

#include <QFile>
#include <zip.h>

namespace {
/// What an XML member is read in.
constexpr qint64 XmlChunkBytes = 64 * 1024;
} // namespace

TZipArchive::~TZipArchive()
{
    if (FZip)
        zip_discard(FZip);
}

bool TZipArchive::Open(const QString& fileName, int& code)
{
    code = 0;
    FZip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    return FZip != nullptr;
}

bool TZipArchive::Contains(const char* name) const
{
    return FZip && zip_name_locate(FZip, name, 0) >= 0;
}

QString TZipArchive::ErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

TZipMember::TZipMember(const TZipArchive& archive, const QString& name)
{
    zip_t* zip = archive.Handle();
    const QByteArray path = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(zip, path.constData(), 0, &stat) != 0) {
        FMissing = true;
        return;
    }
    if (stat.valid & ZIP_STAT_SIZE)
        FSize = qint64(stat.size);
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        FEncrypted = true;
        return;
    }
    FFile = zip_fopen(zip, path.constData(), 0);
    if (!FFile)
        FError = QString::fromLocal8Bit(zip_strerror(zip));
}

TZipMember::~TZipMember()
{
    if (FFile)
        zip_fclose(FFile);
}

QXmlStreamReader::TokenType TZipMember::Next()
{
    for (;;) {
        const QXmlStreamReader::TokenType token = FXml.readNext();
        if (token != QXmlStreamReader::Invalid || FXml.error() != QXmlStreamReader::PrematureEndOfDocumentError
            || FAtEnd)
            return token;
        QByteArray chunk;
        if (!ReadRaw(chunk, XmlChunkBytes))
            return QXmlStreamReader::Invalid;
        // At the end nothing is added, and the reader then reports the document cut short.
        FXml.addData(chunk);
    }
}

bool TZipMember::ReadRaw(QByteArray& bytes, qint64 chunkBytes)
{
    const qsizetype old = bytes.size();
    bytes.resize(old + chunkBytes);
    const zip_int64_t read = zip_fread(FFile, bytes.data() + old, zip_uint64_t(chunkBytes));
    if (read < 0) {
        bytes.resize(old);
        FError = QString::fromLocal8Bit(zip_file_strerror(FFile));
        return false;
    }
    bytes.resize(old + qsizetype(read));
    FInflated += read;
    FAtEnd = read == 0;
    return true;
}

QString TZipMember::ErrorText() const
{
    return FError.isEmpty() ? QStringLiteral("%1 (第%2行)").arg(FXml.errorString()).arg(FXml.lineNumber()) : FError;
}
