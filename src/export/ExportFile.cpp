#include "ExportFile.h"

#include "ExportValues.h"
#include "base/CsvField.h"
#include "base/FileReplacement.h"
#include "base/XlsxBook.h"

#include <QDir>
#include <charconv>
#include <limits>
#include <vector>
#include <xlsxwriter.h>

namespace {
const QString kCreateFailed = QStringLiteral("无法创建文件 %1: %2");
const QString kWriteFailed = QStringLiteral("写入文件出错: %1");

/// The spreadsheet CSV file: each value quoted with its quotes doubled and followed by a comma, CR LF line ends;
/// GB18030, or UTF-8 after a byte-order mark.
class TCsvFile : public TExportFile
{
public:
    explicit TCsvFile(bool utf8)
        : FUtf8(utf8)
        , FLine(FBuffer, TCsvStyle::OrderExport())
    { }

    bool Open(const QString& fileName, const QStringList& captions) override
    {
        FFile = std::make_unique<TFileReplacement>(fileName);
        if (!FFile->Open()) {
            FErrorText = kCreateFailed.arg(QDir::toNativeSeparators(fileName), FFile->ErrorText());
            return false;
        }
        FBuffer.reserve(BufferSize + 64 * 1024);
        if (FUtf8)
            FBuffer += "\xEF\xBB\xBF";
        for (const QString& caption : captions)
            AddField(caption.toUtf8(), TCsvText::Own);
        return EndRow();
    }
    /// The text columns hold what buyers and the marketplace wrote.
    void AddText(const QByteArray& utf8) override { AddField(utf8, TCsvText::Outside); }
    void AddInteger(qint64 value) override
    {
        FLine.FieldWith([value](QByteArray& out) { TExportValues::AppendInteger(out, value); });
    }
    void AddMoney(double value) override
    {
        FLine.FieldWith([value](QByteArray& out) { TExportValues::AppendNumber(out, value); });
    }
    void AddDateTime(const QByteArray& storeText) override
    {
        FScratch.clear();
        TExportValues::AppendDateTime(FScratch, storeText);
        AddField(FScratch, TCsvText::Own);
    }
    bool EndRow() override
    {
        FLine.End();
        return FBuffer.size() < BufferSize || Flush();
    }
    bool Commit() override
    {
        if (!FFile || !Flush()) {
            Discard();
            return false;
        }
        // Flushed, synced and renamed only when every byte reached the disk; else the older file stays.
        if (!FFile->Commit()) {
            FErrorText = kWriteFailed.arg(FFile->ErrorText());
            return false;
        }
        return true;
    }
    void Discard() override
    {
        if (FFile)
            FFile->Discard();
    }

private:
    static constexpr qsizetype BufferSize = 1 << 20;

    void AddField(QByteArrayView utf8, TCsvText kind)
    {
        if (FUtf8)
            FLine.Field(utf8, kind);
        else
            FLine.FieldWith([this, utf8](QByteArray& out) { FEncoder.Append(out, utf8); }, kind);
    }

    bool Flush()
    {
        if (FBuffer.isEmpty())
            return true;
        // A short write is asked again, so a full disk reports itself instead of passing as written.
        qsizetype done = 0;
        while (done < FBuffer.size()) {
            const qint64 written = FFile->Device()->write(FBuffer.constData() + done, FBuffer.size() - done);
            if (written <= 0) {
                FErrorText = kWriteFailed.arg(FFile->Device()->errorString());
                FBuffer.clear();
                return false;
            }
            done += qsizetype(written);
        }
        FBuffer.clear();
        return true;
    }

    const bool FUtf8;
    std::unique_ptr<TFileReplacement> FFile;
    QByteArray FBuffer;
    TCsvLine FLine;
    QByteArray FScratch;
    TGb18030Encoder FEncoder;
};

/// An Excel workbook of one sheet: a bold frozen header row, amounts and counts as numbers, date-times as
/// date cells, every text (order and phone numbers too) as text, columns as wide as their widest value.
/// Written in libxlsxwriter's constant-memory mode, so memory stays the same whatever the number of rows.
class TXlsxFile : public TExportFile
{
public:
    qint64 MaxRows() const override { return LXW_ROW_MAX - 1; }

    bool Open(const QString& fileName, const QStringList& captions) override
    {
        TXlsxBook::TOptions options;
        // ZIP64 records, as a sheet of a large export may pass 4 GB; the parts are read back before the rename,
        // as a part cut short on a full disk would otherwise put a workbook with missing rows in place.
        options.Zip64 = true;
        options.CheckParts = true;
        if (!FBook.Open(fileName, options)) {
            FErrorText = kCreateFailed.arg(QDir::toNativeSeparators(fileName), FBook.ErrorText());
            return false;
        }
        FSheet = FBook.AddSheet(QStringLiteral("订单数据"));
        if (!FSheet) {
            FErrorText = kCreateFailed.arg(QDir::toNativeSeparators(fileName), QStringLiteral("libxlsxwriter"));
            Discard();
            return false;
        }
        lxw_format* bold = workbook_add_format(FBook.Workbook());
        format_set_bold(bold);
        FDateFormat = workbook_add_format(FBook.Workbook());
        format_set_num_format(FDateFormat, "yyyy-mm-dd hh:mm:ss");
        FWidths.assign(size_t(captions.size()), 0);
        for (const QString& caption : captions) {
            const QByteArray text = caption.toUtf8();
            Check(worksheet_write_string(FSheet, 0, lxw_col_t(FColumn), text.constData(), bold));
            Widen(text.size() > 0 ? Width(text) + 2 : 0);
            ++FColumn;
        }
        worksheet_freeze_panes(FSheet, 1, 0);
        return EndRow();
    }
    void AddText(const QByteArray& utf8) override
    {
        if (!utf8.isEmpty()) {
            const QByteArray& text = NeedsCleaning(utf8) ? (FText = Cleaned(utf8)) : utf8;
            Check(worksheet_write_string(FSheet, FRow, lxw_col_t(FColumn), text.constData(), nullptr));
            Widen(Width(text));
        }
        ++FColumn;
    }
    void AddInteger(qint64 value) override { AddNumber(double(value), nullptr); }
    void AddMoney(double value) override { AddNumber(value, nullptr); }
    void AddDateTime(const QByteArray& storeText) override
    {
        double days = 0;
        if (TExportValues::ParseStoreDateTime(storeText, days))
            AddNumber(days, FDateFormat, 19);
        else
            AddText(storeText);
    }
    bool EndRow() override
    {
        ++FRow;
        FColumn = 0;
        return FErrorText.isEmpty();
    }
    bool Commit() override
    {
        if (!FBook.Workbook())
            return false;
        for (size_t c = 0; c < FWidths.size(); ++c)
            worksheet_set_column(FSheet, lxw_col_t(c), lxw_col_t(c), qBound(6, FWidths[c], 60), nullptr);
        if (!FBook.Commit()) {
            FErrorText = kWriteFailed.arg(FBook.ErrorText());
            return false;
        }
        return true;
    }
    void Discard() override { FBook.Discard(); }

private:
    // Excel's limit on one cell's text.
    static constexpr int MaxCellCharacters = 32767;

    void Check(lxw_error error)
    {
        if (error != LXW_NO_ERROR && FErrorText.isEmpty())
            FErrorText = kWriteFailed.arg(QString::fromLatin1(lxw_strerror(error)));
    }
    void AddNumber(double value, lxw_format* format, int width = 0)
    {
        Check(worksheet_write_number(FSheet, FRow, lxw_col_t(FColumn), value, format));
        if (width == 0) {
            char text[32];
            width = int(std::to_chars(text, text + sizeof text, value, std::chars_format::general, 15).ptr - text);
        }
        Widen(width);
        ++FColumn;
    }
    void Widen(int width)
    {
        int& widest = FWidths[size_t(FColumn)];
        widest = qMax(widest, width);
    }
    // Display width: wide (CJK) characters take two places.
    static int Width(QByteArrayView utf8)
    {
        int width = 0;
        for (const char c : utf8) {
            const uchar b = uchar(c);
            if (b < 0x80)
                ++width;
            else if (b >= 0xE0)
                width += 2;
            else if (b >= 0xC0)
                ++width;
        }
        return width;
    }
    // Control characters other than tab and line ends are not allowed in the sheet's XML; Excel's limit on
    // a cell's length holds.
    static bool NeedsCleaning(const QByteArray& utf8)
    {
        if (utf8.size() > MaxCellCharacters)
            return true;
        for (const char c : utf8)
            if (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return true;
        return false;
    }
    static QByteArray Cleaned(const QByteArray& utf8)
    {
        QByteArray text = utf8;
        text.removeIf([](char c) { return uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r'; });
        if (text.size() > MaxCellCharacters) {
            const QString whole = QString::fromUtf8(text);
            if (whole.size() > MaxCellCharacters)
                text = whole.left(MaxCellCharacters).toUtf8();
        }
        return text;
    }
    TXlsxBook FBook;
    lxw_worksheet* FSheet = nullptr;
    lxw_format* FDateFormat = nullptr;
    lxw_row_t FRow = 0;
    int FColumn = 0;
    std::vector<int> FWidths;
    QByteArray FText;
};
} // namespace

qint64 TExportFile::MaxRows() const
{
    return std::numeric_limits<int>::max();
}

std::unique_ptr<TExportFile> TExportFile::Create(TExportFormat format)
{
    switch (format) {
    case TExportFormat::CsvUtf8:
        return std::make_unique<TCsvFile>(true);
    case TExportFormat::Xlsx:
        return std::make_unique<TXlsxFile>();
    case TExportFormat::CsvGbk:
        break;
    }
    return std::make_unique<TCsvFile>(false);
}
