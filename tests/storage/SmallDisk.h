#pragma once

// A small tmpfs that a test can fill up: a real file system that runs out of space,
// mounted in a private mount namespace so that no other process sees it and nothing
// outlives the test process. Root makes the namespace directly; anyone else in a user
// namespace of their own (as `unshare -rm` does), where the system allows those; without
// either the test cannot run (MustRun.h).

#include "MustRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A file's content for a failure message: its size and first bytes. (Printers for Qt
// types would clash with the default ones other test files instantiate.)
inline std::string Describe(const QByteArray &bytes)
{
    return std::to_string(bytes.size()) + " bytes \""
        + bytes.left(60).toPercentEncoding(" []=#{}\\;").toStdString()
        + (bytes.size() > 60 ? "\"..." : "\"");
}

class SmallDiskTest : public testing::Test
{
public:
    static constexpr qint64 DiskBytes = 1024 * 1024;
    static constexpr qint64 PageBytes = 4096;

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_base.isValid());
        const std::string why = EnterPrivateMountNamespace();
        if (!why.empty())
            CANNOT_RUN_HERE("cannot make a private mount namespace: " << why);
        ASSERT_TRUE(QDir(m_base.path()).mkdir("disk"));
        m_disk = m_base.filePath("disk");
        const QByteArray options = "size=" + QByteArray::number(DiskBytes) + ",mode=0755";
        ASSERT_EQ(mount("keminta-test", QFile::encodeName(m_disk).constData(), "tmpfs", 0,
                        options.constData()), 0)
            << "mount tmpfs: " << std::strerror(errno);
        m_mounted = true;
    }

    void TearDown() override
    {
        if (m_mounted)
            umount2(QFile::encodeName(m_disk).constData(), MNT_DETACH);
    }

    QString DiskPath(const QString &name) const { return m_disk + QLatin1Char('/') + name; }

    // Writes a file directly, bypassing the code under test.
    void Put(const QString &name, const QByteArray &bytes) const
    {
        QFile file(DiskPath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        ASSERT_TRUE(file.flush());
    }

    static QByteArray Get(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }

    // Fills the disk with one file, then gives back `freeBytes` (whole pages).
    void FillLeaving(qint64 freeBytes)
    {
        const QByteArray path = QFile::encodeName(DiskPath(FillerName));
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const QByteArray chunk(64 * 1024, 'f');
        qint64 size = 0;
        for (;;) {
            const ssize_t n = write(fd, chunk.constData(), size_t(chunk.size()));
            if (n <= 0)
                break;
            size += n;
        }
        const int fillError = errno;
        ASSERT_EQ(fillError, ENOSPC) << std::strerror(fillError);
        ASSERT_EQ(ftruncate(fd, size - freeBytes), 0) << std::strerror(errno);
        close(fd);
        ASSERT_EQ(FreeBytes(), freeBytes);
    }

    void Unfill() const { QFile::remove(DiskPath(FillerName)); }

    qint64 FreeBytes() const
    {
        struct statvfs info = {};
        if (statvfs(QFile::encodeName(m_disk).constData(), &info) != 0)
            return -1;
        return qint64(info.f_bavail) * qint64(info.f_frsize);
    }

    // The disk's files besides the filler, sorted and separated by blanks: a temporary
    // file left behind shows here.
    std::string Files() const
    {
        QStringList names = QDir(m_disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                                   | QDir::Hidden | QDir::System, QDir::Name);
        names.removeAll(FillerName);
        return names.join(QLatin1Char(' ')).toStdString();
    }

    static inline const QString FillerName = QStringLiteral("filler");

private:
    // Once per process: the namespace is the whole process's, and a process with more
    // than one thread cannot leave its namespace, so this is best done early.
    static std::string EnterPrivateMountNamespace()
    {
        static const std::string why = []() -> std::string {
            if (geteuid() != 0) {
                const std::string user = EnterOwnUserNamespace();
                if (!user.empty())
                    return user;
            } else if (unshare(CLONE_NEWNS) != 0) {
                return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
            }
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return std::string("mount --make-rprivate /: ") + std::strerror(errno);
            return std::string();
        }();
        return why;
    }

    // The user's own uid and gid become root in a new user namespace that owns a new
    // mount namespace: enough to mount a tmpfs, nothing outside.
    static std::string EnterOwnUserNamespace()
    {
        const std::string uid = std::to_string(geteuid());
        const std::string gid = std::to_string(getegid());
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("unshare(CLONE_NEWUSER | CLONE_NEWNS): ") + std::strerror(errno);
        const auto put = [](const char *path, const std::string &text) -> std::string {
            const int fd = open(path, O_WRONLY | O_CLOEXEC);
            const bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
            const std::string why = written ? std::string() : std::string(path) + ": " + std::strerror(errno);
            if (fd >= 0)
                close(fd);
            return why;
        };
        for (const std::string &why : { put("/proc/self/setgroups", "deny"),
                                        put("/proc/self/uid_map", "0 " + uid + " 1"),
                                        put("/proc/self/gid_map", "0 " + gid + " 1") }) {
            if (!why.empty())
                return why;
        }
        return std::string();
    }

    QTemporaryDir m_base;
    QString m_disk;
    bool m_mounted = false;
};
