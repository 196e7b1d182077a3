// A workbook of 100,000 rows read as the program reads a word list, against the same
// rows as CSV through the same function.
#include "AnkiDeckBuilder.h"
#include "BenchData.h"
#include "BenchPaired.h"
#include "BenchStats.h"

#include "DelimitedText.h"
#include "WordListFile.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

constexpr int kSheetRows = 100000;

// HTML escaping serves for XML as well: &lt;, &gt;, &amp; and &quot; are all predefined there.
QByteArray Escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// The workbook as a sheet program writes it: every text once in the shared strings,
// the cells referring to them by number, a bold header row above.
void WriteWorkbook(const QString &path, const QStringList &lines)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    QByteArray strings = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst " + ns + ">";
    // The header cells refer to strings 0 and 1. Their s="1" selects the second entry of cellXfs
    // in styles.xml, whose font is the bold one; the data cells have no style, and this is how the
    // reader can tell the header from them.
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet " + ns
        + "><sheetData><row r=\"1\" spans=\"1:2\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\" "
          "t=\"s\"><v>1</v></c></row>";
    strings += "<si><t>Term</t></si><si><t>Translation</t></si>";
    // The number of the next shared string; 0 and 1 are the header's, as row 1 is. The third line,
    // for example, lands in row 4 with strings 6 and 7.
    int index = 2;
    int row = 2;
    for (const QString &line : lines) {
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        const QByteArray r = QByteArray::number(row++);
        // Two strings are added for every line, even if the text occurred before, so the numbering
        // follows from the position alone. The order must match the cells below: term first, then
        // translation.
        strings += "<si><t>" + Escaped(line.left(hash)) + "</t></si><si><t>" + Escaped(line.mid(hash + 1)) + "</t></si>";
        sheet += "<row r=\"" + r + "\" spans=\"1:2\"><c r=\"A" + r + "\" t=\"s\"><v>" + QByteArray::number(index)
            + "</v></c><c r=\"B" + r + "\" t=\"s\"><v>" + QByteArray::number(index + 1) + "</v></c></row>";
        index += 2;
    }
    strings += "</sst>";
    sheet += "</sheetData></worksheet>";
    // The parts find each other by relationship: _rels/.rels leads to the workbook, whose sheet
    // names rId1, and workbook.xml.rels resolves that to sheet1.xml. Strings and styles hang on
    // rId2 and rId3. Renaming a part or an id means changing both ends.
    AnkiDeck::WriteZip(
        path,
        {{"[Content_Types].xml",
          "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
          "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" ContentType=\"application/"
          "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/></Types>"},
         {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                         "<Relationship Id=\"rId1\" Type=\"" + relNs + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                         "</Relationships>"},
         {"xl/_rels/workbook.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" + relNs + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
          "<Relationship Id=\"rId2\" Type=\"" + relNs + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
          "<Relationship Id=\"rId3\" Type=\"" + relNs + "/styles\" Target=\"styles.xml\"/></Relationships>"},
         {"xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"" + relNs + "\"><sheets><sheet name=\"Words\" "
                             "sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/styles.xml", "<styleSheet " + ns + "><fonts count=\"2\"><font/><font><b/></font></fonts><cellXfs "
                           "count=\"2\"><xf fontId=\"0\"/><xf fontId=\"1\"/></cellXfs></styleSheet>"},
         {"xl/sharedStrings.xml", strings},
         {"xl/worksheets/sheet1.xml", sheet}});
}

void BM_SheetReadPaired(benchmark::State &state)
{
    const QString workbook = BenchData::PathOf("words-100k.xlsx");
    const QString csv = BenchData::PathOf("words-100k.csv");
    const QStringList lines = BenchData::Entries(kSheetRows);
    // A file that exists is used as it is, also from an earlier run. After a change to
    // WriteWorkbook() or to the generated entries, delete the old workbook and CSV, or the old
    // content is measured.
    if (!QFile::exists(workbook))
        WriteWorkbook(workbook, lines);
    if (!QFile::exists(csv)) {
        QStringList rows = lines;
        // The same rows, the header included, as a sheet program saves them as CSV.
        rows.prepend(QStringLiteral("Term#Translation"));
        QFile file(csv);
        if (file.open(QIODevice::WriteOnly))
            file.write(WriteDelimitedWordLines(rows, QLatin1Char(',')));
    }
    // Declared outside the measured work, so the last text of each side is left for the comparison
    // after timing.
    QString fromSheet;
    QString fromCsv;
    Paired paired;
    paired.Measure(state, [&] { fromSheet = ReadWordFileText(workbook); }, [&] { fromCsv = ReadWordFileText(csv); });
    // The CSV keeps its header row, which the workbook marks bold and skips.
    if (fromSheet.isEmpty() || QStringLiteral("Term#Translation\n") + fromSheet != fromCsv.trimmed())
        state.SkipWithError("the workbook did not give the CSV file's lines");
    // Seconds times 1e3 give milliseconds: best times of 0.04 s and 0.02 s show as sheet_ms 40,
    // csv_ms 20 and ratio 2, the workbook taking twice as long.
    paired.Report(state, "sheet", "csv", 1e3, "_ms");
    state.counters["workbook_MB"] = double(QFile(workbook).size()) / 1e6;
}
// Manual time is required because Paired::Measure() sets each iteration's time itself. The fixed
// 10 iterations give each side ten tries for its fastest time.
BENCHMARK(BM_SheetReadPaired)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(WithMinimum);

} // namespace
