// The xlsx sheet reader under libFuzzer: the input is the XML of a workbook's one sheet, read in small pieces
// so that it crosses many of them. No input may crash the reader, upset a sanitizer or keep it from ending.
#include "import/XlsxSheet.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <zip.h>

namespace {
const QString& inputFile()
{
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_xlsxsheet_%1.xlsx").arg(::getpid());
    return path;
}

void removeInputFile()
{
    QFile::remove(inputFile());
}

bool add(zip_t* zip, const char* name, const char* data, size_t size)
{
    zip_source_t* source = zip_source_buffer(zip, data, size, 0);
    if (source && zip_file_add(zip, name, source, ZIP_FL_OVERWRITE) >= 0)
        return true;
    zip_source_free(source);
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool cleanup = std::atexit(removeInputFile) == 0;
    (void)cleanup;
    static const char workbook[] = "<workbook xmlns:r=\"r\"><sheets><sheet name=\"export\" r:id=\"rId1\"/></sheets>"
                                   "</workbook>";
    static const char relations[] = "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                                    "</Relationships>";
    zip_t* zip = zip_open(QFile::encodeName(inputFile()).constData(), ZIP_CREATE | ZIP_TRUNCATE, nullptr);
    if (!zip || !add(zip, "xl/workbook.xml", workbook, sizeof workbook - 1)
        || !add(zip, "xl/_rels/workbook.xml.rels", relations, sizeof relations - 1)
        || !add(zip, "xl/worksheets/sheet1.xml", reinterpret_cast<const char*>(data), size) || zip_close(zip) != 0) {
        std::fprintf(stderr, "cannot write the workbook\n");
        std::abort();
    }

    TXlsxSheet sheet;
    sheet.SetChunkBytes(1 + qint64(size % 61));
    if (!sheet.Open(inputFile())) {
        std::fprintf(stderr, "the workbook around the sheet is refused: %s\n", qPrintable(sheet.ErrorString()));
        std::abort();
    }
    qint64 rows = 0;
    while (sheet.Next() == TRecordSource::crRecord) {
        for (int i = 0; i < sheet.FieldCount(); ++i)
            (void)sheet.Field(i).size();
        // Every row takes at least its own start tag from the input.
        if (++rows > qint64(size)) {
            std::fprintf(stderr, "more rows than bytes\n");
            std::abort();
        }
    }
    return 0;
}
