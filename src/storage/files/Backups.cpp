#include "Backups.h"

#include "AppError.h"
#include "AtomicWrite.h"
#include "RegularFile.h"
#include "SystemReason.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

namespace Backups {

namespace {

AppError CannotCreate(const QString &path, const QString &reason)
{
    return AppError(QStringLiteral("Cannot create file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), reason));
}

// A folder in a backup's place is not one of ours: it is neither moved nor replaced.
void RefuseFolders(const QString &file)
{
    for (int age = 0; age <= Older; ++age) {
        if (QFileInfo(PathOf(file, age)).isDir())
            throw CannotCreate(PathOf(file, age), SystemReason(EISDIR));
    }
}

// Every backup one place older; the oldest goes, the newest place is free afterwards.
void MoveOn(const QString &file)
{
    for (int age = Older - 1; age >= 0; --age) {
        const QString from = PathOf(file, age);
        if (!QFileInfo::exists(from) && !QFileInfo(from).isSymLink())
            continue;
        const QByteArray to = QFile::encodeName(PathOf(file, age + 1));
        if (std::rename(QFile::encodeName(from).constData(), to.constData()) != 0)
            throw CannotCreate(PathOf(file, age + 1), SystemReason(errno));
    }
}

QByteArray BytesOf(const QString &path)
{
    QFile file(path);
    if (OpenRegularFile(file, path) != RegularFileOpen::Opened)
        return QByteArray();
    return file.readAll();
}

// Where the new backup waits, whole and synced, until the older ones have moved on.
QString PendingPath(const QString &file)
{
    return PathOf(file) + QStringLiteral(".new");
}

} // namespace

QString PathOf(const QString &file, int age)
{
    return age == 0 ? file + QStringLiteral(".bak") : file + QStringLiteral(".bak.%1").arg(age);
}

QString Keep(const QString &file, const QByteArray &bytes, bool empty)
{
    const QString newest = PathOf(file);
    if (empty)
        return QString();
    RefuseFolders(file);
    if (QFileInfo(newest).isFile() && QFileInfo(newest).size() == bytes.size() && BytesOf(newest) == bytes)
        return QString();
    // Written first: a full disk fails here, before any backup has moved. The moves
    // and the last rename need no space.
    const QString pending = PendingPath(file);
    QString reason;
    if (!WriteFileAtomically(pending, bytes, &reason, file)) {
        QFile::remove(pending);
        throw CannotCreate(newest, reason);
    }
    try {
        MoveOn(file);
    } catch (const AppError &) {
        QFile::remove(pending);
        throw;
    }
    if (std::rename(QFile::encodeName(pending).constData(), QFile::encodeName(newest).constData()) != 0) {
        const int error = errno;
        QFile::remove(pending);
        throw CannotCreate(newest, SystemReason(error));
    }
    return newest;
}

} // namespace Backups
