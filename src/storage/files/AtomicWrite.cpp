#include "AtomicWrite.h"

#include "SystemReason.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A copy of a private file must not be readable by others for a moment either.
void TakeModeAndOwner(int handle, const QString &from)
{
    struct stat source;
    if (::stat(QFile::encodeName(from).constData(), &source) != 0)
        return;
    mode_t mode = source.st_mode & 07777;
    struct stat own;
    if (::fstat(handle, &own) == 0 && (own.st_uid != source.st_uid || own.st_gid != source.st_gid)
        && ::fchown(handle, source.st_uid, source.st_gid) != 0)
        mode &= 0700;
    ::fchmod(handle, mode);
}

} // namespace

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error,
                         const QString &modeOf)
{
    QSaveFile file(path);
    // Writing straight into the target would bring back the half-written file that
    // QSaveFile exists to prevent.
    file.setDirectWriteFallback(false);

    // Until commit() succeeds, leaving this function destroys the QSaveFile, which
    // removes the temporary file and leaves the target as it was.
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = InInterfaceLanguage(reason);
        return false;
    };

    // Unbuffered: every write reaches the system here and now. A buffered write that
    // fails later, in the flush inside commit(), does not stop Qt 6.4's commit() from
    // renaming the short file over the target.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (!modeOf.isEmpty())
        TakeModeAndOwner(file.handle(), modeOf);
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // A short write carries no error of its own; the next call reports why.
        const qint64 written = file.write(data, left);
        if (written <= 0)
            return fail(file.errorString());
        data += written;
        left -= written;
    }
    // Some file systems (NFS, delayed allocation, quotas) report a lack of space only
    // when the data goes to the disk; commit() syncs too but does not look at the result.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(SystemReason(errno));
    if (!file.commit())
        return fail(file.errorString());
    // The file is in place and whole (synced above); a failed close is still a failure
    // the user should hear of.
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    return true;
}
