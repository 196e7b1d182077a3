#pragma once

// A test that cannot run on this machine (no root, no /proc) is skipped on a
// developer's machine, but where every test has to run, under CI=true or the project's
// test command (scripts/test.sh sets KEMINTA_TESTS_MUST_RUN=1), it fails: a run that
// left tests out must not look like a pass.

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

inline bool EveryTestMustRun()
{
    return qgetenv("CI") == "true" || qgetenv("KEMINTA_TESTS_MUST_RUN") == "1";
}

// Ends the test as skipped or failed, with the reason; use where GTEST_SKIP() would go.
#define CANNOT_RUN_HERE(why)                                                                   \
    do {                                                                                       \
        if (EveryTestMustRun())                                                                \
            FAIL() << "cannot run here, and every test must: " << why;                         \
        GTEST_SKIP() << why;                                                                   \
    } while (false)
