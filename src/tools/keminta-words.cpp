// Shows and converts word list files the way the program reads them.

#include "AppError.h"
#include "WordList.h"
#include "WordListFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextDocument>

#include <cstdio>

#include <sys/stat.h>

namespace {

const char Usage[] =
    "usage: keminta-words show FILE\n"
    "       keminta-words convert IN OUT\n"
    "show prints the lines of a word list file in UTF-8, one a line: RTF or plain text in\n"
    "any encoding, a flash-card package (whatever its name) or a spreadsheet (.csv, .tsv,\n"
    "tab-separated .txt); a file that is no word list is an error.\n"
    "convert writes them to OUT: RTF when OUT ends in .rtf, tab-separated UTF-8 for .tsv,\n"
    "CSV for .csv (term and translation in two columns), else UTF-8 text; never over IN.\n";

// The lines the program would count after loading the file into its editor: the
// document decides, so the tool cannot drift from the program. Plain-text editing
// of a text document needs no GUI application.
QStringList CountedLines(const QString &path)
{
    QTextDocument document;
    WordList words(document);
    WordFileReadNotes notes;
    words.SetText(ReadWordFileText(path, {}, &notes));
    // Said once, beside the lines, never among them.
    if (const QString notice = WordFileReadNotice(notes); !notice.isEmpty())
        std::fprintf(stderr, "%s\n", notice.toUtf8().constData());
    return words.Lines().mid(0, words.Count());
}

// Whether the two names are one file: the same path, or the same inode by another
// name (a hard link, a symbolic link, "./" in front).
bool SameFile(const QString &a, const QString &b)
{
    if (QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath())
        return true;
    struct stat first{};
    struct stat second{};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
        && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

int Show(const QString &path)
{
    QByteArray out;
    for (const QString &line : CountedLines(path)) {
        out += line.toUtf8();
        out += '\n';
    }
    if (std::fwrite(out.constData(), 1, size_t(out.size()), stdout) != size_t(out.size())
        || std::fflush(stdout) != 0) {
        std::fputs("Failed to write the standard output\n", stderr);
        return 1;
    }
    return 0;
}

int Convert(const QString &in, const QString &out)
{
    // Written over, the list would be gone the moment the conversion went wrong.
    if (SameFile(in, out))
        throw AppError(QStringLiteral("Cannot create file \"%1\". It is the file being converted; name another file")
                           .arg(QDir::toNativeSeparators(QFileInfo(out).absoluteFilePath())));
    const QStringList lines = CountedLines(in);
    if (out.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive))
        WriteWordFile(out, lines);
    else if (out.endsWith(QLatin1String(".tsv"), Qt::CaseInsensitive))
        WriteDelimitedWordFile(out, lines, QLatin1Char('\t'));
    else if (out.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        WriteDelimitedWordFile(out, lines, QLatin1Char(','));
    else
        WriteTextWordFile(out, lines);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);

    try {
        if (args.size() == 2 && args.at(0) == QLatin1String("show"))
            return Show(args.at(1));
        if (args.size() == 3 && args.at(0) == QLatin1String("convert"))
            return Convert(args.at(1), args.at(2));
    } catch (const AppError &error) {
        std::fprintf(stderr, "%s\n", error.Message().toUtf8().constData());
        return 1;
    }
    std::fputs(Usage, stderr);
    return 2;
}
