/*
 * Wraps libzip for reading and turns its error codes into messages for the seller. TZipArchive
 * owns the read-only archive handle. TZipMember looks a member up, records whether it is missing,
 * encrypted or failed to open, and then reads it. It reads either as raw chunks of the caller's
 * size or through an XML reader fed 64 KB chunks only when the reader runs out. Both ways draw on
 * the same stream of the member and keep its inflated byte count and end flag.
 */
#include "ZipMember.h"

#include <QFile>
#include <zip.h>

namespace {
/// What an XML member is read in.
constexpr qint64 XmlChunkBytes = 64 * 1024;
} // namespace

TZipArchive::~TZipArchive()
{
    // zip_discard closes the archive without writing anything back.
    if (FZip)
        zip_discard(FZip);
}

bool TZipArchive::Open(const QString& fileName, int& code)
{
    code = 0;
    // encodeName gives the file name in the local 8-bit encoding that libzip's C API takes; on
    // failure FZip stays null and `code` holds the reason.
    FZip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
    return FZip != nullptr;
}

bool TZipArchive::Contains(const char* name) const
{
    // False with no archive open; flags 0 looks the member up by its exact name.
    return FZip && zip_name_locate(FZip, name, 0) >= 0;
}

QString TZipArchive::ErrorText(int code)
{
    // libzip's own words are English: the seller gets what they mean for the file.
    switch (code) {
    case ZIP_ER_NOZIP:
        return QStringLiteral("找不到压缩包的目录(文件可能只下载或复制了一部分)");
    case ZIP_ER_INCONS:
        return QStringLiteral("压缩包的目录前后不一致");
    case ZIP_ER_CRC:
        return QStringLiteral("数据校验不符(内容已损坏)");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return QStringLiteral("压缩的数据已损坏");
    case ZIP_ER_EOF:
        return QStringLiteral("文件提前结束(不完整)");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("使用了无法识别的压缩方式");
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return QStringLiteral("内容设置了密码");
    case ZIP_ER_MEMORY:
        return QStringLiteral("内存不足");
    case ZIP_ER_OPEN:
        return QStringLiteral("无法打开文件");
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return QStringLiteral("读取文件时出错");
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("这是分卷压缩包的一部分");
    default:
        // Codes not listed still show their number.
        return QStringLiteral("压缩包已损坏(错误号%1)").arg(code);
    }
}

TZipMember::TZipMember(const TZipArchive& archive, const QString& name)
{
    zip_t* zip = archive.Handle();
    const QByteArray path = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Any failure to stat the member counts as Missing, and FFile stays null.
    if (zip_stat(zip, path.constData(), 0, &stat) != 0) {
        FMissing = true;
        return;
    }
    // FSize stays 0 when the directory gives no size.
    if (stat.valid & ZIP_STAT_SIZE)
        FSize = qint64(stat.size);
    // An encrypted member is never opened, so IsOpen is false too; callers check Encrypted first
    // to give the password message.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        FEncrypted = true;
        return;
    }
    FFile = zip_fopen(zip, path.constData(), 0);
    // The archive's error code is turned into FError.
    if (!FFile)
        FError = TZipArchive::ErrorText(zip_error_code_zip(zip_get_error(zip)));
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
        // A token is returned unless the reader stopped only for lack of data and the member may
        // hold more. Once FAtEnd is set, that premature end comes back as Invalid.
        if (token != QXmlStreamReader::Invalid || FXml.error() != QXmlStreamReader::PrematureEndOfDocumentError
            || FAtEnd)
            return token;
        QByteArray chunk;
        // A failed read sets FError, which ErrorText reports before any XML error.
        if (!ReadRaw(chunk, XmlChunkBytes))
            return QXmlStreamReader::Invalid;
        // At the end nothing is added, and the reader then reports the document cut short.
        FXml.addData(chunk);
    }
}

bool TZipMember::ReadRaw(QByteArray& bytes, qint64 chunkBytes)
{
    const qsizetype old = bytes.size();
    // The buffer grows by a whole chunk and is shrunk to what was read; on failure it is put back
    // to its old size, so `bytes` is unchanged.
    bytes.resize(old + chunkBytes);
    const zip_int64_t read = zip_fread(FFile, bytes.data() + old, zip_uint64_t(chunkBytes));
    if (read < 0) {
        bytes.resize(old);
        FError = TZipArchive::ErrorText(zip_error_code_zip(zip_file_get_error(FFile)));
        return false;
    }
    bytes.resize(old + qsizetype(read));
    FInflated += read;
    // Only a read of 0 bytes marks the end; a short read that returns bytes does not.
    FAtEnd = read == 0;
    return true;
}

QString TZipMember::ErrorText() const
{
    // An error of the archive takes precedence over an error of the XML.
    if (!FError.isEmpty())
        return FError;
    if (FXml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("内容在第%1行中断(不完整)").arg(FXml.lineNumber());
    return QStringLiteral("第%1行的XML格式有误").arg(FXml.lineNumber());
}
