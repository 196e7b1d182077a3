#include "Unit1WordFile.h"

#include "AppError.h"
#include "AtomicWrite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

// The texts of the word list file's own reading and writing, so that an error reads
// the same whichever of them met it.
AppError FileError(const char *what, const QString &path, QString reason)
{
    if (QFileInfo(path).isDir())
        reason = QString::fromLocal8Bit(std::strerror(EISDIR));
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    if (reason.isEmpty())
        reason = QStringLiteral("Unknown error");
    return AppError(QString::fromLatin1(what) + QStringLiteral(" file \"")
                    + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())
                    + QStringLiteral("\". ") + reason);
}

} // namespace

WordFileStamp WordFileStamp::Absent()
{
    return WordFileStamp();
}

WordFileStamp WordFileStamp::Of(const QByteArray &bytes)
{
    WordFileStamp stamp;
    stamp.m_exists = true;
    stamp.m_size = bytes.size();
    stamp.m_hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    return stamp;
}

bool WordFileStamp::operator==(const WordFileStamp &other) const
{
    return m_exists == other.m_exists && m_size == other.m_size && m_hash == other.m_hash;
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError("Cannot open", path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Failed to Load Stream"));
    return bytes;
}

void WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    QString reason;
    if (!WriteFileAtomically(path, bytes, &reason))
        throw FileError("Cannot create", path, reason);
}
