/*
 * Turns starting at login on and off by writing or deleting one desktop entry in the user's
 * configuration directory. Enable() and Disable() both take the file's place from EntryPath(), so
 * they act on the same entry. ExecValue() encodes the program's path in layers whose order
 * matters.
 */
#include "Autostart.h"

#include "AppError.h"
#include "AtomicWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Autostart {

namespace {

const QString kEntryName = QStringLiteral("Keminta");

// Characters that make an Exec argument need double quotes.
bool NeedsQuotes(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    for (const QChar c : argument) {
        if (reserved.contains(c))
            return true;
    }
    // An empty argument needs quotes as well, or it would vanish from the command line.
    return argument.isEmpty();
}

} // namespace

QString EntryPath()
{
    // The generic location has no application subdirectory, because the desktop itself reads the
    // autostart folder.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("autostart/Keminta.desktop"));
}

QString ExecValue(const QString &executablePath)
{
    QString argument;
    if (NeedsQuotes(executablePath)) {
        argument = QStringLiteral("\"");
        for (const QChar c : executablePath) {
            // Inside the quotes these four take a backslash, which the last loop then doubles:
            // /opt/a $b becomes "/opt/a \$b" here and "/opt/a \\$b" in the file.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                argument += QLatin1Char('\\');
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = executablePath;
    }
    // '%' opens a field code; the string-value escapes come last, over the quoted text.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    QString value;
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case u'\\': value += QStringLiteral("\\\\"); break;
        case u'\n': value += QStringLiteral("\\n"); break;
        case u'\t': value += QStringLiteral("\\t"); break;
        case u'\r': value += QStringLiteral("\\r"); break;
        default: value += c; break;
        }
    }
    return value;
}

void Enable(const QString &executablePath)
{
    const QString path = EntryPath();
    // Both values go in with one arg() call, in a single pass, so a %1 within the path is not
    // taken for a placeholder.
    const QString entry = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=%1\n"
        "Comment=Shows word cards from the list\n"
        "Exec=%2\n"
        "Icon=keminta\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n")
        .arg(kEntryName, ExecValue(executablePath));

    // The directory may not exist yet for a new user; if it cannot be made, the write is not tried
    // and both failures end in the same exception.
    const bool written = QDir().mkpath(QFileInfo(path).absolutePath())
        && WriteFileAtomically(path, entry.toUtf8(), nullptr);
    if (!written)
        throw AppError(QStringLiteral("Failed to set data for '%1'").arg(kEntryName));
}

void Disable()
{
    // The result is ignored, so disabling when no entry exists is not an error.
    QFile::remove(EntryPath());
}

} // namespace Autostart
