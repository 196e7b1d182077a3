// The spreadsheet and document readers fed damaged XML: the first byte picks the part
// the rest becomes, in an archive that is otherwise a sound workbook, OpenDocument
// spreadsheet, document or text. What must hold: no crash, no error but a
// FileFormatError; a sheet's lines hold no line break or tab, a document's no line
// break.
#include "FileFormatError.h"
#include "FuzzZip.h"
#include "PackageReader.h"

#include <QBuffer>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// Prints the message to stderr and aborts, which the fuzzer records as a crash together with the
// input that caused it. It never returns, so a caller needs no path after it.
[[noreturn]] void Fail(const char *message)
{
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

// Base of the relationship types; the parts below append endings such as "/worksheet" to it. It
// must stay above kMain, whose initializer reads it, because globals in one source file are
// initialized from top to bottom.
const QByteArray kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray kMain = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:r=\"" + kRelNs + "\"";

// Builds a new map on each call, so a caller can overwrite one part without spoiling the next run.
// The parts lean on each other, which lets damage in one reach the code that follows its
// references. For instance, cell A1 has t="s" and value 0, so it takes the first shared string,
// "cat"; its s="1" picks the second xf, whose fontId 1 is the bold font. B1 has s="2", the third
// xf, and so shows 1.5 by the custom format 170, "0.0".
std::map<std::string, QByteArray> Workbook()
{
    return {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
         "PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet."
         "main+xml\"/></Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + kRelNs + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                        "</Relationships>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + kRelNs + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + kRelNs + "/sharedStrings\" Target=\"sharedStrings.xml\"/>"
         "<Relationship Id=\"rId3\" Type=\"" + kRelNs + "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook " + kMain + "><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/worksheets/sheet1.xml", "<worksheet " + kMain + "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\" s=\"1\"><v>0</v></c>"
                                     "<c r=\"B1\" s=\"2\"><v>1.5</v></c></row></sheetData></worksheet>"},
        {"xl/sharedStrings.xml", "<sst " + kMain + "><si><t>cat</t></si></sst>"},
        {"xl/styles.xml", "<styleSheet " + kMain + "><numFmts><numFmt numFmtId=\"170\" formatCode=\"0.0\"/></numFmts><fonts>"
                          "<font/><font><b/></font></fonts><cellXfs><xf/><xf fontId=\"1\"/><xf numFmtId=\"170\"/></cellXfs>"
                          "</styleSheet>"},
    };
}

// Sound content with one cell, used when styles.xml is the damaged part, so that the reader still
// has a table to read.
const QByteArray kOdfContent =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\"><office:body><office:spreadsheet><table:table>"
    "<table:table-row><table:table-cell><text:p>cat</text:p></table:table-cell></table:table-row></table:table>"
    "</office:spreadsheet></office:body></office:document-content>";

// The smallest linked set for a document: the package relationship leads to word/document.xml, and
// the content type names the same part. As with Workbook(), the caller owns the returned map and
// may change it.
std::map<std::string, QByteArray> Document()
{
    return {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override PartName=\"/word/"
         "document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
         "</Types>"},
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + kRelNs + "/officeDocument\" Target=\"word/document.xml\"/>"
                        "</Relationships>"},
        {"word/document.xml", "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                              "<w:body><w:p><w:r><w:t>cat</w:t></w:r></w:p></w:body></w:document>"},
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Without a first byte there is nothing to choose by, and size - 1 below would wrap around.
    if (size == 0)
        return 0;
    // An input of one byte gives an empty part, which is a case worth reading too.
    const QByteArray xml(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    std::map<std::string, QByteArray> members;
    bool sheet = true;
    // The remainder maps every byte to one of ten cases, so no input is wasted: 23 gives case 3, a
    // damaged xl/workbook.xml. Only remainder 9 reaches the default.
    switch (data[0] % 10) {
    // The key must match the one in Workbook() letter for letter. A different spelling would add a
    // member and leave the sound part in place.
    case 0: members = Workbook(); members["xl/worksheets/sheet1.xml"] = xml; break;
    case 1: members = Workbook(); members["xl/sharedStrings.xml"] = xml; break;
    case 2: members = Workbook(); members["xl/styles.xml"] = xml; break;
    case 3: members = Workbook(); members["xl/workbook.xml"] = xml; break;
    case 4: members = Workbook(); members["xl/_rels/workbook.xml.rels"] = xml; break;
    case 5: members = Workbook(); members["[Content_Types].xml"] = xml; break;
    case 6:
        members = {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", xml}};
        break;
    case 7:
        members = {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", kOdfContent},
                   {"styles.xml", xml}};
        break;
    // Clearing the flag turns off the tab check below, since a document's line may hold a tab.
    case 8: members = Document(); members["word/document.xml"] = xml; sheet = false; break;
    default:
        members = {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", xml}};
        sheet = false;
        break;
    }
    // The list keeps bare pointers into the keys of members, so the map must outlive it and stay
    // unchanged until the archive is built.
    std::vector<std::pair<const char *, QByteArray>> list;
    // Binding by reference matters: with a copy, name.c_str() would dangle after each round. The
    // map hands out its members in key order, not in the order written above.
    for (const auto &[name, bytes] : members)
        list.emplace_back(name.c_str(), bytes);
    QBuffer buffer;
    // The data goes in before the buffer is opened, because QBuffer ignores setData() while it is
    // open.
    buffer.setData(FuzzZip::Build(list));
    buffer.open(QIODevice::ReadOnly);
    // Damaged input may be refused, so a FileFormatError ends the run quietly. Any other exception
    // passes through uncaught and counts as a failure.
    try {
        for (const QString &line : ReadPackageLines(buffer)) {
            if (line.contains(u'\n') || line.contains(u'\r'))
                Fail("a line holds a line break");
            if (sheet && line.contains(u'\t'))
                Fail("a sheet's line holds a tab");
        }
    } catch (const FileFormatError &) {
    }
    return 0;
}
