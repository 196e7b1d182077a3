/*
 * Drives CardEngine tick by tick against FakeCardHost, which serves the list and settings and
 * records what the engine asks of it, such as captions, line reads and timer intervals. An entry
 * takes two ticks, one for each phase, and the position moves on after the second; the tests
 * follow that pair through the orders, the steps forward and back, pausing, showing the card again
 * and failures of the host. GoogleTest builds a new fixture for each test, so no position, phase
 * or counter passes between tests. Lists and settings put into the host take effect at the next
 * tick.
 */
#include "CardEngine.h"
#include "FakeCardHost.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace {

// Entry i reads "ti#si", so a caption tells both the position and the half it came from: "t3" is
// the first half of entry 3 and "s3" its second. A count of 0 gives an empty list.
QStringList Entries(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("t%1#s%1").arg(i);
    return lines;
}

class CardEngineTest : public ::testing::Test
{
protected:
    // The fixed seed makes the random order repeat on each run; a second engine that is to draw
    // the same positions must be restarted with this same number.
    CardEngineTest() { engine.Restart(12345); }

    // Takes the place of the timer: ticks are called directly, so no time passes and intervals are
    // only recorded. An exception from a tick ends the loop at once.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            engine.CardTick();
    }

    // Position after each of n phase-two advances, starting at phase one.
    std::vector<int> Advances(int n)
    {
        std::vector<int> positions;
        for (int i = 0; i < n; ++i) {
            // Two ticks show one whole entry, so the index sampled here is the position due next,
            // not the one just shown: in a long list the first value is 1, not 0.
            Ticks(2);
            positions.push_back(engine.CurrentIndex());
        }
        return positions;
    }

    // The engine is built from the host, so the host has to be declared first; members are also
    // destroyed in reverse order, which lets the engine go before the host it uses.
    FakeCardHost host;
    CardEngine engine{host};
};

// The timer is stopped before any other action and started last, after the caption, so a tick that
// ends early leaves it stopped. Hide and raise belong to the first tick alone, while the list is
// loaded on both.
TEST_F(CardEngineTest, FirstTickHidesRaisesLoadsThenShowsPhaseOne)
{
    host.lines = {"cat#dog"};
    engine.CardTick();

    const QStringList expected = {"stop", "hide", "raise", "load", "caption", "stop", "interval 3000", "start"};
    EXPECT_EQ(host.events, expected);
    EXPECT_TRUE(engine.FirstTickDone());

    host.events.clear();
    engine.CardTick();
    const QStringList later = {"stop", "load", "caption", "stop", "interval 5000", "start"};
    EXPECT_EQ(host.events, later);
    EXPECT_EQ(host.hides, 1);
    EXPECT_EQ(host.raises, 1);
}

TEST_F(CardEngineTest, OneByOneCyclesThroughThreeEntries)
{
    host.lines = {"a#1", "b#2", "c#3"};
    Ticks(8);

    // Eight ticks cover the three entries once and the first one again, so the move from index 2
    // back to 0 is included.
    const std::vector<std::pair<QString, FontRole>> expected = {
        {"a", FontRole::Term}, {"1", FontRole::Transl}, {"b", FontRole::Term}, {"2", FontRole::Transl},
        {"c", FontRole::Term}, {"3", FontRole::Transl}, {"a", FontRole::Term}, {"1", FontRole::Transl}};
    ASSERT_EQ(host.captions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(host.captions[i].Text, expected[i].first) << "tick " << i;
        EXPECT_EQ(host.captions[i].Role, expected[i].second) << "tick " << i;
        EXPECT_EQ(host.intervals[i], i % 2 == 0 ? 3000 : 5000) << "tick " << i;
    }
    EXPECT_TRUE(host.timerRunning);
    // One line read per tick, never a walk over the list.
    EXPECT_EQ(host.reads, (std::vector<int>{0, 0, 1, 1, 2, 2, 0, 0}));
}

// The settings change between the two phases of one entry. The second phase already uses the new
// layout and case, giving "CAT\ndog", and the new 10 seconds become 10000 ms.
TEST_F(CardEngineTest, SettingsAreReadAtEveryTick)
{
    host.lines = {"cat#dog"};
    engine.CardTick();
    host.settings.TranslSeconds = 10;
    host.settings.Layout = LayoutMode::TermThenBoth;
    host.settings.FirstCase = CaseMode::Upper;
    engine.CardTick();
    EXPECT_EQ(host.captions.back().Text, "CAT\ndog");
    EXPECT_EQ(host.intervals.back(), 10000);
}

// The order shows five entries twice, then the next five twice, and then repeats all ten. The
// fifth advance goes from 4 to 4 + 1 - 5 = 0, the twentieth from 9 to 9 + 1 - 10 = 0, and the
// fortieth moves on to 10. After 80 advances both step counters are back at zero.
TEST_F(CardEngineTest, ByAlgorithmOverHundredEntries)
{
    host.lines = Entries(100);
    host.settings.Order = OrderMode::ByAlgorithm;
    const std::vector<int> expected = {
        1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 6, 7, 8, 9, 0,
        1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 6, 7, 8, 9, 10,
        11, 12, 13, 14, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 15, 16, 17, 18, 19, 10,
        11, 12, 13, 14, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 15, 16, 17, 18, 19, 20};
    EXPECT_EQ(Advances(80), expected);
    EXPECT_EQ(engine.StepCount10(), 0);
    EXPECT_EQ(engine.StepCount40(), 0);
}

// A step back that falls below zero has the list length added. At the 45th advance the position is
// 2, so 2 + 1 - 5 = -2, and -2 + 12 = 10. Forward steps wrap as usual, from 11 to 0.
TEST_F(CardEngineTest, ByAlgorithmOverTwelveEntriesWrapsAtTheEnd)
{
    host.lines = Entries(12);
    host.settings.Order = OrderMode::ByAlgorithm;
    const std::vector<int> expected = {
        1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 6, 7, 8, 9, 0,
        1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 5, 6, 7, 8, 9, 10,
        11, 0, 1, 2, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 3, 4, 5, 6, 7, 10,
        11, 0, 1, 2, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Advances(80), expected);
}

// The list length is added only once, so a short list can leave the position negative. The 15th
// advance gives 0 + 1 - 5 + 3 = -1 and the 20th gives 0 + 1 - 10 + 3 = -6. The next advances climb
// back: -6 + 1 + 3 = -2, then -2 + 1 + 3 = 2.
TEST_F(CardEngineTest, ByAlgorithmOverThreeEntriesReadsNegativePositions)
{
    host.lines = Entries(3);
    host.settings.Order = OrderMode::ByAlgorithm;
    const std::vector<int> expected = {
        1, 2, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, -1, 0, 1, 2, 0, -6,
        -2, 2, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, -1, 0, 1, 2, 0, 1};
    EXPECT_EQ(Advances(40), expected);
    // A negative position goes to the host as it is, once per tick.
    EXPECT_EQ(host.reads.size(), 80u);
    // Reads 30 and 31 are the two phases shown after the 15th advance; read 40 is the first phase
    // after the 20th.
    EXPECT_EQ(host.reads[30], -1);
    EXPECT_EQ(host.reads[31], -1);
    EXPECT_EQ(host.reads[40], -6);
}

// The fifth value tells the orders apart: going one by one would give 5, while the algorithm steps
// back to 0.
TEST_F(CardEngineTest, OtherOrderValuesFollowTheAlgorithm)
{
    host.lines = Entries(100);
    host.settings.Order = OrderMode::NoSelection;
    EXPECT_EQ(Advances(6), (std::vector<int>{1, 2, 3, 4, 0, 1}));
}

// With 5000 draws over five positions, about 1000 are expected for each. The standard deviation is
// about 28, so the limits of 850 and 1150 lie more than five deviations away, and the fixed seed
// keeps the outcome the same on each run.
TEST_F(CardEngineTest, RandomOrderIsUniformAndInRange)
{
    host.lines = Entries(5);
    host.settings.Order = OrderMode::Random;
    std::map<int, int> seen;
    const std::vector<int> positions = Advances(5000);
    for (int position : positions)
        ++seen[position];
    ASSERT_EQ(seen.size(), 5u);
    for (const auto &[position, times] : seen) {
        EXPECT_GE(position, 0);
        EXPECT_LT(position, 5);
        EXPECT_GT(times, 850) << position;
        EXPECT_LT(times, 1150) << position;
    }

    // The seed given at restart fixes the sequence.
    FakeCardHost otherHost;
    otherHost.lines = host.lines;
    otherHost.settings = host.settings;
    CardEngine other(otherHost);
    other.Restart(12345);
    // The second engine is compared after each pair of ticks, just as Advances sampled the first
    // one. ASSERT stops at the first difference, since all later draws would differ too.
    for (size_t i = 0; i < 50; ++i) {
        other.CardTick();
        other.CardTick();
        ASSERT_EQ(other.CurrentIndex(), positions[i]) << i;
    }
}

// With no entries there is no range to draw from, so the position has to stay at 0. The empty line
// still gives captions: "" in the first phase and two empty halves joined by a line break in the
// second.
TEST_F(CardEngineTest, RandomOrderWithEmptyListStaysAtZero)
{
    host.settings.Order = OrderMode::Random;
    host.settings.Layout = LayoutMode::TermThenBoth;
    Ticks(6);
    EXPECT_EQ(engine.CurrentIndex(), 0);
    ASSERT_EQ(host.captions.size(), 6u);
    for (size_t i = 0; i < host.captions.size(); ++i)
        EXPECT_EQ(host.captions[i].Text, i % 2 == 0 ? "" : "\n");
    EXPECT_EQ(host.reads, (std::vector<int>(6, 0)));
}

// Position 7 is read as it is and yields an empty caption, and only then does the end-of-list rule
// set it to 0. The phase still moves on, so the next tick shows the second half of entry 0, "1",
// not its first half.
TEST_F(CardEngineTest, ShrunkListShowsEmptyOnceThenRestartsAtZero)
{
    host.lines = Entries(10);
    engine.SetCurrentIndex(7);
    host.lines = {"a#1", "b#2"};
    engine.CardTick();
    EXPECT_EQ(host.captions.back().Text, "");
    EXPECT_EQ(engine.CurrentIndex(), 0);
    engine.CardTick();
    EXPECT_EQ(host.captions.back().Text, "1");
    EXPECT_EQ(host.reads, (std::vector<int>{7, 0}));
}

// The first phase of entry 3 is on the card when the position is reset, so the second phase that
// follows takes its text from entry 0.
TEST_F(CardEngineTest, ResetPositionKeepsThePhase)
{
    host.lines = Entries(5);
    engine.SetCurrentIndex(3);
    engine.CardTick();
    engine.ResetPosition();
    engine.CardTick();
    EXPECT_EQ(host.captions.back().Text, "s0");
    EXPECT_EQ(host.captions.back().Role, FontRole::Transl);
}

// One button press from a given state. The position passed to the host and the position kept
// afterwards are separate fields because the end-of-list rule acts after the read: on an empty
// list Next reads 1 and then keeps 0.
struct StepCase
{
    const char *name;
    bool forward;
    int count;
    int index;
    // True while the first phase is on the card and the index is still that of the shown entry;
    // false once the second phase was shown and the index has already moved on.
    bool secondNext;
    int readAt;
    int indexAfter;
};

class StepTest : public CardEngineTest, public ::testing::WithParamInterface<StepCase> {};

// Both buttons must show a first phase, leave the second one due and clear both step counters,
// whatever the phase was before.
TEST_P(StepTest, ShowsPhaseOneOfTheNewPosition)
{
    const StepCase &c = GetParam();
    host.lines = Entries(c.count);
    host.settings.Order = OrderMode::ByAlgorithm;
    Ticks(6); // leaves both counters non-zero
    ASSERT_NE(engine.StepCount10(), 0);
    // The records of the six preparing ticks are dropped, so exactly one read and one caption can
    // be demanded of the button.
    host.reads.clear();
    host.captions.clear();
    engine.SetCurrentIndex(c.index);
    engine.SetShowSecondNext(c.secondNext);

    if (c.forward)
        engine.Next();
    else
        engine.Back();

    EXPECT_EQ(host.reads, std::vector<int>{c.readAt});
    EXPECT_EQ(engine.CurrentIndex(), c.indexAfter);
    ASSERT_EQ(host.captions.size(), 1u);
    EXPECT_EQ(host.captions[0].Role, FontRole::Term);
    EXPECT_TRUE(engine.ShowSecondNext());
    EXPECT_EQ(engine.StepCount10(), 0);
    EXPECT_EQ(engine.StepCount40(), 0);
}

// After a first phase, Back goes one down and from 0 to count - 1. After a second phase the index
// is already one ahead, so Back goes two down and from 0 to count - 2: with three entries 0 gives
// 1, but 1 gives -1, which is read as it is. The names become part of the test names, so they must
// be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(NextAndBack, StepTest, ::testing::Values(
    StepCase{"NextFromLastFirstHalfWraps", true, 3, 2, true, 0, 0},
    StepCase{"NextFromFirstHalf", true, 3, 1, true, 2, 2},
    StepCase{"NextAfterSecondHalfKeepsPosition", true, 3, 1, false, 1, 1},
    StepCase{"NextOnEmptyList", true, 0, 0, true, 1, 0},
    StepCase{"NextOnOneEntry", true, 1, 0, true, 0, 0},
    StepCase{"BackFromFirstHalfOfZeroGoesToLast", false, 3, 0, true, 2, 2},
    StepCase{"BackFromFirstHalf", false, 3, 2, true, 1, 1},
    StepCase{"BackFromSecondHalfAtZero", false, 3, 0, false, 1, 1},
    StepCase{"BackFromSecondHalfOfZeroGivesMinusOne", false, 3, 1, false, -1, -1},
    StepCase{"BackOnEmptyListFirstHalf", false, 0, 0, true, -1, -1},
    StepCase{"BackOnEmptyListSecondHalf", false, 0, 0, false, -2, -2},
    StepCase{"BackOnOneEntrySecondHalf", false, 1, 0, false, -1, -1},
    StepCase{"BackOnOneEntryFirstHalf", false, 1, 0, true, 0, 0}),
    [](const ::testing::TestParamInfo<StepCase> &info) { return std::string(info.param.name); });

// Back shows the first phase at -1, the next tick reads -1 again for the second phase and advances
// to 0, and the last tick shows "t0" normally.
TEST_F(CardEngineTest, NegativePositionAfterBackContinuesOneByOne)
{
    host.lines = Entries(3);
    engine.SetCurrentIndex(1);
    engine.SetShowSecondNext(false);
    engine.Back();
    Ticks(2);
    EXPECT_EQ(host.reads, (std::vector<int>{-1, -1, 0}));
    EXPECT_EQ(host.captions.back().Text, "t0");
}

TEST_F(CardEngineTest, RepeatedBackOnEmptyListWrapsWithoutOverflow)
{
    // One above the lowest value, so the first step back just reaches the limit and the second one
    // crosses it. Signed overflow is undefined in C++, so the wrap cannot be left to plain int
    // arithmetic.
    engine.SetCurrentIndex(std::numeric_limits<qint32>::min() + 1);
    engine.SetShowSecondNext(true);
    engine.Back();
    EXPECT_EQ(engine.CurrentIndex(), std::numeric_limits<qint32>::min());
    engine.Back(); // past the lowest value: wraps to the highest, which the end-of-list rule resets
    EXPECT_EQ(host.reads.back(), std::numeric_limits<qint32>::max());
    EXPECT_EQ(engine.CurrentIndex(), 0);

    engine.SetCurrentIndex(std::numeric_limits<qint32>::min() + 3);
    engine.SetShowSecondNext(true);
    host.settings.Order = OrderMode::ByAlgorithm;
    engine.CardTick(); // the step back by five wraps too
    EXPECT_EQ(engine.CurrentIndex(), std::numeric_limits<qint32>::min() + 4);
}

// Every layout tells the host the new half of each phase, as the list holds it: the
// first half is not new again where the second phase repeats it, and case is not applied.
TEST_F(CardEngineTest, EachPhaseTellsItsNewHalfAsTheListHoldsIt)
{
    const struct
    {
        LayoutMode layout;
        QStringList expected;
    } cases[] = {
        {LayoutMode::TermThenBoth, {"Cat |кошка|T", "Cat |кошка|X", "dog|Собака|T"}},
        {LayoutMode::TermThenTransl, {"Cat |кошка|T", "Cat |кошка|X", "dog|Собака|T"}},
        {LayoutMode::TranslThenTerm, {"Cat |кошка|X", "Cat |кошка|T", "dog|Собака|X"}},
        {LayoutMode::TranslThenBoth, {"Cat |кошка|X", "Cat |кошка|T", "dog|Собака|X"}},
    };
    // A new host and engine for each layout hide those of the fixture, so that each case starts at
    // entry 0 in its first phase. Three ticks give both phases of the first entry and the start of
    // the second. Upper case is set for both halves to show that it does not reach the reported
    // text.
    for (const auto &c : cases) {
        FakeCardHost host;
        host.lines = {QStringLiteral("Cat #кошка"), QStringLiteral("dog#Собака")};
        host.settings.Layout = c.layout;
        host.settings.FirstCase = CaseMode::Upper;
        host.settings.SecondCase = CaseMode::Upper;
        CardEngine engine(host);
        engine.Restart(1);
        for (int i = 0; i < 3; ++i)
            engine.CardTick();
        EXPECT_EQ(host.halves, c.expected) << int(c.layout);
    }
}

// Pausing stops the timer without drawing a new caption. Play does not wait for an interval: it
// runs the due phase at once, so after stepping to "b" the caption becomes "2" and the timer
// starts with the 5000 ms of the second phase.
TEST_F(CardEngineTest, PauseKeepsCaptionAndPlayShowsDuePhase)
{
    host.lines = {"a#1", "b#2"};
    engine.CardTick();
    const size_t captionsBefore = host.captions.size();

    engine.PausePlay();
    EXPECT_TRUE(engine.Paused());
    EXPECT_FALSE(host.timerRunning);
    EXPECT_EQ(host.pausedShown, std::vector<bool>{true});
    EXPECT_EQ(host.captions.size(), captionsBefore);

    engine.Next(); // stepping works while paused but does not re-arm the timer
    EXPECT_EQ(host.captions.back().Text, "b");
    EXPECT_FALSE(host.timerRunning);
    EXPECT_EQ(host.intervals.back(), 3000);

    engine.PausePlay();
    EXPECT_FALSE(engine.Paused());
    EXPECT_EQ(host.pausedShown, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.captions.back().Text, "2");
    EXPECT_TRUE(host.timerRunning);
    EXPECT_EQ(host.intervals.back(), 5000);
}

// Pausing ahead of the first tick must not use up its one-time actions; the tick that play runs
// then carries them out.
TEST_F(CardEngineTest, PauseBeforeFirstTickPostponesFirstTickActions)
{
    host.lines = {"a#1"};
    engine.PausePlay();
    EXPECT_EQ(host.hides, 0);
    EXPECT_EQ(host.raises, 0);
    EXPECT_EQ(host.loads, 0);
    EXPECT_FALSE(engine.FirstTickDone());

    engine.PausePlay();
    EXPECT_EQ(host.hides, 1);
    EXPECT_EQ(host.raises, 1);
    EXPECT_EQ(host.loads, 1);
    EXPECT_EQ(host.captions.back().Text, "a");
}

// The card stopped (nobody looking) after a number of ticks and is shown again: it shows
// the entry it was on from its first phase, and from there goes on exactly as a card that
// never stopped would have gone on from that entry's first phase.
struct ShowAgainCase
{
    const char *name;
    OrderMode order;
    int ticksBefore;   // odd: stopped in the first phase; even: in the second
};

class ShowAgainTest : public CardEngineTest, public ::testing::WithParamInterface<ShowAgainCase> {};

TEST_P(ShowAgainTest, ShowsTheSameEntryFromItsFirstPhaseAndKeepsTheOrder)
{
    const ShowAgainCase &c = GetParam();
    // Zero-based number of the tick that first showed the entry now on the card. After 7 ticks
    // that is tick 6, and after 8 ticks also tick 6, since both leave entry 3 on the card in the
    // one-by-one order.
    const int phaseOneTick = c.ticksBefore % 2 == 1 ? c.ticksBefore - 1 : c.ticksBefore - 2;
    constexpr int After = 100;   // more than a whole by-algorithm round

    FakeCardHost undisturbedHost;
    undisturbedHost.lines = host.lines = Entries(30);
    undisturbedHost.settings.Order = host.settings.Order = c.order;
    CardEngine undisturbed(undisturbedHost);
    undisturbed.Restart(12345);
    // Showing the card again counts as a repeat of tick phaseOneTick, so this engine runs to the
    // same end: up to that tick, and then After ticks from it.
    for (int i = 0; i < phaseOneTick + After; ++i)
        undisturbed.CardTick();

    Ticks(c.ticksBefore);
    const QString onCard = host.captions.back().Text;
    host.captions.clear();
    engine.ShowCardAgain();
    Ticks(After - 1);

    ASSERT_EQ(host.captions.size(), size_t(After));
    EXPECT_EQ(host.captions[0].Role, FontRole::Term);
    // The caption noted before the stop is a first half after an odd number of ticks and a second
    // half after an even one, so it must come back as the first or the second new caption.
    if (c.ticksBefore % 2 == 1)
        EXPECT_EQ(host.captions[0].Text, onCard);
    else
        EXPECT_EQ(host.captions[1].Text, onCard);
    // A random order draws again after the second phase: only the entry itself repeats.
    const int compared = c.order == OrderMode::Random ? 2 : After;
    for (int i = 0; i < compared; ++i)
        EXPECT_EQ(host.captions[i].Text, undisturbedHost.captions[phaseOneTick + i].Text) << "tick " << i;
    // Equal captions alone could hide counters that are out of step and would part later, so
    // position and counters are compared too.
    if (c.order != OrderMode::Random) {
        EXPECT_EQ(engine.CurrentIndex(), undisturbed.CurrentIndex());
        EXPECT_EQ(engine.StepCount10(), undisturbed.StepCount10());
        EXPECT_EQ(engine.StepCount40(), undisturbed.StepCount40());
    }
    EXPECT_TRUE(host.timerRunning);
}

// The counts 10 and 40 stop right after an advance that jumps. After tick 10 the position has gone
// from 4 to 0, yet entry 4 is on the card, so the engine has to return to 4 with the counters it
// had there; subtracting one from the position would not do.
INSTANTIATE_TEST_SUITE_P(OrdersAndPhases, ShowAgainTest, ::testing::Values(
    ShowAgainCase{"OneByOneInTheFirstPhase", OrderMode::OneByOne, 7},
    ShowAgainCase{"OneByOneInTheSecondPhase", OrderMode::OneByOne, 8},
    ShowAgainCase{"RandomInTheFirstPhase", OrderMode::Random, 9},
    ShowAgainCase{"RandomInTheSecondPhase", OrderMode::Random, 10},
    ShowAgainCase{"ByAlgorithmInTheFirstPhase", OrderMode::ByAlgorithm, 27},
    ShowAgainCase{"ByAlgorithmInTheSecondPhase", OrderMode::ByAlgorithm, 28},
    // Where the step counters wrap and the order steps back by five and by ten.
    ShowAgainCase{"ByAlgorithmAtTheStepBackByFive", OrderMode::ByAlgorithm, 10},
    ShowAgainCase{"ByAlgorithmAtTheStepBackByTen", OrderMode::ByAlgorithm, 40}),
    [](const ::testing::TestParamInfo<ShowAgainCase> &info) { return std::string(info.param.name); });

// The entry goes back from its second phase to "a", but the timer stays stopped and the host is
// not told of the pause a second time.
TEST_F(CardEngineTest, ShowCardAgainKeepsTheUsersPause)
{
    host.lines = {"a#1", "b#2"};
    Ticks(2);
    engine.PausePlay();
    engine.ShowCardAgain();
    EXPECT_TRUE(engine.Paused());
    EXPECT_EQ(host.captions.back().Text, "a");
    EXPECT_FALSE(host.timerRunning);
    EXPECT_EQ(host.pausedShown, std::vector<bool>{true});
}

// A reset also overrides the entry on the card: "t0" is shown, not "t2".
TEST_F(CardEngineTest, ShowCardAgainAfterTheOrderStartsOverShowsItsStart)
{
    host.lines = Entries(10);
    Ticks(5);   // entry 2 in its first phase
    engine.ResetPosition();
    engine.ShowCardAgain();
    EXPECT_EQ(host.captions.back().Text, "t0");
    EXPECT_EQ(host.reads.back(), 0);
}

// With nothing shown yet there is no entry to return to, so the set position 7 is used and the
// one-time actions run.
TEST_F(CardEngineTest, ShowCardAgainBeforeAnyTickIsTheFirstTick)
{
    host.lines = Entries(10);
    engine.SetCurrentIndex(7);   // as the settings file leaves it
    engine.ShowCardAgain();
    EXPECT_TRUE(engine.FirstTickDone());
    EXPECT_EQ(host.hides, 1);
    EXPECT_EQ(host.captions.back().Text, "t7");
}

// The expected state shows how far a tick got before the host failed: first-tick actions, caption,
// and then the start of the timer.
struct FailureCase
{
    const char *name;
    FakeCardHost::Fail fail;
    const char *message;
    bool firstTickDone;
    size_t captions;
    bool secondNext;
};

class FailureTest : public CardEngineTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, EndsTheTickWhereItStoodWithTimerStopped)
{
    const FailureCase &c = GetParam();
    host.lines = {"a#1", "b#2"};
    engine.SetCurrentIndex(5); // beyond the end: only a completed tick resets it
    host.fail = c.fail;
    host.failMessage = c.message;

    try {
        engine.CardTick();
        // FAIL returns from the test, so the checks below run only after an AppError was caught.
        FAIL() << "no exception";
    } catch (const AppError &error) {
        EXPECT_EQ(error.Message(), c.message);
    }
    EXPECT_FALSE(host.timerRunning);
    EXPECT_EQ(engine.FirstTickDone(), c.firstTickDone);
    EXPECT_EQ(host.captions.size(), c.captions);
    EXPECT_EQ(engine.ShowSecondNext(), c.secondNext);
    EXPECT_EQ(engine.CurrentIndex(), 5);

    // Once the fault is gone the next tick runs the first-tick actions if they are still due.
    host.fail = FakeCardHost::Fail::None;
    engine.CardTick();
    EXPECT_TRUE(engine.FirstTickDone());
    // One hide in total holds for each case: a failed hide is repeated and counted now, while a
    // hide that had succeeded is not run again.
    EXPECT_EQ(host.hides, 1);
    EXPECT_TRUE(host.timerRunning);
}

INSTANTIATE_TEST_SUITE_P(HostErrors, FailureTest, ::testing::Values(
    FailureCase{"Hide", FakeCardHost::Fail::Hide, "Unable to write to /x/kmnt.ini", false, 0, false},
    FailureCase{"Load", FakeCardHost::Fail::Load, "Unable to open /x/kwords.rtf", true, 0, false},
    // The unreadable entry counts as shown, so that ">>" and "<<" can step past it.
    FailureCase{"WordLine", FakeCardHost::Fail::WordLine, "Range check error", true, 0, true},
    FailureCase{"StartTimer", FakeCardHost::Fail::StartTimer, "Not enough timers available", true, 1, true}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

struct FailingLineCase
{
    const char *name;
    int count;
    int failingLine;
    bool forward;
    int shownAfter;
};

class FailingLineTest : public CardEngineTest, public ::testing::WithParamInterface<FailingLineCase> {};

// A line that cannot be read counts as shown in its first phase. That makes Next go one forward
// and Back one down; if it did not count, Next would stay on the same line and fail again.
TEST_P(FailingLineTest, StepsPastTheLineThatCannotBeRead)
{
    const FailingLineCase &c = GetParam();
    host.lines = Entries(c.count);
    host.failingLine = c.failingLine;
    Ticks(2 * c.failingLine);
    ASSERT_EQ(engine.CurrentIndex(), c.failingLine);
    for (int i = 0; i < c.failingLine; ++i) {
        EXPECT_EQ(host.captions[size_t(2 * i)].Text, QStringLiteral("t%1").arg(i));
        EXPECT_EQ(host.captions[size_t(2 * i + 1)].Text, QStringLiteral("s%1").arg(i));
    }
    const size_t captionsBefore = host.captions.size();

    // Every later tick fails the same way until a button moves the position.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Two attempts, because the second one starts with the second phase due and must neither
        // advance the position nor add a caption.
        EXPECT_THROW(engine.CardTick(), AppError);
        EXPECT_FALSE(host.timerRunning);
        EXPECT_EQ(engine.CurrentIndex(), c.failingLine);
        EXPECT_EQ(host.captions.size(), captionsBefore);
    }

    if (c.forward)
        engine.Next();
    else
        engine.Back();
    ASSERT_EQ(host.captions.size(), captionsBefore + 1);
    EXPECT_EQ(host.captions.back().Text, QStringLiteral("t%1").arg(c.shownAfter));
    EXPECT_EQ(host.captions.back().Role, FontRole::Term);
    EXPECT_EQ(engine.CurrentIndex(), c.shownAfter);
    EXPECT_TRUE(engine.ShowSecondNext());
    EXPECT_TRUE(host.timerRunning);
}

INSTANTIATE_TEST_SUITE_P(NextAndBack, FailingLineTest, ::testing::Values(
    FailingLineCase{"NextShowsTheFollowingEntry", 3, 1, true, 2},
    FailingLineCase{"BackShowsTheEntryBefore", 3, 1, false, 0},
    FailingLineCase{"NextFromTheLastEntryWraps", 3, 2, true, 0},
    FailingLineCase{"BackFromTheFirstEntryWraps", 3, 0, false, 2}),
    [](const ::testing::TestParamInfo<FailingLineCase> &info) { return std::string(info.param.name); });

} // namespace

namespace {

// A line too long to read is reported once for each load of the list; the card steps
// past it (it counts as shown) and the rest of the list keeps cycling.
struct LongLineCase
{
    const char *name;
    int count;
    std::vector<int> longLines;
    std::vector<QString> firstCycle;   // captions of the first cycle after the error
};

class LongLineTest : public CardEngineTest, public ::testing::WithParamInterface<LongLineCase> {};

TEST_P(LongLineTest, ReportedOnceAndSteppedPast)
{
    const LongLineCase &c = GetParam();
    host.lines = Entries(c.count);
    host.longLines = c.longLines;
    int errors = 0;
    // Only LineTooLongError is caught; another exception would end the test. Unlike other host
    // errors, this one has to leave the timer running.
    const auto tick = [&] {
        try {
            engine.CardTick();
        } catch (const LineTooLongError &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Range check error"));
            ++errors;
            // The card goes on by itself after the error box.
            EXPECT_TRUE(host.timerRunning);
        }
    };
    // Up to the first long line: the error, once.
    while (errors == 0 && host.captions.size() < 100)
        tick();
    ASSERT_EQ(errors, 1);
    const size_t before = host.captions.size();
    // Two whole cycles: the long lines never shown and never reported again.
    for (int i = 0; i < 2 * int(c.firstCycle.size()); ++i)
        tick();
    EXPECT_EQ(errors, 1);
    std::vector<QString> shown;
    for (size_t i = before; i < host.captions.size(); ++i)
        shown.push_back(host.captions[i].Text);
    std::vector<QString> expected = c.firstCycle;
    expected.insert(expected.end(), c.firstCycle.begin(), c.firstCycle.end());
    EXPECT_EQ(shown, expected);

    // A new load of the list reports it again, once.
    host.listLoads += 1;
    for (int i = 0; i < 2 * int(c.firstCycle.size()); ++i)
        tick();
    EXPECT_EQ(errors, 2);
}

INSTANTIATE_TEST_SUITE_P(Lines, LongLineTest, ::testing::Values(
    LongLineCase{"OneInTheMiddle", 4, {1}, {"t2", "s2", "t3", "s3", "t0", "s0"}},
    LongLineCase{"TwoInARow", 5, {1, 2}, {"t3", "s3", "t4", "s4", "t0", "s0"}},
    LongLineCase{"TheFirst", 3, {0}, {"t1", "s1", "t2", "s2"}},
    LongLineCase{"TheLast", 3, {2}, {"t0", "s0", "t1", "s1"}}),
    [](const ::testing::TestParamInfo<LongLineCase> &info) { return std::string(info.param.name); });

// With no line left to show, the search must end instead of going round forever. Later ticks
// neither throw nor draw, and the timer stays stopped, unlike in a list that still has readable
// lines.
TEST_F(CardEngineTest, ListOfOnlyLongLinesIsReportedOnceAndShowsNothing)
{
    host.lines = Entries(3);
    host.longLines = {0, 1, 2};
    EXPECT_THROW(engine.CardTick(), LineTooLongError);
    for (int i = 0; i < 5; ++i)
        EXPECT_NO_THROW(engine.CardTick());
    EXPECT_TRUE(host.captions.empty());
    EXPECT_FALSE(host.timerRunning);
}

} // namespace
