#include "ProgramDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// Permission bits say nothing for root and little on network or read-only mounts, so
// the only honest test is to create a file there.
bool CanCreateFileIn(const QString &dir)
{
    if (dir.isEmpty())
        return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".keminta-probe-XXXXXX")));
    return probe.open();   // removed again when probe goes out of scope
}

QString WithSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace

QString ExecutablePath()
{
    return QCoreApplication::applicationFilePath();
}

QString FilesLocation::ReadPath(const QString &name) const
{
    const QString own = dir + name;
    if (seedDir.isEmpty() || QFileInfo::exists(own))
        return own;
    const QString seed = seedDir + name;
    return QFileInfo::exists(seed) ? seed : own;
}

FilesLocation FilesLocationFor(const QString &executableDir)
{
    // Both files are replaced through a temporary file beside them, so a folder that
    // takes a new file takes both.
    if (CanCreateFileIn(executableDir))
        return {WithSlash(executableDir), QString()};

    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString dir = QDir(config).filePath(QStringLiteral("Keminta"));
    // A folder that cannot be made shows up as the first write's error, which names it.
    QDir().mkpath(dir);
    return {WithSlash(dir), executableDir.isEmpty() ? QString() : WithSlash(executableDir)};
}

const FilesLocation &ProgramFiles()
{
    static const FilesLocation location = FilesLocationFor(QCoreApplication::applicationDirPath());
    return location;
}

QString ProgramDir()
{
    return ProgramFiles().dir;
}

QString ProgramDirFor(const QString &executableDir)
{
    return FilesLocationFor(executableDir).dir;
}
