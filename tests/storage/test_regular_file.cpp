// Opening for reading without blocking: only a regular file is read; a FIFO, a device,
// a socket or a folder is refused at once by every reader of the program's files.

#include "IniFile.h"
#include "RegularFile.h"
#include "SystemReason.h"
#include "TempFolderTest.h"
#include "WordListFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Makes a socket file for the "socket" kind. It is false when the socket cannot be made, the
// encoded path does not fit, or the bind fails, so the test stops at its ASSERT_TRUE.
bool MakeSocketFile(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Equal length is refused too, because the copy below also writes a closing zero byte.
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    qstrcpy(address.sun_path, name.constData());
    // Binding is what creates the file at the path. The file outlives the closed descriptor, so a
    // socket nobody listens on is left for the test to open.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

class RegularFileTest : public TempFolderTest
{
protected:
    // The reason language outlives a single test, so it is set back on both sides: a test that
    // switched to Russian, even one that stopped early, cannot change the texts the next one
    // compares.
    void SetUp() override { SetReasonLanguage(false); }
    void TearDown() override { SetReasonLanguage(false); }
};

// One row of the table: how to put something at a path, and what OpenRegularFile must then return
// and give as the reason.
struct Kind
{
    const char *name;
    std::function<bool(const QString &path)> make;
    RegularFileOpen result;
    const char *reason;   // as the open gives it
};

TEST_F(RegularFileTest, OnlyARegularFileIsOpenedAndNothingBlocks)
{
    // Links are judged by what they lead to: one to a file opens, one to nothing counts as
    // missing, one to a device is refused. Reading /dev/zero would never come to an end, and a
    // plain read-only open of a FIFO would wait for a writer.
    const Kind kinds[] = {
        {"regular", [](const QString &path) { QFile f(path); return f.open(QIODevice::WriteOnly) && f.write("a#1\n") == 4; },
         RegularFileOpen::Opened, ""},
        {"link to a regular file", [this](const QString &path) {
             QFile f(PathOf("target"));
             return f.open(QIODevice::WriteOnly) && f.write("a#1\n") == 4 && QFile::link(PathOf("target"), path);
         }, RegularFileOpen::Opened, ""},
        {"missing", [](const QString &) { return true; }, RegularFileOpen::Missing, "No such file or directory"},
        {"dangling link", [this](const QString &path) { return QFile::link(PathOf("nowhere"), path); },
         RegularFileOpen::Missing, "No such file or directory"},
        {"FIFO", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         RegularFileOpen::NotRegular, "It is not a regular file"},
        {"socket", MakeSocketFile, RegularFileOpen::NotRegular, "It is not a regular file"},
        {"endless device", [](const QString &path) { return QFile::link("/dev/zero", path); },
         RegularFileOpen::NotRegular, "It is not a regular file"},
        {"terminal", [](const QString &path) { return QFile::link("/dev/tty", path); },
         RegularFileOpen::NotRegular, "It is not a regular file"},
        {"folder", [](const QString &path) { return QDir().mkdir(path); }, RegularFileOpen::NotRegular,
         "It is not a regular file"},
    };
    int number = 0;
    for (const Kind &kind : kinds) {
        // Each kind gets its own name, kwords0.rtf, kwords1.rtf and so on, so nothing made earlier
        // is in the way.
        const QString path = PathOf(QStringLiteral("kwords%1.rtf").arg(number++));
        ASSERT_TRUE(kind.make(path)) << kind.name;
        QElapsedTimer timer;
        timer.start();
        QFile file;
        QString reason;
        EXPECT_EQ(OpenRegularFile(file, path, &reason), kind.result) << kind.name;
        EXPECT_EQ(reason, QString::fromUtf8(kind.reason)) << kind.name;
        EXPECT_EQ(file.isOpen(), kind.result == RegularFileOpen::Opened) << kind.name;
        if (file.isOpen())
            EXPECT_EQ(file.readAll(), "a#1\n") << kind.name;

        // Every reader of the program's files refuses the same, as a failed read.
        if (kind.result == RegularFileOpen::NotRegular) {
            EXPECT_THROW(ReadWordFileText(path), FileReadError) << kind.name;
            EXPECT_THROW(ReadFileBytes(path), FileReadError) << kind.name;
            // The two sides must differ: a FIFO, socket or device is no folder, so ReadFailed()
            // must be true, while for a folder it must be false.
            EXPECT_TRUE(IniFile(path).ReadFailed() != QFileInfo(path).isDir()) << kind.name;
        }
        // The time covers the open and the readers after it, but not the making of the file.
        EXPECT_LT(timer.elapsed(), 2000) << kind.name;
    }
}

TEST_F(RegularFileTest, ReasonFollowsTheInterfaceLanguage)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(PathOf("fifo")).constData(), 0600), 0);
    SetReasonLanguage(true);
    QFile file;
    QString reason;
    EXPECT_EQ(OpenRegularFile(file, PathOf("fifo"), &reason), RegularFileOpen::NotRegular);
    EXPECT_EQ(reason, QString::fromUtf8("Это не обычный файл"));
    EXPECT_EQ(ErrorOf([&] { ReadWordFileText(PathOf("fifo")); }),
              "Cannot open file \"" + QDir::toNativeSeparators(PathOf("fifo")) + QString::fromUtf8("\". Это не обычный файл"));
}

// No descriptor left: the file may well be fine, and the open says it failed, not that
// the file is missing or odd.
TEST_F(RegularFileTest, NoDescriptorLeftIsAFailureNotAMissingFile)
{
    WriteBytes("kwords.rtf", "a#1\n");
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    rlimit lower = limit;
    // Only the soft limit is lowered, so it can be raised again afterwards. At most 1024
    // descriptors keeps the loop below short; a limit of 256 stays 256.
    lower.rlim_cur = std::min<rlim_t>(limit.rlim_cur, 1024);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lower), 0);
    std::vector<int> taken;
    // Runs until an open fails, which leaves no descriptor for the calls under test.
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        taken.push_back(fd);
    QFile file;
    QString reason;
    const RegularFileOpen result = OpenRegularFile(file, PathOf("kwords.rtf"), &reason);
    // Outcomes are only noted here and checked after the descriptors and the limit are given back,
    // so that reporting a failure does not itself run short of descriptors.
    bool threwReadError = false;
    try {
        ReadWordFileText(PathOf("kwords.rtf"));
    } catch (const FileReadError &) {
        threwReadError = true;
    }
    for (const int fd : taken)
        ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    EXPECT_EQ(result, RegularFileOpen::Failed);
    EXPECT_EQ(reason, "Too many open files");
    EXPECT_TRUE(threwReadError);
}

} // namespace
