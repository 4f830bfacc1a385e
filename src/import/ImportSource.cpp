#include "ImportSource.h"

#include "CSVStream.h"
#include "FileKind.h"
#include "XlsxSheet.h"
#include "XlsxWorkbook.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {
QMutex limitsLock;

TImportLimits& currentLimits()
{
    static TImportLimits limits;
    return limits;
}

/// The separators a header is tried with, the usual one first.
const QChar kSeparators[] = {QLatin1Char(','), QLatin1Char('\t'), QLatin1Char(';'), QLatin1Char('|')};

QString separatorName(QChar separator)
{
    switch (separator.unicode()) {
    case ',':
        return QStringLiteral("逗号分隔");
    case '\t':
        return QStringLiteral("制表符(Tab)分隔");
    case ';':
        return QStringLiteral("分号分隔");
    case '|':
        return QStringLiteral("竖线分隔");
    default:
        return QStringLiteral("没有分隔符");
    }
}

QString encodingName(const TCSVStream& stream)
{
    const QString mark = stream.HasByteOrderMark() ? QStringLiteral("(带BOM)") : QString();
    switch (stream.Encoding()) {
    case TCSVStream::ceUtf8:
        return QStringLiteral("UTF-8编码") + mark;
    case TCSVStream::ceUtf16LE:
        return QStringLiteral("UTF-16LE编码(Unicode文本)") + (mark.isEmpty() ? QStringLiteral("(无BOM)") : mark);
    case TCSVStream::ceUtf16BE:
        return QStringLiteral("UTF-16BE编码(Unicode文本)") + (mark.isEmpty() ? QStringLiteral("(无BOM)") : mark);
    case TCSVStream::ceGb18030:
        break;
    }
    return stream.HasByteOrderMark() ? QStringLiteral("GB18030编码(带BOM)") : QStringLiteral("GBK编码");
}

/// The start of a row, enough for the seller to recognise it.
QString preview(const QString& row)
{
    constexpr int shown = 60;
    QString text = row.simplified();
    if (text.size() > shown)
        text = text.left(shown) + QStringLiteral("…");
    return text;
}

/// One row tried as the header.
struct TTry
{
    bool Passed = false;
    int Known = 0; ///< header names recognised
    QString Reason; ///< why it does not pass
};

TTry tryHeader(const QStringList& fields)
{
    TTry result;
    TColumnMap columns;
    result.Passed = columns.Find(fields, &result.Reason);
    for (const TOrderField* f : TOrderFields::ImportOrder())
        result.Known += columns.Position[f->Index] >= 0;
    return result;
}

/// The best row seen when no header passes, for the refusal.
struct TBest
{
    TTry Try;
    int Row = 0; ///< from 1
    QString Text;
    QChar Separator;
    QString Sheet;
};

/// Why a file in whose first rows no name is known is refused: the header lacks the key columns.
QString noNameText()
{
    return tryHeader(QStringList()).Reason;
}

std::unique_ptr<TRecordSource> openText(const QString& fileName, QString& reason)
{
    const TImportLimits limits = TImportLimits::Current();
    auto stream = std::make_unique<TCSVStream>();
    stream->SetLimits(TCSVStream::BlockBytes, limits.MaxLineChars);
    stream->SetRunOnLimits(limits.MaxRunOnChars, limits.LineWaitMs);
    if (!stream->Open(fileName)) {
        reason = QStringLiteral("无法打开文件 %1: %2").arg(fileName, stream->ErrorString());
        return nullptr;
    }
    const bool utf16 = stream->Encoding() == TCSVStream::ceUtf16LE || stream->Encoding() == TCSVStream::ceUtf16BE;
    const TFileKind kind = utf16 ? TFileKind::Text : KindOfHead(stream->Head());
    if (kind == TFileKind::Zip || kind == TFileKind::Compound) {
        // A workbook is read by seeking in it, which a pipe cannot do.
        reason = QStringLiteral("这是工作簿或压缩文件, 但它来自管道或设备, 无法读取; 请先存成文件再导入");
        return nullptr;
    }
    if (kind != TFileKind::Text) {
        reason = KindText(kind);
        return nullptr;
    }
    return stream;
}

/// Finds the header among the first lines, with its separator, and passes over the lines above it.
bool findTextHeader(TCSVStream& stream, QString& reason)
{
    QStringList lines;
    if (!stream.PeekLines(HeaderSearchRows, lines)) {
        reason = stream.ErrorString();
        return false;
    }
    if (lines.isEmpty()) {
        reason = QStringLiteral("文件是空的");
        return false;
    }
    TBest best;
    for (int row = 0; row < lines.size(); ++row) {
        for (const QChar separator : kSeparators) {
            if (separator != QLatin1Char(',') && !lines.at(row).contains(separator))
                continue;
            const TTry attempt = tryHeader(SplitCSVFields(lines.at(row), separator));
            if (attempt.Passed) {
                stream.SetSeparator(separator);
                stream.SkipLines(row);
                return true;
            }
            if (attempt.Known > best.Try.Known)
                best = {attempt, row + 1, lines.at(row), separator, QString()};
        }
    }
    const QString kind = QStringLiteral("%1的文本").arg(encodingName(stream));
    if (best.Try.Known == 0) {
        // Nothing like a header: say what the first line looks like, split by its likeliest separator.
        QChar likely = QChar();
        qsizetype most = 0;
        for (const QChar separator : kSeparators)
            if (lines.first().count(separator) > most) {
                most = lines.first().count(separator);
                likely = separator;
            }
        reason = QStringLiteral("%1\n(读到的是: %2, %3; 前%4行里没有一个认识的列名, 第1行是: %5)")
                     .arg(noNameText(), kind, separatorName(likely))
                     .arg(lines.size())
                     .arg(preview(lines.first()));
        return false;
    }
    reason = QStringLiteral("%1\n(读到的是: %2, %3; 当作标题行的是第%4行: %5)")
                 .arg(best.Try.Reason, kind, separatorName(best.Separator))
                 .arg(best.Row)
                 .arg(preview(best.Text));
    return false;
}

std::unique_ptr<TRecordSource> openWorkbook(const QString& fileName, QString& reason)
{
    reason = ZipFileText(fileName);
    if (!reason.isEmpty())
        return nullptr;
    auto sheet = std::make_unique<TXlsxSheet>();
    if (!sheet->Open(fileName)) {
        reason = sheet->ErrorString();
        return nullptr;
    }
    return sheet;
}

/// Finds the order sheet by its header, the header row among the sheet's first rows, and passes over the rows
/// above it.
bool findSheetHeader(TXlsxSheet& sheet, QString& reason)
{
    const QStringList names = sheet.SheetNames();
    // The seller centre's own sheet first, then the others in the workbook's order.
    QList<int> order {sheet.SheetIndex()};
    for (int i = 0; i < names.size(); ++i)
        if (i != order.first())
            order << i;
    TBest best;
    QString damage, damaged; // why the first sheet that could not be read could not, and its name
    QString empty; // the first sheet that holds nothing
    for (const int index : order) {
        QList<TXlsxSheet::TPeekedRow> rows;
        if (!sheet.SelectSheet(index) || !sheet.PeekRows(HeaderSearchRows, rows)) {
            if (damage.isEmpty()) {
                damage = sheet.ErrorString();
                damaged = names.at(index);
            }
            continue;
        }
        if (rows.isEmpty() && empty.isEmpty())
            empty = names.at(index);
        for (const TXlsxSheet::TPeekedRow& row : rows) {
            const TTry attempt = tryHeader(row.Cells);
            if (attempt.Passed) {
                if (!sheet.SelectSheet(index) || !sheet.SkipRows(row.Before)) {
                    reason = sheet.ErrorString();
                    return false;
                }
                return true;
            }
            if (attempt.Known > best.Try.Known)
                best = {attempt, row.Number, row.Cells.join(QStringLiteral(" | ")), QChar(), names.at(index)};
        }
    }
    const QString present = QStringLiteral("工作簿里的工作表: %1").arg(names.join(QStringLiteral("、")));
    if (best.Try.Known > 0) {
        reason = QStringLiteral("%1\n(读到的是: 工作表“%2”, 当作标题行的是第%3行: %4; %5)")
                     .arg(best.Try.Reason, best.Sheet)
                     .arg(best.Row)
                     .arg(preview(best.Text), present);
    } else if (!damage.isEmpty()) {
        reason = QStringLiteral("%1\n(读到的是: 工作表“%2”; %3)").arg(damage, damaged, present);
    } else if (names.size() == 1 && !empty.isEmpty()) {
        reason = QStringLiteral("工作表“%1”是空的").arg(empty);
    } else {
        reason = QStringLiteral("%1\n(读到的是: 每个工作表的前%2行, 没有一个认识的列名; %3)")
                     .arg(noNameText())
                     .arg(HeaderSearchRows)
                     .arg(present);
    }
    return false;
}
} // namespace

TImportLimits::TImportLimits()
    : MaxLineChars(TCSVStream::MaxRecordChars)
    , MaxRunOnChars(TCSVStream::MaxRunOnChars)
    , LineWaitMs(TCSVStream::LineWaitMs)
{ }

TImportLimits TImportLimits::Current()
{
    QMutexLocker locker(&limitsLock);
    return currentLimits();
}

void TImportLimits::SetCurrent(const TImportLimits& limits)
{
    QMutexLocker locker(&limitsLock);
    currentLimits() = limits;
}

std::unique_ptr<TRecordSource> OpenImportSource(const QString& fileName, QString& reason)
{
    // A regular file is looked at first: a workbook is opened by seeking in it. A pipe's first bytes are looked
    // at by the text stream, which keeps them.
    if (QFileInfo(fileName).isFile()) {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly)) {
            switch (KindOfHead(file.read(TCSVStream::HeadBytes))) {
            case TFileKind::Zip:
                return openWorkbook(fileName, reason);
            case TFileKind::Compound:
                reason = CompoundFileText(fileName);
                return nullptr;
            default:
                break;
            }
        }
    }
    return openText(fileName, reason);
}

bool ReadImportHeader(TRecordSource& source, TColumnMap& columns, QString& reason)
{
    if (auto* stream = dynamic_cast<TCSVStream*>(&source); stream && !findTextHeader(*stream, reason))
        return false;
    if (auto* sheet = dynamic_cast<TXlsxSheet*>(&source); sheet && !findSheetHeader(*sheet, reason))
        return false;
    const TRecordSource::TResult result = source.Next();
    if (result == TRecordSource::crError) {
        reason = QStringLiteral("读取文件出错: %1").arg(source.ErrorString());
        return false;
    }
    if (result == TRecordSource::crEnd) {
        reason = QStringLiteral("文件是空的");
        return false;
    }
    QStringList header;
    for (int i = 0; i < source.FieldCount(); ++i)
        header.append(source.Field(i));
    return columns.Find(header, &reason);
}

bool CheckImportFile(const QString& fileName, QString* reason)
{
    QString why;
    TColumnMap columns;
    const std::unique_ptr<TRecordSource> source = OpenImportSource(fileName, why);
    const bool accepted = source && ReadImportHeader(*source, columns, why);
    if (reason)
        *reason = accepted ? QString() : why;
    // A pipe cannot be read a second time: the run goes on with this stream's file and what it read.
    if (auto* stream = dynamic_cast<TCSVStream*>(source.get()); accepted && stream)
        stream->HandOver();
    return accepted;
}
