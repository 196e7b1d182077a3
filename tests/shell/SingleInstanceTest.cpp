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
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <vector>
#include <sys/resource.h>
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
    QObject::connect(&lock, &SingleInstance::CardRequested, [](InstanceRequest::Kind kind) {
        std::printf("card %s\n", InstanceRequestReader::LineOf(kind).constData());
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

TEST_F(SingleInstanceTest, TheHolderGetsTheStartsTokenAndEachCommand)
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
    using Kind = InstanceRequest::Kind;
    const struct
    {
        Kind kind;
        QByteArray heard;
    } commands[] = {
        {Kind::Knew, "card knew"}, {Kind::Forgot, "card forgot"}, {Kind::Next, "card next"},
        {Kind::Back, "card back"}, {Kind::Pause, "card pause"},   {Kind::Quit, "quit"},
    };
    for (const auto &c : commands) {
        EXPECT_TRUE(mine.AskHolder(c.kind));
        EXPECT_EQ(ReadLine(holder), c.heard);
    }
    EXPECT_TRUE(mine.AskHolderToQuit());
    EXPECT_EQ(ReadLine(holder), "quit");
}

TEST_F(SingleInstanceTest, AskingWithoutAHolderFails)
{
    SingleInstance nobody(name + QStringLiteral("-none"));
    EXPECT_FALSE(nobody.AskHolderToRestore());
    EXPECT_FALSE(nobody.AskHolder(InstanceRequest::Kind::Next));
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

namespace {

// What a connection sends, read whole and a byte at a time: the same requests, and
// hung up on exactly when it sent more than a copy of ours would.
TEST(InstanceRequestReaderTest, ReadsRequestsAndRefusesFloods)
{
    using Kind = InstanceRequest::Kind;
    const QByteArray longToken(InstanceRequestReader::MaxTokenLength, 't');
    const struct
    {
        const char *what;
        QByteArray sent;
        std::vector<InstanceRequest> heard;
        bool overflowed;
    } cases[] = {
        {"nothing", "", {}, false},
        {"restore", "restore\n", {{Kind::Restore, {}}}, false},
        {"token and quit", "restore abc-1_TIME2\nquit\n", {{Kind::Restore, "abc-1_TIME2"}, {Kind::Quit, {}}}, false},
        {"longest token", "restore " + longToken + "\n", {{Kind::Restore, longToken}}, false},
        {"unfinished line", "quit", {}, false},
        {"junk lines skipped", "hello\nrestore  x\nrestore a\"b\nquit \n\nquit\n", {{Kind::Quit, {}}}, false},
        {"the card's requests", "knew\nforgot\nnext\nback\npause\n",
         {{Kind::Knew, {}}, {Kind::Forgot, {}}, {Kind::Next, {}}, {Kind::Back, {}}, {Kind::Pause, {}}}, false},
        // Exactly the words: no case folding, no token, no blanks.
        {"card words spelt otherwise", "Knew\nnext x\n pause\nback \nforgot\n", {{Kind::Forgot, {}}}, false},
        {"line too long", "restore\n" + QByteArray(InstanceRequestReader::MaxLineLength + 1, 'x') + "\nquit\n",
         {{Kind::Restore, {}}}, true},
        {"too much in all", QByteArray(InstanceRequestReader::MaxConnectionBytes, '\n') + "quit\n", {}, true},
        {"many requests within the limit", QByteArray("quit\n").repeated(InstanceRequestReader::MaxConnectionBytes / 5),
         std::vector<InstanceRequest>(InstanceRequestReader::MaxConnectionBytes / 5, {Kind::Quit, {}}), false},
    };
    for (const auto &c : cases) {
        for (const qsizetype piece : {c.sent.size(), qsizetype(1)}) {
            InstanceRequestReader reader;
            bool fits = true;
            for (qsizetype at = 0; at < c.sent.size() && fits; at += std::max<qsizetype>(piece, 1))
                fits = reader.Feed(c.sent.constData() + at, std::min(piece, c.sent.size() - at));
            std::vector<InstanceRequest> heard;
            while (const std::optional<InstanceRequest> request = reader.Next())
                heard.push_back(*request);
            EXPECT_EQ(heard.size(), c.heard.size()) << c.what << ", pieces of " << piece;
            EXPECT_TRUE(heard == c.heard) << c.what << ", pieces of " << piece;
            EXPECT_EQ(reader.Overflowed(), c.overflowed) << c.what << ", pieces of " << piece;
            EXPECT_EQ(fits, !c.overflowed) << c.what;
        }
    }
}

// Connections that the holder of the lock (this process) is to take care of.
class SingleInstanceFloodTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        rlimit raised = saved;
        raised.rlim_cur = std::min<rlim_t>(saved.rlim_max, 8192);
        if (raised.rlim_cur < 2048)
            CANNOT_RUN_HERE("the flood needs 2048 descriptors");
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &raised), 0);
        ASSERT_TRUE(lock.Acquire());
        ASSERT_TRUE(lock.Guarded());
    }
    void TearDown() override
    {
        for (const int fd : flood)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved);
    }

    int Connect()
    {
        sockaddr_un address;
        const QByteArray name = lock.LockName().toUtf8();
        const socklen_t length = RawAddress(name.constData(), address);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), length), 0) << std::strerror(errno);
        return fd;
    }

    // Lets the holder handle its connections for a while.
    static void Spin(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Whether the holder has hung up on the connection (without blocking).
    static bool HungUp(int fd)
    {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 0) <= 0)
            return false;
        char byte;
        const ssize_t count = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        return count == 0 || (count < 0 && errno == ECONNRESET);
    }

    rlimit saved{};
    SingleInstance lock{QStringLiteral("KemintaFloodTest-%1").arg(QCoreApplication::applicationPid())};
    std::vector<int> flood;
};

TEST_F(SingleInstanceFloodTest, IdleConnectionsNeitherPileUpNorKeepARequestOut)
{
    QByteArrayList restored;
    QObject::connect(&lock, &SingleInstance::RestoreRequested, [&](const QByteArray &token) { restored.append(token); });
    for (int i = 0; i < 1500; ++i) {
        flood.push_back(Connect());
        if (i % 100 == 0)
            Spin(1);
    }
    Spin(100);
    EXPECT_LE(lock.Clients(), SingleInstance::MaxClients);

    // A copy that starts now is heard at once, the crowd notwithstanding.
    EXPECT_TRUE(SingleInstance(lock.LockName().section(QLatin1Char('-'), 0, -2)).AskHolderToRestore("tok"));
    Spin(200);
    EXPECT_EQ(restored, QByteArrayList{"tok"});

    // Those that say nothing are gone after a second or so.
    Spin(SingleInstance::ClientTimeoutMs + 400);
    EXPECT_EQ(lock.Clients(), 0);
    int hungUp = 0;
    for (const int fd : flood)
        hungUp += HungUp(fd);
    EXPECT_EQ(hungUp, int(flood.size()));
}

TEST_F(SingleInstanceFloodTest, AClientThatSendsTooMuchIsHungUpOn)
{
    int quit = 0;
    QObject::connect(&lock, &SingleInstance::QuitRequested, [&] { ++quit; });
    const int fd = Connect();
    flood.push_back(fd);
    const QByteArray junk = "quit\n" + QByteArray(InstanceRequestReader::MaxConnectionBytes, 'j');
    ASSERT_EQ(::send(fd, junk.constData(), size_t(junk.size()), MSG_NOSIGNAL), junk.size());
    Spin(200);
    EXPECT_EQ(quit, 1);   // what came before the flood is still heard
    EXPECT_EQ(lock.Clients(), 0);
    EXPECT_TRUE(HungUp(fd));
}

TEST_F(SingleInstanceFloodTest, DescriptorsCloseToTheLimitAreLeftForTheProgram)
{
    // A limit that leaves a few descriptors above the reserve.
    const int lowestFree = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(lowestFree + SingleInstance::ReservedDescriptors + 4);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // The flood's own ends take descriptors too: open them all first, then let the
    // holder accept.
    rlimit roomy = saved;
    roomy.rlim_cur = std::min<rlim_t>(saved.rlim_max, 8192);
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &roomy), 0);
        flood.push_back(Connect());
    }
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    Spin(300);
    // Each one taken would leave the program fewer than the reserve: none is kept.
    EXPECT_EQ(lock.Clients(), 0);
    int hungUp = 0;
    for (const int fd : flood)
        hungUp += HungUp(fd);
    EXPECT_GT(hungUp, 0);
    // With room again the holder takes connections again.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &roomy), 0);
    Spin(300);
    EXPECT_GT(lock.Clients(), 0);
}

} // namespace
