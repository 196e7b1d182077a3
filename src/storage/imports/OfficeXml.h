#pragma once

#include <QHash>
#include <QString>
#include <QXmlStreamReader>

class ZipArchive;

// What the office files (OOXML and OpenDocument) share: how their parts are found and
// read as XML. Errors are FileFormatError.

// The main part of an OOXML package (the target of its officeDocument relationship,
// e.g. "xl/workbook.xml") and that part's content type from [Content_Types].xml;
// empty when the archive is no OOXML package.
struct OoxmlMainPart
{
    QString name;
    QString contentType;
};
OoxmlMainPart FindOoxmlMainPart(const ZipArchive &zip);

// The relationships of the part `source` (from its "_rels/<name>.rels"): Id to the
// target's part name, resolved against the source's folder. Types kept apart.
struct OoxmlRelationships
{
    QHash<QString, QString> targets;   // Id -> part name
    QHash<QString, QString> types;     // Id -> relationship type
    // The first target whose type ends with "/<typeSuffix>", or an empty string.
    QString TargetOfType(const QString &typeSuffix) const;
};
OoxmlRelationships ReadOoxmlRelationships(const ZipArchive &zip, const QString &source);

// An OpenDocument package's media type (its "mimetype" member), or an empty string.
QString OdfMediaType(const ZipArchive &zip);

// A part's XML. `what` names it in the errors ("sheet", "document").
QByteArray ReadPart(const ZipArchive &zip, const QString &name, const QString &what);

// Throws "Its <what> is not well-formed XML (<reader's words>, line n)" when the reader
// stopped on an error.
void CheckXml(const QXmlStreamReader &xml, const QString &what);

// The text of an OOXML element made of runs (a paragraph, a string item) at its start
// element: the characters inside its <t> elements. Every other element inside goes to
// `takes` first, which may add to the text and returns true to leave the element out,
// or false to read on inside it. Ends on its end element.
QString ReadOoxmlRuns(QXmlStreamReader &xml, bool (*takes)(QStringView name, QString &text));

// What a table cell's child element is to ReadCellParagraphs.
enum class CellChild
{
    Paragraph,
    Skipped,
    Container,   // read on inside
};

// The paragraphs of a table cell at its start element, each as `paragraph` reads it,
// joined by a blank where both sides hold text. Ends on its end element.
QString ReadCellParagraphs(QXmlStreamReader &xml, CellChild (*childOf)(QStringView name),
                           QString (*paragraph)(QXmlStreamReader &xml));

// The text of an OpenDocument paragraph or heading at its start element, with its
// spans, links, spaces (text:s), tabs and line breaks (as a blank, since a word list
// line holds none); notes, annotations and frames are left out. Ends on its end
// element.
QString ReadOdfParagraph(QXmlStreamReader &xml);

// The text of an OpenDocument table cell at its start element: its paragraphs joined
// with a blank, on one line. Ends on its end element.
QString ReadOdfCellText(QXmlStreamReader &xml);

// Runs of white space that no line may hold (line breaks, tabs at the ends) as the
// word list wants them: line breaks and tabs inside become a blank.
QString OneLine(QString text);
