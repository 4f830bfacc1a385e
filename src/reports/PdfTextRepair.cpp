/*
 * Rewrites the ToUnicode text maps of a finished PDF in place, so that characters named by a
 * radical that shares its glyph with a unified ideograph are named by that ideograph instead. For
 * each font family, a cached table is built by looking up the glyph index of every radical, then
 * scanning Extension A and the unified block for the first ideograph with the same glyph.
 * LookAlikes merges these tables. Repair finds each map in the file, RepairCMap rewrites the
 * destination tokens of its bfchar and bfrange lines, and the bytes go back at the same offset
 * because every rewritten token keeps four hex digits.
 */
#include "PdfTextRepair.h"

#include <QFile>
#include <QFontDatabase>
#include <QMutex>
#include <QRawFont>

namespace {
constexpr char16_t kRadicalsFirst = 0x2E80; // CJK Radicals Supplement, then the Kangxi radicals
constexpr char16_t kRadicalsLast = 0x2FDF;

const QHash<char16_t, char16_t>& FamilyLookAlikes(const QString& family)
{
    // One lock covers both the lookup and the insert, so the shared cache is read and built one
    // caller at a time.
    static QMutex lock;
    static QHash<QString, QHash<char16_t, char16_t>> cache;
    QMutexLocker locker(&lock);
    auto it = cache.constFind(family);
    if (it != cache.constEnd())
        return *it;
    QHash<char16_t, char16_t> map;
    QFont font(family);
    font.setPixelSize(16);
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
    if (raw.isValid()) {
        QString radicals;
        for (char16_t c = kRadicalsFirst; c <= kRadicalsLast; ++c)
            radicals += QChar(c);
        const QList<quint32> radicalGlyphs = raw.glyphIndexesForString(radicals);
        QHash<quint32, char16_t> byGlyph;
        for (int i = 0; i < radicalGlyphs.size(); ++i)
            if (radicalGlyphs.at(i) != 0)
                byGlyph.insert(radicalGlyphs.at(i), char16_t(kRadicalsFirst + i));
        // Extension A, then the unified block: the first ideograph that shares a radical's glyph.
        QString ideographs;
        for (char16_t c = 0x3400; c <= 0x4DBF; ++c)
            ideographs += QChar(c);
        for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
            ideographs += QChar(c);
        const QList<quint32> glyphs = raw.glyphIndexesForString(ideographs);
        // Erasing each matched glyph keeps the lowest ideograph that shares it, and the scan stops
        // once every radical glyph has been matched. For example, if ⻛ and 风 (U+98CE) share a
        // glyph, the table maps ⻛ to 风.
        for (int i = 0; i < glyphs.size() && !byGlyph.isEmpty(); ++i) {
            auto radical = byGlyph.find(glyphs.at(i));
            if (radical == byGlyph.end())
                continue;
            map.insert(*radical, ideographs.at(i).unicode());
            byGlyph.erase(radical);
        }
    }
    // A family whose raw font is invalid is also cached, as an empty table, so it is not loaded
    // again.
    return *cache.insert(family, map);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Rewrites the destination <XXXX> tokens of one line of a bfchar or bfrange section.
int RepairLine(char* line, qsizetype size, int sources, const QHash<char16_t, char16_t>& lookAlikes)
{
    int rewritten = 0;
    // Tokens are counted across the line: the first `sources` are source codes (one in bfchar, low
    // and high in bfrange), and every later one is a destination.
    int token = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (line[i] != '<')
            continue;
        qsizetype end = i + 1;
        while (end < size && line[end] != '>')
            ++end;
        // A '<' with no closing '>' ends the line's scan.
        if (end >= size)
            break;
        const qsizetype digits = end - i - 1;
        // Only four-digit destinations, which hold a single UTF-16 unit, are rewritten. Longer
        // strings keep their bytes.
        if (token++ >= sources && digits == 4) {
            int value = 0;
            bool hex = true;
            for (qsizetype d = i + 1; d < end; ++d) {
                const int v = HexValue(line[d]);
                hex = hex && v >= 0;
                // A non-hex digit still advances the value, but `hex` turns false, so the lookup
                // below is skipped.
                value = value * 16 + qMax(0, v);
            }
            auto it = hex ? lookAlikes.constFind(char16_t(value)) : lookAlikes.constEnd();
            if (it != lookAlikes.constEnd()) {
                // A looked-up value such as 0x98CE becomes "98CE", exactly four bytes, which
                // overwrite the old digits in place.
                const QByteArray text = QByteArray::number(uint(*it), 16).toUpper().rightJustified(4, '0');
                memcpy(line + i + 1, text.constData(), 4);
                ++rewritten;
            }
        }
        i = end;
    }
    return rewritten;
}
} // namespace

QHash<char16_t, char16_t> PdfTextRepair::LookAlikes(const QStringList& families)
{
    QHash<char16_t, char16_t> map;
    for (const QString& family : families) {
        const QHash<char16_t, char16_t>& own = FamilyLookAlikes(family);
        for (auto it = own.constBegin(); it != own.constEnd(); ++it)
            if (!map.contains(it.key()))
                map.insert(it.key(), it.value());
    }
    return map;
}

int PdfTextRepair::RepairCMap(QByteArray& cmap, const QHash<char16_t, char16_t>& lookAlikes)
{
    int rewritten = 0;
    int sources = 0; // source tokens before the destinations on a line of the current section
    qsizetype at = 0;
    while (at < cmap.size()) {
        qsizetype end = cmap.indexOf('\n', at);
        if (end < 0)
            end = cmap.size();
        const QByteArrayView line(cmap.constData() + at, end - at);
        // Section markers switch the source count. Lines outside a bfchar or bfrange section are
        // left untouched.
        if (line.endsWith("beginbfchar"))
            sources = 1;
        else if (line.endsWith("beginbfrange"))
            sources = 2;
        else if (line.startsWith("endbf"))
            sources = 0;
        else if (sources > 0)
            rewritten += RepairLine(cmap.data() + at, end - at, sources, lookAlikes);
        at = end + 1;
    }
    return rewritten;
}

bool PdfTextRepair::Repair(const QString& pdfFile, const QStringList& families, QString* error)
{
    QFile file(pdfFile);
    auto failed = [&] {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::ReadWrite))
        return failed();
    // The text maps are small and come with the fonts; the file is read a block at a time to find them.
    static const QByteArray head = "/CMapName /Adobe-Identity-UCS def";
    static const QByteArray tail = "endcmap";
    constexpr qint64 kBlock = 4 << 20;
    const qint64 size = file.size();
    QHash<char16_t, char16_t> lookAlikes;
    bool looked = false;
    qint64 from = 0;
    while (from < size) {
        if (!file.seek(from))
            return failed();
        // Each read overlaps the next block by the header's length, so a header that straddles a
        // block boundary is still found. A hit starting at or after kBlock is skipped here and
        // picked up by the next block.
        const QByteArray block = file.read(kBlock + head.size());
        if (block.isEmpty())
            return failed();
        qsizetype hit = block.indexOf(head);
        if (hit < 0 || hit >= kBlock) {
            from += kBlock;
            continue;
        }
        const qint64 mapStart = from + hit;
        if (!file.seek(mapStart))
            return failed();
        // At most 16 MiB is read from the map header onward.
        QByteArray cmap = file.read(qMin<qint64>(size - mapStart, 16 << 20));
        const qsizetype mapEnd = cmap.indexOf(tail);
        // With no "endcmap" after the header, scanning of the rest of the file stops.
        if (mapEnd < 0)
            break; // not a map this writer made
        cmap.truncate(mapEnd);
        // The look-alike tables are built only once, and only when the file has a map.
        if (!looked) {
            lookAlikes = LookAlikes(families);
            looked = true;
        }
        if (RepairCMap(cmap, lookAlikes) > 0) {
            if (!file.seek(mapStart) || file.write(cmap) != cmap.size())
                return failed();
        }
        // Scanning resumes just after the map's end.
        from = mapStart + mapEnd;
    }
    if (!file.flush())
        return failed();
    return true;
}
