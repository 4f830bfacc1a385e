#pragma once

#include <QList>
#include <QString>
#include <array>

/// The list columns that have a visibility flag, in the order they are held and written. Each flag's key in
/// the settings file is its field's FlagKey (store/OrderFields.h).
enum TListColumn {
    lcOrderid,
    lcTitle,
    lcCount,
    lcCreateDate,
    lcPayDate,
    lcActalPay,
    lcShowTotalAmount,
    lcUsername,
    lcPayId,
    lcPayables, ///< 应付货款
    lcPostage,
    lcPayScore,
    lcBackScore,
    lcActScore,
    lcOrderStatus,
    lcRecvname,
    lcRecvAddr,
    lcDeliveryType,
    lcContactTel,
    lcContactPhone,
    lcItemCategory,
    lcLogisticsID,
    lcLogisticsCompany,
    lcOrderRemark,
    ListColumnCount
};

/// The program's settings, kept in dbconfig.ini. One object for the whole run (Instance()), read directly
/// by every window; only the settings window changes and saves it. Window thread only, except that the
/// store reads PageSize from worker threads while the window thread waits.
class TConfig
{
public:
    static constexpr int DefaultPageSize = 100;
    static const QString DefaultShopTitle;
    static const QString DefaultProductUrl;
    static const QString DefaultSupportQQ;
    static const QString DefaultSupportWangWang;
    static const QString DefaultQQChatEndpoint;
    static const QString DefaultWangWangChatEndpoint;

    /// Defaults, then Load from the file.
    explicit TConfig(const QString& fileName);

    void Load();
    /// Why the file cannot serve as the settings file that was asked for: missing, a folder, unreadable, not
    /// a settings file. Empty when it can. A default settings file that is missing is simply new.
    static QString ReadProblem(const QString& fileName);
    /// Writes PageSize, ShopTitle, the list flags and the [Quillmark] values set by SetExtra; everything else
    /// in the file stays as it was.
    /// False, with LastError set, when the file cannot be written, or when it exists but cannot be read
    /// (SaveRefused: it is then left untouched rather than replaced).
    bool Save();
    bool SaveRefused() const { return FSaveRefused; }

    QString FileName() const { return FFileName; }
    QString LastError() const { return FLastError; }

    /// The [LISTVIEW] key of a column flag.
    static QString ColumnKey(TListColumn column);

    /// The section of dbconfig.ini that only this program reads and writes; the other version of the
    /// program leaves it alone, as this one leaves the other's keys.
    static const QString ExtraSection;
    /// A value of [Quillmark] (key without regard to case), as loaded or set; `fallback` when it has none.
    QString Extra(const QString& key, const QString& fallback = QString()) const;
    /// Sets a value of [Quillmark]; Save writes it. A value is one line: line breaks become spaces.
    void SetExtra(const QString& key, const QString& value);
    /// The packaging cost of each paid order in cents, [Quillmark] PackagingCost in yuan; 0 when not set or not an
    /// amount of at least 0.
    qint64 PackagingCostCents() const;
    void SetPackagingCostCents(qint64 cents);
    /// Whether an order's postage counts as the seller's cost ([Quillmark] PostageIsCost); off when not set.
    bool PostageIsCost() const;
    void SetPostageIsCost(bool on);

    /// dbconfig.ini in the program folder, or in the user's configuration folder when the program
    /// folder cannot be written (an installed copy).
    static QString ChooseFileName(const QString& programFolder, const QString& userConfigFolder);
    static QString ChooseFileName(
        const QString& programFolder, const QString& userConfigFolder, bool programFolderWritable);

    /// The process-wide settings object; set once at start-up.
    static TConfig* Instance();
    static void SetInstance(TConfig* config);

    int PageSize = DefaultPageSize;
    QString ShopTitle;
    QString DataSource;
    /// [SHOP] Identity: the shop whose orders table is used when none is given on the command line.
    QString Identity;
    std::array<bool, ListColumnCount> Columns {};

    /// Where the About window and the menu's contact entries lead ([SUPPORT], read only, never written).
    QString ProductUrl;
    QString SupportQQ;
    QString SupportWangWang;
    QString QQChatEndpoint;
    QString WangWangChatEndpoint;

private:
    void SetDefaults();

    struct TExtra
    {
        QString Key; ///< as the file or the first SetExtra spells it
        QString Value;
        bool Changed = false; ///< set since the last Load: Save writes it
    };
    /// The value of a key (without regard to case); null when it has none.
    const TExtra* FindExtra(const QString& key) const;

    QString FFileName;
    QString FLastError;
    bool FSaveRefused = false;
    QList<TExtra> FExtras; ///< in file order, then in the order first set
};
