/*
 * Checks how reports about idleness, locking and full-screen windows, together with the user's
 * options, combine into one presence. A fake source notes which watches it is told to run, and the
 * tests emit its signals themselves, so no real waiting or desktop is involved. Scripts of short
 * words drive the monitor, and both its state after each step and the sequence of its change
 * signals are compared. Locked outranks away, and away outranks full screen.
 */
#include "PresenceDecisions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Reporter = PresenceSource::LockReporter;

// Records what it is asked to watch; the tests report in its place.
class FakeSource : public PresenceSource
{
public:
    // The wait is noted in milliseconds, so the default of five minutes reads "idle 300000".
    void WatchIdle(std::chrono::milliseconds after) override { calls.push_back("idle " + std::to_string(after.count())); }
    void WatchLocked(bool on) override { calls.push_back(on ? "locked on" : "locked off"); }
    void WatchFullScreen(bool on) override { calls.push_back(on ? "full screen on" : "full screen off"); }

    std::vector<std::string> calls;
};

char Letter(Presence presence)
{
    switch (presence) {
    case Presence::Present: return 'P';
    case Presence::Away: return 'A';
    case Presence::Locked: return 'L';
    case Presence::FullScreen: return 'F';
    }
    // Reached only by a value outside the enumeration; no expected letter matches it.
    return '?';
}

// A monitor on a fake source, driven by short words: source reports ("idle", "input",
// "saver+", "saver-", "session+", "session-", "full+", "full-") and option changes
// ("away=N" minutes, "locked=0/1", "full=0/1").
struct Rig {
    Rig()
    {
        auto owned = std::make_unique<FakeSource>();
        // Taken before the move, which leaves the unique_ptr empty. The monitor owns the source
        // from then on, so this pointer is good only while the monitor lives.
        source = owned.get();
        monitor = std::make_unique<PresenceDecisions>(std::move(owned));
        // Connected after construction, so a change signalled by the constructor itself would not
        // be recorded. The lambda keeps the address of this Rig, which therefore must not be
        // copied or moved.
        QObject::connect(monitor.get(), &PresenceMonitor::Changed,
                         [this](Presence now) { changes += Letter(now); });
    }

    void Do(const std::string &step)
    {
        // Called only for words with '=': "away=7" yields 7. For a word without it, find() gives
        // npos, the whole word is parsed and stoi throws.
        const auto value = [&step] { return std::stoi(step.substr(step.find('=') + 1)); };
        if (step == "idle" || step == "input")
            emit source->IdleChanged(step == "idle");
        else if (step == "saver+" || step == "saver-")
            emit source->LockedChanged(Reporter::ScreenSaver, step == "saver+");
        else if (step == "session+" || step == "session-")
            emit source->LockedChanged(Reporter::Session, step == "session+");
        else if (step == "full+" || step == "full-")
            emit source->FullScreenChanged(step == "full+");
        else if (step.rfind("away=", 0) == 0)
            options.awayMinutes = value();
        else if (step.rfind("locked=", 0) == 0)
            options.pauseLocked = value() != 0;
        else if (step.rfind("full=", 0) == 0)
            options.pauseFullScreen = value() != 0;
        else
            ADD_FAILURE() << "unknown step " << step;
        // Option words hand over the whole set even if the value is the same, which is how
        // "away=5" tests that unchanged options do nothing.
        if (step.find('=') != std::string::npos)
            monitor->SetOptions(options);
    }

    FakeSource *source = nullptr;
    std::unique_ptr<PresenceDecisions> monitor;
    // Keeps the earlier option steps of a script, so each new one alters a single field of the
    // last set.
    PresenceOptions options;
    std::string changes;
};

struct Step {
    const char *what;
    char expect;   // Current() after the step
};

struct DecisionCase {
    const char *name;
    std::vector<Step> steps;
    const char *changes;   // every Changed emission, in order
};

// In the ranking case, "input" while locked emits nothing but ends the idleness, so "session-"
// uncovers F and not A. Switching an option off also forgets its report: after "locked=0" and
// "locked=1" the state stays P, and a new "session+" is needed for L. A changed "away=7" likewise
// drops A until the source reports idle again.
const DecisionCase DecisionCases[] = {
    {"no input, then input", {{"idle", 'A'}, {"input", 'P'}}, "AP"},
    {"screen saver", {{"saver+", 'L'}, {"saver-", 'P'}}, "LP"},
    {"either lock reporter holds",
     {{"saver+", 'L'}, {"session+", 'L'}, {"saver-", 'L'}, {"session-", 'P'}}, "LP"},
    {"full screen", {{"full+", 'F'}, {"full-", 'P'}}, "FP"},
    {"repeated reports are no change", {{"idle", 'A'}, {"idle", 'A'}, {"full-", 'A'}, {"saver-", 'A'}}, "A"},
    {"locked over away over full screen",
     {{"full+", 'F'}, {"idle", 'A'}, {"session+", 'L'}, {"input", 'L'}, {"session-", 'F'}, {"full-", 'P'}},
     "FALFP"},
    {"away while locked shows after unlocking", {{"saver+", 'L'}, {"idle", 'L'}, {"saver-", 'A'}, {"input", 'P'}},
     "LAP"},
    {"locked pause off while locked",
     {{"saver+", 'L'}, {"locked=0", 'P'}, {"saver+", 'P'}, {"locked=1", 'P'}, {"session+", 'L'}}, "LPL"},
    {"locked pause off leaves full screen", {{"full+", 'F'}, {"saver+", 'L'}, {"locked=0", 'F'}}, "FLF"},
    {"full-screen pause off", {{"full+", 'F'}, {"full=0", 'P'}, {"full+", 'P'}, {"full=1", 'P'}, {"full+", 'F'}},
     "FPF"},
    {"away off", {{"idle", 'A'}, {"away=0", 'P'}, {"idle", 'P'}, {"away=3", 'P'}, {"idle", 'A'}}, "APA"},
    {"new minutes start the wait again", {{"idle", 'A'}, {"away=7", 'P'}, {"idle", 'A'}, {"input", 'P'}}, "APAP"},
    {"unchanged options keep the state", {{"idle", 'A'}, {"away=5", 'A'}, {"locked=1", 'A'}}, "A"},
};

TEST(PresenceDecisionsTest, ReportsAndOptionsDecideThePresence)
{
    for (const DecisionCase &c : DecisionCases) {
        Rig rig;
        for (const Step &step : c.steps) {
            rig.Do(step.what);
            EXPECT_EQ(Letter(rig.monitor->Current()), step.expect) << c.name << ", after " << step.what;
        }
        // The letters must match exactly, so a signal repeated without a change fails here even
        // when each state was right.
        EXPECT_EQ(rig.changes, c.changes) << c.name;
    }
}

TEST(PresenceDecisionsTest, RunsOnlyTheWatchesTheOptionsNeed)
{
    Rig rig;
    // Creating the monitor arms all three watches with the default options: 5 minutes times 60000
    // is 300000 ms.
    EXPECT_EQ(rig.source->calls, (std::vector<std::string>{"idle 300000", "locked on", "full screen on"}));

    rig.source->calls.clear();
    rig.monitor->SetOptions(rig.options);
    EXPECT_TRUE(rig.source->calls.empty());   // nothing re-armed without a change

    for (const char *step : {"away=0", "locked=0", "full=0", "away=2", "full=1"})
        rig.Do(step);
    // Each step touches just its own watch, and zero minutes is passed on as "idle 0". The lock
    // watch is not switched on again, so it appears once.
    EXPECT_EQ(rig.source->calls, (std::vector<std::string>{"idle 0", "locked off", "full screen off",
                                                           "idle 120000", "full screen on"}));
}

TEST(PresenceDecisionsTest, AwayTimeCanBeGivenInMilliseconds)
{
    Rig rig;
    rig.source->calls.clear();
    // The explicit time takes the place of the minutes in the options. Given twice, it arms the
    // watch once.
    rig.monitor->SetOptions(rig.options, 1500ms);
    rig.monitor->SetOptions(rig.options, 1500ms);
    EXPECT_EQ(rig.source->calls, (std::vector<std::string>{"idle 1500"}));
    rig.Do("idle");
    EXPECT_EQ(rig.monitor->Current(), Presence::Away);

    // Zero switches the away state off: the current Away is dropped at once, without an input
    // report.
    rig.monitor->SetOptions(rig.options, 0ms);
    EXPECT_EQ(rig.monitor->Current(), Presence::Present);
    EXPECT_EQ(rig.source->calls.back(), "idle 0");
}

} // namespace
