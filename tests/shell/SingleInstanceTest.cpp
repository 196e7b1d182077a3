#include "MustRun.h"
#include "SingleInstance.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// Helper mode: "--hold-lock NAME" takes the lock and reports on standard output.
int RunLockHolder(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance lock(QString::fromLocal8Bit(argv[2]));
    if (!lock.Acquire()) {
        std::printf("busy\n");
        return 3;
    }
    if (!lock.Guarded()) {
        std::printf("unguarded\n");
        return 4;
    }
    QObject::connect(&lock, &SingleInstance::RestoreRequested, [](const QByteArray &token) {
        std::printf("restore%s%s\n", token.isEmpty() ? "" : " ", token.constData());
        std::fflush(stdout);
    });
    QObject::connect(&lock, &SingleInstance::QuitRequested, [] {
        std::printf("quit\n");
        std::fflush(stdout);
    });
    std::printf("held\n");
    std::fflush(stdout);
    return app.exec();
}

namespace {

socklen_t RawAddress(const char *name, sockaddr_un &address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const size_t size = std::strlen(name);
    std::memcpy(address.sun_path + 1, name, size);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size);
}

// Helper mode "--squat ADDRESS": another user's process listening under the exact
// abstract name; prints what each connection sent once it ends.
int RunSquatter(const char *name)
{
    sockaddr_un address;
    const socklen_t length = RawAddress(name, address);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(listener, 8) != 0)
        return 5;
    std::printf("held\n");
    std::fflush(stdout);
    int fd;
    while ((fd = ::accept(listener, nullptr, nullptr)) >= 0) {
        std::string received;
        char buffer[64];
        ssize_t count;
        while ((count = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            received.append(buffer, size_t(count));
        ::close(fd);
        std::printf("connection:%s\n", received.c_str());
        std::fflush(stdout);
    }
    return 0;
}

// Helper mode "--send ADDRESS": another user's process asking the holder to restore;
// "dropped" when the holder hangs up on it at once.
int RunForeignSender(const char *name)
{
    sockaddr_un address;
    const socklen_t length = RawAddress(name, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), length) != 0)
        return 5;
    // Hung up on before or after the request went out: a broken pipe, an end of stream
    // or a reset (the request left unread).
    const auto hungUp = [](ssize_t count) { return count == 0 || (count < 0 && (errno == EPIPE || errno == ECONNRESET)); };
    const ssize_t sent = ::send(fd, "restore\n", 8, MSG_NOSIGNAL);
    if (sent != 8 && !hungUp(sent))
        return 6;
    timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    char byte;
    std::printf(sent != 8 || hungUp(::recv(fd, &byte, 1, 0)) ? "dropped\n" : "kept\n");
    return 0;
}

} // namespace

int RunForeignPeer(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    return std::strcmp(argv[1], "--squat") == 0 ? RunSquatter(argv[2]) : RunForeignSender(argv[2]);
}

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    ~SingleInstanceTest() override
    {
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished();
        }
    }

    // A name of this test run only, so that a running program is never disturbed.
    const QString name = QStringLiteral("KemintaShellTest-%1").arg(QCoreApplication::applicationPid());

    void StartHolder(QProcess &process)
    {
        process.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--hold-lock"), name });
        ASSERT_TRUE(process.waitForStarted());
    }

    QByteArray ReadLine(QProcess &process)
    {
        QElapsedTimer clock;
        clock.start();
        while (!process.canReadLine() && clock.elapsed() < 10000)
            process.waitForReadyRead(100);
        return process.readLine().trimmed();
    }

    // Starts this binary in a helper mode as another user (nobody).
    void StartAsAnotherUser(QProcess &process, const char *mode, const QString &address)
    {
        process.start(QStringLiteral("setpriv"),
                      { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                        QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                        QString::fromLatin1(mode), address });
        ASSERT_TRUE(process.waitForStarted());
    }

    QString FullName() const { return name + QStringLiteral("-%1").arg(::getuid()); }

    QProcess holder;
};

TEST_F(SingleInstanceTest, SecondProcessIsRefusedUntilTheHolderIsKilled)
{
    StartHolder(holder);
    ASSERT_EQ(ReadLine(holder), "held");

    SingleInstance mine(QStringLiteral("KemintaShellTest-%1").arg(QCoreApplication::applicationPid()));
    EXPECT_EQ(mine.LockName(), name + QStringLiteral("-%1").arg(::getuid()));
    EXPECT_FALSE(mine.Acquire());

    EXPECT_TRUE(mine.AskHolderToRestore());
    EXPECT_EQ(ReadLine(holder), "restore");

    // The kernel drops the lock with the killed process: nothing is left to clean up.
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished());
    EXPECT_TRUE(mine.Acquire());
    EXPECT_FALSE(SingleInstance(name).Acquire());   // held by this process now

    QProcess another;
    StartHolder(another);
    EXPECT_TRUE(another.waitForFinished());
    EXPECT_EQ(another.readAllStandardOutput().trimmed(), "busy");
    EXPECT_EQ(another.exitCode(), 3);
}

TEST_F(SingleInstanceTest, TheHolderGetsTheStartsTokenAndQuit)
{
    StartHolder(holder);
    ASSERT_EQ(ReadLine(holder), "held");
    SingleInstance mine(name);
    const QByteArray launcher = "launcher-1234-host-keminta-0_TIME98765";
    const struct
    {
        QByteArray token;
        QByteArray heard;
    } cases[] = {
        {launcher, "restore " + launcher},
        {QByteArray(SingleInstance::MaxTokenLength, 'x'), "restore " + QByteArray(SingleInstance::MaxTokenLength, 'x')},
        // Not one word of printable ASCII, or too long: restored without it.
        {"two words", "restore"},
        {"line\nquit", "restore"},
        {"quote\"d", "restore"},
        {QByteArray(SingleInstance::MaxTokenLength + 1, 'x'), "restore"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(mine.AskHolderToRestore(c.token));
        EXPECT_EQ(ReadLine(holder), c.heard) << c.token.constData();
    }
    EXPECT_TRUE(mine.AskHolderToQuit());
    EXPECT_EQ(ReadLine(holder), "quit");
}

TEST_F(SingleInstanceTest, AskingWithoutAHolderFails)
{
    SingleInstance nobody(name + QStringLiteral("-none"));
    EXPECT_FALSE(nobody.AskHolderToRestore());
}

} // namespace

namespace {

class SingleInstanceOtherUserTest : public SingleInstanceTest
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            CANNOT_RUN_HERE("a process of another user needs root to start");
    }
};

TEST_F(SingleInstanceOtherUserTest, ANameTakenByAnotherUserNeitherBlocksTheStartNorHearsFromIt)
{
    QProcess squatter;
    StartAsAnotherUser(squatter, "--squat", FullName());
    ASSERT_EQ(ReadLine(squatter), "held") << squatter.readAllStandardError().constData();

    // A second program starts all the same, and says why it runs unguarded.
    StartHolder(holder);
    ASSERT_TRUE(holder.waitForFinished());
    EXPECT_EQ(holder.readAllStandardOutput().trimmed(), "unguarded");
    EXPECT_TRUE(holder.readAllStandardError().contains("held by a process of another user"));
    EXPECT_EQ(ReadLine(squatter), "connection:");   // it only looked at who holds the name

    SingleInstance mine(name);
    EXPECT_TRUE(mine.Acquire());
    EXPECT_FALSE(mine.Guarded());
    EXPECT_EQ(ReadLine(squatter), "connection:");
    // The squatter is told nothing.
    EXPECT_FALSE(mine.AskHolderToRestore());
    EXPECT_EQ(ReadLine(squatter), "connection:");

    squatter.kill();
    squatter.waitForFinished();
    EXPECT_TRUE(mine.Acquire());
    EXPECT_TRUE(mine.Guarded());
}

TEST_F(SingleInstanceOtherUserTest, TheHolderHangsUpOnAnotherUsersRequest)
{
    StartHolder(holder);
    ASSERT_EQ(ReadLine(holder), "held");

    QProcess foreign;
    StartAsAnotherUser(foreign, "--send", FullName());
    ASSERT_TRUE(foreign.waitForFinished());
    EXPECT_EQ(foreign.exitCode(), 0) << foreign.readAllStandardError().constData();
    EXPECT_EQ(foreign.readAllStandardOutput().trimmed(), "dropped");

    // This user's request is the only one the holder acts on.
    EXPECT_TRUE(SingleInstance(name).AskHolderToRestore());
    EXPECT_EQ(ReadLine(holder), "restore");
    holder.waitForReadyRead(500);
    EXPECT_EQ(holder.readAll(), QByteArray());
}

} // namespace
