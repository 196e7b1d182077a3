/*
 * Checks how text bytes of unknown encoding become a string and how that string is split into
 * lines. The first table covers byte-order marks, unmarked UTF-16, valid and damaged UTF-8, and
 * code pages, comparing DecodePlainText with known text. The second suite encodes short word lists
 * in legacy code pages and decodes them under several locale and interface language settings,
 * which must not change the result. Those settings are global, so its fixture puts fixed values
 * back after each test. A timing test limits the cost of large junk input.
 */
#include "TextDecoder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QStringEncoder>

#include <algorithm>
#include <ostream>
#include <tuple>

namespace {

// Needed for the UTF-16 and NUL cases, whose zero bytes would end an ordinary C string early.
template <size_t N>
QByteArray Raw(const char (&bytes)[N])
{
    return QByteArray(bytes, qsizetype(N - 1));
}

// Adds no byte-order mark, so the cases that need one put its bytes in front themselves, and the
// "WithoutMark" cases use the result as it is.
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
    // Long enough for detection to work from the bytes alone, unlike the one-word entries marked
    // as too short.
    const char *longRussian = "съешь же ещё этих мягких\r\nфранцузских булок#eat";
    const char *german = "street#Straße\nbeautiful#schön\ntrouble#Ärger\nprice#5 €\ngirl#Mädchen\n"
                         "over#über\ncheese#Käse\ngreen#grün\nbridge#Brücke";
    // Where the expected text contains NUL, fromUtf8 gets an explicit length in bytes, not
    // characters: "к\0о\r\nz" takes 2 + 1 + 2 + 2 + 1 = 8. In the surrogate entries D800 and DC00
    // stand alone and become U+FFFD, while D83D DE00 stays as one character. The stray Western
    // line is not valid UTF-8, yet the lines before it must still decode as UTF-8.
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
        // UTF-16 without a mark, as spreadsheet programs save "Unicode text": the zero
        // bytes of the ASCII characters tell the byte order.
        {"Utf16LittleEndianWithoutMark", Encode("UTF-16LE", "cat\tкошка\r\ndog\tсобака\r\n"),
         QString::fromUtf8("cat\tкошка\r\ndog\tсобака\r\n")},
        {"Utf16BigEndianWithoutMark", Encode("UTF-16BE", "кошка\tсобака\nёж\tмышь\n"),
         QString::fromUtf8("кошка\tсобака\nёж\tмышь\n")},
        {"Utf16WithoutMarkCjk", Encode("UTF-16LE", "一#one\n猫#cat\n"), QString::fromUtf8("一#one\n猫#cat\n")},
        // A line pasted from a Western file into a UTF-8 list: the UTF-8 stays whole.
        {"Utf8WithStrayWesternBytes", Encode("UTF-8", "кошка#cat\nсобака#dog\n") + Encode("windows-1252", "été#summer\n"),
         QString::fromUtf8("кошка#cat\nсобака#dog\nété#summer\n")},
        // Unpaired surrogate halves are no text; a pair stays.
        {"LoneSurrogatesLittleEndian", Raw("\xFF\xFE" "a\0\x00\xD8" "b\0\x00\xDC" "\x3D\xD8\x00\xDE" "\x00\xD8"),
         QString::fromUtf8("a\uFFFDb\uFFFD\U0001F600\uFFFD")},
        {"LoneSurrogateBigEndian", Raw("\xFE\xFF" "\xDB\xFF" "\0c"), QString::fromUtf8("\uFFFDc")},
        // A big file is judged by a sample of its non-ASCII lines, here all at the end.
        {"DetectedAfterMegabytesOfAscii",
         QByteArray(3 << 20, 'a') + '\n' + Encode("KOI8-R", longRussian),
         QString(3 << 20, u'a') + u'\n' + QString::fromUtf8(longRussian)},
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

// Detection reads every byte it is given; junk must not make a big file slow.
TEST(DecodePlainText, BigFileOfJunkDecodesQuickly)
{
    // 32 << 20 is 33,554,432 bytes, enough for any work that grows faster than the input to show
    // in the time.
    QByteArray junk(32 << 20, '\0');
    quint32 state = 1;
    for (char &c : junk) {
        // The unsigned product wraps modulo 2^32, which is well defined, so the same bytes come
        // out on each run and platform. The top eight bits are used because the low bits of such a
        // generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    // Started after the junk is built, so only the decoding counts against the limit of 5000
    // milliseconds.
    QElapsedTimer timer;
    timer.start();
    const QString text = DecodePlainText(junk);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(text.size(), junk.size()); // a single-byte page: one unit a byte
}

TEST(SplitLines, BreaksAtCrLfAndCrLf)
{
    // CR LF counts as one break, but LF CR as two: "a\n\rb" has an empty line in the middle. A
    // break at the end leaves an empty last line, and empty text is one empty line, not none. Tabs
    // and NUL are ordinary characters.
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

namespace {

// Short lists as people type them in a legacy code page: a few lines, too few
// non-ASCII bytes for a detector alone. Each must read back as written, whatever the
// locale and the interface language.
struct ShortFileCase
{
    // Forms the first part of the test name, so it must be unique and contain only letters and
    // digits.
    const char *name;
    // Used only to produce the bytes; the decoder is never told it.
    const char *encoding;
    const char *utf8;
};

// The bytes alone do not name the page: EA is ę in windows-1250, к in windows-1251, ê in
// windows-1252 and κ in windows-1253. Each list must therefore hold characters that its encoding
// can represent and still give enough evidence to settle the choice. Most separate the words with
// "#" and some with a comma.
const ShortFileCase kShortFiles[] = {
    {"Polish1250", "windows-1250", "jabłko#apple\nksiążka#book\nżółw#turtle\nźródło#spring\ngęś#goose\n"},
    {"Czech1250", "windows-1250", "řeka#river\nměsto#town\nžluťoučký#yellow\nčeština#Czech\nkůň#horse\n"},
    {"Russian1251", "windows-1251", "кошка#cat\nсобака#dog\nёжик#hedgehog\nмолоко#milk\nдерево#tree\n"},
    {"Bulgarian1251", "windows-1251", "куче,dog\nкотка,cat\nвода,water\nхляб,bread\nъгъл,corner\n"},
    {"German1252", "windows-1252", "Mädchen,girl\nStraße,street\nschön,beautiful\nÄrger,trouble\nKäse,cheese\n"},
    {"French1252", "windows-1252", "garçon#boy\nélève#pupil\nfenêtre#window\nnaïf#naive\nœuf#egg\n"},
    {"Spanish1252", "windows-1252", "niño#child\nmañana#tomorrow\ncorazón#heart\nacción#action\nbaño#bath\n"},
    {"Greek1253", "windows-1253", "σκύλος#dog\nγάτα#cat\nνερό#water\nψωμί#bread\nθάλασσα#sea\n"},
    {"Turkish1254", "windows-1254", "köpek#dog\nçiçek#flower\nşehir#city\nağaç#tree\nöğretmen#teacher\n"},
    {"Lithuanian1257", "windows-1257", "šuo#dog\nkatė#cat\nžmogus#person\nąžuolas#oak\nūkis#farm\n"},
    {"Latvian1257", "windows-1257", "kaķis#cat\nūdens#water\nmāja#house\nģimene#family\nzvaigzne#star\n"},
    {"RussianKoi8r", "KOI8-R", "кошка#cat\nсобака#dog\nмолоко#milk\nдерево#tree\nрыба#fish\n"},
    {"JapaneseShiftJis", "Shift_JIS", "猫#cat\n犬#dog\nありがとう#thank you\n学校#school\n水#water\n"},
    {"ChineseGbk", "GBK", "猫#cat\n狗#dog\n谢谢#thank you\n学校#school\n水#water\n"},
    {"ChineseBig5", "Big5", "貓#cat\n狗#dog\n謝謝#thank you\n學校#school\n水#water\n"},
    {"KoreanEucKr", "EUC-KR", "고양이#cat\n개#dog\n감사합니다#thank you\n학교#school\n물#water\n"},
};

// Varied separately because the system locale and the language of the interface need not agree.
struct LocaleCase
{
    const char *locale;
    QLocale::Language interfaceLanguage;
};

void PrintTo(const ShortFileCase &c, std::ostream *os)
{
    *os << c.name;
}

void PrintTo(const LocaleCase &c, std::ostream *os)
{
    *os << c.locale << (c.interfaceLanguage == QLocale::Russian ? " ru" : " en");
}

class ShortFileTest : public ::testing::TestWithParam<std::tuple<ShortFileCase, LocaleCase>>
{
protected:
    // The default locale belongs to the whole process, so a value left behind would reach the
    // tests that run later. GoogleTest calls this even after a failed ASSERT. It sets fixed
    // values, the C locale and Russian, and does not restore what was there before.
    void TearDown() override
    {
        QLocale::setDefault(QLocale::c());
        SetTextInterfaceLanguage(QLocale::Russian);
    }
};

TEST_P(ShortFileTest, ReadsAsWritten)
{
    const ShortFileCase &file = std::get<0>(GetParam());
    const LocaleCase &setting = std::get<1>(GetParam());
    // Both settings must be in place before DecodePlainText runs, or the case would be tested
    // under the values left by TearDown.
    QLocale::setDefault(QLocale(QString::fromLatin1(setting.locale)));
    SetTextInterfaceLanguage(setting.interfaceLanguage);
    QStringEncoder encoder(file.encoding);
    // An encoding name that this build of Qt does not support stops the test here, instead of
    // showing up as wrongly decoded text.
    ASSERT_TRUE(encoder.isValid()) << file.encoding;
    const QByteArray bytes = encoder(QString::fromUtf8(file.utf8));
    // Set when a character has no place in the target encoding. This catches a mistake in the
    // table, where the bytes would no longer stand for the listed words.
    ASSERT_FALSE(encoder.hasError());
    // Compared as UTF-8 std::string so that a failure prints the words themselves.
    EXPECT_EQ(DecodePlainText(bytes).toStdString(), std::string(file.utf8));
}

// Builds names such as Polish1250_ruRU_ru. The underscore inside the locale is removed so that
// underscores only divide the three parts. The language suffix is needed because the C locale
// occurs with both languages, and without it two tests would have the same name.
std::string ShortFileTestName(const ::testing::TestParamInfo<std::tuple<ShortFileCase, LocaleCase>> &info)
{
    const ShortFileCase &file = std::get<0>(info.param);
    const LocaleCase &setting = std::get<1>(info.param);
    std::string locale = setting.locale;
    locale.erase(std::remove(locale.begin(), locale.end(), '_'), locale.end());
    return std::string(file.name) + "_" + locale + "_" + (setting.interfaceLanguage == QLocale::Russian ? "ru" : "en");
}

// Combine pairs each of the 16 files with each of the 4 settings, which makes 64 tests; a new file
// adds four.
INSTANTIATE_TEST_SUITE_P(Encodings, ShortFileTest,
                         ::testing::Combine(::testing::ValuesIn(kShortFiles),
                                            ::testing::Values(LocaleCase{"C", QLocale::Russian},
                                                              LocaleCase{"C", QLocale::English},
                                                              LocaleCase{"ru_RU", QLocale::Russian},
                                                              LocaleCase{"en_US", QLocale::English})),
                         ShortFileTestName);

} // namespace
