#include "CSVReader.h"

#include "CSVStream.h"
#include "LinePipe.h"
#include "Provinces.h"
#include "XlsxSheet.h"
#include "base/EventManager.h"
#include "store/BulkWrite.h"
#include "store/DataModule1.h"
#include "store/Sqlite.h"

#include <QDate>
#include <array>
#include <cmath>
#include <memory>

namespace {
constexpr double MaxAmount = 1e8;

/// The address field, from which the province is worked out.
int addressIndex()
{
    static const int index = TOrderFields::ByColumn(QStringLiteral("addressee"))->Index;
    return index;
}

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 32;
}

bool parseDouble(const QString& text, const QLocale& locale, double& value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    if (!ok)
        value = locale.toDouble(text, &ok);
    // No order costs a hundred million yuan: such a value is damage, and it would make every total useless.
    return ok && std::isfinite(value) && std::fabs(value) <= MaxAmount;
}

void appendTwoDigits(QChar*& out, int value)
{
    *out++ = QLatin1Char(char('0' + value / 10));
    *out++ = QLatin1Char(char('0' + value % 10));
}

QString storeText(int year, int month, int day, int hour, int minute, int second)
{
    QString result(19, Qt::Uninitialized);
    QChar* out = result.data();
    appendTwoDigits(out, year / 100);
    appendTwoDigits(out, year % 100);
    *out++ = QLatin1Char('-');
    appendTwoDigits(out, month);
    *out++ = QLatin1Char('-');
    appendTwoDigits(out, day);
    *out++ = QLatin1Char(' ');
    appendTwoDigits(out, hour);
    *out++ = QLatin1Char(':');
    appendTwoDigits(out, minute);
    *out++ = QLatin1Char(':');
    appendTwoDigits(out, second);
    return result;
}

/// Digits with at most one decimal point, as a workbook writes a number: up to seven before the point.
bool isSerialNumber(const QString& text)
{
    int before = 0;
    bool point = false;
    for (QChar c : text) {
        if (c == QLatin1Char('.') && !point)
            point = true;
        else if (c.unicode() < '0' || c.unicode() > '9')
            return false;
        else if (!point)
            ++before;
    }
    return before >= 1 && before <= 7;
}

/// A workbook's date: days since 1899-12-30, the time of day as the fraction, to the nearest second.
QString serialDateTimeText(const QString& text)
{
    const double days = text.toDouble();
    // 1 is 1899-12-31; 2958466 would be the year 10000.
    if (!(days >= 1 && days < 2958466))
        return {};
    const qint64 seconds = std::llround(days * 86400);
    const QDate date = QDate(1899, 12, 30).addDays(seconds / 86400);
    const int time = int(seconds % 86400);
    return storeText(date.year(), date.month(), date.day(), time / 3600, time / 60 % 60, time % 60);
}

/// Where year, month and day stand in the locale's short date (0, 1, 2).
void shortDateOrder(const QLocale& locale, int& year, int& month, int& day)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype y = format.indexOf(QLatin1Char('y'));
    const qsizetype m = format.indexOf(QLatin1Char('M'));
    const qsizetype d = format.indexOf(QLatin1Char('d'));
    if (y < 0 || m < 0 || d < 0) {
        year = 0;
        month = 1;
        day = 2;
        return;
    }
    year = int((y > m) + (y > d));
    month = int((m > y) + (m > d));
    day = int((d > y) + (d > m));
}
} // namespace

TCSVReader::TCSVReader(const QString& fileName, const QString& databaseFile, TImportListener* listener, QObject* parent)
    : QObject(parent)
    , FFileName(fileName)
    , FDatabaseFile(databaseFile)
    , FListener(listener)
    , FLocale(QLocale::system())
{ }

const QStringList& TCSVReader::ColumnNames()
{
    static const QStringList names = [] {
        QStringList usual;
        for (const TOrderField* f : TOrderFields::ImportOrder())
            usual << f->ImportNames.first();
        return usual;
    }();
    return names;
}

QStringList TCSVReader::SplitFields(const QString& line, QChar separator)
{
    return SplitCSVFields(line, separator);
}

QString TCSVReader::CleanValue(const QString& raw)
{
    QStringView value(raw);
    // Spreadsheet-safe order numbers: ="35153131473293579".
    if (value.size() >= 3 && value.startsWith(QLatin1String("=\"")) && value.endsWith(QLatin1Char('"')))
        value = value.mid(2, value.size() - 3);
    qsizetype first = 0;
    qsizetype last = value.size();
    bool dropsCharacters = false;
    for (QChar c : value) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char(',')) {
            dropsCharacters = true;
            break;
        }
    }
    if (!dropsCharacters) {
        while (first < last && isBlankOrControl(value[first]))
            ++first;
        while (last > first && isBlankOrControl(value[last - 1]))
            --last;
        if (first == 0 && last == raw.size())
            return raw; // the common case: no copy
        return value.mid(first, last - first).toString();
    }
    QString cleaned;
    cleaned.reserve(value.size());
    for (QChar c : value)
        if (c != QLatin1Char('\'') && c != QLatin1Char('"') && c != QLatin1Char(','))
            cleaned += c;
    while (!cleaned.isEmpty() && isBlankOrControl(cleaned.back()))
        cleaned.chop(1);
    while (first < cleaned.size() && isBlankOrControl(cleaned[first]))
        ++first;
    return first ? cleaned.mid(first) : cleaned;
}

QString TCSVReader::CleanFieldValue(const TOrderField& field, const QString& raw)
{
    static const int status = TOrderFields::ByColumn(QStringLiteral("OrderStatus"))->Index;
    static const int tracking = TOrderFields::ByColumn(QStringLiteral("LogisticsID"))->Index;
    // The classic files word a status with the full-width comma; later ones with either. One spelling keeps
    // the statuses of every file in one group.
    QString text = CleanValue(field.Index == status && raw.contains(QLatin1Char(','))
            ? QString(raw).replace(QLatin1Char(','), QChar(0xFF0C))
            : raw);
    if (text == QLatin1String("null"))
        return QString();
    if (field.Form == TValueForm::Money && text.endsWith(QChar(0x5143))) { // 元
        text.chop(1);
        return CleanValue(text);
    }
    if (field.Index == tracking && text.startsWith(QLatin1String("No:")))
        return CleanValue(text.mid(3));
    return text;
}

int TCSVReader::FindColumn(const QString& headerLine, const QString& name)
{
    const QStringList fields = SplitFields(headerLine);
    for (int i = 0; i < fields.size(); ++i)
        if (CleanValue(fields.at(i)) == name)
            return i;
    return -1;
}

TOrderFieldSet TCSVReader::TColumns::Fields() const
{
    const int address = addressIndex();
    TOrderFieldSet fields;
    for (const TOrderField& f : TOrderFields::All()) {
        if (!f.ImportNames.isEmpty())
            fields.set(f.Index, Position[f.Index] >= 0);
        else if (f.Derived)
            fields.set(f.Index, Position[address] >= 0);
        else
            fields.set(f.Index);
    }
    return fields;
}

bool TCSVReader::FindColumns(const QStringList& headerFields, TColumns& columns, QString* reason)
{
    QStringList cleaned;
    cleaned.reserve(headerFields.size());
    for (const QString& field : headerFields)
        cleaned.append(CleanValue(field));
    columns.HeaderFields = int(headerFields.size());
    for (const TOrderField* f : TOrderFields::ImportOrder()) {
        // The first header field under any of the names the field has had.
        int& position = columns.Position[f->Index];
        position = -1;
        for (int i = 0; i < cleaned.size() && position < 0; ++i)
            if (f->ImportNames.contains(cleaned.at(i)))
                position = i;
    }

    // The item report comes under the same file name, with one line per item of an order: importing it as
    // orders would store each order once per item.
    if (cleaned.contains(QStringLiteral("主订单编号")) && cleaned.contains(QStringLiteral("子订单编号"))) {
        if (reason)
            *reason = QStringLiteral("这是宝贝报表(每行一个宝贝),请在卖家中心导出订单报表后再导入");
        return false;
    }
    // An order is known by its number and creation time, and a file without any amount holds no sale; every
    // other column may be missing (the seller chooses the columns of an export), and its field stays empty.
    QStringList missing, amounts;
    bool hasAmount = false;
    for (const TOrderField* f : TOrderFields::ImportOrder()) {
        const bool present = columns.Position[f->Index] >= 0;
        if (f->Key && !present)
            missing << f->ImportNames.first();
        if (f->Form == TValueForm::Money) {
            amounts << f->ImportNames.first();
            hasAmount = hasAmount || present;
        }
    }
    if (!missing.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("文件的标题行缺少这些列: %1").arg(missing.join(QStringLiteral("、")));
        return false;
    }
    if (!hasAmount) {
        if (reason)
            *reason =
                QStringLiteral("文件的标题行没有金额列, 至少要有其中一列: %1").arg(amounts.join(QStringLiteral("、")));
        return false;
    }
    return true;
}

std::unique_ptr<TRecordSource> TCSVReader::OpenSource(const QString& fileName, QString& reason)
{
    // By what the file holds, not by its name: a seller may well rename an export.
    switch (TXlsxSheet::KindOf(fileName)) {
    case TXlsxSheet::fkZip: {
        auto sheet = std::make_unique<TXlsxSheet>();
        if (!sheet->Open(fileName)) {
            reason = sheet->ErrorString();
            return nullptr;
        }
        return sheet;
    }
    case TXlsxSheet::fkCompound:
        reason = TXlsxSheet::CompoundFileText(fileName);
        return nullptr;
    case TXlsxSheet::fkText:
        break;
    }
    auto stream = std::make_unique<TCSVStream>();
    if (!stream->Open(fileName)) {
        reason = QStringLiteral("无法打开文件 %1: %2").arg(fileName, stream->ErrorString());
        return nullptr;
    }
    return stream;
}

bool TCSVReader::ReadHeader(TRecordSource& source, TColumns& columns, QString& reason)
{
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
    return FindColumns(header, columns, &reason);
}

bool TCSVReader::CheckFileFormat(const QString& fileName, QString* reason)
{
    QString why;
    TColumns columns;
    const std::unique_ptr<TRecordSource> source = OpenSource(fileName, why);
    const bool accepted = source && ReadHeader(*source, columns, why);
    if (reason)
        *reason = accepted ? QString() : why;
    // A pipe cannot be read a second time: the run goes on with this stream's file and what it read.
    if (auto* stream = dynamic_cast<TCSVStream*>(source.get()); accepted && stream)
        stream->HandOver();
    return accepted;
}

QString TCSVReader::ProvinceOf(const QString& address)
{
    return ::ProvinceOf(address);
}

QString TCSVReader::ToDateTimeText(const QString& text, const QLocale& locale)
{
    if (isSerialNumber(text))
        return serialDateTimeText(text);
    // Up to six numbers: three of the date, then hours, minutes and maybe seconds.
    int numbers[6] = {};
    int digits[6] = {};
    int count = 0;
    QChar dateSeparator;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && count < 6) {
        int value = 0;
        int length = 0;
        while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9' && length < 5) {
            value = value * 10 + (text[i].unicode() - '0');
            ++length;
            ++i;
        }
        if (length == 0 || length > 4)
            return {};
        numbers[count] = value;
        digits[count] = length;
        ++count;
        if (i == n)
            break;
        const QChar separator = text[i];
        if (count <= 2) {
            if (separator != QLatin1Char('-') && separator != QLatin1Char('/') && separator != QLatin1Char('.'))
                return {};
            if (count == 2 && separator != dateSeparator)
                return {};
            dateSeparator = separator;
            ++i;
        } else if (count == 3) {
            if (separator != QLatin1Char(' ') && separator != QLatin1Char('T'))
                return {};
            while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('T')))
                ++i;
        } else if (count <= 5) {
            if (separator != QLatin1Char(':'))
                return {};
            ++i;
        } else {
            return {};
        }
    }
    if (i != n || count < 5)
        return {};

    int yearAt = 0, monthAt = 1, dayAt = 2;
    if (digits[0] != 4)
        shortDateOrder(locale, yearAt, monthAt, dayAt);
    int year = numbers[yearAt];
    if (digits[yearAt] == 2)
        year += 2000;
    else if (digits[yearAt] != 4)
        return {};
    const int month = numbers[monthAt];
    const int day = numbers[dayAt];
    const int hour = numbers[3];
    const int minute = numbers[4];
    const int second = count == 6 ? numbers[5] : 0;
    if (digits[monthAt] > 2 || digits[dayAt] > 2 || digits[3] > 2 || digits[4] != 2 || (count == 6 && digits[5] != 2))
        return {};
    if (!QDate::isValid(year, month, day) || hour > 23 || minute > 59 || second > 59)
        return {};
    return storeText(year, month, day, hour, minute, second);
}

TCSVReader::TLineKind TCSVReader::ReadOrder(int fieldCount, const std::function<QString(int)>& field,
    const TColumns& columns, const QLocale& locale, TDBOrderDetailModel& order)
{
    if (fieldCount == 0 || (fieldCount == 1 && CleanValue(field(0)).isEmpty()))
        return lkBlank;
    // The fields whose column the file has.
    const QList<const TOrderField*>& imported = TOrderFields::ImportOrder();
    const TOrderField* present[TOrderFields::Count];
    int presentCount = 0;
    for (const TOrderField* f : imported) {
        const int position = columns.Position[f->Index];
        if (position < 0)
            continue;
        if (position >= fieldCount)
            return lkFailed;
        present[presentCount++] = f;
    }
    // Values past the header's last column mean a line of another record ran into this one: no value of it
    // can be trusted to stand in its column.
    for (int i = columns.HeaderFields; columns.HeaderFields > 0 && i < fieldCount; ++i)
        if (!field(i).isEmpty())
            return lkFailed;

    order = TDBOrderDetailModel();
    bool ok = true;
    for (int k = 0; k < presentCount; ++k) {
        const TOrderField* f = present[k];
        const QString text = CleanFieldValue(*f, field(columns.Position[f->Index]));
        switch (f->Form) {
        case TValueForm::Text:
        case TValueForm::DateTime: // converted below, all together
            f->SetText(order, text);
            break;
        case TValueForm::Integer: {
            bool converted = false;
            f->SetInteger(order, text.toInt(&converted));
            ok = ok && converted;
            break;
        }
        case TValueForm::Money: {
            double value = 0;
            ok = parseDouble(text, locale, value) && ok;
            f->SetMoney(order, value);
            break;
        }
        }
    }
    if (!ok)
        return lkFailed;

    // The times are rewritten only when every one can be read; an unpaid order has no payment time, while
    // a key time must be there.
    std::array<QString, TOrderFields::Count> times;
    bool timesRead = true;
    for (int k = 0; k < presentCount; ++k) {
        const TOrderField* f = present[k];
        if (f->Form != TValueForm::DateTime || (f->Text(order).isEmpty() && !f->Key))
            continue;
        times[f->Index] = ToDateTimeText(f->Text(order), locale);
        timesRead = timesRead && !times[f->Index].isEmpty();
    }
    if (timesRead) {
        for (int k = 0; k < presentCount; ++k)
            if (present[k]->Form == TValueForm::DateTime)
                present[k]->SetText(order, times[present[k]->Index]);
    }
    if (columns.Position[addressIndex()] >= 0)
        order.province = ::ProvinceOf(order.addressee);
    return lkOrder;
}

TCSVReader::TLineKind TCSVReader::ReadOrder(
    const QStringList& fields, const TColumns& columns, const QLocale& locale, TDBOrderDetailModel& order)
{
    return ReadOrder(
        int(fields.size()), [&fields](int i) { return fields.at(i); }, columns, locale, order);
}

QString TCSVReader::StoreError(const TDataModule1& store)
{
    return QStringLiteral("数据库操作失败: %1").arg(store.LastError());
}

void TCSVReader::Count(quint8 kind)
{
    int& count = kind == ImportInserted ? FCounts.New : kind == ImportUpdated ? FCounts.Updated : FCounts.Failed;
    ++count;
    if (FListener)
        FListener->Progress(kind, FCounts);
}

void TCSVReader::Execute()
{
    FCounts = TImportCounts();
    FCommitCount = 0;
    FErrorText.clear();
    FStopped = false;
    {
        // The run's own connection, opened and closed on this thread.
        TDataModule1 store;
        Run(store);
    }
    if (FListener)
        FListener->Ended(FCounts, FErrorText);
    emit Finished();
}

void TCSVReader::Run(TDataModule1& store)
{
    QString reason;
    const std::unique_ptr<TRecordSource> source = OpenSource(FFileName, reason);
    if (!source) {
        FErrorText = reason;
        return;
    }
    if (FListener)
        FListener->Started();

    TColumns columns;
    if (!ReadHeader(*source, columns, reason)) {
        FErrorText = reason;
        return;
    }
    // Columns the file lacks are neither stored on a new order nor overwritten on a stored one.
    const TOrderFieldSet fields = columns.Fields();

    store.SetOpenHook(FStoreSetup);
    switch (store.OpenShopTable(FDatabaseFile)) {
    case TDataModule1::TOpenShop::OpenFailed:
        FErrorText = QStringLiteral("无法打开数据库文件 %1: %2").arg(FDatabaseFile, store.LastError());
        return;
    case TDataModule1::TOpenShop::CreateFailed:
        FErrorText = QStringLiteral("创建数据文件失败: %1").arg(store.LastError());
        return;
    case TDataModule1::TOpenShop::Ready:
        break;
    }
    // Orders written now in the new encoding would be garbled by the conversion still to come.
    if (!store.IsReadyForImport()) {
        FErrorText =
            QStringLiteral("订单数据需要先转换为新的存储格式, 但转换没有完成(例如磁盘空间不足, 无法写入备份文件): %1")
                .arg(store.LastError());
        return;
    }

    // Reading and converting run on a helper thread a few hundred lines ahead, so they overlap the store's
    // work; storing, the transactions and the notices stay on this thread, in file order.
    TLinePipe pipe(*source, columns, FLocale);
    // Batches written in bulk: a bounded cache, and a long run without indexes to keep up (see TBulkWrite).
    TBulkWrite bulk(store);
    // The counts as of the last commit: a batch that cannot be committed takes its counts with it.
    TImportCounts committed;
    std::unique_ptr<TSqliteTransaction> transaction;
    int lines = 0;
    TParsedLine* line = nullptr;
    // The position moves a batch of lines at a time: one comparison per line, one call per batch.
    const qint64 totalBytes = FListener ? pipe.TotalBytes() : 0;
    qint64 bytesReported = 0;
    bool readWhole = false;
    for (;;) {
        if (FStopRequested) {
            FStopped = true;
            break;
        }
        if (!pipe.Next(line)) {
            FErrorText = pipe.ErrorText();
            readWhole = FErrorText.isEmpty();
            break;
        }
        if (totalBytes > 0 && pipe.BytesRead() != bytesReported) {
            bytesReported = pipe.BytesRead();
            FListener->Position(bytesReported, totalBytes);
        }
        if (lines % BatchSize == 0) {
            bulk.BeforeBatch(FCounts.New);
            transaction = store.StartTransaction();
            if (!transaction) {
                FErrorText = StoreError(store);
                break;
            }
        }
        ++lines;
        if (line->Kind == lkOrder) {
            TWriteResult result = store.InsertOrder(line->Order, fields);
            quint8 kind = ImportInserted;
            if (result.Kind == TWriteResult::wrKeyExists) {
                result = store.UpdateOrder(line->Order, fields);
                kind = ImportUpdated;
            }
            if (result.IsDatabaseFailure()) {
                // The file or the disk, not this order: nothing more can be stored.
                FErrorText = StoreError(store);
                break;
            }
            Count(result ? kind : quint8(ImportFailed));
        } else if (line->Kind == lkFailed) {
            Count(ImportFailed);
        }
        if (lines % BatchSize == 0) {
            if (!transaction->Commit()) {
                FErrorText = StoreError(store);
                break;
            }
            transaction.reset();
            ++FCommitCount;
            committed = FCounts;
        }
    }
    if (transaction && FErrorText.isEmpty()) {
        if (transaction->Commit()) {
            ++FCommitCount;
            committed = FCounts;
        } else {
            FErrorText = StoreError(store);
        }
    }
    // Whatever was not committed is rolled back with the guard.
    transaction.reset();
    FCounts = committed;
    if (!bulk.Finish() && FErrorText.isEmpty())
        FErrorText = StoreError(store);
    if (readWhole && FErrorText.isEmpty() && totalBytes > 0 && bytesReported != totalBytes)
        FListener->Position(totalBytes, totalBytes);
}
