#include "FilesLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString FileNames[] = {QStringLiteral("kmnt.ini"), QStringLiteral("kwords.rtf")};

// Permission bits say nothing for root and little on network or read-only mounts, so
// the only honest test for the folder is to create a file there.
bool CanCreateFileIn(const QString &dir)
{
    if (dir.isEmpty())
        return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".keminta-probe-XXXXXX")));
    return probe.open();   // removed again when probe goes out of scope
}

// Both files are replaced through a temporary file beside them, which a file of its own
// that may not be written refuses (the atomic save will not replace it).
bool CanWriteBothFilesIn(const QString &dir)
{
    if (!CanCreateFileIn(dir))
        return false;
    for (const QString &name : FileNames) {
        const QFileInfo file(QDir(dir).filePath(name));
        if (file.exists() && !file.isDir() && !file.isWritable())
            return false;
    }
    return true;
}

// A folder the system's packages install into: what a program there writes beside
// itself outlives its removal, and root's files there are everyone's.
bool IsSystemFolder(const QString &dir)
{
    QString path = QFileInfo(dir).canonicalFilePath();
    if (path.isEmpty())
        path = QFileInfo(dir).absoluteFilePath();
    for (const char *system : {"/usr", "/opt", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        const QString root = QString::fromLatin1(system);
        if (path == root || path.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

// A portable copy is one its user unpacked: a folder of their own outside the system's.
bool IsPortableFolder(const QString &dir)
{
    if (dir.isEmpty() || IsSystemFolder(dir))
        return false;
    struct stat st;
    return ::stat(QFile::encodeName(dir).constData(), &st) == 0 && st.st_uid == ::geteuid();
}

QString WithSlash(QString dir)
{
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

} // namespace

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
    if (IsPortableFolder(executableDir) && CanWriteBothFilesIn(executableDir))
        return {WithSlash(executableDir), QString(), true};

    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString dir = QDir(config).filePath(QStringLiteral("Keminta"));
    QDir().mkpath(dir);
    const QString seed = executableDir.isEmpty() ? QString() : WithSlash(executableDir);
    // A configuration file of its own that may not be written is still written there: the
    // save names it with its reason. Only a folder that takes nothing leaves nowhere at all.
    return {WithSlash(dir), seed, CanCreateFileIn(dir)};
}
