/*
 * Fixes which texts ParseIniInteger accepts and what number they give. The tables below pair a
 * text with a result, and one parameterised test runs once for each pair; the table's name appears
 * in the test name, which tells which group of rules broke.
 */
#include "IniFile.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace {

struct IntegerCase
{
    // A std::string and not a C string, because some cases contain a zero byte.
    std::string text;
    // Empty when the text must be refused.
    std::optional<qint32> expected;
};

// GoogleTest finds this overload through the argument's type and uses it to show the text in its
// output instead of raw bytes.
void PrintTo(const IntegerCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class ParseIniIntegerTest : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(ParseIniIntegerTest, ReadsTheStoredSyntax)
{
    const IntegerCase &c = GetParam();
    // The length is passed along, so a zero byte does not cut the text short.
    const QByteArray text(c.text.data(), qsizetype(c.text.size()));
    EXPECT_EQ(ParseIniInteger(text), c.expected);
}

const std::optional<qint32> None;

// Decimal values must fit 32 signed bits: 2147483647 passes and one more is refused, while the
// negative side reaches one further. Leading zeros do not count towards the size.
INSTANTIATE_TEST_SUITE_P(Decimal, ParseIniIntegerTest, testing::Values(
    IntegerCase{"0", 0},
    IntegerCase{"5", 5},
    IntegerCase{"+5", 5},
    IntegerCase{"-5", -5},
    IntegerCase{"-0", 0},
    IntegerCase{"000000000000012", 12},
    IntegerCase{"2147483647", INT_MAX},
    IntegerCase{"+2147483647", INT_MAX},
    IntegerCase{"-2147483648", INT_MIN},
    IntegerCase{"2147483648", None},
    IntegerCase{"+2147483648", None},
    IntegerCase{"-2147483649", None},
    IntegerCase{"99999999999999999999999", None},
    IntegerCase{"-12639424", -12639424}));

// Hexadecimal digits are a 32-bit pattern, so $FFFFFFFF is -1 and only a value beyond 32 bits is
// refused. A minus negates that pattern with wrap-around: -$FFFFFFFF gives 1 and -$80000000 stays
// INT_MIN.
INSTANTIATE_TEST_SUITE_P(Hexadecimal, ParseIniIntegerTest, testing::Values(
    IntegerCase{"$FF", 255},
    IntegerCase{"0xff", 255},
    IntegerCase{"0XfF", 255},
    IntegerCase{"xA", 10},
    IntegerCase{"X1f", 31},
    IntegerCase{"$00FF00", 65280},
    IntegerCase{"0x00FF00", 65280},
    IntegerCase{"$0", 0},
    IntegerCase{"$7FFFFFFF", INT_MAX},
    IntegerCase{"$80000000", INT_MIN},
    IntegerCase{"$FFFFFFFF", -1},
    IntegerCase{"0xFF000008", -16777208},
    IntegerCase{"$0000000000FFFFFFFF", -1},
    IntegerCase{"$000000000000", 0},
    IntegerCase{"$100000000", None},
    IntegerCase{"$123456789", None},
    IntegerCase{"+$10", 16},
    IntegerCase{"-$1", -1},
    IntegerCase{"-0x10", -16},
    IntegerCase{"-$FFFFFFFF", 1},
    IntegerCase{"-$80000000", INT_MIN},
    IntegerCase{"-$7FFFFFFF", -INT_MAX}));

// Leading blanks and control characters, even a zero byte, are skipped; a blank after the sign,
// the prefix or the digits is refused.
INSTANTIATE_TEST_SUITE_P(Blanks, ParseIniIntegerTest, testing::Values(
    IntegerCase{"   7", 7},
    IntegerCase{"\t-7", -7},
    IntegerCase{std::string("\x01\x1f\0 8", 5), 8},
    IntegerCase{"  $10", 16},
    IntegerCase{"7 ", None},
    IntegerCase{"- 7", None},
    IntegerCase{"$ 7", None},
    IntegerCase{"0x 7", None}));

// A prefix or sign needs digits behind it, and one stray character spoils the whole text. The
// character 7F does not count as a blank.
INSTANTIATE_TEST_SUITE_P(Rejected, ParseIniIntegerTest, testing::Values(
    IntegerCase{"", None},
    IntegerCase{"   ", None},
    IntegerCase{"-", None},
    IntegerCase{"+", None},
    IntegerCase{"$", None},
    IntegerCase{"0x", None},
    IntegerCase{"0X", None},
    IntegerCase{"x", None},
    IntegerCase{"-$", None},
    IntegerCase{"+0x", None},
    IntegerCase{"5a", None},
    IntegerCase{"1.5", None},
    IntegerCase{"1e3", None},
    IntegerCase{"--5", None},
    IntegerCase{"+-5", None},
    IntegerCase{"$FG", None},
    IntegerCase{"0x-1", None},
    IntegerCase{"$$1", None},
    IntegerCase{"0xx1", None},
    IntegerCase{"ff", None},
    IntegerCase{"0b1", None},
    IntegerCase{"h10", None},
    IntegerCase{"\x7f" "5", None},
    IntegerCase{std::string("5\0", 2), None}));

} // namespace
