/*
 * Opens a path without waiting on it, checks the type through the descriptor, then hands that same
 * descriptor to the QFile. Because the check follows the open, what was checked is what gets read,
 * even if the path is replaced meanwhile.
 */
#include "RegularFile.h"

#include "SystemReason.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString NotRegularFileReason()
{
    return ReasonInInterfaceLanguage("It is not a regular file", "Это не обычный файл");
}

RegularFileOpen OpenRegularFile(QFile &file, const QString &path, QString *reason, QIODevice::OpenMode extra)
{
    const QByteArray name = QFile::encodeName(path);
    int fd;
    do {
        // O_NOCTTY keeps a terminal at this path from becoming the controlling one; O_CLOEXEC
        // keeps the descriptor out of programs started later.
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Saved first, since the stat below may overwrite errno.
        const int error = errno;
        // A socket cannot be opened at all (ENXIO): what it is says more than the errno.
        struct stat st{};
        if (error != ENOENT && ::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
            if (reason)
                *reason = NotRegularFileReason();
            return RegularFileOpen::NotRegular;
        }
        if (reason)
            *reason = SystemReason(error);
        return error == ENOENT ? RegularFileOpen::Missing : RegularFileOpen::Failed;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        if (reason)
            *reason = SystemReason(error);
        return RegularFileOpen::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (reason)
            *reason = NotRegularFileReason();
        return RegularFileOpen::NotRegular;
    }
    // A regular file never blocks anyway; reads go on as for any file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // Once this succeeds the QFile owns the descriptor and closes it; until then every failure
    // path has to close it here.
    if (!file.open(fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (reason)
            *reason = InInterfaceLanguage(file.errorString());
        return RegularFileOpen::Failed;
    }
    return RegularFileOpen::Opened;
}
