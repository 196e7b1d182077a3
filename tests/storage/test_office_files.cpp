/*
 * Tests reading word lists out of office files: workbooks, OpenDocument spreadsheets and text
 * documents. Most tests assemble the XML parts in memory, pack them into a ZIP archive in the
 * temporary folder and compare the lines of ReadWordFile with the expected "term#translation"
 * lines. Workbook, InlineRow, Ods and OdsRow supply the surrounding XML so that a case shows only
 * what is special about it. Others use ready-made files from the test data, expect a certain error
 * text, read from memory, or call the number formatter directly.
 */
#include "AnkiDeckBuilder.h"
#include "PackageReader.h"
#include "SheetFile.h"
#include "TempFolderTest.h"
#include "WordFileLines.h"
#include "WordListFile.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

using AnkiDeck::Member;

// Adds a way to pack archive members into the temporary folder.
class OfficeFilesTest : public TempFolderTest
{
protected:
    // Returns the full path for the reader. The tests call it in loops with one name, so an
    // archive replaces that of the case before.
    QString Write(const QString &name, const std::vector<Member> &members) const
    {
        const QString path = PathOf(name);
        AnkiDeck::WriteZip(path, members);
        return path;
    }
};

// Written by LibreOffice from the flat sources beside them (make-office-files.sh).
TEST_F(OfficeFilesTest, FilesAsAnOfficeSuiteWritesThem)
{
    // Both spreadsheet formats must give these same lines. A row without a translation has no "#",
    // but a row without a term keeps its leading one, so that the text is not mistaken for a term.
    const QStringList sheet = {"cat#кошка", "42#3.50", "cats#42", "dog", "0.3#25%", "01.03.2024#Straße",
                               "two lines#with    spaces", "#only a translation"};
    // In a document a paragraph is a line, an empty paragraph an empty line, and a table row one
    // line with its cells joined by "#". All cells count here, as in "house#дом#noun", whereas a
    // sheet gives two columns.
    const QStringList document = {"My words", "cat#кошка", "dog#собака", "", "Mädchen#девочка",
                                  "in a list#в списке", "first line", "second line",
                                  "tab\tbetween and    spaces", "house#дом#noun", "to go#идти ходить",
                                  "after the table"};
    struct Case
    {
        const char *file;
        QStringList lines;
    };
    const Case cases[] = {
        {"words.xlsx", sheet},
        {"words.ods", sheet},
        {"words.docx", document},
        {"words.odt", document},
        // The header row is not bold but heads the range of a filter.
        {"filtered.xlsx", {"house#дом", "tree#дерево"}},
        {"filtered.ods", {"house#дом", "tree#дерево"}},
    };
    for (const Case &c : cases) {
        // KEMINTA_TEST_DATA is joined to the literal behind it at compile time, so it has to be a
        // string literal itself.
        const QString path = QStringLiteral(KEMINTA_TEST_DATA "/office/") + c.file;
        EXPECT_EQ(ReadWordFile(path), c.lines) << c.file;
        // The text form is the same list with line feeds between the lines and none after the
        // last.
        EXPECT_EQ(ReadWordFileText(path), c.lines.join('\n')) << c.file;
        // What the archive holds decides, not its name.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A byte-for-byte copy under the extension of another kind of package.
        const QString renamed = WriteBytes(QStringLiteral("list.apkg"), file.readAll());
        EXPECT_EQ(ReadWordFile(renamed), c.lines) << c.file << " named .apkg";
    }
}

// ---- OOXML workbooks as other programs write them ----

const QByteArray kSheetMain = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";

// Declares the type of the package's main part, which distinguishes a workbook from a document or
// a presentation. The part is given without a leading slash, because the slash is added here.
QByteArray ContentTypes(const QByteArray &part, const QByteArray &type)
{
    return "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/" + part + "\" ContentType=\"" + type + "\"/></Types>";
}

// Tells where the main part lies. The target goes in as given, and the tests use both forms:
// "xl/workbook.xml", and "/word/main.xml" counted from the package root.
QByteArray RootRelationships(const QByteArray &target)
{
    return "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "officeDocument\" Target=\"" + target + "\"/></Relationships>";
}

// The cases fill this by position, with {} for a part they skip, so the order of the fields must
// not change. An empty field leaves its part out of the archive or its place in the XML blank.
struct WorkbookParts
{
    QByteArray sheet;                 // what <sheetData> holds
    QByteArray sharedStrings;         // what <sst> holds; none when empty
    QByteArray styles;                // the whole styles part; none when empty
    QByteArray sheetAfterData;        // after </sheetData> (autoFilter, tableParts)
    QByteArray workbookProperties;    // inside <workbook> before <sheets>
    std::vector<Member> more;         // further members
    QByteArray sheetRelationships;    // the sheet's relationships, inside <Relationships>
};

// Builds a whole workbook package around one sheet. The first six members have fixed places: the
// workbook is at index 3 and the first sheet at index 4, and the tests of damaged files replace or
// erase them by these numbers. Optional parts are added behind them so that they shift nothing.
std::vector<Member> Workbook(const WorkbookParts &parts)
{
    const QByteArray relNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The two sheets are linked in different ways on purpose: the first target is relative to the
    // xl folder, the second starts at the package root.
    QByteArray workbookRels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId7\" Type=\"" + relNs + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                              "<Relationship Id=\"rId8\" Type=\"" + relNs + "/worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>";
    // Relationship and part belong together: this condition must match the one that adds
    // sharedStrings.xml below, or the link would point to nothing. The same holds for the styles.
    if (!parts.sharedStrings.isEmpty())
        workbookRels += "<Relationship Id=\"rId2\" Type=\"" + relNs + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!parts.styles.isEmpty())
        workbookRels += "<Relationship Id=\"rId3\" Type=\"" + relNs + "/styles\" Target=\"styles.xml\"/>";
    workbookRels += "</Relationships>";
    // The r prefix is declared beside the main namespace because sheets and table parts are
    // referred to by r:id.
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + relNs + "\"";
    std::vector<Member> members = {
        {"[Content_Types].xml", ContentTypes("xl/workbook.xml", kSheetMain)},
        {"_rels/.rels", RootRelationships("xl/workbook.xml")},
        {"xl/_rels/workbook.xml.rels", workbookRels},
        // The sheet listed first is the first one, whatever its part's name.
        {"xl/workbook.xml", "<workbook " + ns + ">" + parts.workbookProperties
                                + "<sheets><sheet name=\"First\" sheetId=\"2\" r:id=\"rId7\"/>"
                                  "<sheet name=\"Second\" sheetId=\"1\" r:id=\"rId8\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet " + ns + "><sheetData>" + parts.sheet + "</sheetData>" + parts.sheetAfterData + "</worksheet>"},
        {"xl/worksheets/sheet2.xml",
         "<worksheet " + ns + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>second sheet</t></is></c>"
                              "</row></sheetData></worksheet>"},
    };
    if (!parts.sharedStrings.isEmpty())
        members.push_back({"xl/sharedStrings.xml", "<sst " + ns + ">" + parts.sharedStrings + "</sst>"});
    // Goes in without a wrapper, as the field already holds a complete styleSheet element.
    if (!parts.styles.isEmpty())
        members.push_back({"xl/styles.xml", parts.styles});
    // The name ties these relationships to sheet1.xml. Their targets are counted from
    // xl/worksheets, so "../tables/table1.xml" means xl/tables/table1.xml.
    if (!parts.sheetRelationships.isEmpty())
        members.push_back({"xl/worksheets/_rels/sheet1.xml.rels",
                           "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                               + parts.sheetRelationships + "</Relationships>"});
    members.insert(members.end(), parts.more.begin(), parts.more.end());
    return members;
}

// Makes a row with text in columns A and B. The texts are pasted in unescaped and must therefore
// be valid XML content. InlineRow(2, "cat", "кошка", "1") gives cells A2 and B2, both with s="1".
QByteArray InlineRow(int row, const QByteArray &term, const QByteArray &translation, const QByteArray &style = "")
{
    // Leaves the attribute out altogether when no style is given, so that the default format
    // applies; otherwise the number is an index into cellXfs.
    const QByteArray s = style.isEmpty() ? QByteArray() : " s=\"" + style + "\"";
    const QByteArray n = QByteArray::number(row);
    return "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"" + s + "><is><t>" + term + "</t></is></c><c r=\"B" + n
        + "\" t=\"inlineStr\"" + s + "><is><t>" + translation + "</t></is></c></row>";
}

// Fonts 0 plain and 1 bold; cell styles 0 plain, 1 bold, 2 "0.0", 3 a date, 4 "#,##0.00", 5 built-in 14.
const QByteArray kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"2\"><numFmt numFmtId=\"170\" formatCode=\"0.0\"/>"
    "<numFmt numFmtId=\"171\" formatCode=\"[$-419]DD\\.MM\\.YYYY;@\"/></numFmts>"
    "<fonts count=\"2\"><font><sz val=\"11\"/></font><font><b/><sz val=\"11\"/></font></fonts>"
    "<cellXfs count=\"6\"><xf numFmtId=\"0\" fontId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\"/>"
    "<xf numFmtId=\"170\" fontId=\"0\"/><xf numFmtId=\"171\" fontId=\"0\"/><xf numFmtId=\"4\" fontId=\"0\"/>"
    "<xf numFmtId=\"14\" fontId=\"0\"/></cellXfs></styleSheet>";

// Workbooks vary in how they store the same table; the cases cover where text is kept, how numbers
// are shown and what marks a header row.
TEST_F(OfficeFilesTest, WorkbooksOfOtherWriters)
{
    struct Case
    {
        const char *name;
        // Trailing fields may be omitted, and {} stands for an unused one in between.
        WorkbookParts parts;
        QStringList lines;
    };
    // A first row is dropped as a header when all its filled cells are bold, or when a filter or a
    // table starts there, unless the table says headerRowCount="0". If just one of its cells is
    // bold it stays, and so does a bold row further down. Cells without a reference take the next
    // column. Only A and B count, so a row with text in C alone gives no line. In "3##N/A" the
    // first "#" is the separator and the second belongs to the error value.
    const Case cases[] = {
        {"inline strings, first sheet only, third column dropped",
         {InlineRow(1, "cat", "кошка") + "<row r=\"2\"><c r=\"C2\" t=\"inlineStr\"><is><t>only C</t></is></c></row>"
              + InlineRow(3, "dog", "собака")},
         {"cat#кошка", "dog#собака"}},
        {"shared strings with runs; phonetic readings left out",
         {"<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>",
          "<si><t>кошка</t></si><si><r><t>c</t></r><r><rPr><b/></rPr><t>at</t></r><rPh sb=\"0\" eb=\"1\"><t>X</t></rPh></si>"},
         {"cat#кошка"}},
        {"cells without references, values of every type",
         {"<row><c t=\"str\"><f>A2&amp;\"s\"</f><v>cats</v></c><c t=\"b\"><v>1</v></c></row>"
          "<row><c><v>3.0000000000000004</v></c><c t=\"e\"><v>#N/A</v></c></row>"
          "<row><c><v>1E+21</v></c><c><v>-12.5</v></c></row>"},
         {"cats#TRUE", "3##N/A", "1e+21#-12.5"}},
        {"numbers in their formats", {"<row r=\"1\"><c s=\"2\"><v>2.25</v></c><c s=\"3\"><v>45352</v></c></row>"
                                      "<row r=\"2\"><c s=\"4\"><v>1234567.891</v></c><c s=\"5\"><v>45352.5</v></c></row>",
                                      {}, kStyles},
         {"2.3#01.03.2024", "1,234,567.89#2024-03-01"}},
        {"dates counted from 1904", {"<row r=\"1\"><c><v>1</v></c><c s=\"5\"><v>0</v></c></row>", {}, kStyles, {},
                                     "<workbookPr date1904=\"1\"/>"},
         {"1#1904-01-01"}},
        {"bold first row is a header", {InlineRow(1, "Term", "Translation", "1") + InlineRow(2, "cat", "кошка"), {}, kStyles},
         {"cat#кошка"}},
        {"bold first row with one cell empty is a header",
         {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t>Words</t></is></c></row>" + InlineRow(2, "cat", "кошка"),
          {}, kStyles},
         {"cat#кошка"}},
        {"first row partly bold stays",
         {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\" s=\"1\"><is><t>cat</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>"
          "кошка</t></is></c></row>" + InlineRow(2, "Dog", "собака", "1"),
          {}, kStyles},
         {"cat#кошка", "Dog#собака"}},
        {"a filter marks the header", {InlineRow(2, "Term", "Translation") + InlineRow(3, "cat", "кошка"), {}, {},
                                       "<autoFilter ref=\"A2:B3\"/>"},
         {"cat#кошка"}},
        {"a table marks the header",
         {InlineRow(1, "Term", "Translation") + InlineRow(2, "cat", "кошка"), {}, {},
          "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>",
          {},
          {{"xl/tables/table1.xml", "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"1\" "
                                    "name=\"Words\" ref=\"A1:B2\"/>"}},
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/table\" "
          "Target=\"../tables/table1.xml\"/>"},
         {"cat#кошка"}},
        {"a table without a header row", 
         {InlineRow(1, "cat", "кошка"), {}, {}, "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>", {},
          {{"xl/tables/table1.xml", "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"1\" "
                                    "ref=\"A1:B1\" headerRowCount=\"0\"/>"}},
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/table\" "
          "Target=\"../tables/table1.xml\"/>"},
         {"cat#кошка"}},
        {"line breaks and blanks in cells", {InlineRow(1, " two\nlines ", "a\tb")}, {"two lines#a b"}},
        {"a \"#\" in the term does not split the entry", {InlineRow(1, "C#", "си #1") + InlineRow(2, "F#", "")},
         {"C\uFF03#си #1", "F\uFF03"}},
    };
    // Number cells give the text a reader would see: 3.0000000000000004 becomes 3, and 2.25 in the
    // format "0.0" becomes 2.3. Date cells hold a count of days: 45352 is 1 March 2024, and the
    // half day in 45352.5 is not shown by a date format. With date1904 set, day 0 is 1 January
    // 1904.
    for (const Case &c : cases) {
        const QString path = Write(QStringLiteral("words.xlsx"), Workbook(c.parts));
        EXPECT_EQ(ReadWordFile(path), c.lines) << c.name;
    }
}

// ---- OpenDocument spreadsheets as other programs write them ----

QByteArray Ods(const QByteArray &table, const QByteArray &styles = "")
{
    // Puts the given rows into the first table and adds a second one with the text "second". No
    // case expects that word, so reading past the first sheet would show at once.
    return "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\">"
           "<office:automatic-styles>" + styles + "</office:automatic-styles>"
           "<office:body><office:spreadsheet><table:table table:name=\"A\">" + table
           + "</table:table><table:table table:name=\"B\"><table:table-row><table:table-cell><text:p>second</text:p>"
             "</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
             "</office:document-content>";
}

// A row of two text cells. The attributes are pasted directly behind the element name and must
// start with a blank.
QByteArray OdsRow(const QByteArray &term, const QByteArray &translation, const QByteArray &attributes = "")
{
    return "<table:table-row" + attributes + "><table:table-cell><text:p>" + term
        + "</text:p></table:table-cell><table:table-cell><text:p>" + translation + "</text:p></table:table-cell></table:table-row>";
}

TEST_F(OfficeFilesTest, SpreadsheetsOfOtherWriters)
{
    // ce1 has no weight of its own and is bold only through its parent Heading. The weight is
    // given as the number 700, which must count as bold just like the word.
    const QByteArray bold = "<style:style style:name=\"Heading\" style:family=\"table-cell\"><style:text-properties "
                            "fo:font-weight=\"700\"/></style:style><style:style style:name=\"ce1\" "
                            "style:family=\"table-cell\" style:parent-style-name=\"Heading\"/>";
    struct Case
    {
        const char *name;
        QByteArray content;
        QStringList lines;
    };
    // Repeat counts need care: a filled row repeated twice gives two lines, but the empty block
    // stands for 1048000 rows of 16384 cells, some 17 billion, and may only be skipped, not
    // expanded. A covered cell still takes up its column, so in the merged row "C" is in the third
    // column and is dropped.
    const Case cases[] = {
        {"header rows marked", Ods("<table:table-header-rows>" + OdsRow("Term", "Translation")
                                   + "</table:table-header-rows>" + OdsRow("cat", "кошка")),
         {"cat#кошка"}},
        {"bold by a parent style", Ods("<table:table-row><table:table-cell table:style-name=\"ce1\"><text:p>Term</text:p>"
                                       "</table:table-cell></table:table-row>" + OdsRow("cat", "кошка"), bold),
         {"cat#кошка"}},
        {"bold by the column's default", Ods("<table:table-column table:default-cell-style-name=\"ce1\" "
                                             "table:number-columns-repeated=\"2\"/>" + OdsRow("Term", "Translation")
                                             + OdsRow("cat", "кошка"), bold),
         {"cat#кошка"}},
        {"repeated rows and cells, empty rows without end",
         Ods(OdsRow("cat", "кошка", " table:number-rows-repeated=\"2\"")
             + "<table:table-row table:number-rows-repeated=\"1048000\"><table:table-cell "
               "table:number-columns-repeated=\"16384\"/></table:table-row>"
             + "<table:table-row><table:table-cell table:number-columns-repeated=\"2\"><text:p>same</text:p>"
               "</table:table-cell></table:table-row>"),
         {"cat#кошка", "cat#кошка", "same#same"}},
        {"merged cells and an empty first cell",
         Ods("<table:table-row><table:table-cell table:number-columns-spanned=\"2\"><text:p>wide</text:p></table:table-cell>"
             "<table:covered-table-cell/><table:table-cell><text:p>C</text:p></table:table-cell></table:table-row>"
             "<table:table-row><table:table-cell/><table:table-cell><text:p>only B</text:p></table:table-cell></table:table-row>"),
         {"wide", "#only B"}},
    };
    for (const Case &c : cases) {
        // The mimetype member comes first, as OpenDocument packages require, and names the kind of
        // file.
        const QString path = Write(QStringLiteral("words.ods"), {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
                                                                 {"content.xml", c.content}});
        QElapsedTimer timer;
        // Only the reading is timed; the limit catches a reader that walks through the repeated
        // empty cells one by one.
        timer.start();
        EXPECT_EQ(ReadWordFile(path), c.lines) << c.name;
        EXPECT_LT(timer.elapsed(), 2000) << c.name;
    }
}

// ---- Documents ----

TEST_F(OfficeFilesTest, DocumentsOfOtherWriters)
{
    // The content type alone makes this a text document; the part's name below is not the usual
    // one.
    const QByteArray type = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";
    // Only the text a page shows in its final state counts. Deleted text and the field code PAGE
    // are left out, while inserted text and the field's result "1" stay. The text box and its
    // fallback copy are both skipped, so that "box" appears neither once nor twice. A line break
    // inside a paragraph starts a new line, and a content control is read like the paragraphs it
    // holds.
    const QByteArray body =
        "<w:document " + w + "><w:body>"
        "<w:p><w:r><w:t>cat#</w:t></w:r><w:del><w:r><w:delText>deleted</w:delText></w:r></w:del>"
        "<w:ins><w:r><w:t xml:space=\"preserve\">кошка</w:t></w:r></w:ins></w:p>"
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
        "<w:r><w:t>1</w:t></w:r></w:p>"
        "<w:p><w:r><mc:AlternateContent><mc:Choice><w:drawing><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p>"
        "</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:t>box again</w:t></mc:Fallback></mc:AlternateContent>"
        "<w:t>dog</w:t><w:br/><w:t>собака</w:t></w:r></w:p>"
        "<w:sdt><w:sdtContent><w:p><w:r><w:t>in a control</w:t></w:r></w:p></w:sdtContent></w:sdt>"
        "<w:tbl><w:tblPr/><w:tr><w:tc><w:p><w:r><w:t>house</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>дом</w:t></w:r>"
        "</w:p><w:tbl><w:tr><w:tc><w:p><w:r><w:t>nested</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:tc><w:tc><w:p/></w:tc>"
        "</w:tr></w:tbl>"
        "<w:sectPr><w:pgSz/></w:sectPr></w:body></w:document>";
    // The main part is word/main.xml, so the reader has to follow the relationship instead of
    // assuming a name.
    const QString docx = Write(QStringLiteral("words.docx"),
                               {{"[Content_Types].xml", ContentTypes("word/main.xml", type)},
                                {"_rels/.rels", RootRelationships("/word/main.xml")},
                                {"word/main.xml", body}});
    // The nested table joins the text of its cell with a blank, and the empty third cell leaves no
    // "#" at the end.
    EXPECT_EQ(ReadWordFile(docx), (QStringList{"cat#кошка", "1", "dog", "собака", "in a control", "house#дом nested"}));

    // The OpenDocument counterpart: tracked deletions, comments and framed text are left out,
    // while sections and links are read through. The header row of a table stays, since in a
    // document it is text like the rest and not the heading of a word list.
    const QByteArray odt =
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\"><office:body><office:text>"
        "<text:tracked-changes><text:changed-region><text:deletion><text:p>gone</text:p></text:deletion>"
        "</text:changed-region></text:tracked-changes>"
        "<text:sequence-decls><text:sequence-decl text:name=\"Table\"/></text:sequence-decls>"
        "<text:section><text:p>cat#<text:a>кошка</text:a><office:annotation><text:p>comment</text:p></office:annotation></text:p>"
        "</text:section>"
        "<text:p><draw:frame><draw:text-box><text:p>framed</text:p></draw:text-box></draw:frame>dog</text:p>"
        "<table:table><table:table-header-rows><table:table-row><table:table-cell><text:p>A</text:p></table:table-cell>"
        "<table:table-cell><text:p>B</text:p></table:table-cell></table:table-row></table:table-header-rows>"
        "<table:table-row><table:table-cell table:number-columns-spanned=\"2\"><text:p>wide</text:p></table:table-cell>"
        "<table:covered-table-cell/></table:table-row></table:table>"
        "</office:text></office:body></office:document-content>";
    const QString odtPath = Write(QStringLiteral("words.odt"), {{"mimetype", "application/vnd.oasis.opendocument.text", false},
                                                              {"content.xml", odt}});
    // "wide" spans both columns, and the covered cell behind it adds no separator.
    EXPECT_EQ(ReadWordFile(odtPath), (QStringList{"cat#кошка", "dog", "A#B", "wide"}));
}

// ZIP archives that hold no word list, and office files that are damaged: the reason
// after the file's name, as the other readers give it.
TEST_F(OfficeFilesTest, ArchivesThatAreNoWordListsAreRefused)
{
    const QByteArray presentation = "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";
    // A sound workbook from which the damaged ones are copied; each copy has one member changed,
    // so the error can have only one cause.
    const std::vector<Member> workbook = Workbook({InlineRow(1, "cat", "кошка")});
    std::vector<Member> brokenSheet = workbook;
    // Index 4 is the first sheet. Its cell is never closed, which makes the XML ill-formed.
    brokenSheet[4].bytes = "<worksheet><sheetData><row><c></row>";
    std::vector<Member> noSheets = workbook;
    // Index 3 is the workbook; it is well-formed but lists no sheets.
    noSheets[3].bytes = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets/></workbook>";
    std::vector<Member> missingSheet = workbook;
    // Removes the first sheet while the workbook's relationships still point to it, so the message
    // can name the part that is missing.
    missingSheet.erase(missingSheet.begin() + 4);
    struct Case
    {
        const char *name;
        std::vector<Member> members;
        // Only the beginning of the reason, because what follows it can be the XML parser's own
        // wording or a size limit.
        const char *reason;
    };
    // The last case is 30 MiB of blanks, which pack into a small file: the limit has to apply to
    // the unpacked size and not to the size on disk. An archive without members is still
    // recognised as ZIP, and a spreadsheet without content counts as damaged, not as a foreign
    // file.
    const Case cases[] = {
        {"photos", {{"a.jpg", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(3000, 'x')}, {"b.jpg", "\xFF\xD8\xFF"}},
         "It is not a word list: it looks like a ZIP archive"},
        {"empty archive", {}, "It is not a word list: it looks like a ZIP archive"},
        {"presentation", {{"[Content_Types].xml", ContentTypes("ppt/presentation.xml", presentation)},
                          {"_rels/.rels", RootRelationships("ppt/presentation.xml")},
                          {"ppt/presentation.xml", "<p/>"}},
         "It is not a word list: it looks like a presentation"},
        {"OpenDocument drawing", {{"mimetype", "application/vnd.oasis.opendocument.graphics", false}},
         "It is not a word list: it looks like a drawing"},
        {"e-book", {{"mimetype", "application/epub+zip", false}}, "It is not a word list: it looks like an e-book"},
        {"sheet not well-formed", brokenSheet, "Its sheet is not well-formed XML ("},
        {"no sheets", noSheets, "Its workbook holds no sheet"},
        {"sheet missing", missingSheet, "The package is damaged (xl/worksheets/sheet1.xml cannot be found)"},
        {"spreadsheet without content", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false}},
         "The package is damaged (content.xml cannot be found)"},
        {"sheet bomb", {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", false},
                        {"content.xml", QByteArray(30 * 1024 * 1024, ' ')}},
         "Its sheet unpacks to more than"},
    };
    for (const Case &c : cases) {
        // All cases are saved as words.xlsx, so the kinds named in the messages can come only from
        // the content.
        const QString path = Write(QStringLiteral("words.xlsx"), c.members);
        const QString error = ErrorOf([&] { ReadWordFileText(path); });
        // The file's path is part of the expected beginning, and the case name is printed because
        // the texts are much alike.
        EXPECT_TRUE(error.startsWith("Cannot open file \"" + path + "\". " + c.reason)) << c.name << ": " << error.toStdString();
    }
}

// The entry point reads from any device: it never needs the file's name.
TEST_F(OfficeFilesTest, ArchiveReadFromMemory)
{
    QFile source(QStringLiteral(KEMINTA_TEST_DATA "/office/words.ods"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QBuffer buffer;
    // The data has to be set before the buffer is opened, as QBuffer does not accept new data
    // while open.
    buffer.setData(source.readAll());
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    // value(0) gives an empty string for an empty list, so a failed read shows as a mismatch and
    // does not stop the program.
    EXPECT_EQ(ReadPackageLines(buffer).value(0), "cat#кошка");
}

// Calls the formatter without a file around it, so that a wrong cell text can be traced to the
// format or to the reading of the sheet.
TEST_F(OfficeFilesTest, NumbersAsShown)
{
    struct Case
    {
        // A plain number, or for date formats a count of days whose fraction is the time of day.
        double value;
        const char *format;
        const char *shown;
    };
    // Rounding goes away from zero at a half, so 1234.5 in "0" is 1235, and a negative that rounds
    // to nothing loses its sign: -0.001 gives 0.00. A percent sign multiplies by 100. The fraction
    // 0.75 of a day is 18:00. Of several sections a positive number uses the first, and colours
    // are not shown. Day 60 would be 29 February 1900, which the calendar lacks, so it is shown as
    // the 28th; day 61 is 1 March.
    const Case cases[] = {
        {0.30000000000000004, "", "0.3"},
        {42, "General", "42"},
        {-0.001, "0.00", "0.00"},
        {1234.5, "#,##0.00", "1,234.50"},
        {1234.5, "0", "1235"},
        {0.125, "0.0%", "12.5%"},
        {12345.678, "0.00E+00", "1.23E+04"},
        {45352, "dd\\.mm\\.yyyy", "01.03.2024"},
        {45352, "d-mmm-yy", "1-Mar-24"},
        {45352.75, "yyyy-mm-dd hh:mm", "2024-03-01 18:00"},
        {0.5, "h:mm:ss", "12:00:00"},
        {45352, "[$-409]mmmm d, yyyy;@", "March 1, 2024"},
        {45352, "\"Date: \"yyyy", "2024"},
        {1, "[Red]0.0;[Blue]-0.0", "1.0"},
        {60, "yyyy-mm-dd", "1900-02-28"},
        {61, "yyyy-mm-dd", "1900-03-01"},
    };
    // The format is printed on failure, since several rows share the same value.
    for (const Case &c : cases)
        EXPECT_EQ(FormatSheetNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.shown)) << c.format;
}

} // namespace
