/*
 * Turns the first sheet of an OOXML workbook or an OpenDocument spreadsheet into word list lines,
 * the first column being the term and the second the translation. Both readers go through the
 * sheet's XML once, gather the rows that hold text and only then pass them to a LineCollector,
 * because the mark of a header row can stand after the rows. Bold cells also make a header, so
 * styles have to be known before the cells. OOXML cells store bare numbers, which
 * FormatSheetNumber writes out by their format code; OpenDocument cells carry their text as
 * paragraphs.
 */
#include "SheetFile.h"

#include "NoteFieldText.h"

#include "FileFormatError.h"
#include "OfficeXml.h"
#include "ZipArchive.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The most lines a sheet gives: a sheet program's own row limit. Repeated rows of an
// OpenDocument sheet could otherwise claim billions.
constexpr qint64 kMaxRows = 1 << 20;

const QString kSheet = QStringLiteral("sheet");

// The two cells of a row that make a line, and whether each that holds text is bold.
struct Row
{
    QString term;
    QString translation;
    bool termBold = false;
    bool translationBold = false;

    bool Empty() const { return term.isEmpty() && translation.isEmpty(); }
    // An empty half does not count against the row: a bold term beside an empty translation is
    // bold throughout. An empty row is not.
    bool AllBold() const
    {
        return !Empty() && (term.isEmpty() || termBold) && (translation.isEmpty() || translationBold);
    }
    // The halves are separate cells: a "#" in the term must not split the line.
    QString Line() const
    {
        QString line = term;
        // Works on the copy, so the cell's own text stays as it was. Only the term is protected:
        // the "#" added below is then the first one in the line, and any in the translation come
        // after it.
        ProtectTermHashes(line);
        if (!translation.isEmpty())
            line += QLatin1Char('#') + translation;
        return line;
    }
};

// Adds the row's line unless it is empty or the header (the first row that is not
// empty, when it is bold throughout or marked).
class LineCollector
{
public:
    // Only the first row with text can be dropped as a header, so a marked row below a title row
    // stays an ordinary line. `times` is how often the sheet repeats the row.
    void Add(Row &row, bool markedHeader, qint64 times = 1)
    {
        if (row.Empty())
            return;
        const bool first = !m_seenFirst;
        m_seenFirst = true;
        if (first && (markedHeader || row.AllBold())) {
            // One copy of a repeated header goes, not all: with `times` 3, two lines are still
            // added.
            if (--times <= 0)
                return;
        }
        const QString line = row.Line();
        // The limit counts the lines gathered from earlier rows too, so no repeat count can bring
        // the list above 1,048,576 lines.
        for (; times > 0 && qint64(m_lines.size()) < kMaxRows; --times)
            m_lines.append(line);
    }

    // Moves the lines out of the collector, so it has to be the last call.
    QStringList Take() { return std::move(m_lines); }

private:
    QStringList m_lines;
    bool m_seenFirst = false;
};

// ---- OOXML ----

// A cell reference's column ("B12" -> 1); -1 when it has none.
int ColumnOf(QStringView reference)
{
    int column = 0;
    qsizetype i = 0;
    // Reads the letters as a number of base 26 with A as 1: "AA" is 1 * 26 + 1 = 27, so column 26
    // when counted from 0. Stopping after four letters keeps the sum far from overflow.
    for (; i < reference.size() && i < 4 && reference[i].isLetter(); ++i)
        column = column * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
    return i == 0 ? -1 : column - 1;
}

// A cell reference's row ("B12" -> 12); 0 when it has none.
qint64 RowOf(QStringView reference)
{
    qsizetype i = 0;
    while (i < reference.size() && reference[i].isLetter())
        ++i;
    // Text that is no number gives 0 as well. A "$" has to be removed beforehand: "$A$1" does not
    // start with a letter and would give 0.
    return reference.mid(i).toLongLong();
}

QStringView Attribute(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    return attributes.value(name);
}

// The text of an OOXML string item (<si> or <is>): its runs' <t> joined; the phonetic
// readings (<rPh>) are not shown in the cell and left out.
QString ReadStringItem(QXmlStreamReader &xml)
{
    return ReadOoxmlRuns(xml, [](QStringView name, QString &) {
        return name == QLatin1String("rPh") || name == QLatin1String("phoneticPr");
    });
}

QStringList ReadSharedStrings(const ZipArchive &zip, const QString &part)
{
    QStringList strings;
    if (part.isEmpty())
        return strings;
    const QByteArray bytes = zip.ReadIfPresent(part, QStringLiteral("shared strings"));
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        // Cells name a shared string by its position, so empty items are added too; leaving one
        // out would shift the strings after it.
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si"))
            strings.append(ReadStringItem(xml));
    }
    if (!bytes.isEmpty())
        CheckXml(xml, QStringLiteral("shared strings"));
    return strings;
}

// The built-in number formats a sheet names by number alone.
QString BuiltInFormat(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: case 37: case 38: return QStringLiteral("#,##0");
    case 4: case 39: case 40: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 14: return QStringLiteral("yyyy-mm-dd");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy-mm-dd h:mm");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    // Any other id, 0 included, gives an empty format, which FormatSheetNumber writes as a plain
    // number.
    default: return {};
    }
}

// What a cell style (an entry of cellXfs) gives a cell.
struct CellStyle
{
    bool bold = false;
    QString format;
};

// Collects number formats and fonts in local tables and looks them up as soon as a cell style
// names them. This relies on the order the standard sets for the part, with numFmts and fonts
// before cellXfs. The result keeps the file's order, because a cell names its style by index.
std::vector<CellStyle> ReadStyles(const ZipArchive &zip, const QString &part)
{
    std::vector<CellStyle> styles;
    if (part.isEmpty())
        return styles;
    const QByteArray bytes = zip.ReadIfPresent(part, QStringLiteral("styles"));
    QXmlStreamReader xml(bytes);
    QHash<int, QString> formats;
    std::vector<bool> boldFonts;
    // The section being read, since element names recur: <xf> also stands in cellStyleXfs and
    // <font> also in dxfs. Counting those would shift the indexes of fonts and styles.
    QString sectionName;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            if (xml.name() == sectionName)
                sectionName.clear();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        if (name == QLatin1String("numFmts") || name == QLatin1String("fonts") || name == QLatin1String("cellXfs")
            || name == QLatin1String("cellStyleXfs") || name == QLatin1String("dxfs")) {
            sectionName = name.toString();
        } else if (name == QLatin1String("numFmt") && sectionName == QLatin1String("numFmts")) {
            formats.insert(Attribute(attributes, QLatin1String("numFmtId")).toInt(),
                           Attribute(attributes, QLatin1String("formatCode")).toString());
        } else if (name == QLatin1String("font") && sectionName == QLatin1String("fonts")) {
            // Fonts that are not bold get an entry too, as styles name fonts by index; a <b>
            // inside the font then changes the last entry.
            boldFonts.push_back(false);
        } else if (name == QLatin1String("b") && sectionName == QLatin1String("fonts") && !boldFonts.empty()) {
            const QStringView value = Attribute(attributes, QLatin1String("val"));
            // <b/> without a value means bold, while <b val="0"/> switches it off.
            boldFonts.back() = value.isEmpty() || value == QLatin1String("1") || value == QLatin1String("true");
        } else if (name == QLatin1String("xf") && sectionName == QLatin1String("cellXfs")) {
            CellStyle style;
            const int font = Attribute(attributes, QLatin1String("fontId")).toInt();
            style.bold = font >= 0 && size_t(font) < boldFonts.size() && boldFonts[size_t(font)];
            const int format = Attribute(attributes, QLatin1String("numFmtId")).toInt();
            // A format defined in the file wins over the built-in one with the same id.
            style.format = formats.contains(format) ? formats.value(format) : BuiltInFormat(format);
            styles.push_back(style);
        }
    }
    if (!bytes.isEmpty())
        CheckXml(xml, QStringLiteral("styles"));
    return styles;
}

// The first row of a range ("A1:C20" -> 1).
qint64 FirstRowOf(QStringView range)
{
    // Without a colon indexOf gives -1, and left(-1) keeps the whole text, so a range of a single
    // cell such as "A1" works too.
    return RowOf(range.left(range.indexOf(QLatin1Char(':'))));
}

// The row a table of the sheet marks as its header (the first of its range unless
// it says it has none), or 0.
qint64 TableHeaderRow(const ZipArchive &zip, const QString &part)
{
    const QByteArray bytes = zip.ReadIfPresent(part, QStringLiteral("table"));
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("table")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            const QStringView count = attributes.value(QLatin1String("headerRowCount"));
            // A missing headerRowCount stands for one header row, so only a stated 0 rules the
            // header out.
            if (!count.isEmpty() && count.toInt() == 0)
                return 0;
            return FirstRowOf(attributes.value(QLatin1String("ref")));
        }
    }
    return 0;
}

// The relationship id of an element (the r:id of <sheet> or <tablePart>), whatever
// the prefix and the namespace's version.
QString RelationshipIdOf(const QXmlStreamAttributes &attributes)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        // The namespace is what tells r:id from a plain "id" attribute, which has none.
        if (attribute.name() == QLatin1String("id") && !attribute.namespaceUri().isEmpty())
            return attribute.value().toString();
    }
    return {};
}

struct Workbook
{
    // A relationship id, not a part name; empty when the workbook lists no sheet.
    QString firstSheetId;
    // Whether day 0 is 1 January 1904; FormatSheetNumber needs it to turn serial days into dates.
    bool date1904 = false;
};

Workbook ReadWorkbook(const ZipArchive &zip, const QString &part)
{
    const QByteArray bytes = zip.Read(part, QStringLiteral("workbook"));
    QXmlStreamReader xml(bytes);
    Workbook workbook;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const QStringView value = xml.attributes().value(QLatin1String("date1904"));
            workbook.date1904 = value == QLatin1String("1") || value == QLatin1String("true");
        } else if (xml.name() == QLatin1String("sheet")) {
            workbook.firstSheetId = RelationshipIdOf(xml.attributes());
            // workbookPr stands before the sheets in the standard's order, so date1904 is already
            // known when the first sheet ends the loop.
            break;
        }
    }
    CheckXml(xml, QStringLiteral("workbook"));
    return workbook;
}

bool IsTrue(QStringView value)
{
    return value == QLatin1String("1") || value == QLatin1String("true");
}

} // namespace

// Follows the references from the workbook to its first sheet and from there, through the sheet's
// own relationships, to its tables. Strings and styles are loaded before the sheet, because its
// cells hold only indexes into them. In the loop the start of <c> sets up the state of a cell, <v>
// or <is> fills it, and the end of <c> turns it into text for the row.
QStringList ReadOoxmlWorkbookLines(const ZipArchive &zip, const QString &workbookPart)
{
    const OoxmlRelationships relationships = ReadOoxmlRelationships(zip, workbookPart);
    const Workbook workbook = ReadWorkbook(zip, workbookPart);
    const QString sheetPart = relationships.targets.value(workbook.firstSheetId);
    if (workbook.firstSheetId.isEmpty() || sheetPart.isEmpty())
        throw FileFormatError(QStringLiteral("Its workbook holds no sheet"));
    const QStringList strings = ReadSharedStrings(zip, relationships.TargetOfType(QStringLiteral("sharedStrings")));
    const std::vector<CellStyle> styles = ReadStyles(zip, relationships.TargetOfType(QStringLiteral("styles")));
    const OoxmlRelationships sheetRelationships = ReadOoxmlRelationships(zip, sheetPart);

    const QByteArray bytes = zip.Read(sheetPart, kSheet);
    QXmlStreamReader xml(bytes);
    // Kept with their row numbers until the sheet is read, because autoFilter and tablePart follow
    // the rows.
    std::vector<std::pair<qint64, Row>> rows;
    qint64 headerRow = 0;
    qint64 rowNumber = 0;
    Row row;
    bool inRow = false;
    // The cell being read.
    int column = -1;
    // The place of a cell that has no reference: right after the cell before it.
    int nextColumn = 0;
    QString type;
    // Points into `styles`, which does not change during the loop; null when the cell's index is
    // out of range.
    const CellStyle *style = nullptr;
    QString value;
    QString inlineText;
    bool hasInline = false;
    bool inValue = false;

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = xml.name();
            if (name == QLatin1String("c")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView reference = attributes.value(QLatin1String("r"));
                // A reference without letters leaves `column` at -1, and the tests for column >= 0
                // below then keep the cell's content out of the row.
                column = reference.isEmpty() ? nextColumn : ColumnOf(reference);
                nextColumn = column + 1;
                // Cells from the third column on are passed over whole, their end element
                // included, so the EndElement branch does not see them.
                if (column > 1) {
                    xml.skipCurrentElement();
                    column = -1;
                    break;
                }
                type = attributes.value(QLatin1String("t")).toString();
                const QStringView s = attributes.value(QLatin1String("s"));
                const int styleIndex = s.isEmpty() ? 0 : s.toInt();
                style = styleIndex >= 0 && size_t(styleIndex) < styles.size() ? &styles[size_t(styleIndex)] : nullptr;
                // Cleared for each cell, since one without <v> or <is> would otherwise take over
                // the text of the cell before it.
                value.clear();
                inlineText.clear();
                hasInline = false;
            } else if (name == QLatin1String("v") && column >= 0) {
                inValue = true;
            } else if (name == QLatin1String("is") && column >= 0) {
                inlineText = ReadStringItem(xml);
                hasInline = true;
            } else if (name == QLatin1String("f")) {
                // The formula itself; its last result is in <v>.
                xml.skipCurrentElement();
            } else if (name == QLatin1String("row")) {
                inRow = true;
                const QStringView r = xml.attributes().value(QLatin1String("r"));
                // A row may leave out its number and then follows the one before it.
                rowNumber = r.isEmpty() ? rowNumber + 1 : r.toLongLong();
                nextColumn = 0;
                row = Row();
            } else if (name == QLatin1String("autoFilter")) {
                // A filter wins over a table: its row is stored without a test, while a table is
                // looked at only as long as no header row is known.
                headerRow = FirstRowOf(xml.attributes().value(QLatin1String("ref")));
            } else if (name == QLatin1String("tablePart") && headerRow == 0) {
                headerRow = TableHeaderRow(zip, sheetRelationships.targets.value(RelationshipIdOf(xml.attributes())));
            }
            break;
        }
        case QXmlStreamReader::Characters:
            // The reader may deliver one text in several pieces, so they are appended.
            if (inValue)
                value += xml.text();
            break;
        case QXmlStreamReader::EndElement: {
            const QStringView name = xml.name();
            if (name == QLatin1String("v")) {
                inValue = false;
            } else if (name == QLatin1String("c") && column >= 0) {
                QString text;
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    // Here <v> holds an index into the shared strings; one that is no number or
                    // out of range leaves the cell empty.
                    const int index = value.toInt(&ok);
                    if (ok && index >= 0 && index < strings.size())
                        text = strings.at(index);
                } else if (type == QLatin1String("inlineStr")) {
                    text = hasInline ? inlineText : value;
                } else if (type == QLatin1String("b")) {
                    text = value.isEmpty() ? QString() : IsTrue(value) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                    text = value;
                } else if (!value.isEmpty()) {
                    // A number ("n", the default) or an ISO date ("d").
                    bool ok = false;
                    // A number goes through the style's format, so 0.5 with "0%" gives "50%". An
                    // ISO date does not parse as a number and is taken as it stands.
                    const double number = value.toDouble(&ok);
                    text = ok ? FormatSheetNumber(number, style ? style->format : QString(), workbook.date1904) : value;
                }
                // A line break inside a cell would split the word list line.
                text = OneLine(text);
                if (column == 0) {
                    row.term = text;
                    row.termBold = style && style->bold;
                } else {
                    row.translation = text;
                    row.translationBold = style && style->bold;
                }
                column = -1;
            } else if (name == QLatin1String("row") && inRow) {
                inRow = false;
                // `row` is moved from here; the next <row> assigns a fresh one before its cells
                // are read.
                if (!row.Empty())
                    rows.emplace_back(rowNumber, std::move(row));
            }
            break;
        }
        default:
            break;
        }
    }
    // Checked before the lines are built, so a sheet that breaks off in the middle gives an error
    // and not half a list.
    CheckXml(xml, kSheet);

    LineCollector lines;
    for (auto &[number, cells] : rows)
        lines.Add(cells, number == headerRow);
    return lines.Take();
}

// ---- OpenDocument ----

namespace {

// Attributes are looked up by namespace because the prefix is the file's own choice.
const QString kTableNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kStyleNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:style:1.0");
const QString kFoNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0");

// Cell styles by name: their parent and whether they set the weight bold (or not).
struct OdfStyle
{
    QString parent;
    int bold = -1;   // -1: inherited
};
using OdfStyles = QHash<QString, OdfStyle>;

// Weights come as names or as numbers: "bold" and numbers from 600 count as bold, while "normal"
// does not parse as a number and gives false.
bool IsBoldWeight(QStringView weight)
{
    if (weight == QLatin1String("bold"))
        return true;
    bool ok = false;
    const int value = weight.toInt(&ok);
    return ok && value >= 600;
}

// Reads the style at its start element (style:style) into `styles`.
void ReadOdfStyle(QXmlStreamReader &xml, OdfStyles &styles)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    const QString name = attributes.value(kStyleNamespace, QLatin1String("name")).toString();
    OdfStyle style;
    style.parent = attributes.value(kStyleNamespace, QLatin1String("parent-style-name")).toString();
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (xml.name() == QLatin1String("text-properties")) {
                const QStringView weight = xml.attributes().value(kFoNamespace, QLatin1String("font-weight"));
                // Without a stated weight `bold` stays -1 and IsBoldStyle asks the parent; a
                // stated normal weight sets 0 and ends that search.
                if (!weight.isEmpty())
                    style.bold = IsBoldWeight(weight) ? 1 : 0;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // Replaces a style of the same name, so a style from content.xml, which is read later, wins
    // over one from styles.xml.
    styles.insert(name, style);
}

bool IsBoldStyle(const OdfStyles &styles, QString name)
{
    // Climbs through the parents until one states a weight. The limit of 32 steps ends the search
    // when styles name each other in a circle; the answer is then false.
    for (int hops = 0; hops < 32 && !name.isEmpty(); ++hops) {
        const auto it = styles.constFind(name);
        if (it == styles.cend())
            return false;
        if (it->bold >= 0)
            return it->bold == 1;
        name = it->parent;
    }
    return false;
}

void ReadOdfStyles(const QByteArray &bytes, OdfStyles &styles)
{
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("style")
            && xml.namespaceUri() == kStyleNamespace)
            ReadOdfStyle(xml, styles);
    }
    CheckXml(xml, QStringLiteral("styles"));
}

qint64 Repeated(const QXmlStreamAttributes &attributes, QLatin1String name)
{
    const qint64 count = attributes.value(kTableNamespace, name).toLongLong();
    // A missing or unreadable count gives 0 and is read as 1. There is no upper bound here, so
    // loops over the count need their own.
    return count < 1 ? 1 : count;
}

} // namespace

QStringList ReadOdfSpreadsheetLines(const ZipArchive &zip)
{
    OdfStyles styles;
    const QByteArray styleBytes = zip.ReadIfPresent(QStringLiteral("styles.xml"), QStringLiteral("styles"));
    if (!styleBytes.isEmpty())
        ReadOdfStyles(styleBytes, styles);

    const QByteArray bytes = zip.Read(QStringLiteral("content.xml"), kSheet);
    QXmlStreamReader xml(bytes);
    // The first sheet's rows that hold text, with their numbers: whether the first is a
    // header can depend on a filter range stated after all the sheets.
    struct NumberedRow
    {
        qint64 number;
        Row row;
        // The row stood inside table-header-rows.
        bool marked;
        // How many rows of the sheet the entry stands for; `number` is the first of them.
        qint64 repeat;
    };
    std::vector<NumberedRow> rows;
    QString sheetName;
    qint64 filterHeaderRow = 0;
    bool inTable = false;
    // Set at the end of the first sheet; from then on further sheets are skipped and filter ranges
    // are looked at.
    bool tableDone = false;
    bool inHeaderRows = false;
    std::vector<QString> columnStyles;   // the first two columns' default cell styles
    Row row;
    int column = 0;
    qint64 rowNumber = 1;
    qint64 rowRepeat = 1;
    QString rowStyle;

    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.name();
            if (name == QLatin1String("style") && xml.namespaceUri() == kStyleNamespace) {
                ReadOdfStyle(xml, styles);
            } else if (name == QLatin1String("table") && xml.namespaceUri() == kTableNamespace) {
                // Later sheets, and tables inside a cell's drawing, are not read.
                if (inTable || tableDone) {
                    xml.skipCurrentElement();
                    continue;
                }
                inTable = true;
                sheetName = xml.attributes().value(kTableNamespace, QLatin1String("name")).toString();
            } else if (name == QLatin1String("database-range") && tableDone) {
                // A filter on the first sheet whose range has a header row (the default).
                const QXmlStreamAttributes attributes = xml.attributes();
                if (attributes.value(kTableNamespace, QLatin1String("display-filter-buttons")) != QLatin1String("true")
                    || attributes.value(kTableNamespace, QLatin1String("contains-header")) == QLatin1String("false"))
                    continue;
                QString start = attributes.value(kTableNamespace, QLatin1String("target-range-address")).toString();
                // Keeps the range's first cell: "'My List'.$A$3:'My List'.$C$20" becomes "'My
                // List'.$A$3". The last dot then parts sheet and cell, the sheet loses its quotes
                // to give "My List", and "A3" gives row 3.
                start.truncate(start.indexOf(QLatin1Char(':')) < 0 ? start.size() : start.indexOf(QLatin1Char(':')));
                const qsizetype dot = start.lastIndexOf(QLatin1Char('.'));
                // Without a dot `dot` is -1; raising it to 0 gives an empty sheet name, where
                // left(-1) would keep the whole text.
                QString sheet = start.left(std::max<qsizetype>(dot, 0)).remove(QLatin1Char('$'));
                if (sheet.size() >= 2 && sheet.startsWith(QLatin1Char('\'')) && sheet.endsWith(QLatin1Char('\'')))
                    sheet = sheet.mid(1, sheet.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
                // Ranges on other sheets do not count, and the first fitting range that gives a
                // row number wins.
                if (sheet == sheetName && filterHeaderRow == 0)
                    filterHeaderRow = RowOf(start.mid(dot + 1).remove(QLatin1Char('$')));
            } else if (!inTable) {
                continue;
            } else if (name == QLatin1String("table-header-rows")) {
                inHeaderRows = true;
            } else if (name == QLatin1String("table-column")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QString style = attributes.value(kTableNamespace, QLatin1String("default-cell-style-name")).toString();
                // One entry can stand for thousands of columns, so the loop ends as soon as the
                // first two are known.
                for (qint64 i = Repeated(attributes, QLatin1String("number-columns-repeated"));
                     i > 0 && columnStyles.size() < 2; --i)
                    columnStyles.push_back(style);
            } else if (name == QLatin1String("table-row")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                row = Row();
                column = 0;
                rowRepeat = Repeated(attributes, QLatin1String("number-rows-repeated"));
                rowStyle = attributes.value(kTableNamespace, QLatin1String("default-cell-style-name")).toString();
            } else if (name == QLatin1String("table-cell") || name == QLatin1String("covered-table-cell")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const qint64 repeat = Repeated(attributes, QLatin1String("number-columns-repeated"));
                if (column > 1) {
                    xml.skipCurrentElement();
                    continue;
                }
                QString style = attributes.value(kTableNamespace, QLatin1String("style-name")).toString();
                // The cell's own style comes first, then the row's default, then the column's.
                if (style.isEmpty())
                    style = rowStyle;
                if (style.isEmpty() && size_t(column) < columnStyles.size())
                    style = columnStyles[size_t(column)];
                const bool bold = IsBoldStyle(styles, style);
                // Reads up to the cell's end element, so nothing inside the cell reaches this
                // loop.
                const QString text = ReadOdfCellText(xml);
                // A repeated cell can fill both halves: a repeat of 5 at column 0 sets term and
                // translation and stops at column 2. Empty cells take the same way, which keeps
                // the cells after them in their column.
                for (qint64 i = 0; i < repeat && column <= 1; ++i, ++column) {
                    (column == 0 ? row.term : row.translation) = text;
                    (column == 0 ? row.termBold : row.translationBold) = bold;
                }
            }
        } else if (token == QXmlStreamReader::EndElement && inTable) {
            const QStringView name = xml.name();
            if (name == QLatin1String("table-row")) {
                if (!row.Empty())
                    rows.push_back({rowNumber, std::move(row), inHeaderRows, rowRepeat});
                // Rows without text are not kept but still count, since the filter range refers to
                // the sheet's own numbering: after a row 4 repeated 10 times comes row 14.
                rowNumber += rowRepeat;
            } else if (name == QLatin1String("table-header-rows")) {
                inHeaderRows = false;
            } else if (name == QLatin1String("table") && xml.namespaceUri() == kTableNamespace) {
                inTable = false;
                tableDone = true;
            }
        }
    }
    CheckXml(xml, kSheet);

    LineCollector lines;
    // A repeated row is passed on once with its count, so a huge count costs nothing before the
    // collector's limit applies.
    for (NumberedRow &numbered : rows)
        lines.Add(numbered.row, numbered.marked || numbered.number == filterHeaderRow, numbered.repeat);
    return lines.Take();
}

// ---- Number formats ----

namespace {

// The format's first section (positive numbers) with quoted text, escapes, fills,
// paddings and bracketed colours or conditions taken out (elapsed hours kept).
QString FormatSkeleton(const QString &code)
{
    QString out;
    bool quoted = false;
    // For example, [Red]"No. "0.00_);(0.00) gives 0.00: the colour and the quoted text go, "_"
    // takes the bracket after it along, and the semicolon ends the section.
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        // Comes before the other tests, so a semicolon or bracket inside quotes has no effect.
        if (quoted) {
            if (c == u'"')
                quoted = false;
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\') {
            // An escaped separator ("DD\.MM") is shown as it is; letters are left out
            // so that they cannot read as a part of the date.
            if (i + 1 < code.size() && !code[i + 1].isLetter())
                out += code[i + 1];
            ++i;
        } else if (c == u'_' || c == u'*') {
            // Both signs take the next character as their argument, which must not be read as a
            // part of the format.
            ++i;
        } else if (c == u'[') {
            const qsizetype end = code.indexOf(u']', i);
            // A bracket that is not closed ends the skeleton with what came before it.
            if (end < 0)
                break;
            const QString inside = code.mid(i + 1, end - i - 1).toLower();
            if (inside == QLatin1String("h") || inside == QLatin1String("hh") || inside == QLatin1String("m")
                || inside == QLatin1String("mm") || inside == QLatin1String("s") || inside == QLatin1String("ss"))
                out += inside;
            i = end;
        } else if (c == u';') {
            break;
        } else {
            out += c;
        }
    }
    return out;
}

// The first date letter found decides. A 0 speaks for a number unless there is a colon or a year
// as well: "mm:ss.0" is a time although it holds a zero. It needs the skeleton and not the raw
// code, whose quoted words would bring in letters of their own.
bool IsDateFormat(const QString &skeleton)
{
    for (const QChar c : skeleton) {
        const QChar lower = c.toLower();
        if (lower == u'y' || lower == u'd' || lower == u'h' || lower == u's' || lower == u'm')
            return !skeleton.contains(u'0') || skeleton.contains(u':') || skeleton.contains(u'y', Qt::CaseInsensitive);
    }
    return false;
}

// A date or time format code turned into QDateTime's: "m" after an hour or before
// seconds is the minute, else the month.
QString DateTimeFormat(const QString &skeleton, bool *twelveHour)
{
    // For example, "yyyy-mm-dd h:mm" becomes "yyyy-MM-dd h:mm": the first mm has a year before it
    // and a day after it, the second follows the hour.
    QString out;
    const QString lower = skeleton.toLower();
    *twelveHour = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"));
    QChar last;   // the last of h, m, s, d, y seen
    for (qsizetype i = 0; i < lower.size();) {
        const QChar c = lower[i];
        qsizetype run = 1;
        while (i + run < lower.size() && lower[i + run] == c)
            ++run;
        // Comes before the tests for single letters, which would quote the "a" and "p" and read
        // each "m" as a month or minute.
        if (lower.mid(i, 5) == QLatin1String("am/pm")) {
            out += QStringLiteral("AP");
            i += 5;
            continue;
        }
        if (c == u'y') {
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            last = c;
        } else if (c == u'd') {
            out += run == 1 ? QStringLiteral("d") : run == 2 ? QStringLiteral("dd") : run == 3 ? QStringLiteral("ddd") : QStringLiteral("dddd");
            last = c;
        } else if (c == u'h') {
            out += QString(qMin<qsizetype>(run, 2), u'h');
            last = c;
        } else if (c == u's') {
            out += QString(qMin<qsizetype>(run, 2), u's');
            last = c;
        } else if (c == u'm') {
            // Looks past the separators for the next letter: in "mm:ss" no hour comes first, but
            // the s that follows makes mm the minutes. Three or more m are a month name in either
            // case.
            qsizetype j = i + run;
            while (j < lower.size() && !lower[j].isLetter())
                ++j;
            const bool minute = run <= 2 && (last == u'h' || (j < lower.size() && lower[j] == u's'));
            if (minute)
                out += QString(run, u'm');
            else
                out += run == 1 ? QStringLiteral("M") : run == 2 ? QStringLiteral("MM") : run == 3 ? QStringLiteral("MMM") : QStringLiteral("MMMM");
            last = c;
        } else if (c == u'0' && i > 0 && lower[i - 1] == u'.') {
            // Zeros after a dot are fractions of a second, so "ss.0" becomes "ss.z"; three at
            // most, as QDateTime counts milliseconds.
            out += QString(qMin<qsizetype>(run, 3), u'z');
        } else if (c.isLetter()) {
            // Quoted so that QDateTime does not take the letters for fields of its own.
            out += QLatin1Char('\'') + QString(run, c) + QLatin1Char('\'');
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

QString GeneralNumber(double value)
{
    // The bound keeps the cast to qint64 in range. Other values get 15 significant digits, which
    // hides the rounding of doubles: 0.30000000000000004 shows as 0.3.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

} // namespace

// Writes a number as a date, with fixed decimals or plainly, depending on the format code. Only
// the code's first section is used, for negative numbers too, which get a minus sign.
QString FormatSheetNumber(double value, const QString &code, bool date1904)
{
    // Infinity and NaN must not reach the integer casts below.
    if (!std::isfinite(value))
        return GeneralNumber(value);
    const QString skeleton = FormatSkeleton(code);
    if (skeleton.isEmpty() || skeleton.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
        || skeleton == QLatin1String("@"))
        return GeneralNumber(value);

    if (IsDateFormat(skeleton)) {
        // Serial days; the 1900 system counts a 29 February 1900 that never was.
        if (value < 0 || value > 2958466)
            return GeneralNumber(value);
        double days = std::floor(value);
        // The part after the point is the time of day: 44927.5 gives 43,200,000 milliseconds and
        // thus 2023-01-01 12:00. A rest that rounds up to a whole day carries over into the next
        // date through addMSecs.
        const qint64 milliseconds = qint64(std::llround((value - days) * 86400000.0));
        QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
        // Below 60 the base is one day later, so 1 gives 1900-01-01; from 61 on the earlier base
        // makes up for the extra day, and 61 gives 1900-03-01.
        if (!date1904 && days < 60)
            base = QDate(1899, 12, 31);
        // UTC has no clock changes, so adding milliseconds cannot shift the time shown.
        const QDateTime when = QDateTime(base.startOfDay(Qt::UTC)).addDays(qint64(days)).addMSecs(milliseconds);
        bool twelveHour = false;
        const QString format = DateTimeFormat(skeleton, &twelveHour);
        // The C locale gives English month and day names whatever the system's language.
        return QLocale::c().toString(when, format);
    }

    const bool percent = skeleton.contains(u'%');
    const bool scientific = skeleton.contains(u'E', Qt::CaseInsensitive);
    // 0.125 with "0.0%" becomes 12.5 here and "12.5%" once the sign is added at the end.
    if (percent)
        value *= 100;
    const qsizetype point = skeleton.indexOf(u'.');
    int decimals = 0;
    if (point >= 0) {
        // Stops at the first other character, so the exponent's zeros in "0.00E+00" do not count
        // and the result is 2.
        for (qsizetype i = point + 1; i < skeleton.size() && (skeleton[i] == u'0' || skeleton[i] == u'#' || skeleton[i] == u'?'); ++i)
            ++decimals;
    }
    QString text;
    if (scientific) {
        text = QString::number(value, 'E', decimals);
        // "1.23E+004" is written "1.23E+04" by sheets: two digits at least.
        const qsizetype e = text.indexOf(u'E');
        // Starts behind the E and its sign, so only the exponent's own leading zeros go; the 100
        // of "1.5E+100" stays.
        QString exponent = text.mid(e + 2);
        while (exponent.size() > 2 && exponent.startsWith(u'0'))
            exponent.remove(0, 1);
        text = text.left(e + 2) + exponent;
    } else {
        // Only a comma before the point asks for grouping: "#,##0.00" shows 1234.5 as "1,234.50".
        const bool grouped = skeleton.left(point < 0 ? skeleton.size() : point).contains(u',');
        QLocale locale = QLocale::c();
        // Set in both cases, because the C locale leaves the group separators out by default.
        locale.setNumberOptions(grouped ? QLocale::NumberOptions() : QLocale::OmitGroupSeparator);
        text = locale.toString(value, 'f', decimals);
        // "-0.00" shows as "0.00".
        if (text.startsWith(u'-')
            && std::all_of(text.cbegin() + 1, text.cend(), [](QChar c) { return c == u'0' || c == u'.' || c == u','; }))
            text.remove(0, 1);
    }
    if (percent)
        text += u'%';
    return text;
}
