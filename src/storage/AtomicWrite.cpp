#include "AtomicWrite.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // Writing straight into the target would bring back the half-written file that
    // QSaveFile exists to prevent.
    file.setDirectWriteFallback(false);

    // Until commit() succeeds, leaving this function destroys the QSaveFile, which
    // removes the temporary file and leaves the target as it was.
    const auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };

    // Unbuffered: every write reaches the system here and now. A buffered write that
    // fails later, in the flush inside commit(), does not stop Qt 6.4's commit() from
    // renaming the short file over the target.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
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
