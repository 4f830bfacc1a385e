#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

/// Writes order exports the way the marketplace's seller centre does.
/// The classic layouts: GBK CSV, CR LF, a header with six names carrying a trailing space, order numbers as
/// Excel text formulas (="..."), telephone numbers behind an apostrophe, unpaid orders without a payment time,
/// buyer messages over several lines, commas and quotes inside values, addresses across every province and a
/// few items sold under a renamed title.
/// The current order report: an xlsx workbook with one sheet "export" of inline strings (dates too), or a
/// UTF-8 CSV; renamed columns, no buyer columns, a masked address, amounts ending in 元, statuses with a
/// half-width comma, tracking numbers after "No:", empty values written null, several items of an order in
/// one title. The item report: one line per item of an order.
/// Streams: memory stays small whatever the count.
class TExportGenerator
{
public:
    enum TLayout {
        Layout2017, ///< 46 columns
        Layout2019, ///< 56 columns, with 支付单号 and 支付详情 after 买家支付宝账号
        Layout2025, ///< the current order report: 28 columns (the fullest seen, and the masked address)
        LayoutItems, ///< the current item report (宝贝报表), one line per item
    };
    /// The file form of the current reports; the classic layouts are always GBK CSV.
    enum TForm {
        FormCsv, ///< UTF-8 with a byte-order mark
        FormXlsx,
    };

    struct TOptions
    {
        int Count = 100;
        quint32 Seed = 1;
        TLayout Layout = Layout2019;
        TForm Form = FormCsv;
        /// Creation times are spread over this many days before the last day (2019-12-31 for the classic
        /// layouts, 2025-06-30 for the current ones), newest order first.
        int Days = 3 * 365;
        /// xlsx only: as a spreadsheet program saves the file again: strings in the shared table, amounts as
        /// numbers, times as date serial numbers, and a sheet of notes before the orders.
        bool Resaved = false;
        /// xlsx only: the name of the orders' sheet.
        QString SheetName = QStringLiteral("export");
        /// The same orders in no particular order, as several exports joined or a re-sorted file have them.
        bool Shuffled = false;
        /// WritePair only: the item report's file form (the order report's is Form).
        TForm ItemsForm = FormCsv;
    };

    /// The header of the current order report, in order.
    static QStringList Header2025();

    /// The columns of the current order report that WritePair adds after Header2025.
    static QStringList PairExtra2025();
    /// The header of the current item report that WritePair writes, in order.
    static QStringList HeaderPairItems();
    /// The header of the classic item export, in order.
    static QStringList HeaderClassicItems();

    /// An order report and the item report of the same orders, as one shop exports both for the same days:
    /// the classic layouts (Layout2017, Layout2019) as GBK CSV, the current ones (Layout2025, LayoutItems) in
    /// Form and ItemsForm. Orders hold 1 to 5 items (1 the most often, 2.6 on average), each with its SKU text,
    /// 商家编码, 外部系统编号 and 套餐信息; paid 交易成功 orders now and then have one item refunded in part or
    /// whole, and paid orders closed later are refunded in full. The order's 宝贝标题 (商品标题) joins its items'
    /// titles with a comma, its 退款金额 adds up its items' refunds, and its paid amount is its items' paid amounts
    /// plus its postage, plus up to a cent an item where a discount shared among the items was rounded. Shuffled
    /// and Days work as for Write.
    /// False (with *error) when a file cannot be written.
    static bool WritePair(
        const QString& ordersFile, const QString& itemsFile, const TOptions& options, QString* error = nullptr);

    /// False (with *error) when the file cannot be written.
    static bool Write(const QString& fileName, const TOptions& options, QString* error = nullptr);
};
