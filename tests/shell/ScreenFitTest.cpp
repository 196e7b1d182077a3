/*
 * Checks where a window is placed for a given set of screens, using plain rectangles and no real
 * display. A window stays put if enough of it shows on a screen; otherwise it is moved just far
 * enough to lie on one, and an axis that already fits keeps its coordinate.
 */
#include "ScreenFit.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct FitCase
{
    const char *name;
    QRect frame;
    QList<QRect> screens;
    QSize usable;   // empty: the whole window
    QPoint expected;
};

void PrintTo(const FitCase &c, std::ostream *out)
{
    *out << c.name;
}

class ScreenFitTest : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(ScreenFitTest, MovesOnlyWindowsThatShowTooLittle)
{
    const FitCase &c = GetParam();
    const QPoint placed = ScreenFit::Placed(c.frame, c.screens, c.usable);
    // Compared one axis at a time, so a failure tells which coordinate is wrong.
    EXPECT_EQ(placed.x(), c.expected.x());
    EXPECT_EQ(placed.y(), c.expected.y());
}

const QRect Small(0, 0, 640, 480);
const QRect Wide(0, 0, 1024, 768);
// Starts at x = 1024, where Wide ends, so the two form one desktop without a gap.
const QRect RightOfWide(1024, 0, 800, 600);
const QSize Grip(50, 20);

// At x = 590 on the 640-wide screen exactly 50 pixels show and the window stays; at 591 only 49
// do, and it moves to 640 - 200 = 440. A window larger than the screen goes to the left or top
// edge. At x = 1000 it shows 24 columns on Wide and 176 on its neighbour, so the neighbour gets
// it. Under the 24-pixel panel, y = 0 leaves 26 rows, enough for the grip, while y = -20 leaves 6
// and moves it to 24.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenFitTest,
    ::testing::Values(
        FitCase { "WhollyOnScreenStays", QRect(300, 400, 200, 50), { Small }, Grip, { 300, 400 } },
        FitCase { "PartlyOffButGrippableStays", QRect(560, 440, 200, 50), { Small }, Grip, { 560, 440 } },
        FitCase { "ExactlyTheGripStays", QRect(590, 460, 200, 50), { Small }, Grip, { 590, 460 } },
        FitCase { "OnePixelTooNarrowMoves", QRect(591, 400, 200, 50), { Small }, Grip, { 440, 400 } },
        FitCase { "OnePixelTooLowMoves", QRect(100, 461, 200, 50), { Small }, Grip, { 100, 430 } },
        FitCase { "BeyondTheBottomRightMoves", QRect(900, 700, 200, 50), { Small }, Grip, { 440, 430 } },
        FitCase { "AboveAndLeftMoves", QRect(-500, -300, 200, 50), { Small }, Grip, { 0, 0 } },
        FitCase { "OffOnOneAxisKeepsTheOther", QRect(2000, 100, 200, 50), { Small }, Grip, { 440, 100 } },
        FitCase { "CardLargerThanTheScreenGoesToItsCorner", QRect(700, 500, 900, 700), { Small }, Grip,
                  { 0, 0 } },
        FitCase { "GrippableOnTheSecondMonitorStays", QRect(1500, 500, 200, 50), { Wide, RightOfWide }, Grip,
                  { 1500, 500 } },
        FitCase { "UnpluggedMonitorMovesToTheNearest", QRect(1500, 500, 200, 50), { Wide }, Grip, { 824, 500 } },
        FitCase { "NearestOfTwoByDistance", QRect(1900, 700, 200, 50), { Small, RightOfWide }, Grip,
                  { 1624, 550 } },
        FitCase { "MostShownScreenWins", QRect(1000, 100, 200, 50), { Wide, RightOfWide }, QSize(300, 300),
                  { 1024, 100 } },
        FitCase { "WholeWindowOnScreenStays", QRect(312, 100, 351, 345), { Wide }, QSize(), { 312, 100 } },
        FitCase { "WholeWindowRunningOffMoves", QRect(312, 100, 351, 345), { Small }, QSize(), { 289, 100 } },
        FitCase { "WholeWindowTallerThanTheScreenGoesToItsTop", QRect(312, 127, 351, 345),
                  { QRect(0, 0, 512, 300) }, QSize(), { 161, 0 } },
        FitCase { "UnderATopPanelButGrippableStays", QRect(0, 0, 200, 50), { QRect(0, 24, 640, 456) }, Grip,
                  { 0, 0 } },
        FitCase { "MostlyUnderATopPanelMoves", QRect(0, -20, 200, 50), { QRect(0, 24, 640, 456) }, Grip,
                  { 0, 24 } },
        FitCase { "NoScreensLeavesItAlone", QRect(900, 700, 200, 50), {}, Grip, { 900, 700 } }));

} // namespace
