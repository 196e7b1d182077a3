#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <csignal>
#include <gtest/gtest.h>

namespace {

QList<int> Collect(const TerminationSignals &watcher, int expected)
{
    QList<int> received;
    QObject::connect(&watcher, &TerminationSignals::Received,
                     [&received](int number) { received.append(number); });
    const QDeadlineTimer deadline(5000);
    while (received.size() < expected && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return received;
}

class TerminationSignalsTest : public ::testing::TestWithParam<int>
{
};

// Each signal arrives through the event loop instead of ending the test process.
TEST_P(TerminationSignalsTest, SignalReachesTheEventLoop)
{
    TerminationSignals watcher;
    ASSERT_EQ(::raise(GetParam()), 0);
    EXPECT_EQ(Collect(watcher, 1), QList<int>{GetParam()});
}

INSTANTIATE_TEST_SUITE_P(Each, TerminationSignalsTest, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

TEST(TerminationSignals, SeveralSignalsBeforeTheLoopRunsAreAllDelivered)
{
    TerminationSignals watcher;
    ASSERT_EQ(::raise(SIGINT), 0);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(Collect(watcher, 2), (QList<int>{SIGINT, SIGTERM}));
}

TEST(TerminationSignals, PreviousHandlersComeBack)
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        TerminationSignals watcher;
        struct sigaction during {};
        ::sigaction(SIGHUP, nullptr, &during);
        EXPECT_NE(during.sa_handler, SIG_IGN);
    }
    struct sigaction after {};
    ::sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(SIGHUP, &before, nullptr);

    // A second watcher works after the first is gone.
    TerminationSignals again;
    ASSERT_EQ(::raise(SIGHUP), 0);
    EXPECT_EQ(Collect(again, 1), QList<int>{SIGHUP});
}

} // namespace
