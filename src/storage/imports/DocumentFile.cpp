#include "DocumentFile.h"

#include "OfficeXml.h"
#include "ZipArchive.h"

#include <QXmlStreamReader>

namespace {

const QString kDocument = QStringLiteral("document");
const QString kOfficeNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");

void AddParagraph(QStringList &lines, const QString &paragraph)
{
    lines.append(paragraph.split(QLatin1Char('\n')));
}

// A table row's line: its cells joined by "#", without empty cells at the end.
QString RowLine(QStringList cells)
{
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells.join(QLatin1Char('#'));
}

// ---- OOXML ----

// Elements whose text is not the body's: alternatives to what is shown, text boxes,
// deleted and moved-away runs, field codes, and properties (which hold none).
bool IsSkippedWordElement(QStringView name)
{
    return name == QLatin1String("Fallback") || name == QLatin1String("txbxContent") || name == QLatin1String("del")
        || name == QLatin1String("moveFrom")
        || name == QLatin1String("instrText") || name == QLatin1String("delText") || name == QLatin1String("rPr")
        || name == QLatin1String("pPr") || name == QLatin1String("footnoteReference")
        || name == QLatin1String("commentReference");
}

// What a paragraph's elements other than its text runs add: tabs, breaks and hyphens;
// the skipped ones nothing.
bool TakeWordElement(QStringView name, QString &text)
{
    if (IsSkippedWordElement(name))
        return true;
    if (name == QLatin1String("tab")) {
        text += QLatin1Char('\t');
        return true;
    }
    if (name == QLatin1String("br") || name == QLatin1String("cr")) {
        // A page or column break ends the line as a line break does.
        text += QLatin1Char('\n');
        return true;
    }
    if (name == QLatin1String("noBreakHyphen")) {
        text += QChar(0x2011);
        return true;
    }
    return false;
}

// The text of a paragraph (w:p) at its start element; ends on its end element.
QString ReadWordParagraph(QXmlStreamReader &xml)
{
    return ReadOoxmlRuns(xml, TakeWordElement);
}

// The text of a table cell (w:tc): its paragraphs, nested tables' included, joined by
// a blank.
QString ReadWordCell(QXmlStreamReader &xml)
{
    return ReadCellParagraphs(
        xml,
        [](QStringView name) {
            if (name == QLatin1String("p"))
                return CellChild::Paragraph;
            if (IsSkippedWordElement(name) || name == QLatin1String("tcPr"))
                return CellChild::Skipped;
            return CellChild::Container;
        },
        [](QXmlStreamReader &xml) { return OneLine(ReadWordParagraph(xml)); });
}

// What an element inside a table is to ReadTableRows.
enum class TablePart
{
    Row,
    Cell,
    Skipped,
    Container,   // read on inside
};

// A table at its start element: a line a row, of the cells as `cell` reads them.
void ReadTableRows(QXmlStreamReader &xml, QStringList &lines, TablePart (*partOf)(QStringView name),
                   QString (*cell)(QXmlStreamReader &xml))
{
    QStringList cells;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            switch (partOf(xml.name())) {
            case TablePart::Cell:
                cells.append(cell(xml));
                break;
            case TablePart::Skipped:
                xml.skipCurrentElement();
                break;
            case TablePart::Row:
                cells.clear();
                ++depth;
                break;
            case TablePart::Container:
                ++depth;
                break;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (partOf(xml.name()) == TablePart::Row)
                lines.append(RowLine(cells));
            --depth;
        }
    }
}

// A table (w:tbl) at its start element: a line a row.
void ReadWordTable(QXmlStreamReader &xml, QStringList &lines)
{
    ReadTableRows(
        xml, lines,
        [](QStringView name) {
            if (name == QLatin1String("tc"))
                return TablePart::Cell;
            if (name == QLatin1String("tr"))
                return TablePart::Row;
            if (name == QLatin1String("tblPr") || name == QLatin1String("tblGrid") || name == QLatin1String("trPr"))
                return TablePart::Skipped;
            return TablePart::Container;
        },
        ReadWordCell);
}

// ---- OpenDocument ----

// A table (table:table) at its start element: a line a row; merged-away cells are
// not cells of their own.
void ReadOdfTable(QXmlStreamReader &xml, QStringList &lines)
{
    ReadTableRows(
        xml, lines,
        [](QStringView name) {
            if (name == QLatin1String("table-cell"))
                return TablePart::Cell;
            if (name == QLatin1String("table-row"))
                return TablePart::Row;
            if (name == QLatin1String("covered-table-cell") || name == QLatin1String("table-column"))
                return TablePart::Skipped;
            return TablePart::Container;
        },
        ReadOdfCellText);
}

// What an OpenDocument text's body holds that is not its text: tracked deletions,
// forms, declarations and generated indexes.
bool IsSkippedOdfElement(QStringView name)
{
    return name == QLatin1String("tracked-changes") || name == QLatin1String("forms")
        || name == QLatin1String("sequence-decls") || name == QLatin1String("variable-decls")
        || name == QLatin1String("user-field-decls") || name == QLatin1String("table-of-content")
        || name == QLatin1String("alphabetical-index") || name == QLatin1String("illustration-index")
        || name == QLatin1String("bibliography") || name == QLatin1String("frame")
        || name == QLatin1String("annotation") || name == QLatin1String("note");
}

} // namespace

QStringList ReadOoxmlDocumentLines(const ZipArchive &zip, const QString &documentPart)
{
    const QByteArray bytes = zip.Read(documentPart, kDocument);
    QXmlStreamReader xml(bytes);
    QStringList lines;
    bool inBody = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == QLatin1String("body"))
            inBody = true;
        else if (!inBody)
            continue;
        else if (name == QLatin1String("p"))
            AddParagraph(lines, ReadWordParagraph(xml));
        else if (name == QLatin1String("tbl"))
            ReadWordTable(xml, lines);
        else if (name == QLatin1String("sectPr") || IsSkippedWordElement(name))
            xml.skipCurrentElement();
        // Anything else (content controls, custom XML) holds paragraphs: read on inside.
    }
    CheckXml(xml, kDocument);
    return lines;
}

QStringList ReadOdfTextLines(const ZipArchive &zip)
{
    const QByteArray bytes = zip.Read(QStringLiteral("content.xml"), kDocument);
    QXmlStreamReader xml(bytes);
    QStringList lines;
    bool inText = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == QLatin1String("text") && xml.namespaceUri() == kOfficeNamespace)
            inText = true;
        else if (!inText)
            continue;
        else if (name == QLatin1String("p") || name == QLatin1String("h"))
            AddParagraph(lines, ReadOdfParagraph(xml));
        else if (name == QLatin1String("table"))
            ReadOdfTable(xml, lines);
        else if (IsSkippedOdfElement(name))
            xml.skipCurrentElement();
        // Lists, sections and the like hold paragraphs: read on inside.
    }
    CheckXml(xml, kDocument);
    return lines;
}
