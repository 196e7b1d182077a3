#include "TextDecoder.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include <ostream>

namespace {

template <size_t N>
QByteArray Raw(const char (&bytes)[N])
{
    return QByteArray(bytes, qsizetype(N - 1));
}

QByteArray Encode(const char *encoding, const char *utf8)
{
    QStringEncoder encoder(encoding);
    return encoder(QString::fromUtf8(utf8));
}

struct DecodeCase
{
    const char *name;
    QByteArray bytes;
    QString expected;
};

void PrintTo(const DecodeCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<DecodeCase> DecodeCases()
{
    const char *longRussian = "съешь же ещё этих мягких\r\nфранцузских булок#eat";
    const char *german = "street#Straße\nbeautiful#schön\ntrouble#Ärger\nprice#5 €\ngirl#Mädchen\n"
                         "over#über\ncheese#Käse\ngreen#grün\nbridge#Brücke";
    return {
        {"Utf8ByteOrderMark", "\xEF\xBB\xBF" + Encode("UTF-8", "cat#кошка\r\n"),
         QString::fromUtf8("cat#кошка\r\n")},
        {"Utf8ByteOrderMarkWinsOverLooks", Raw("\xEF\xBB\xBF" "abc"), "abc"},
        {"Utf16LittleEndianMark", Raw("\xFF\xFE") + Encode("UTF-16LE", "ёж\nx"), QString::fromUtf8("ёж\nx")},
        {"Utf16BigEndianMark", Raw("\xFE\xFF") + Encode("UTF-16BE", "ёж\nx"), QString::fromUtf8("ёж\nx")},
        {"ValidUtf8", Encode("UTF-8", "dog#собака\n日本"), QString::fromUtf8("dog#собака\n日本")},
        {"Ascii", "chat#cat", "chat#cat"},
        {"Windows1251", Encode("windows-1251", "chat#кошка\r\ndog#собака"),
         QString::fromUtf8("chat#кошка\r\ndog#собака")},
        // Too little text for detection, which would take these for Latin or Greek pages.
        {"ShortCyrillicFallsBackTo1251", Encode("windows-1251", "hedgehog#ёж"), QString::fromUtf8("hedgehog#ёж")},
        {"ShortCyrillicNotGreek", Encode("windows-1251", "no#нет"), QString::fromUtf8("no#нет")},
        {"DetectedKoi8r", Encode("KOI8-R", longRussian), QString::fromUtf8(longRussian)},
        {"DetectedIbm866", Encode("IBM866", longRussian), QString::fromUtf8(longRussian)},
        {"DetectedWestern", Encode("windows-1252", german), QString::fromUtf8(german)},
        {"IncompleteUtf8IsNotUtf8", Raw("\xea\xee\xf2\xd0"), QString::fromUtf8("котР")},
        {"NulInUtf8", Raw("a\0b\nc"), QString::fromUtf8("a\0b\nc", 5)},
        {"NulInCodePageText", Raw("\xea\0\xee\r\nz"), QString::fromUtf8("к\0о\r\nz", 8)},
        {"Empty", QByteArray(), QString()},
    };
}

class DecodePlainTextTest : public ::testing::TestWithParam<DecodeCase>
{
};

TEST_P(DecodePlainTextTest, Decodes)
{
    EXPECT_EQ(DecodePlainText(GetParam().bytes), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Encodings, DecodePlainTextTest, ::testing::ValuesIn(DecodeCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SplitLines, BreaksAtCrLfAndCrLf)
{
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"a\n", {"a", ""}},
        {"a\r\n", {"a", ""}},
        {"", {""}},
        {"\r\n\r\n", {"", "", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\rb", {"a", "", "b"}},
        {"\ta b\t", {"\ta b\t"}},
        {QString::fromUtf8("x\0y\nz", 5), {QString::fromUtf8("x\0y", 3), "z"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitLines(c.text), c.lines) << c.text.toStdString();
}

} // namespace
