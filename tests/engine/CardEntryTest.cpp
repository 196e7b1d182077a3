/*
 * Checks the text side of a card: SplitEntry cuts a list line into two halves, FirstCaption and
 * SecondCaption turn them into the texts of the two phases, and ApplyCase and TrimBlanks do the
 * work on single strings. The tables give layouts and cases as plain numbers, so that values
 * outside the known choices can be tried as well.
 */
#include "CardEntry.h"
#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// Takes UTF-16 literals, so the exact units of a text are fixed in the test; reading stops at the
// first zero unit.
QString U(const char16_t *text) { return QString::fromUtf16(text); }

// The case settings follow the order of display, not the side of the separator: in layout 2
// "cat#кошка" gives "КОШКА" first, with firstCase, and then "cat" with secondCase.
struct CaptionCase
{
    const char *name;
    QString line;
    int layout;
    int firstCase;
    int secondCase;
    QString phaseOne;
    QString phaseTwo;
};

class CaptionTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionTest, BuildsBothPhases)
{
    const CaptionCase &c = GetParam();
    // The layout is needed for splitting already, because layouts 2 and 3 swap the halves; the
    // same value must go to SecondCaption, which decides whether both halves are shown.
    const CardEntry entry = SplitEntry(c.line, LayoutMode(c.layout));
    EXPECT_EQ(FirstCaption(entry, CaseMode(c.firstCase)), c.phaseOne);
    EXPECT_EQ(SecondCaption(entry, LayoutMode(c.layout), CaseMode(c.firstCase), CaseMode(c.secondCase)), c.phaseTwo);
}

// Upper-case first list and lower-case second list are the start-up settings.
INSTANTIATE_TEST_SUITE_P(Layouts, CaptionTest, ::testing::Values(
    CaptionCase{"TwoLinesLayout0", U(u"cat#кошка"), 0, 1, 0, "CAT", U(u"CAT\nкошка")},
    CaptionCase{"SecondAloneLayout1", U(u"cat#кошка"), 1, 1, 0, "CAT", U(u"кошка")},
    CaptionCase{"SwappedLayout2", U(u"cat#кошка"), 2, 1, 0, U(u"КОШКА"), "cat"},
    CaptionCase{"SwappedTwoLinesLayout3", U(u"cat#кошка"), 3, 1, 0, U(u"КОШКА"), U(u"КОШКА\ncat")},
    CaptionCase{"InnerBlanksKeptInPhaseOne", U(u"  cat # кошка  "), 0, 1, 0, "CAT ", U(u"CAT\nкошка")},
    CaptionCase{"LaterSeparatorsBelongRight", "a#b#c", 1, 1, 0, "A", "b#c"},
    CaptionCase{"NoSeparator", "bonjour", 0, 1, 0, "", "\nbonjour"},
    CaptionCase{"NoSeparatorSwapped", "bonjour", 2, 1, 0, "BONJOUR", ""},
    CaptionCase{"LeadingSeparator", "#x", 0, 1, 0, "", "\nx"},
    CaptionCase{"EmptyLayout0", "", 0, 1, 0, "", "\n"},
    CaptionCase{"EmptyLayout1", "", 1, 1, 0, "", ""},
    CaptionCase{"EmptyLayout2", "", 2, 1, 0, "", ""},
    CaptionCase{"EmptyLayout3", "", 3, 1, 0, "", "\n"},
    CaptionCase{"WithoutChange", U(u"CaT#КоШка"), 0, 2, 2, "CaT", U(u"CaT\nКоШка")},
    CaptionCase{"NoSelectionCaseIsLower", "CAT#Dog", 1, -1, -1, "cat", "dog"},
    CaptionCase{"UnknownCaseIsLower", "CAT#Dog", 1, 7, 3, "cat", "dog"},
    CaptionCase{"NoSelectionLayoutKeepsOrderShowsSecondAlone", "cat#dog", -1, 1, 1, "CAT", "DOG"},
    CaptionCase{"LargeLayoutLikeNoSelection", "cat#dog", 4, 1, 1, "CAT", "DOG"},
    CaptionCase{"ControlCodesTrimmed", "\t\x01 cat#dog \x1f\r\n", 0, 2, 2, "cat", "cat\ndog"},
    CaptionCase{"NoBreakSpacesAreNotBlanks", U(u"\u00A0cat#dog\u3000"), 1, 2, 2, U(u"\u00A0cat"),
                U(u"dog\u3000")},
    CaptionCase{"PhaseTwoTrimsEachHalf", U(u"cat \t# dog"), 3, 2, 2, " dog", "dog\ncat"}),
    [](const ::testing::TestParamInfo<CaptionCase> &info) { return std::string(info.param.name); });

// Only the ends of the whole line are trimmed before the cut, which is made at the first
// separator. "a#b#c" therefore splits into "a" and "b#c", swapped here by the layout.
TEST(SplitEntryTest, KeepsBlanksAroundTheSeparator)
{
    const CardEntry entry = SplitEntry(U(u"  cat # кошка  "), LayoutMode::TermThenBoth);
    EXPECT_EQ(entry.First, "cat ");
    EXPECT_EQ(entry.Second, U(u" кошка"));

    const CardEntry swapped = SplitEntry("a#b#c", LayoutMode::TranslThenBoth);
    EXPECT_EQ(swapped.First, "b#c");
    EXPECT_EQ(swapped.Second, "a");
}

struct CaseMapping
{
    const char *name;
    QString text;
    int mode;
    QString expected;
};

class ApplyCaseTest : public ::testing::TestWithParam<CaseMapping> {};

// Case is mapped one UTF-16 unit at a time, and a unit whose mapping needs more than one stays as
// it is: "ß" does not become "SS". Letters stored as surrogate pairs are left alone for the same
// reason, so the length never changes in these cases.
TEST_P(ApplyCaseTest, MapsUnitByUnit)
{
    const CaseMapping &c = GetParam();
    const QString result = ApplyCase(c.text, CaseMode(c.mode));
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(result.size(), c.text.size());
}

INSTANTIATE_TEST_SUITE_P(Mappings, ApplyCaseTest, ::testing::Values(
    CaseMapping{"SharpSStaysOneUnit", U(u"straße"), 1, U(u"STRAßE")},
    CaseMapping{"TwoUnitLowerFormNotUsed", U(u"\u0130X"), 0, U(u"\u0130x")},
    CaseMapping{"TitlecaseUp", U(u"\u01C5"), 1, U(u"\u01C4")},
    CaseMapping{"TitlecaseDown", U(u"\u01C5"), 0, U(u"\u01C6")},
    CaseMapping{"SurrogatesUnchangedUp", U(u"\U00010428x"), 1, U(u"\U00010428X")},
    CaseMapping{"SurrogatesUnchangedDown", U(u"\U00010400X"), 0, U(u"\U00010400x")},
    CaseMapping{"UncasedUnchanged", U(u"漢字 123 #!"), 1, U(u"漢字 123 #!")},
    CaseMapping{"GreekAndCyrillicUp", U(u"αβγ ёж"), 1, U(u"ΑΒΓ ЁЖ")},
    CaseMapping{"WithoutChangeKeepsMixed", U(u"MiXeD ß"), 2, U(u"MiXeD ß")}),
    [](const ::testing::TestParamInfo<CaseMapping> &info) { return std::string(info.param.name); });

// The limit is the unit value 32: control codes, tabs and spaces go, but "!" (33) and wider blanks
// such as U+00A0 stay. The tab between "a" and "b" is kept because only the ends are trimmed, and
// a text of blanks alone becomes empty.
TEST(TrimBlanksTest, RemovesOnlyUnitsUpTo32AtTheEnds)
{
    EXPECT_EQ(TrimBlanks(QString("")), "");
    EXPECT_EQ(TrimBlanks(QString(" \t\r\n\x01\x1f ")), "");
    EXPECT_EQ(TrimBlanks(QString("\x01 a \t b \x20")), "a \t b");
    EXPECT_EQ(TrimBlanks(U(u"\u00A0a\u2003")), U(u"\u00A0a\u2003"));
    EXPECT_EQ(TrimBlanks(QString("!x!")), "!x!");
}

} // namespace
