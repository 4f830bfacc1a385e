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
    };

    /// The header of the current order report, in order.
    static QStringList Header2025();

    /// False (with *error) when the file cannot be written.
    static bool Write(const QString& fileName, const TOptions& options, QString* error = nullptr);
};
