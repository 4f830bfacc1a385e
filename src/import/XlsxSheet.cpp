#include "XlsxSheet.h"

#include "XlsxRowScanner.h"
#include "XlsxWorkbook.h"
#include "ZipMember.h"

#include <QFile>
#include <QFileInfo>

TXlsxSheet::TFileKind TXlsxSheet::KindOf(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return fkText;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fkText;
    const QByteArray head = file.read(8);
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return fkZip;
    if (head == QByteArray::fromHex("d0cf11e0a1b11ae1"))
        return fkCompound;
    return fkText;
}

QString TXlsxSheet::CompoundFileText(const QString& fileName)
{
    // Excel keeps a workbook saved with a password in this form, and so were the old .xls workbooks.
    if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return QStringLiteral("这是旧的Excel工作簿(.xls), 无法读取; 请在表格程序中另存为xlsx或CSV后再导入");
    return TXlsxWorkbook::EncryptedText();
}

TXlsxSheet::TXlsxSheet() = default;
TXlsxSheet::~TXlsxSheet() = default;

void TXlsxSheet::SetChunkBytes(qint64 bytes)
{
    FChunkBytes = qMax<qint64>(1, bytes);
    if (FScanner)
        FScanner->SetChunkBytes(FChunkBytes);
}

QString TXlsxSheet::SheetName() const
{
    return FWorkbook ? FWorkbook->SheetName() : QString();
}

bool TXlsxSheet::Open(const QString& fileName)
{
    FWorkbook = std::make_unique<TXlsxWorkbook>();
    if (!FWorkbook->Open(fileName)) {
        FError = FWorkbook->ErrorString();
        return false;
    }
    FSheet = std::make_unique<TZipMember>(FWorkbook->Archive(), FWorkbook->SheetPath());
    if (FSheet->Encrypted()) {
        FError = TXlsxWorkbook::EncryptedText();
        return false;
    }
    if (!FSheet->IsOpen()) {
        FError = TXlsxWorkbook::DamagedText(
            FSheet->Missing() ? QStringLiteral("找不到工作表 %1").arg(FWorkbook->SheetPath()) : FSheet->Error());
        return false;
    }
    FScanner = std::make_unique<TXlsxRowScanner>(*FSheet, *FWorkbook, FChunkBytes);
    return true;
}

TRecordSource::TResult TXlsxSheet::Next()
{
    FCells.clear();
    FFieldCount = 0;
    if (!FScanner)
        return crError;
    const TResult result = FScanner->Next(FCells, FWidth);
    if (result == crError)
        FError = FScanner->ErrorString();
    if (result != crRecord)
        return result;

    // The header's last value sets the width; a later row that holds any value has as many fields.
    int lastFilled = -1;
    for (int i = int(FCells.size()) - 1; i >= 0 && lastFilled < 0; --i)
        if (!FCells.at(i).isEmpty())
            lastFilled = i;
    if (FWidth < 0) {
        FWidth = lastFilled + 1;
        FFieldCount = FWidth;
    } else {
        FFieldCount = lastFilled < 0 ? 0 : FWidth;
    }
    return crRecord;
}

qint64 TXlsxSheet::BytesRead() const
{
    return FSheet ? FSheet->Inflated() : 0;
}

qint64 TXlsxSheet::TotalBytes() const
{
    return FSheet ? FSheet->Size() : 0;
}

qint64 TXlsxSheet::RecordNumber() const
{
    return FScanner ? FScanner->RowNumber() : 0;
}

bool TXlsxSheet::IsNumberCell(int index) const
{
    return FScanner && FScanner->IsNumberCell(index);
}

bool TXlsxSheet::Date1904() const
{
    return FWorkbook && FWorkbook->Date1904();
}

bool TXlsxSheet::IsBroken() const
{
    return FScanner && FScanner->Merged();
}

QString TXlsxSheet::BrokenReason() const
{
    return QStringLiteral("工作表的这一行没有正常结束, 与下一行连在了一起 (文件已损坏), 这两行都没有导入");
}
