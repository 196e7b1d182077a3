/*
 * Finds the parts of OOXML and OpenDocument packages and turns paragraphs and table cells into
 * plain text. The package functions resolve a relationship's target to a part name and from there
 * find the main part and its content type, by which the caller tells what the package holds. The
 * text readers share one QXmlStreamReader with their caller: they start right after a start
 * element has been read and stop on its end element. On broken XML they return what they have so
 * far, so the owner of the reader has to call CheckXml once its own loop is over.
 */
#include "OfficeXml.h"

#include "FileFormatError.h"
#include "ZipArchive.h"

#include <QDir>

namespace {

const QString kOdfTextNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kRelationshipsFolder = QStringLiteral("_rels/");

// A part name from a relationship's target: absolute targets start at the root,
// others at the folder of the part that holds the relationship.
QString ResolveTarget(const QString &sourceFolder, QString target)
{
    const qsizetype query = target.indexOf(QLatin1Char('#'));
    if (query >= 0)
        target.truncate(query);
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    // cleanPath also resolves steps upwards: "../tables/table1.xml" seen from "xl/worksheets"
    // gives "xl/tables/table1.xml".
    return QDir::cleanPath(sourceFolder.isEmpty() ? target : sourceFolder + QLatin1Char('/') + target);
}

QString FolderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

} // namespace

QByteArray ReadPart(const ZipArchive &zip, const QString &name, const QString &what)
{
    return zip.Read(name, what);
}

// The reading loops stop at the end of the document and on an error alike, because atEnd() is true
// for both; this check after the loop tells them apart.
void CheckXml(const QXmlStreamReader &xml, const QString &what)
{
    if (xml.hasError())
        throw FileFormatError(QStringLiteral("Its %1 is not well-formed XML (%2, line %3)")
                                  .arg(what, xml.errorString(), QString::number(xml.lineNumber())));
}

QString OoxmlRelationships::TargetOfType(const QString &typeSuffix) const
{
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        // The slash makes the whole last segment of the type count, and whatever stands before it
        // does not matter.
        if (it.value().endsWith(QLatin1Char('/') + typeSuffix))
            return targets.value(it.key());
    }
    return {};
}

OoxmlRelationships ReadOoxmlRelationships(const ZipArchive &zip, const QString &source)
{
    const QString folder = FolderOf(source);
    const QString file = source.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; an empty source, the package itself,
    // gives "_rels/.rels".
    const QString rels = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + kRelationshipsFolder
        + file + QStringLiteral(".rels");
    OoxmlRelationships result;
    const QByteArray bytes = zip.ReadIfPresent(rels, QStringLiteral("relationships"));
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            // External targets (web links) are no parts.
            if (attributes.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            const QString id = attributes.value(QLatin1String("Id")).toString();
            result.targets.insert(id, ResolveTarget(folder, attributes.value(QLatin1String("Target")).toString()));
            result.types.insert(id, attributes.value(QLatin1String("Type")).toString());
        }
    }
    // Empty bytes count as a part without relationships; the reader would report them as a
    // premature end of the document.
    if (!bytes.isEmpty())
        CheckXml(xml, QStringLiteral("relationships"));
    return result;
}

OoxmlMainPart FindOoxmlMainPart(const ZipArchive &zip)
{
    const QString contentTypes = QStringLiteral("[Content_Types].xml");
    if (!zip.Contains(contentTypes))
        return {};
    OoxmlMainPart main;
    main.name = ReadOoxmlRelationships(zip, QString()).TargetOfType(QStringLiteral("officeDocument"));
    if (main.name.isEmpty())
        return {};

    const QByteArray bytes = zip.Read(contentTypes, QStringLiteral("content types"));
    QXmlStreamReader xml(bytes);
    const QString extension = main.name.mid(main.name.lastIndexOf(QLatin1Char('.')) + 1);
    // Kept apart from the part's own type, so that an Override wins over the Default of its
    // extension in whatever order the two stand.
    QString byExtension;
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (xml.name() == QLatin1String("Override")
            && ResolveTarget(QString(), attributes.value(QLatin1String("PartName")).toString()) == main.name)
            main.contentType = attributes.value(QLatin1String("ContentType")).toString();
        else if (xml.name() == QLatin1String("Default")
                 && attributes.value(QLatin1String("Extension")).compare(extension, Qt::CaseInsensitive) == 0)
            byExtension = attributes.value(QLatin1String("ContentType")).toString();
    }
    CheckXml(xml, QStringLiteral("content types"));
    if (main.contentType.isEmpty())
        main.contentType = byExtension;
    return main;
}

QString OdfMediaType(const ZipArchive &zip)
{
    const QString member = QStringLiteral("mimetype");
    if (!zip.Contains(member))
        return {};
    // ArchiveLines compares the type for equality, so a line break left at the end would make a
    // valid type unknown.
    return QString::fromLatin1(zip.Read(member, QStringLiteral("media type")).trimmed().left(200));
}

QString ReadOdfParagraph(QXmlStreamReader &xml)
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::StartElement: {
            const QStringView name = xml.name();
            if (name == QLatin1String("s")) {
                // A missing count reads as 0 and is raised to 1; the upper bound keeps a huge
                // count in the file from using up the memory.
                const int count = xml.attributes().value(kOdfTextNamespace, QLatin1String("c")).toInt();
                text += QString(qBound(1, count, 1000), QLatin1Char(' '));
                xml.skipCurrentElement();
            } else if (name == QLatin1String("tab")) {
                text += QLatin1Char('\t');
                xml.skipCurrentElement();
            } else if (name == QLatin1String("line-break")) {
                text += QLatin1Char('\n');
                xml.skipCurrentElement();
            } else if (name == QLatin1String("note") || name == QLatin1String("annotation")
                       || name == QLatin1String("frame") || name == QLatin1String("tracked-changes")
                       || name == QLatin1String("custom-shape")) {
                // Their text is not the paragraph's.
                xml.skipCurrentElement();
            } else {
                // The depth rises only for elements that are read on inside, since
                // skipCurrentElement has already consumed the end element of the others.
                ++depth;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return text;
}

QString OneLine(QString text)
{
    // Replaces one for one, so a tab next to a blank leaves two blanks; only the ends are trimmed.
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return text.trimmed();
}

QString ReadOoxmlRuns(QXmlStreamReader &xml, bool (*takes)(QStringView name, QString &text))
{
    QString text;
    int depth = 1;
    bool inText = false;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (takes(xml.name(), text)) {
                xml.skipCurrentElement();
                break;
            }
            inText = xml.name() == QLatin1String("t");
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            inText = false;
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Characters outside <t>, such as the indentation between elements, are not part of
            // the text.
            if (inText)
                text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

QString ReadCellParagraphs(QXmlStreamReader &xml, CellChild (*childOf)(QStringView name),
                           QString (*paragraph)(QXmlStreamReader &xml))
{
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            switch (childOf(xml.name())) {
            case CellChild::Paragraph: {
                // `paragraph` has to stop on the paragraph's end element, because the depth is not
                // raised for it here. If it stopped earlier, that end element would be taken for
                // the cell's own and the rest of the cell would be lost.
                const QString read = paragraph(xml);
                if (!text.isEmpty() && !read.isEmpty())
                    text += QLatin1Char(' ');
                text += read;
                break;
            }
            case CellChild::Skipped:
                xml.skipCurrentElement();
                break;
            case CellChild::Container:
                ++depth;
                break;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return text;
}

QString ReadOdfCellText(QXmlStreamReader &xml)
{
    return OneLine(ReadCellParagraphs(
        xml,
        [](QStringView name) {
            if (name == QLatin1String("p") || name == QLatin1String("h"))
                return CellChild::Paragraph;
            // A comment on a cell has paragraphs of its own, which would otherwise run into the
            // cell's text. Other elements, such as lists, are searched for paragraphs inside.
            return name == QLatin1String("annotation") ? CellChild::Skipped : CellChild::Container;
        },
        ReadOdfParagraph));
}
