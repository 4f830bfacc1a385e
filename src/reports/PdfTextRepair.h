#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

/// Makes the text of a PDF that Qt wrote read as the characters that were drawn.
///
/// Chinese fonts often draw a radical (U+2E80 to U+2FDF: ⻛, ⾐, ⻉ ...) and the common character it looks like
/// (风, 衣, 贝) with one glyph. Qt's PDF writer names each embedded glyph's character by looking the glyph up
/// in the font's character map from the lowest code point up, so such a glyph is named by the radical: the
/// page looks right, but searching it finds nothing and copying it gives the radicals. Repair rewrites each
/// character named in the file's text maps (ToUnicode CMaps) that the fonts draw with the glyph of a unified
/// ideograph as that ideograph. The entries keep their length, so the file's offsets stay as they are.
/// Needs a QGuiApplication (fonts); any one thread at a time.
namespace PdfTextRepair {
/// Per radical code point, the unified ideograph the first of `families` that has both draws with the same
/// glyph.
QHash<char16_t, char16_t> LookAlikes(const QStringList& families);
/// Rewrites the text maps of a finished PDF in place. False, with the reason, when the file cannot be read or
/// written.
bool Repair(const QString& pdfFile, const QStringList& families, QString* error = nullptr);
/// The same on the bytes of a text map: the number of entries rewritten.
int RepairCMap(QByteArray& cmap, const QHash<char16_t, char16_t>& lookAlikes);
} // namespace PdfTextRepair
