/*
 * Runs one export on a worker. It opens its own connection to the database file, counts the
 * statement's rows, checks them against the format's row limit and reports the start. Then it
 * binds the statement, maps each caption to a result column once and streams the rows into a
 * TExportFile. An error sets FErrorText and returns, either before the file is opened or after
 * Discard. A stop request ends the row loop, and the file is still committed with the rows written
 * so far.
 */
#include "CSVWriter.h"

#include "ExportFile.h"
#include "store/DataModule1.h"
#include "store/OrderFields.h"
#include "store/Sqlite.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

// This records where one caption's value sits in the query result and how it is written; NullEmpty
// writes a SQL null as an empty cell.
struct TCSVWriter::TResultColumn
{
    int Index = -1;
    TValueForm Form = TValueForm::Text;
    bool NullEmpty = false;
};

TCSVWriter::TCSVWriter(const QString& fileName, const QStringList& columns, const TExportStatement& statement,
    const QString& databaseFile, TExportFormat format, TProgressSink* sink, QObject* parent)
    : TWorker(sink, parent)
    , FFileName(fileName)
    , FColumns(columns)
    , FStatement(statement)
    , FDatabaseFile(databaseFile)
    , FFormat(format)
{ }

TCSVWriter::~TCSVWriter() = default;

void TCSVWriter::Run()
{
    // Opening would create a missing file: an export only reads.
    TDataModule1 store;
    // The file must exist before Open; an empty name or a missing file fails here, with the 文件不存在
    // text when the store gives no error of its own.
    if (FDatabaseFile.isEmpty() || !QFileInfo(FDatabaseFile).isFile() || !store.Open(FDatabaseFile)) {
        FErrorText = QStringLiteral("无法打开数据库文件 %1: %2")
                         .arg(QDir::toNativeSeparators(FDatabaseFile),
                             store.LastError().isEmpty() ? QStringLiteral("文件不存在") : store.LastError());
        return;
    }
    TSqliteDatabase& db = store.Database();
    // One pass reads each page once: a large page cache would only add to the memory taken.
    db.Exec(QStringLiteral("pragma cache_size = -8192"));
    const auto readFailed = [&db] { return QStringLiteral("读取订单出错: %1").arg(db.LastError()); };

    TSqliteStatement count(db, FStatement.CountSql);
    // Without a column list, the count binds the same values as the main query; with one, the
    // statement supplies its own count values.
    const QStringList& countValues = FStatement.Columns.isEmpty() ? FStatement.Values : FStatement.CountValues;
    for (int i = 0; i < countValues.size(); ++i)
        count.Bind(i + 1, countValues[i]);
    if (!count.Next()) {
        FErrorText = readFailed();
        return;
    }
    const qint64 rows = count.Int64(0);
    // The count is clamped to int for the progress and the accessor, while the row-limit check
    // below still uses the full 64-bit count.
    FRowCount = int(qMin<qint64>(rows, std::numeric_limits<int>::max()));
    // When nothing matches, the run returns with no error and no file, and FileWritten stays
    // false.
    if (rows == 0 || StopRequested())
        return;

    std::unique_ptr<TExportFile> file = TExportFile::Create(FFormat);
    // This is checked before any file is made, so an oversized selection leaves nothing behind;
    // the message wording depends on whether the statement lists items.
    if (rows > file->MaxRows()) {
        FErrorText = (FStatement.Items
                ? QStringLiteral("选中的宝贝明细有%1条, 超过了Excel工作簿能容纳的%2条; 请缩小范围, 或导出为CSV文件")
                : QStringLiteral("选中的订单有%1个, 超过了Excel工作簿能容纳的%2个; 请缩小范围, 或导出为CSV文件"))
                         .arg(rows)
                         .arg(file->MaxRows());
        return;
    }
    Progress().Start(FRowCount);
    // Stopped while the window took the start in: no file at all rather than a header alone.
    if (StopRequested())
        return;

    TSqliteStatement query(db, FStatement.Sql);
    if (!query.IsValid()) {
        FErrorText = readFailed();
        return;
    }
    for (int i = 0; i < FStatement.Values.size(); ++i)
        query.Bind(i + 1, FStatement.Values[i]);
    // Each caption's column of the result, found by name once.
    std::vector<TResultColumn> columns;
    for (const QString& caption : FColumns) {
        QString name;
        TValueForm form = TValueForm::Text;
        if (FStatement.Columns.isEmpty()) {
            if (const TOrderField* field = ExportField(caption)) {
                name = field->Column;
                form = field->Form;
            }
        } else {
            for (const TExportColumn& c : FStatement.Columns)
                if (c.Caption == caption) {
                    name = c.Column;
                    form = c.Form;
                }
        }
        TResultColumn column;
        // Names compare case-insensitively, and with several matches the last one wins. A caption
        // with no field or column keeps Index -1 and fails the whole run before the file is
        // opened.
        for (int i = 0; !name.isEmpty() && i < query.ColumnCount(); ++i)
            if (query.ColumnName(i).compare(name, Qt::CaseInsensitive) == 0)
                column = {i, form, !FStatement.Columns.isEmpty()};
        if (column.Index < 0) {
            FErrorText = QStringLiteral("无法导出的列: %1").arg(caption);
            return;
        }
        columns.push_back(column);
    }
    if (!file->Open(FFileName, FColumns)) {
        FErrorText = file->ErrorText();
        return;
    }
    if (!WriteRows(query, columns, *file)) {
        // When the file has an error text of its own, that text is reported; otherwise the query
        // failed. In both cases the partial file is discarded.
        FErrorText = file->ErrorText().isEmpty() ? readFailed() : file->ErrorText();
        file->Discard();
        return;
    }
    if (!file->Commit()) {
        FErrorText = file->ErrorText();
        return;
    }
    // A stop during WriteRows still reaches Commit, so the file exists with the header and only
    // the rows written.
    FStopped = StopRequested();
    FFileWritten = true;
}

bool TCSVWriter::WriteRows(TSqliteStatement& query, const std::vector<TResultColumn>& columns, TExportFile& file)
{
    while (!StopRequested() && query.Next()) {
        for (const TResultColumn& c : columns) {
            if (c.NullEmpty && query.IsNull(c.Index)) {
                file.AddText(QByteArray());
                continue;
            }
            switch (c.Form) {
            case TValueForm::Text:
                file.AddText(query.Bytes(c.Index));
                break;
            case TValueForm::DateTime:
                file.AddDateTime(query.Bytes(c.Index));
                break;
            case TValueForm::Integer:
                file.AddInteger(query.Int64(c.Index));
                break;
            case TValueForm::Money:
                file.AddMoney(query.Double(c.Index));
                break;
            }
        }
        if (!file.EndRow())
            return false;
        Progress().Advance(++FWritten);
    }
    // A loop that ends because Next returned false counts as a failure only when the statement
    // reported an error, not at the normal end of its rows.
    return !query.HasError();
}
