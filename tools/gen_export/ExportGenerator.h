#pragma once

#include <QString>
#include <QtGlobal>

/// Writes order exports the way the marketplace's seller centre does: GBK, CR LF, a header with six names
/// carrying a trailing space, order numbers as Excel text formulas (="..."), telephone numbers behind an
/// apostrophe, unpaid orders without a payment time, buyer messages over several lines, commas and quotes
/// inside values, addresses across every province and a few items sold under a renamed title.
/// Streams: memory stays small whatever the count.
class TExportGenerator
{
public:
    enum TLayout {
        Layout2017, ///< 46 columns
        Layout2019, ///< 56 columns, with 支付单号 and 支付详情 after 买家支付宝账号
    };

    struct TOptions
    {
        int Count = 100;
        quint32 Seed = 1;
        TLayout Layout = Layout2019;
        /// Creation times are spread over this many days before 2019-12-31, newest order first.
        int Days = 3 * 365;
        /// The same orders in no particular order, as several exports joined or a re-sorted file have them.
        bool Shuffled = false;
    };

    /// False (with *error) when the file cannot be written.
    static bool Write(const QString& fileName, const TOptions& options, QString* error = nullptr);
};
