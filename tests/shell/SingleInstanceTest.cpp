#include "SingleInstance.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>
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
