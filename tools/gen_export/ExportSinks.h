/*
 * Fills sample order exports from fixed text tables, using a seeded std::mt19937 through pick so
 * that the same seed gives the same rows. Writers build each row as TCell values, hand it to a
 * TSink's Row, and call Close once after the last row. TCsvSink buffers the text as a QString and
 * writes it out as UTF-8 whenever the buffer grows large. TXlsxSink writes straight through
 * libxlsxwriter, in constant-memory mode unless the options ask for a resaved workbook. Only in
 * that resaved mode do amount and time cells become numbers.
 */
#pragma once

// What the generator's writers share: texts and amounts as the exports write them, the item titles, and the
// sinks that take rows into a UTF-8 CSV or an xlsx workbook.
#include "ExportGenerator.h"
#include "base/XlsxBook.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <random>
#include <xlsxwriter.h>

namespace genexport {
const char* const kProvinces[] = {"山东省", "江苏省", "安徽省", "浙江省", "福建省", "上海", "广东省", "广西壮族自治区",
    "海南省", "湖北省", "湖南省", "河南省", "江西省", "北京", "天津", "河北省", "山西省", "内蒙古自治区",
    "宁夏回族自治区", "新疆维吾尔自治区", "青海省", "陕西省", "甘肃省", "四川省", "云南省", "贵州省", "西藏自治区",
    "重庆", "辽宁省", "吉林省", "黑龙江省", "台湾", "香港特别行政区", "澳门特别行政区", "海外", "中国"};
const char* const kCities[] = {"市辖区", "杭州市", "南京市", "合肥市", "济南市", "广州市", "南宁市", "成都市",
    "呼和浩特市", "乌鲁木齐市", "哈尔滨市", "昆明市"};
const char* const kDistricts[] = {"西湖区", "鼓楼区", "蜀山区", "历下区", "天河区", "青秀区", "武侯区", "新城区"};
const char* const kStreets[] = {"文三路", "中山北路", "长江西路", "解放路", "人民大道", "建设街", "和平里"};
const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴", "龑", "喆"};
const char* const kGiven[] = {
    "伟", "芳", "娜", "秀英", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "䶮"};
const char* const kStatuses[] = {"交易成功", "卖家已发货,等待买家确认", "买家已付款,等待卖家发货", "等待买家付款",
    "交易关闭", "付款以后用户退款成功,交易自动关闭"};
const char* const kCarriers[] = {"圆通速递", "中通快递", "申通E物流", "顺丰速运", "韵达快运", "EMS"};
const char* const kProducts[] = {
    "纯棉T恤", "牛仔裤", "连衣裙", "羽绒服", "运动鞋", "双肩包", "保温杯", "数据线", "手机壳", "蓝牙耳机"};
const char* const kAdjectives[] = {"2017新款", "韩版", "加厚", "包邮", "正品", "特价", "爆款", "清仓", "夏季", "冬季",
    "男女", "情侣", "大码", "修身", "复古", "简约", "潮流", "纯色", "印花", "加绒"};

inline QString u(const char* text)
{
    return QString::fromUtf8(text);
}

// Every field is quoted, and inner quotes are doubled, so a"b becomes "a""b".
inline QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Fixed notation with two decimals, so 12.5 gives "12.50".
inline QString money(double value)
{
    return QString::number(value, 'f', 2);
}

// Takes one raw 32-bit draw modulo the table length, so each call moves the engine by exactly one
// step.
template <typename T, size_t N> const char* pick(std::mt19937& random, const T (&items)[N])
{
    return items[random() % N];
}

/// Around 200 titles; every 40th item was renamed while on sale, so its orders carry two titles.
inline QString itemTitle(int item, bool renamed)
{
    // For item 41 this gives kAdjectives[1], then kAdjectives[(2 + 7) % 20 = 9], then
    // kProducts[1], then " 41号".
    const QString title = u(kAdjectives[item % 20]) + u(kAdjectives[(item / 20 + 7) % 20]) + u(kProducts[item % 10])
        + QStringLiteral(" %1号").arg(item);
    // Only items that are multiples of 40, item 0 included, get the suffix, and only when renamed
    // is true.
    return renamed && item % 40 == 0 ? title + QStringLiteral("【升级版】") : title;
}

/// How a cell is written to a workbook saved again by a spreadsheet program.
enum TCellKind { ckText, ckAmount, ckTime };

// Kind only changes output in TXlsxSink's resaved mode; everywhere else the text is written as it
// stands.
struct TCell
{
    QString Text;
    TCellKind Kind = ckText;
};

/// Rows into a UTF-8 CSV or into an xlsx workbook.
class TSink
{
public:
    virtual ~TSink() = default;
    virtual bool Row(const QList<TCell>& cells) = 0;
    virtual bool Close(QString* error) = 0;
};

class TCsvSink : public TSink
{
public:
    bool Open(const QString& fileName, QString* error)
    {
        FFile.setFileName(fileName);
        if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (error)
                *error = FFile.errorString();
            return false;
        }
        // Starts the buffer with U+FEFF, so the file's first bytes are the UTF-8 byte order mark.
        FChunk = QStringLiteral("\uFEFF");
        return true;
    }
    bool Row(const QList<TCell>& cells) override
    {
        QStringList texts;
        for (const TCell& cell : cells)
            texts << quoted(cell.Text);
        FChunk += texts.join(QLatin1Char(',')) + QLatin1String("\r\n");
        // The limit counts UTF-16 units rather than bytes, and it keeps memory bounded for large
        // counts.
        if (FChunk.size() > 256 * 1024)
            return Flush();
        return true;
    }
    bool Close(QString* error) override
    {
        // Flush writes whatever is still buffered, and FFile.flush pushes QFile's own buffer to
        // disk.
        if (!Flush() || !FFile.flush()) {
            if (error)
                *error = FFile.errorString();
            return false;
        }
        return true;
    }

private:
    bool Flush()
    {
        const QByteArray bytes = FChunk.toUtf8();
        FChunk.clear();
        // A short write counts as a failure.
        return FFile.write(bytes) == bytes.size();
    }
    QFile FFile;
    QString FChunk;
};

class TXlsxSink : public TSink
{
public:
    // Covers the case where Close was never called; workbook_close still writes the file.
    ~TXlsxSink() override
    {
        if (FWorkbook)
            workbook_close(FWorkbook);
    }
    bool Open(const QString& fileName, const TExportGenerator::TOptions& options, QString* error)
    {
        // The seller centre writes inline strings, which is what the constant-memory mode writes too.
        lxw_workbook_options settings = {};
        // Constant-memory mode needs rows written in increasing order, which FRow guarantees.
        settings.constant_memory = options.Resaved ? LXW_FALSE : LXW_TRUE;
        const QByteArray name = QFile::encodeName(fileName);
        FNumbers = std::make_unique<TCNumbers>();
        FWorkbook = workbook_new_opt(name.constData(), &settings);
        if (!FWorkbook) {
            if (error)
                *error = QStringLiteral("cannot create the workbook");
            return false;
        }
        FResaved = options.Resaved;
        if (FResaved) {
            // In resaved mode this extra sheet is added first, so the data sheet comes second.
            lxw_worksheet* notes = workbook_add_worksheet(FWorkbook, "说明");
            worksheet_write_string(notes, 0, 0, "订单报表", nullptr);
            FTimeFormat = workbook_add_format(FWorkbook);
            format_set_num_format(FTimeFormat, "yyyy-mm-dd hh:mm:ss");
        }
        FSheet = workbook_add_worksheet(FWorkbook, options.SheetName.toUtf8().constData());
        // If the sheet can't be created, the destructor still closes the workbook.
        return FSheet != nullptr;
    }
    bool Row(const QList<TCell>& cells) override
    {
        for (int c = 0; c < cells.size(); ++c) {
            const TCell& cell = cells.at(c);
            lxw_error result = LXW_NO_ERROR;
            // Row 0 is the header, so it is always written as text. Empty cells are skipped and
            // left blank.
            if (FResaved && FRow > 0 && cell.Kind == ckAmount && !cell.Text.isEmpty()) {
                QString number = cell.Text;
                // Removes that one character, such as a currency suffix, before parsing. Text that
                // still doesn't parse becomes 0.
                number.remove(QChar(0x5143));
                result = worksheet_write_number(FSheet, FRow, lxw_col_t(c), number.toDouble(), nullptr);
            } else if (FResaved && FRow > 0 && cell.Kind == ckTime && !cell.Text.isEmpty()) {
                const QDateTime time = QDateTime::fromString(cell.Text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                // Spreadsheet serial time: days since 1899-12-30 plus the fraction of the day, so
                // 1900-01-01 12:00 gives 2 + 0.5 = 2.5.
                const double serial =
                    double(QDate(1899, 12, 30).daysTo(time.date())) + time.time().msecsSinceStartOfDay() / 86400000.0;
                result = worksheet_write_number(FSheet, FRow, lxw_col_t(c), serial, FTimeFormat);
            } else if (!cell.Text.isEmpty()) {
                result = worksheet_write_string(FSheet, FRow, lxw_col_t(c), cell.Text.toUtf8().constData(), nullptr);
            }
            if (result != LXW_NO_ERROR)
                return false;
        }
        // Advances even for a row whose cells were all empty, so row positions stay aligned with
        // the input rows.
        ++FRow;
        return true;
    }
    bool Close(QString* error) override
    {
        const lxw_error result = workbook_close(FWorkbook);
        // Clearing the pointer keeps the destructor from closing the workbook a second time.
        FWorkbook = nullptr;
        FNumbers.reset();
        if (result != LXW_NO_ERROR) {
            if (error)
                *error = QString::fromUtf8(lxw_strerror(result));
            return false;
        }
        return true;
    }

private:
    lxw_workbook* FWorkbook = nullptr;
    std::unique_ptr<TCNumbers> FNumbers;
    lxw_worksheet* FSheet = nullptr;
    lxw_format* FTimeFormat = nullptr;
    // Zero-based index of the next row to write, where row 0 is the header.
    lxw_row_t FRow = 0;
    bool FResaved = false;
};
/// The classic order export's header: 46 columns, or 56 with the 2019 ones.
QStringList classicHeader(bool with2019);
} // namespace genexport
