/*
 * Checks an RTF-to-text reader at three levels: whole files with stored results, one-feature
 * snippets, and damaged or random input. A document or snippet case passes through
 * ReadRtfParagraphs, which gives a list of lines, and again through ReadInChunks, whose single
 * string must equal those lines joined by line feeds. Text and chunk boundaries are therefore
 * tested against the same expectations. Describe makes failures readable by escaping characters
 * outside printable ASCII. The random tests have no stored answer, so they check properties: each
 * line passes IsCleanLine, and for the token-built documents chunked reading agrees with whole
 * reading.
 */
#include "RtfReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <ostream>

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a caller that needs
// the difference must check for itself. The document test does so by asserting that the RTF bytes
// are not empty.
QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Expected files hold UTF-8 lines, each followed by one line feed.
QStringList ExpectedLines(const QString &path)
{
    // Splitting "a\nb\n" gives "a", "b" and an empty tail, and the tail is only the end of the
    // last line, so it is dropped. Just one is dropped: "a\n\n" keeps its real empty line and
    // yields "a" and "". An empty file splits into one empty string and so ends as no lines at
    // all.
    QStringList lines = QString::fromUtf8(ReadFileBytes(path)).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The document handed to the reader in chunks of `size` bytes, as a file is read;
// the first chunk holds at least three bytes, enough for a byte-order mark.
QString ReadInChunks(const QByteArray &rtf, qsizetype size)
{
    // With size 1 and a 10-byte document the first chunk is 3 bytes and the next seven are 1 byte
    // each. The outer min keeps a document shorter than three bytes, or an empty one, within
    // bounds.
    qsizetype at = std::min(std::max<qsizetype>(size, 3), rtf.size());
    // The lambda captures by reference, so the position in `at` lasts from one call to the next.
    // The views point into `rtf` and copy nothing, which works because the caller's array outlives
    // the call.
    return ReadRtfText(QByteArrayView(rtf).first(at), [&] {
        // Once `at` equals the document size the length becomes 0, so each further call hands over
        // an empty chunk instead of reading past the end.
        const QByteArrayView chunk = QByteArrayView(rtf).sliced(at, std::min(size, rtf.size() - at));
        at += chunk.size();
        return chunk;
    });
}

QString Describe(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines) {
        text += u'[';
        for (const QChar ch : line) {
            if (ch.unicode() < 0x20 || ch.unicode() > 0x7E)
                text += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QChar(u'0'));
            else
                text += ch;
        }
        text += u"]\n";
    }
    return text;
}

// Lines the editor can hold: no control character but tab, no lone surrogate.
bool IsCleanLine(const QString &line)
{
    // An empty line passes. Of the control characters only those below 0x20 are rejected; 0x7F and
    // the range above it are not looked at.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line.at(i);
        if (ch.unicode() < 0x20 && ch != u'\t')
            return false;
        if (ch.isHighSurrogate()) {
            if (i + 1 >= line.size() || !line.at(i + 1).isLowSurrogate())
                return false;
            // Steps over the low half just accepted. Without this the next turn would meet it
            // alone and reject a valid pair such as D83D DE00.
            ++i;
        } else if (ch.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Whole documents: the samples from other programs and our own corpus.

struct DocumentCase
{
    // The expected text is found from this path by swapping .rtf for .expected, so a new case
    // needs both files side by side and no change to the code.
    QString rtfPath;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter by file
// name. Without it the struct would be printed as a dump of its raw bytes.
void PrintTo(const DocumentCase &c, std::ostream *os)
{
    *os << QFileInfo(c.rtfPath).fileName().toStdString();
}

std::vector<DocumentCase> AllDocuments()
{
    std::vector<DocumentCase> cases;
    // Both macros must expand to string literals, because QStringLiteral needs one and the second
    // is joined to "/rtf" by the preprocessor's rules for adjacent literals.
    for (const QString &folder : {QStringLiteral(KEMINTA_SAMPLES_DIR),
                                  QStringLiteral(KEMINTA_TEST_DATA "/rtf")}) {
        const QDir dir(folder);
        // Sorting by name keeps the order of the tests the same on every file system. A folder
        // that does not exist gives an empty list, not an error, so its cases would simply vanish
        // from the run; AllFiveSamplesAreFound catches that for the samples folder.
        for (const QString &name : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name))
            cases.push_back({dir.filePath(name)});
    }
    return cases;
}

// Adds nothing to the base; it exists so that TEST_P and INSTANTIATE_TEST_SUITE_P can refer to the
// same suite by name.
class RtfDocumentTest : public ::testing::TestWithParam<DocumentCase>
{
};

TEST_P(RtfDocumentTest, ReadsTheExpectedLines)
{
    const QString rtfPath = GetParam().rtfPath;
    QString expectedPath = rtfPath;
    expectedPath.replace(QStringLiteral(".rtf"), QStringLiteral(".expected"));
    const QByteArray rtf = ReadFileBytes(rtfPath);
    // An unreadable file stops the test here. Otherwise the comparison would report missing lines
    // and hide the real cause.
    ASSERT_FALSE(rtf.isEmpty()) << rtfPath.toStdString();
    ASSERT_TRUE(QFile::exists(expectedPath)) << expectedPath.toStdString();
    EXPECT_TRUE(LooksLikeRtf(rtf));

    const QStringList expected = ExpectedLines(expectedPath);
    const QStringList actual = ReadRtfParagraphs(rtf);
    // Must be an ASSERT: the loop below indexes `actual` by the size of `expected` and would run
    // past the end if the reader returned fewer lines.
    ASSERT_EQ(actual.size(), expected.size()) << Describe(actual).toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual.at(i), expected.at(i)) << "line " << i << ": "
                                                << Describe({actual.at(i)}).toStdString();

    // As a file is read: the chunks end anywhere in the document.
    for (const qsizetype size : {1, 2, 3, 5, 64, 4096})
        EXPECT_EQ(ReadInChunks(rtf, size), expected.join(u'\n')) << "chunks of " << size;
}

INSTANTIATE_TEST_SUITE_P(SamplesAndCorpus, RtfDocumentTest, ::testing::ValuesIn(AllDocuments()),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so richedit-cyrillic-cp1251 becomes
                             // richedit_cyrillic_cp1251. Names must also be unique within the
                             // suite: two files with the same base name in the two folders would
                             // stop the test program at registration.
                             QString name = QFileInfo(info.param.rtfPath).completeBaseName();
                             name.replace(u'-', u'_');
                             return name.toStdString();
                         });

// Guards against a samples folder that is missing or incomplete, which would otherwise just
// produce fewer tests. The number must change along with the set of samples.
TEST(RtfDocuments, AllFiveSamplesAreFound)
{
    int samples = 0;
    for (const DocumentCase &c : AllDocuments())
        samples += c.rtfPath.startsWith(QStringLiteral(KEMINTA_SAMPLES_DIR)) ? 1 : 0;
    EXPECT_EQ(samples, 5);
}

// ---------------------------------------------------------------------------
// Small cases, one feature each.

struct SnippetCase
{
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    QByteArray rtf;
    QStringList expected;
};

void PrintTo(const SnippetCase &c, std::ostream *os)
{
    *os << c.name;
}

// Builds a string from UTF-16 units, not code points, so a lone surrogate or a private-use value
// can be written as it is. A character outside the basic plane needs both of its halves.
QString U(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s += QChar(u);
    return s;
}

// Taking the array by reference keeps its length, so bytes after an embedded NUL survive; a
// conversion from const char* would stop at the first one. N counts the terminator, hence N - 1:
// "a\0b" has N = 4 and gives 3 bytes.
template <size_t N>
QByteArray Raw(const char (&bytes)[N])
{
    return QByteArray(bytes, qsizetype(N - 1));
}

// U+1F600, stored as the units D83D and DE00. The snippets write the pair as 55357 and 56832, or
// less 65536 each as -10179 and -8704, and all these forms must give this string.
const QString kSmile = QString::fromUtf8("\xF0\x9F\x98\x80");

// Each entry isolates one rule, and several differ only in a detail. "a\par b" and "a\par b\par"
// both give two lines, because \par ends a line and only text after it starts another. Two \par in
// a row do leave an empty line. In the code page entries the same byte changes meaning with the
// font in force: EA is U+043A under charset 204 but U+00EA under charset 0.
std::vector<SnippetCase> Snippets()
{
    return {
        // Paragraphs
        {"TrailingTextIsALastParagraph", "{\\rtf1 a\\par b}", {"a", "b"}},
        {"FinalParStartsNoLine", "{\\rtf1 a\\par b\\par}", {"a", "b"}},
        {"EmptyParagraphsCount", "{\\rtf1 \\par\\par x\\par\\par}", {"", "", "x", ""}},
        {"LineSectPageBreak", "{\\rtf1 a\\line b\\sect c\\page d}", {"a", "b", "c", "d"}},
        {"BackslashNewlineIsPar", "{\\rtf1 a\\\nb\\\r\nc}", {"a", "b", "c"}},
        {"SourceLineBreaksIgnored", "{\\rtf1 ab\r\ncd\ne\\par}", {"abcde"}},
        {"PlainAndPardKeepTheLine", "{\\rtf1 a\\pard b\\plain c}", {"abc"}},
        {"TableCellsAreLines", "{\\rtf1 \\trowd\\cellx10 \\intbl one\\cell two\\cell\\row}", {"one", "two"}},
        {"EmptyDocument", "{\\rtf1}", {}},
        {"NothingAtAll", "", {}},
        {"TextAfterTheDocumentIgnored", "{\\rtf1 a}b\\par c", {"a"}},
        {"Utf8ByteOrderMark", "\xEF\xBB\xBF{\\rtf1 a}", {"a"}},
        // Escapes and symbols
        {"EscapedSpecials", "{\\rtf1 \\\\\\{\\}}", {"\\{}"}},
        {"DelimiterSpaceConsumed", "{\\rtf1 \\b  bold\\b0 x}", {" boldx"}},
        {"NegativeParameterIsNotText", "{\\rtf1 \\fi-360 a\\li-5x}", {"ax"}},
        {"Symbols", "{\\rtf1 \\tab\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\~\\-\\_}",
         {U({u'\t', 0x2014, 0x2013, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0xA0, 0xAD, 0x2011})}},
        {"LiteralTabKeptOtherControlsDropped", Raw("{\\rtf1 a\tb\x01" "c\0d}"), {"a\tbcd"}},
        {"UnknownWordsIgnored", "{\\rtf1 {\\unknownword x}\\zzz y}", {"xy"}},
        // Unicode escapes
        {"NegativeUnicode", "{\\rtf1 \\u-3913?\\u1078?}", {U({0xF0B7, 0x0436})}},
        {"Uc0HasNoFallback", "{\\rtf1\\uc0 \\u1078\\u1080x}", {U({0x436, 0x438, u'x'})}},
        {"Uc2SkipsTwoBytes", "{\\rtf1\\uc2 \\u1078\\'e6\\'e6x}", {U({0x436, u'x'})}},
        {"UcIsScopedToItsGroup", "{\\rtf1{\\uc2 \\u1078ab}\\u1080?c}", {U({0x436, 0x438, u'c'})}},
        {"GroupEndStopsTheFallback", "{\\rtf1\\uc3 \\u1078{x}y}", {U({0x436, u'x', u'y'})}},
        {"FallbackMayBeAControlWord", "{\\rtf1 \\u1078\\tab z}", {U({0x436, u'z'})}},
        {"SurrogatePair", "{\\rtf1 \\u55357?\\u56832?}", {kSmile}},
        {"NegativeSurrogatePair", "{\\rtf1 \\u-10179?\\u-8704?}", {kSmile}},
        {"FullCodePoint", "{\\rtf1 \\u128512?}", {kSmile}},
        {"LoneSurrogatesReplaced", "{\\rtf1 \\u55357?x\\u56832?y\\u55357?\\par}",
         {U({0xFFFD, u'x', 0xFFFD, u'y', 0xFFFD})}},
        {"OutOfRangeDropped", "{\\rtf1 a\\u99999999?b\\u-99999?c\\u0?d}", {"abcd"}},
        {"UnicodeControlsDroppedTabKept", "{\\rtf1 a\\u7?b\\u9?c\\u13?d}", {"ab\tcd"}},
        // Code pages
        {"AnsiCodePage", "{\\rtf1\\ansi\\ansicpg1251 \\'ea\\'ee\\'f2}", {U({0x43A, 0x43E, 0x442})}},
        {"AnsiWithoutCodePageIs1252", "{\\rtf1\\ansi caf\\'e9\\'80}", {U({u'c', u'a', u'f', 0xE9, 0x20AC})}},
        {"FontCharsetOverridesAnsiCodePage",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\f1 \\'ea\\f0\\'e9}",
         {U({0x43A, 0xE9})}},
        {"DefaultFontAppliesBeforeAnyF",
         "{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\'ea}",
         {U({0x43A})}},
        {"FontTableWithoutGroups",
         "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fcharset161 Greek;}\\f1\\'e3}",
         {U({0x3B3})}},
        {"FontIsScopedToItsGroup",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\f0{\\f1\\'ea}\\'ea}",
         {U({0x43A, 0xEA})}},
        {"PlainReturnsToTheDefaultFont",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset0 B;}}\\f1\\'e9\\plain\\'e9}",
         {U({0xE9, 0x439})}},
        {"SymbolFontIsLatin1",
         "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0\\'b7\\'80}", {U({0xB7, 0x80})}},
        {"CpgOverridesCharset",
         "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0\\cpg1253 A;}}\\f0\\'e3}", {U({0x3B3})}},
        {"HighAnsiUsesTheAssociatedFont",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}\\f0\\hich\\af1 \\'ea\\loch\\'e9}",
         {U({0x43A, 0xE9})}},
        {"UnknownCodePageFallsBackTo1252", "{\\rtf1\\ansi\\ansicpg77777 \\'e9}", {U({0xE9})}},
        {"Cp932PairsAndSpecialRows", "{\\rtf1\\ansi\\ansicpg932 \\'81\\'60\\'87\\'40\\'b6}",
         {U({0xFF5E, 0x2460, 0xFF76})}},
        {"Cp932TrailBytesAsLiterals", "{\\rtf1\\ansi\\ansicpg932 \\'83\\\\\\'83\\{\\'83\\}\\'83@}",
         {U({0x30BD, 0x30DC, 0x30DE, 0x30A1})}},
        {"LoneLeadByteEndsWithTheParagraph", "{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'93\\par\\'96\\'7b}",
         {U({0x65E5}), U({0x672C})}},
        {"DoubleByteAroundUnicode", "{\\rtf1\\ansi\\ansicpg936 \\'c4\\'e3\\u22909?\\'ba\\'c3}",
         {U({0x4F60, 0x597D, 0x597D})}},
        {"Utf8CodePage", "{\\rtf1\\ansi\\ansicpg65001 \\'d0\\'ba\\'e2\\'82\\'ac}", {U({0x43A, 0x20AC})}},
        {"HexCaseAndBadHex", "{\\rtf1\\ansi\\ansicpg1251 \\'EA\\'zz\\'e}", {U({0x43A, u'z', u'z'})}},
        // Destinations
        {"IgnorableGroupsNested", "{\\rtf1 a{\\*\\unknown b{c{\\par}}d}e{\\*\\x{\\*\\y f}}g}", {"aeg"}},
        {"NonTextDestinations",
         "{\\rtf1 {\\info{\\title T}}{\\header H\\par}{\\footer F}{\\footnote N}{\\pict 0a0b}"
         "{\\object{\\result R}}{\\fldinst X}{\\stylesheet{S;}}{\\colortbl;\\red1;}{\\pntext 1.}"
         "{\\listtext 2.}{\\*\\themedata 5048}body}",
         {"body"}},
        {"FieldsKeepTheirResult",
         "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"u\"}{\\fldrslt {\\ul link}}} and "
         "{\\field{\\fldinst PAGE}{\\fldrslt 3}}}",
         {"link and 3"}},
        {"UnicodeDestination", "{\\rtf1 {\\upr{x}{\\*\\ud{\\u1078?}}}y}", {U({0x436, u'y'})}},
        {"BinaryDataSkipped", QByteArray("{\\rtf1 a{\\pict\\bin5 }{\\x}}b\\bin3 {}\\c}"), {"abc"}},
        {"BinaryLengthBeyondInput", "{\\rtf1 a\\par b\\bin999999999 xyz", {"a", "b"}},
        {"NegativeBinaryLength", "{\\rtf1 a\\bin-5 b}", {"ab"}},
        // Broken input
        {"TruncatedInHex", "{\\rtf1\\ansi\\ansicpg1251 ab\\'e", {"ab"}},
        {"TruncatedInUnicode", "{\\rtf1 ab\\u", {"ab"}},
        {"TruncatedAfterBackslash", "{\\rtf1 ab\\", {"ab"}},
        {"TruncatedInGroup", "{\\rtf1 ab\\par{c", {"ab", "c"}},
        {"TruncatedInSkippedGroup", "{\\rtf1 ab\\par{\\*\\fldinst cd", {"ab"}},
        {"StrayClosingBracesBeforeTheDocument", "}}}{\\rtf1 a}", {"a"}},
        {"NoOuterGroup", "plain text\\par", {}},
    };
}

class RtfSnippetTest : public ::testing::TestWithParam<SnippetCase>
{
};

TEST_P(RtfSnippetTest, ReadsTheExpectedLines)
{
    const SnippetCase &c = GetParam();
    const QStringList actual = ReadRtfParagraphs(c.rtf);
    EXPECT_EQ(actual, c.expected) << "got:\n"
                                  << Describe(actual).toStdString() << "expected:\n"
                                  << Describe(c.expected).toStdString();
}

TEST_P(RtfSnippetTest, ReadsTheSameTextInChunksEndingAnywhere)
{
    // A chunk may end inside any control word, parameter, escape or \bin data.
    const SnippetCase &c = GetParam();
    // The same table as the whole-document test, so a snippet that passes there and fails here
    // points to state lost between two chunks.
    for (const qsizetype size : {1, 2, 3, 4, 7})
        EXPECT_EQ(ReadInChunks(c.rtf, size), c.expected.join(u'\n')) << "chunks of " << size;
}

TEST(RtfText, ParagraphsAreJoinedWithoutAFinalSeparator)
{
    // The joined form cannot tell no lines from one empty line: "{\rtf1 }" and "{\rtf1 \par}" both
    // give "". Two paragraphs "a" and "" give "a\n", where the line feed separates the two and
    // does not end the last.
    const struct
    {
        const char *rtf;
        const char *text;
    } cases[] = {
        {"", ""},
        {"{\\rtf1 }", ""},
        {"{\\rtf1 \\par}", ""},
        {"{\\rtf1 a\\par}", "a"},
        {"{\\rtf1 a\\par\\par}", "a\n"},
        {"{\\rtf1 a\\par b}", "a\nb"},
        {"{\\rtf1 \\par\\par b\\par}", "\n\nb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadRtfText(c.rtf), QString::fromUtf8(c.text)) << c.rtf;
}

TEST(RtfText, WhatTheChunkSourceThrowsPassesThrough)
{
    struct ReadFailed
    {
    };
    // The group is still open when the first bytes run out, so the reader has to ask for more and
    // reaches the throw. The return type is spelled out because a body that only throws would be
    // deduced as void. The local type makes sure that the exception caught is the one thrown here.
    EXPECT_THROW(ReadRtfText("{\\rtf1 a", []() -> QByteArrayView { throw ReadFailed(); }), ReadFailed);
}

INSTANTIATE_TEST_SUITE_P(Features, RtfSnippetTest, ::testing::ValuesIn(Snippets()),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Robustness

TEST(RtfReaderRobustness, EveryPrefixOfADocumentYieldsAPrefixOfItsLines)
{
    const QByteArray rtf = ReadFileBytes(QStringLiteral(KEMINTA_SAMPLES_DIR "/richedit-cyrillic-cp1251.rtf"));
    const QStringList full =
        ExpectedLines(QStringLiteral(KEMINTA_SAMPLES_DIR "/richedit-cyrillic-cp1251.expected"));
    const qsizetype bodyStart = rtf.indexOf("\\pard");
    // Fails both when \pard is absent, where indexOf gives -1, and when the file could not be read
    // and `rtf` is empty.
    ASSERT_GT(bodyStart, 0);
    // The upper bound is inclusive, so the last round reads the complete document. Each round
    // starts again from the first byte.
    for (qsizetype cut = bodyStart; cut <= rtf.size(); ++cut) {
        const QStringList lines = ReadRtfParagraphs(rtf.left(cut));
        ASSERT_LE(lines.size(), full.size()) << "cut at " << cut;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Only the last line may be cut short. If the full lines are "abc" and "de", then
            // {"ab"} and {"abc", "d"} pass, but {"ab", "d"} fails because a line that is already
            // followed by another must be complete.
            const bool last = i + 1 == lines.size();
            EXPECT_TRUE(last ? full.at(i).startsWith(lines.at(i)) : lines.at(i) == full.at(i))
                << "cut at " << cut << ", line " << i << ": " << Describe({lines.at(i)}).toStdString();
        }
    }
}

TEST(RtfReaderRobustness, DeepNestingIsReadWithoutCrashing)
{
    // Deep enough to strain the stack of a reader that called itself once for each group.
    const int depth = 10000;
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251 ";
    rtf += QByteArray(depth, '{') + "\\'ea\\uc0\\u1086 deep" + QByteArray(depth, '}') + "\\u1078?\\par}";
    EXPECT_EQ(ReadRtfParagraphs(rtf), QStringList{U({0x43A, 0x43E, u'd', u'e', u'e', u'p', 0x436})});

    // The same inside an ignorable group, and never closed at all.
    QByteArray skipped = "{\\rtf1 a{\\*\\x" + QByteArray(depth, '{') + "b" + QByteArray(depth, '}') + "}c}";
    // The closing braces must be counted while skipping: losing count by one would either drop the
    // "c" or let the "b" through.
    EXPECT_EQ(ReadRtfParagraphs(skipped), QStringList{"ac"});
    const QByteArray unclosed = "{\\rtf1 a" + QByteArray(200000, '{') + "b";
    EXPECT_EQ(ReadRtfParagraphs(unclosed), QStringList{"ab"});
}

TEST(RtfReaderRobustness, RandomInputYieldsOnlyCleanLines)
{
    // Many tokens are incomplete and join with whatever follows: "\'8" may take its second digit
    // from "abc", and a bare "\" turns the next character into an escape. Braces are listed twice
    // so that groups open and close more often. The two surrogate halves also turn up alone or in
    // the wrong order.
    static const char *const tokens[] = {
        "{", "}", "{", "}", "\\par ", "\\u-1234?", "\\u55357?", "\\u56832 ", "\\'e0", "\\'8", "\\'83",
        "\\uc2 ", "\\uc0 ", "\\bin3 ", "\\*", "\\fonttbl", "\\f1 ", "\\f2", "\\fcharset128 ",
        "\\fcharset204 ", "\\ansicpg932 ", "\\ansicpg65001", "\\upr", "\\ud", "\\field", "\\fldrslt ",
        "\\fldinst ", "\\pict ", "\\tab", "\\\\", "\\{", "\\", "abc", " ", "\r\n", ";", "\\u99999999 ",
        "\\hich\\af2 ", "\\plain ", "\\line",
    };
    // A fixed seed gives the same documents in each run, so a failure can be repeated.
    QRandomGenerator random(20240);
    for (int round = 0; round < 2000; ++round) {
        QByteArray rtf = "{\\rtf1";
        const int count = int(random.bounded(1, 120));
        for (int i = 0; i < count; ++i) {
            // About one piece in four is a random byte from 0 to 255, NUL included; the rest are
            // tokens. The upper bounds of bounded() are exclusive, so a document has 1 to 119
            // pieces.
            if (random.bounded(4) == 0)
                rtf += char(random.bounded(256));
            else
                rtf += tokens[random.bounded(int(std::size(tokens)))];
        }
        const QStringList lines = ReadRtfParagraphs(rtf);
        // The input is percent-encoded in the message because it may hold control bytes that a log
        // would lose or garble.
        for (const QString &line : lines)
            ASSERT_TRUE(IsCleanLine(line)) << rtf.toPercentEncoding().toStdString();
        const qsizetype chunk = random.bounded(1, 9);
        // Reading the document whole serves as the reference here, so this finds differences
        // between the two ways of reading and not errors they share. Chunk sizes run from 1 to 8.
        ASSERT_EQ(ReadInChunks(rtf, chunk), lines.join(u'\n'))
            << "chunks of " << chunk << ": " << rtf.toPercentEncoding().toStdString();
    }
}

TEST(RtfReaderRobustness, RandomBytesDoNotCrash)
{
    QRandomGenerator random(7);
    for (int round = 0; round < 300; ++round) {
        // Left uninitialized because the loop below fills each byte before it is read.
        QByteArray bytes(qsizetype(random.bounded(1, 4000)), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        // The prefixed form takes the junk into the document body; the bare form exercises what
        // happens when no RTF header comes first.
        for (const QByteArray &rtf : {"{\\rtf1 " + bytes, bytes}) {
            for (const QString &line : ReadRtfParagraphs(rtf))
                ASSERT_TRUE(IsCleanLine(line)) << "round " << round;
        }
    }
}

// ---------------------------------------------------------------------------

TEST(LooksLikeRtf, RecognisesTheSignature)
{
    // The signature is the five bytes "{\rtf" at the very start, or right after a UTF-8 byte-order
    // mark. The version digit is not required, the case must match, and even one leading space
    // rules it out.
    EXPECT_TRUE(LooksLikeRtf("{\\rtf1\\ansi}"));
    EXPECT_TRUE(LooksLikeRtf("{\\rtf"));
    EXPECT_TRUE(LooksLikeRtf("\xEF\xBB\xBF{\\rtf1}"));
    EXPECT_FALSE(LooksLikeRtf(""));
    EXPECT_FALSE(LooksLikeRtf("{\\rt"));
    EXPECT_FALSE(LooksLikeRtf(" {\\rtf1}"));
    EXPECT_FALSE(LooksLikeRtf("{\\RTF1}"));
    EXPECT_FALSE(LooksLikeRtf("cat#dog\r\n"));
}

} // namespace
