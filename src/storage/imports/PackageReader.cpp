#include "PackageReader.h"

#include "AnkiPackage.h"
#include "DocumentFile.h"
#include "FileFormatError.h"
#include "OfficeXml.h"
#include "SheetFile.h"
#include "ZipArchive.h"

namespace {

// What an archive that is no word list looks like, from its main part's content type
// or its OpenDocument media type.
QString LooksLike(const QString &type)
{
    if (type.contains(QLatin1String("presentation")))
        return QStringLiteral("a presentation");
    if (type.contains(QLatin1String("graphics")) || type.contains(QLatin1String("drawing")))
        return QStringLiteral("a drawing");
    if (type.startsWith(QLatin1String("application/epub")))
        return QStringLiteral("an e-book");
    return QStringLiteral("a ZIP archive");
}

[[noreturn]] void NotAWordList(const QString &type)
{
    throw FileFormatError(QStringLiteral("It is not a word list: it looks like %1").arg(LooksLike(type)));
}

// The lines of whatever word list the archive holds.
QStringList ArchiveLines(const ZipArchive &zip)
{
    if (IsAnkiPackage(zip))
        return ReadAnkiPackage(zip);

    const QString mediaType = OdfMediaType(zip);
    if (!mediaType.isEmpty()) {
        if (mediaType == QLatin1String("application/vnd.oasis.opendocument.spreadsheet")
            || mediaType == QLatin1String("application/vnd.oasis.opendocument.spreadsheet-template"))
            return ReadOdfSpreadsheetLines(zip);
        if (mediaType == QLatin1String("application/vnd.oasis.opendocument.text")
            || mediaType == QLatin1String("application/vnd.oasis.opendocument.text-template"))
            return ReadOdfTextLines(zip);
        NotAWordList(mediaType);
    }

    const OoxmlMainPart main = FindOoxmlMainPart(zip);
    if (!main.name.isEmpty()) {
        // Workbooks and documents, also with macros and as templates.
        const QString &type = main.contentType;
        if (type.contains(QLatin1String("spreadsheetml.sheet.main")) || type.contains(QLatin1String("spreadsheetml.template.main"))
            || type.contains(QLatin1String("ms-excel.sheet.macroEnabled.main"))
            || type.contains(QLatin1String("ms-excel.template.macroEnabled.main")))
            return ReadOoxmlWorkbookLines(zip, main.name);
        if (type.contains(QLatin1String("wordprocessingml.document.main")) || type.contains(QLatin1String("wordprocessingml.template.main"))
            || type.contains(QLatin1String("ms-word.document.macroEnabled.main"))
            || type.contains(QLatin1String("ms-word.template.macroEnabledTemplate.main")))
            return ReadOoxmlDocumentLines(zip, main.name);
        NotAWordList(type);
    }
    NotAWordList(QString());
}

} // namespace

QStringList ReadPackageLines(QIODevice &file)
{
    const ZipArchive zip(file);
    return ArchiveLines(zip);
}

QString ReadPackageText(QIODevice &file)
{
    const ZipArchive zip(file);
    // A collection's notes go straight into the text; the office files' lines are few
    // enough next to their XML that joining them costs little.
    if (IsAnkiPackage(zip))
        return ReadAnkiPackageText(zip);
    return ArchiveLines(zip).join(QLatin1Char('\n'));
}
