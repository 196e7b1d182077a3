/*
 * Checks the RTF writer in two ways. The round-trip suite writes lines and reads them back with
 * our own reader, which must return the same list. That alone would miss a mistake made alike on
 * both sides, so further tests compare the exact bytes of the escapes, the header and the line
 * ends.
 */
#include "RtfReader.h"
#include "RtfWriter.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

QString FromUtf8(const char *text)
{
    return QString::fromUtf8(text);
}

struct RoundTripCase
{
    const char *name;
    QStringList lines;
};

void PrintTo(const RoundTripCase &c, std::ostream *os)
{
    *os << c.name;
}

// Lines that look like RTF, such as "\par" or "{\rtf1 fake}", must come back as plain text. {} and
// {""} are different inputs: no line and one empty line. The boundary entry holds U+E000, U+FFFF
// and U+7FFF, on both sides of the signed 16-bit limit.
std::vector<RoundTripCase> RoundTrips()
{
    return {
        {"Nothing", {}},
        {"OneEmptyLine", {""}},
        {"TwoLines", {"a", "b"}},
        {"TrailingEmptyLineKept", {"a", "b", ""}},
        {"EmptyLinesEverywhere", {"", "a", "", "", "b", "", ""}},
        {"Braces", {"{", "}", "}{", "{\\rtf1 fake}", "a{b}c"}},
        {"Backslashes", {"\\", "\\\\", "end\\", "\\par", "\\u1072?", "\\'e0", "\\tab x"}},
        {"Tabs", {"\t", "a\tb", "\t\tlead", "trail\t"}},
        {"BlanksAtBothEnds", {" a ", "  ", "   two  spaces   "}},
        {"Cyrillic", {FromUtf8("cat#кошка"), FromUtf8("ёж#hedgehog"), FromUtf8("№ 5")}},
        {"CjkAndSigned16BitBoundaries",
         {FromUtf8("日本語#ねこ"), FromUtf8("한국어"), FromUtf8("\xEE\x80\x80\xEF\xBF\xBF\xE7\xBF\xBF")}},
        {"OutsideTheBasicPlane",
         {FromUtf8("smile#\xF0\x9F\x98\x80"), FromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"),
          FromUtf8("\xF0\xA0\xAE\xB7\xE9\x87\x8E\xE5\xAE\xB6")}},
        {"FallbackLookalikesAfterEscapes", {FromUtf8("ж?"), FromUtf8("ж5"), FromUtf8("ж ж"), FromUtf8("ж\\")}},
        {"AsciiPunctuation", {"!\"#$%&'()*+,-./:;<=>?@[]^_`|~", "0123456789"}},
    };
}

class RtfRoundTripTest : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(RtfRoundTripTest, ReadsBackTheSameLines)
{
    const QStringList &lines = GetParam().lines;
    const QByteArray rtf = WriteRtfParagraphs(lines);
    EXPECT_TRUE(LooksLikeRtf(rtf));
    EXPECT_TRUE(rtf.endsWith('}'));
    for (const char byte : rtf)
        ASSERT_LT(quint8(byte), 0x80) << "the file must be plain ASCII";
    EXPECT_EQ(ReadRtfParagraphs(rtf), lines) << rtf.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Lines, RtfRoundTripTest, ::testing::ValuesIn(RoundTrips()),
                         [](const auto &info) { return std::string(info.param.name); });

// The exact escapes, for readers other than ours.
TEST(RtfWriter, EscapesEachCharacterAsRtfExpects)
{
    // Values above 0x7FFF are written less 65536: 0x8000 becomes -32768 and 0xFFFF becomes -1. The
    // control characters in the last entry, CR and LF among them, are left out of the output.
    const struct
    {
        QString line;
        QByteArray body;
    } cases[] = {
        {FromUtf8("ж"), "\\u1078?"},
        {FromUtf8("é"), "\\u233?"},
        {QString(QChar(0x7FFF)), "\\u32767?"},
        {QString(QChar(0x8000)), "\\u-32768?"},
        {QString(QChar(0xFFFF)), "\\u-1?"},
        {FromUtf8("\xF0\x9F\x98\x80"), "\\u-10179?\\u-8704?"},
        {"a{b}c\\", "a\\{b\\}c\\\\"},
        {"a\tb", "a\\tab b"},
        {QStringLiteral("a\x01\x1f\r\nb"), "ab"},
    };
    for (const auto &c : cases) {
        const QByteArray rtf = WriteRtfParagraphs({c.line});
        // The text around the body pins down both ends, so an extra or missing character next to
        // the escape fails as well.
        EXPECT_TRUE(rtf.contains("\\pard\\f0 " + c.body + "\\par\r\n"))
            << c.body.toStdString() << " in " << rtf.toStdString();
    }
}

TEST(RtfWriter, DeclaresCodePageFontAndFallbackCount)
{
    const QByteArray rtf = WriteRtfParagraphs({"a", "b"});
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Verdana;}}"));
    EXPECT_TRUE(rtf.contains("\\uc1"));
    EXPECT_TRUE(rtf.endsWith("a\\par\r\nb\\par\r\n}"));
}

} // namespace
