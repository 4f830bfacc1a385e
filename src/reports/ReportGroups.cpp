/*
 * Sums order rows into report groups the way a SQLite group by would, keyed either by a column's
 * value or by a strftime label of a time, with optional per-title detail sums under each group.
 * TValueIds interns keys and titles into dense ids, so groups sit in a vector by key id and
 * details in a table keyed by key id and title id packed into 64 bits. Rows come in through Add
 * (one order each) or AddSummaryRow (already summed), and Merge folds in another instance. Fill or
 * FillFromMaster then writes the master and detail datasets, sorted as SQLite would hand them on.
 */
#include "ReportGroups.h"

#include "store/OrderMoney.h"
#include "store/Sqlite.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace {
using TType = TSqliteStatement::TType;

// Bits of TSums::Seen that mark which sums had a non-NULL value. kCountReal marks a count that
// took a real number, whose fraction is kept apart.
constexpr quint8 kCount = TOrderSums::kCount;
constexpr quint8 kCountReal = TOrderSums::kCountReal;
constexpr quint8 kPostage = TOrderSums::kPostage;
constexpr quint8 kTotal = TOrderSums::kTotal;
// Longest strftime format read here; its label is at most twice as long.
constexpr int kMaxFormat = 16;

using TRole = TReportRole;

// SQLite orders NULL before texts and texts before blobs; texts and blobs byte by byte.
int TypeRank(TType type)
{
    // Any type other than NULL and blob ranks as text. TValueIds stores only these three types.
    return type == TType::Null ? 0 : type == TType::Blob ? 2 : 1;
}

bool ValueLess(const TReportGroups::TValue& a, const TReportGroups::TValue& b)
{
    const int ra = TypeRank(a.Type), rb = TypeRank(b.Type);
    if (ra != rb)
        return ra < rb;
    // QByteArray compares byte by byte with a shorter prefix first: "ab" comes before "abc", which
    // comes before "b".
    return a.Bytes < b.Bytes;
}

int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // This is the Gregorian leap rule: February has 29 days in the year 2000 and 28 in the year
    // 1900.
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))
        return 29;
    return days[month - 1];
}

// The label strftime gives for a time stored exactly as "yyyy-MM-dd hh:mm:ss" on a real calendar day. False
// for any other value (a fraction of a second, 24:00:00, the 30th of February...), which SQLite then reads
// itself, moving or refusing it as it does in the master statement.
bool QuickLabel(const char* text, int size, const QByteArray& format, char* out, int& length)
{
    // The shape is checked first: each d must be a digit, and every other character must match
    // exactly.
    static const char pattern[] = "dddd-dd-dd dd:dd:dd";
    // The output fits the caller's buffer of 2 × kMaxFormat: a two-character %X gives at most four
    // characters, and any other character gives one.
    if (size != 19 || format.size() > kMaxFormat)
        return false;
    for (int i = 0; i < 19; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i])
            return false;
    }
    auto number = [text](int at, int digits) {
        int value = 0;
        for (int i = at; i < at + digits; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    // These ranges refuse what strftime would move instead, such as a 13th month or a 60th second.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || number(11, 2) > 23
        || number(14, 2) > 59 || number(17, 2) > 59)
        return false;
    length = 0;
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out[length++] = format[i];
            continue;
        }
        // A trailing %, or any conversion other than %Y %m %d %H %M %S ("%%" included), is left to
        // SQLite instead.
        if (++i == format.size())
            return false;
        int at = 0, digits = 2;
        switch (format[i]) {
        case 'Y':
            digits = 4;
            break;
        case 'm':
            at = 5;
            break;
        case 'd':
            at = 8;
            break;
        case 'H':
            at = 11;
            break;
        case 'M':
            at = 14;
            break;
        case 'S':
            at = 17;
            break;
        default:
            return false;
        }
        // Each conversion copies its digits straight from the text: with "%Y-%m" the label is the
        // first seven characters, the year, a dash and the month.
        std::memcpy(out + length, text + at, size_t(digits));
        length += digits;
    }
    return true;
}

// sum(ItemCount) as the master statement's reader takes it: a real sum cut to a whole number.
qint64 CountOf(const TReportGroups::TSums& sums)
{
    // With a real count, the fraction is added and the result cut toward zero: Count 3 with
    // fraction 0.75 gives 3.
    if (sums.Seen & kCountReal)
        return qint64(double(sums.Count) + sums.CountFraction);
    return sums.Count;
}

// A group's sum in the role, as SQLite compares them: NULL first, then by value.
int CompareSums(const TReportGroups::TSums& a, const TReportGroups::TSums& b, TRole role)
{
    const quint8 flag = role == TRole::Count ? kCount : role == TRole::Postage ? kPostage : kTotal;
    // A sum whose flag is unset is NULL, and NULL sorts first: a NULL a against a set b gives -1,
    // and two NULLs give 0.
    const bool aNull = !(a.Seen & flag), bNull = !(b.Seen & flag);
    if (aNull || bNull)
        return int(bNull) - int(aNull);
    // Once either side has taken a real count, whole part and fraction are compared together as
    // doubles.
    if (role == TRole::Count && ((a.Seen | b.Seen) & kCountReal)) {
        const double x = double(a.Count) + a.CountFraction, y = double(b.Count) + b.CountFraction;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    const qint64 x = role == TRole::Count ? a.Count : role == TRole::Postage ? a.PostageCents : a.TotalCents;
    const qint64 y = role == TRole::Count ? b.Count : role == TRole::Postage ? b.PostageCents : b.TotalCents;
    return x < y ? -1 : x > y ? 1 : 0;
}

void AppendValue(TReportDataset& set, const TReportGroups::TValue& value)
{
    if (value.Type == TType::Null)
        set.AppendNull();
    else
        set.AppendText(QString::fromUtf8(value.Bytes));
}

// A text of its own for each distinct value, made once rather than for every row that shows it.
std::vector<QString> Texts(const std::vector<TReportGroups::TValue>& values)
{
    std::vector<QString> texts;
    texts.reserve(values.size());
    for (const TReportGroups::TValue& value : values)
        texts.push_back(value.Type == TType::Null ? QString() : QString::fromUtf8(value.Bytes));
    return texts;
}

void AppendValue(TReportDataset& set, const TReportGroups::TValue& value, const QString& text)
{
    if (value.Type == TType::Null)
        set.AppendNull();
    else
        set.AppendText(text);
}

void AppendSum(TReportDataset& set, const TReportGroups::TSums& sums, TRole role)
{
    // A role whose Seen flag is unset writes NULL, as SQLite's sum over only NULLs gives NULL.
    const quint8 flag = role == TRole::Count ? kCount : role == TRole::Postage ? kPostage : kTotal;
    if (!(sums.Seen & flag))
        set.AppendNull();
    else if (role == TRole::Count)
        set.AppendInteger(CountOf(sums));
    else
        set.AppendCents(role == TRole::Postage ? sums.PostageCents : sums.TotalCents);
}

// The seller's figures of a group: never NULL but 客单价 of a group without a paid order.
void AppendFigure(TReportDataset& set, const TReportGroups::TSums& sums, TRole role)
{
    // net is paid less refunded, in cents.
    const qint64 net = sums.PaidCents - sums.RefundCents;
    switch (role) {
    case TRole::Orders:
        set.AppendInteger(sums.Orders);
        break;
    case TRole::Paid:
        set.AppendCents(sums.PaidCents);
        break;
    case TRole::Refund:
        set.AppendCents(sums.RefundCents);
        break;
    case TRole::Net:
        set.AppendCents(net);
        break;
    case TRole::PerOrder:
        // Rounded half away from zero: 1000 cents net over 3 paid orders is 333.33, written as 333
        // cents.
        if (sums.PaidOrders == 0)
            set.AppendNull();
        else
            set.AppendCents(std::llround(double(net) / double(sums.PaidOrders)));
        break;
    default:
        AppendSum(set, sums, role);
        break;
    }
}

} // namespace

// Only texts are searched, so a blob or NULL value never matches.
int TReportGroups::TValueIds::Lookup(QByteArrayView text) const
{
    const auto it = FTexts.find(std::string_view(text.data(), size_t(text.size())));
    return it == FTexts.end() ? -1 : it->second;
}

int TReportGroups::TValueIds::Find(TType type, QByteArrayView bytes)
{
    // NULL has a single id, made on first use.
    if (type == TType::Null) {
        if (FNull < 0) {
            FNull = int(FValues.size());
            FValues.push_back({TType::Null, {}});
        }
        return FNull;
    }
    // Not QHash: its seeded hash of a title costs more than all else done with an order.
    std::unordered_map<std::string_view, int>& ids = type == TType::Blob ? FBlobs : FTexts;
    // Texts and blobs have separate maps, so the same bytes as a text and as a blob get different
    // ids.
    const auto it = ids.find(std::string_view(bytes.data(), size_t(bytes.size())));
    if (it != ids.end())
        return it->second;
    const int id = int(FValues.size());
    FValues.push_back({type == TType::Blob ? TType::Blob : TType::Text, bytes.toByteArray()});
    const QByteArray& stored = FValues.back().Bytes;
    // The map's key is a view of the stored copy rather than of the caller's bytes, so it stays
    // valid after the call.
    ids.emplace(std::string_view(stored.constData(), size_t(stored.size())), id);
    return id;
}

// FFormat holds the strftime format as Latin-1 bytes for QuickLabel.
TReportGroups::TReportGroups(
    const TReportKindInfo& info, TSqliteDatabase& db, const TOrderRefunds& refunds, const TOrderCostShares* costs)
    : FInfo(info)
    , FDb(db)
    , FRefunds(refunds)
    , FCosts(costs)
    , FFormat(info.TimeFormat.toLatin1())
{
    // A day report of three years holds some 200,000 day and title pairs: spare it most of the regrowing.
    if (info.HasDetail())
        FDetails.reserve(1 << 16);
}

TReportGroups::~TReportGroups() = default;

bool TReportGroups::OrdersMaster(const TReportChoices& choices)
{
    // True when the chosen sort orders masters by one of their columns rather than by key.
    return ReportKindInfo(choices.Kind).Sort(choices.SortItem).MasterColumn >= 0;
}

int TReportGroups::TimeKeyOf(const TSqliteStatement& row, bool& ok)
{
    const TType type = row.Type(0);
    if (type == TType::Null)
        return FKeys.Find(TType::Null, {});
    // A well-formed time text is labelled here without asking SQLite.
    if (type == TType::Text) {
        char label[2 * kMaxFormat];
        int length = 0;
        const QByteArrayView text = row.TextView(0);
        if (QuickLabel(text.data(), int(text.size()), FFormat, label, length)) {
            // Rows of one period usually come together, so a label equal to the last one reuses
            // its id without a map lookup.
            if (FLastKeyId >= 0 && FLastKey.size() == length && std::memcmp(FLastKey.constData(), label, length) == 0)
                return FLastKeyId;
            FLastKeyId = FKeys.Find(TType::Text, QByteArrayView(label, length));
            FLastKey = QByteArray(label, length);
            return FLastKeyId;
        }
    }
    // Anything else, such as a number, a fractional second or an impossible day, is labelled by
    // SQLite's own strftime. This goes through one statement, prepared on first need and then
    // reused.
    if (!FStrftime)
        FStrftime = std::make_unique<TSqliteStatement>(FDb, QStringLiteral("select strftime(?, ?)"));
    if (FStrftime->IsValid()) {
        FStrftime->Reset();
        FStrftime->Bind(1, FInfo.TimeFormat);
        FStrftime->BindColumn(2, row, 0);
    }
    // If the statement cannot be prepared or run, ok is set to false and the row is refused.
    if (!FStrftime->IsValid() || !FStrftime->Next()) {
        ok = false;
        return -1;
    }
    // A NULL from strftime joins the NULL group.
    if (FStrftime->Type(0) == TType::Null)
        return FKeys.Find(TType::Null, {});
    return FKeys.Find(TType::Text, FStrftime->TextView(0));
}

int TReportGroups::ValueOf(TValueIds& ids, const TSqliteStatement& row, int column)
{
    // A number reads as its text, as group by's comparison of these text columns sees it.
    const TType type = row.Type(column);
    if (type == TType::Null)
        return ids.Find(TType::Null, {});
    return ids.Find(type, type == TType::Blob ? row.BlobView(column) : row.TextView(column));
}

int TReportGroups::KeyOf(const TSqliteStatement& row, bool& ok)
{
    // A non-empty time format makes the key a time label; otherwise the key is column 0's own
    // value.
    if (!FInfo.TimeFormat.isEmpty())
        return TimeKeyOf(row, ok);
    return ValueOf(FKeys, row, 0);
}

bool TReportGroups::Add(const TSqliteStatement& row)
{
    bool ok = true;
    const int key = KeyOf(row, ok);
    if (!ok)
        return false;
    TSums sums = TOrderSums::OfOrder(row);
    // Columns 5 and 6 find the refund. An order whose refund is not found counts once in FNoRefund
    // and once in its group's NoRefund.
    if (!FRefunds.Find(row.TextView(5), row.TextView(6), sums.RefundCents)) {
        ++FNoRefund;
        sums.NoRefund = 1;
    }
    // Cost is looked up only when a cost table was given, using column 9.
    if (FCosts)
        FCosts->Find(row.Int64(9), sums.CostCents, sums.UncostedItems);
    // Key ids are dense and made in row order, so the vector grows at most to the newest id plus
    // one.
    if (key >= int(FGroups.size()))
        FGroups.resize(size_t(key) + 1);
    FGroups[size_t(key)].Add(sums);
    // Details are skipped for kinds without them, and when only group sums are wanted.
    if (!FInfo.HasDetail() || FGroupsOnly)
        return true;
    DetailOf(key, ValueOf(FTitles, row, 1)).Add(sums);
    return true;
}

// Detail sums are stored with the key id in the high 32 bits and the title id in the low 32: key 3
// and title 7 give 0x0000000300000007. FTitleLast remembers, per title, the key it last went to
// and that entry, so a title seen again in the same group skips the lookup.
TReportGroups::TSums& TReportGroups::DetailOf(int key, int title)
{
    if (title >= int(FTitleLast.size()))
        FTitleLast.resize(size_t(title) + 1, {-1, nullptr});
    std::pair<int, TSums*>& last = FTitleLast[size_t(title)];
    if (last.first != key)
        last = {key, &FDetails[quint64(key) << 32 | quint32(title)]};
    return *last.second;
}

void TReportGroups::AddSummaryRow(const TSqliteStatement& row)
{
    // The key column holds the label itself (the day's for the time kinds), read as the scan reads it; a day's
    // rows come together.
    int key = -1;
    const bool text = row.Type(0) == TType::Text;
    // A text key equal to the last row's reuses its id; any non-text key always goes through the
    // lookup.
    if (text && FLastRowKeyId >= 0 && row.TextView(0) == QByteArrayView(FKeys.At(FLastRowKeyId).Bytes)) {
        key = FLastRowKeyId;
    } else {
        key = ValueOf(FKeys, row, 0);
        FLastRowKeyId = text ? key : -1;
    }
    TSums sums;
    // Columns 2 to 14 carry the row's sums: orders, paid orders, count and its fraction, postage,
    // total, paid, refunded, the no-refund count, the Seen bits, then the cost inputs.
    sums.Orders = row.Int64(2);
    sums.PaidOrders = row.Int64(3);
    sums.Count = row.Int64(4);
    sums.CountFraction = row.Double(5);
    sums.PostageCents = row.Int64(6);
    sums.TotalCents = row.Int64(7);
    sums.PaidCents = row.Int64(8);
    sums.RefundCents = row.Int64(9);
    sums.NoRefund = row.Int64(10);
    sums.Seen = quint8(row.Int(11));
    // The cost comes from FSummaryCosts, given column 12, the paid order count and column 14.
    sums.CostCents = FSummaryCosts.CostCents(row.Int64(12), sums.PaidOrders, row.Int64(14));
    sums.UncostedItems = row.Int64(13);
    FNoRefund += sums.NoRefund;
    if (key >= int(FGroups.size()))
        FGroups.resize(size_t(key) + 1);
    FGroups[size_t(key)].Add(sums);
    if (!FInfo.HasDetail() || FGroupsOnly)
        return;
    // A day's rows hold each title once a status: the title's last group is mostly this one.
    DetailOf(key, ValueOf(FTitles, row, 1)).Add(sums);
}

void TReportGroups::Merge(const TReportGroups& other)
{
    // Ids differ between instances, so each of other's key and title ids is mapped to this
    // instance's id, creating ids for values not yet seen here.
    FNoRefund += other.FNoRefund;
    std::vector<int> keys(size_t(other.FKeys.Count()));
    for (int id = 0; id < other.FKeys.Count(); ++id) {
        const TValue& value = other.FKeys.At(id);
        keys[size_t(id)] = FKeys.Find(value.Type, value.Bytes);
        if (keys[size_t(id)] >= int(FGroups.size()))
            FGroups.resize(size_t(keys[size_t(id)]) + 1);
        FGroups[size_t(keys[size_t(id)])].Add(other.FGroups[size_t(id)]);
    }
    std::vector<int> titles(size_t(other.FTitles.Count()));
    for (int id = 0; id < other.FTitles.Count(); ++id) {
        const TValue& value = other.FTitles.At(id);
        titles[size_t(id)] = FTitles.Find(value.Type, value.Bytes);
    }
    // Details are re-keyed through both mappings and added, merging with any existing entry for
    // the same pair.
    for (const auto& [at, sums] : other.FDetails)
        FDetails[quint64(keys[size_t(at >> 32)]) << 32 | quint32(titles[size_t(at & 0xffffffffu)])].Add(sums);
}

std::vector<int> TReportGroups::KeyOrder() const
{
    // The order SQLite's group by hands the groups on in: by key, ascending.
    std::vector<int> order(size_t(FKeys.Count()));
    std::iota(order.begin(), order.end(), 0);
    // Ids are in order of first sight; sorting them by value gives the ascending order.
    std::sort(order.begin(), order.end(), [this](int a, int b) { return ValueLess(FKeys.At(a), FKeys.At(b)); });
    return order;
}

std::vector<std::pair<int, int>> TReportGroups::AppendDetails(TReportData& data, const std::vector<int>& keyOrder) const
{
    // Detail entries are first bucketed by key id, so each group's rows can be sorted and written
    // together.
    std::vector<std::vector<std::pair<int, TSums>>> byKey(size_t(FKeys.Count()));
    for (const auto& [at, sums] : FDetails)
        byKey[size_t(at >> 32)].emplace_back(int(at & 0xffffffffu), sums);
    // ranges holds the [begin, end) detail rows for each key id. A key without details gets an
    // empty range at the current end.
    std::vector<std::pair<int, int>> ranges(size_t(FKeys.Count()), {0, 0});
    TReportDataset& detail = data.Detail;
    // Only the time kinds repeat the key label in each detail row.
    const bool withKey = !FInfo.TimeFormat.isEmpty();
    const std::vector<QString> keyTexts = Texts(FKeys.Values());
    const std::vector<QString> titleTexts = Texts(FTitles.Values());
    for (int key : keyOrder) {
        std::vector<std::pair<int, TSums>>& rows = byKey[size_t(key)];
        // Largest amount first (a NULL amount last), then by title.
        std::sort(rows.begin(), rows.end(), [this](const auto& a, const auto& b) {
            const int amount = CompareSums(a.second, b.second, TRole::Total);
            // CompareSums ranks NULL lowest, so > 0 puts larger totals first and NULL totals last.
            if (amount != 0)
                return amount > 0;
            return ValueLess(FTitles.At(a.first), FTitles.At(b.first));
        });
        const int begin = detail.RowCount();
        // The detail columns are the key label (time kinds only), total, postage, count and title.
        for (const auto& [title, sums] : rows) {
            if (withKey)
                AppendValue(detail, FKeys.At(key), keyTexts[size_t(key)]);
            AppendSum(detail, sums, TRole::Total);
            AppendSum(detail, sums, TRole::Postage);
            AppendSum(detail, sums, TRole::Count);
            AppendValue(detail, FTitles.At(title), titleTexts[size_t(title)]);
        }
        ranges[size_t(key)] = {begin, detail.RowCount()};
    }
    return ranges;
}

void TReportGroups::Fill(const TReportChoices& choices, TReportData& data) const
{
    const std::vector<int> keys = KeyOrder();
    std::vector<std::pair<int, int>> ranges;
    if (FInfo.HasDetail())
        ranges = AppendDetails(data, keys);
    const QList<TRole>& roles = FInfo.MasterRoles;
    const int column = FInfo.Sort(choices.SortItem).MasterColumn;
    // Without a sort column, the groups keep key order.
    const TRole role = column >= 0 ? roles.at(column) : TRole::Key;
    // SQLite groups in the direction of the order by (one term each) and its sorter keeps the order of equal
    // rows, so equal sums come by key in that direction too: descending is the ascending order reversed.
    std::vector<int> order = keys;
    // Keys A < B both totalling 5 and C totalling 3 sort ascending to C, A, B. Descending gives B,
    // A, C, with the equal sums by key in descending order.
    if (role != TRole::Key)
        std::stable_sort(order.begin(), order.end(),
            [&](int a, int b) { return CompareSums(FGroups[size_t(a)], FGroups[size_t(b)], role) < 0; });
    if (!choices.Ascending)
        std::reverse(order.begin(), order.end());
    TReportDataset& master = data.Master;
    for (int key : order) {
        for (TRole r : roles) {
            if (r == TRole::Key)
                AppendValue(master, FKeys.At(key));
            else
                AppendRole(master, key, FGroups[size_t(key)], r);
        }
        // Each master row gets its group's detail range, in master order.
        if (FInfo.HasDetail())
            data.DetailRange.push_back(ranges[size_t(key)]);
    }
}

// Master rows come from the statement's own dataset, in its order. This method adds the figure
// roles from the groups and links each row to its detail range.
void TReportGroups::FillFromMaster(const TReportDataset& sqlMaster, TReportData& data) const
{
    std::vector<std::pair<int, int>> ranges;
    if (FInfo.HasDetail())
        ranges = AppendDetails(data, KeyOrder());
    QHash<QString, int> byText;
    int nullKey = -1;
    // Maps each key's text back to its id; the NULL key is kept apart.
    for (int id = 0; id < FKeys.Count(); ++id) {
        if (FKeys.At(id).Type == TType::Null)
            nullKey = id;
        else
            byText.insert(QString::fromUtf8(FKeys.At(id).Bytes), id);
    }
    const QList<TRole>& roles = FInfo.MasterRoles;
    const int keyColumn = int(roles.indexOf(TRole::Key));
    TReportDataset& master = data.Master;
    const TSums none;
    for (int m = 0; m < sqlMaster.RowCount(); ++m) {
        // A key text not among the groups gives -1, which writes figures from the empty `none`
        // sums and gives an empty detail range.
        const int key = sqlMaster.IsNull(m, keyColumn) ? nullKey : byText.value(sqlMaster.Text(m, keyColumn), -1);
        // The statement's columns come first, in the dataset's order; the figures after them.
        int c = 0;
        for (TRole r : roles) {
            if (IsFigureRole(r)) {
                AppendRole(master, key, key >= 0 ? FGroups[size_t(key)] : none, r);
                continue;
            }
            // Values that are not figures are copied with their column type kept.
            if (sqlMaster.IsNull(m, c))
                master.AppendNull();
            else if (sqlMaster.Type(c) == TReportColumnType::Text)
                master.AppendText(sqlMaster.Text(m, c));
            else if (sqlMaster.Type(c) == TReportColumnType::Integer)
                master.AppendInteger(sqlMaster.Number(m, c));
            else
                master.AppendCents(sqlMaster.Number(m, c));
            ++c;
        }
        if (FInfo.HasDetail())
            data.DetailRange.push_back(key >= 0 ? ranges[size_t(key)] : std::pair<int, int> {0, 0});
    }
}

void TReportGroups::AppendRole(TReportDataset& set, int key, const TSums& sums, TRole role) const
{
    const qint64 net = sums.PaidCents - sums.RefundCents;
    switch (role) {
    case TRole::Cost:
    case TRole::Profit:
    case TRole::Margin: {
        // A group with an item of unknown cost has no cost, as the dashboard has no 毛利 then.
        const QString margin = role == TRole::Margin ? ReportMarginText(net - sums.CostCents, net) : QString();
        // Cost, profit and margin are NULL without a cost table or with any uncosted item. Margin
        // is also NULL when its text comes out empty.
        if (!FCosts || sums.UncostedItems > 0 || (role == TRole::Margin && margin.isEmpty()))
            set.AppendNull();
        else if (role == TRole::Margin)
            set.AppendText(margin);
        else
            set.AppendCents(role == TRole::Cost ? sums.CostCents : net - sums.CostCents);
        break;
    }
    case TRole::NetChange:
    case TRole::NetYearChange:
    case TRole::OrdersChange:
    case TRole::OrdersYearChange: {
        const bool orders = role == TRole::OrdersChange || role == TRole::OrdersYearChange;
        // A change needs a real key id, so a FillFromMaster row with an unknown key gets NULL.
        const QString change = key >= 0 ? ChangeText(key, IsYearChangeRole(role), orders) : QString();
        if (change.isEmpty())
            set.AppendNull();
        else
            set.AppendText(change);
        break;
    }
    default:
        AppendFigure(set, sums, role);
        break;
    }
}

bool TReportGroups::LabelFigures(QByteArrayView label, qint64& orders, qint64& netCents) const
{
    // Only text labels can be found, and an id outside FGroups counts as absent.
    const int id = FKeys.Lookup(label);
    if (id < 0 || id >= int(FGroups.size()))
        return false;
    const TSums& sums = FGroups[size_t(id)];
    orders = sums.Orders;
    netCents = sums.PaidCents - sums.RefundCents;
    return true;
}

QString TReportGroups::ChangeText(int key, bool yearBack, bool orders) const
{
    const TValue& label = FKeys.At(key);
    if (label.Type != TType::Text)
        return {};
    // ReportEarlierLabel gives the period to compare with; an empty result writes NULL.
    const QByteArray earlier = ReportEarlierLabel(label.Bytes, yearBack);
    if (earlier.isEmpty())
        return {};
    // The earlier period whole: a period the range's start cuts lies partly among the report's rows and partly in
    // the read of what lies before the range.
    qint64 ordersHere = 0, then = 0, ordersBefore = 0, thenBefore = 0;
    const bool here = LabelFigures(earlier, ordersHere, then);
    const bool before = FEarlier && FEarlier->LabelFigures(earlier, ordersBefore, thenBefore);
    // The base adds both parts: 40 orders found here and 60 in FEarlier compare against 100. An
    // earlier period with no orders gives no change.
    if ((!here && !before) || ordersHere + ordersBefore == 0)
        return {};
    const TSums& now = FGroups[size_t(key)];
    if (orders)
        return ReportChangeText(now.Orders, ordersBefore + ordersHere);
    // The net change compares paid-less-refunded cents against both parts the same way.
    return ReportChangeText(now.PaidCents - now.RefundCents, then + thenBefore);
}

// Totals cost, uncosted items and net over every group; nothing is set without a cost table.
void TReportGroups::FillCostTotals(TReportData& data) const
{
    if (!FCosts)
        return;
    TSums all;
    for (const TSums& sums : FGroups)
        all.Add(sums);
    SetCostTotals(data, all.CostCents, all.UncostedItems, all.PaidCents - all.RefundCents);
}
