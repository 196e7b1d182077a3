/*
 * Checks the conversion between word lines of the form "term#translation" and tab- or
 * comma-separated text, in both directions. The first tests call the converters on strings in
 * memory; the later ones go through files in a temporary folder, where the name and the content
 * together decide how a file is read. For those files ReadWordFile and ReadWordFileText must
 * agree: the text is the lines joined with '\n'. A quote that is never closed must raise an error
 * giving the line where it opened, and a million rows must load within a time limit.
 */
#include "AppError.h"
#include "DelimitedText.h"
#include "FileFormatError.h"
#include "TempFolderTest.h"
#include "WordFileLines.h"
#include "WordListFile.h"

#include <QElapsedTimer>
#include <QStringDecoder>
#include <QStringEncoder>

#include <gtest/gtest.h>

namespace {

struct ReadCase
{
    const char *name;
    const char *text;
    char separator; // 0: detected
    QStringList lines;
};

// A "#separator" header wins over the separator passed in: the first export case passes ',' and is
// still split at tabs. Columns the header marks as guid, note type, deck or tags are skipped
// before the first two are taken, so "f9Tx, Basic, Default, cat, кошка, animals" gives
// "cat#кошка". The byte-order mark is a literal of its own because "\xBF" followed by "a" would be
// read as one longer hex escape.
const ReadCase kReadCases[] = {
    {"tab-separated", "cat\tкошка\ndog\tсобака\n", '\t', {"cat#кошка", "dog#собака"}},
    {"CR LF and no final line break", "cat\tкошка\r\ndog\tсобака", '\t', {"cat#кошка", "dog#собака"}},
    {"further columns dropped", "cat\tкошка\tanimal\tnoun\n", '\t', {"cat#кошка"}},
    {"one column, empty second", "solo\nterm\t\n", '\t', {"solo", "term"}},
    {"blank rows stay lines", "a\tb\n\nc\td\n", '\t', {"a#b", "", "c#d"}},
    // A "#" in a term would split the entry there: it becomes the fullwidth sign.
    {"hash in a field", "C#\tязык\nx\ty#z\n", '\t', {"C\uFF03#язык", "x#y#z"}},
    {"comma detected", "cat,кошка\ndog,собака\n", 0, {"cat#кошка", "dog#собака"}},
    {"semicolon detected over commas in phrases", "cat;кошка, кот\ndog;собака\n", 0,
     {"cat#кошка, кот", "dog#собака"}},
    {"tab detected", "a b\tc, d\ne\tf\n", 0, {"a b#c, d", "e#f"}},
    {"quoted fields, doubled quotes", "\"a, b\",\"say \"\"hi\"\"\"\n", 0, {"a, b#say \"hi\""}},
    {"line breaks inside quotes become a blank", "\"two\r\nlines\",\"x\ny\"\nnext,row\n", 0,
     {"two lines#x y", "next#row"}},
    {"separator inside quotes", "\"1,5\",one and a half\n", ',', {"1,5#one and a half"}},
    {"text after a closing quote kept", "\"12\" ruler,линейка\n", ',', {"12 ruler#линейка"}},
    {"quote inside an unquoted field is text", "12\" ruler\tлинейка\n", '\t', {"12\" ruler#линейка"}},
    {"byte-order mark", "\xEF\xBB\xBF" "a\tb\n", '\t', {"a#b"}},
    {"export header: tab, HTML", "#separator:tab\n#html:true\n<b>cat</b>&nbsp;\tкошка<br>кот\n", ',',
     {"cat#кошка кот"}},
    {"export header without HTML keeps tags", "#separator:tab\n#html:false\n<b>x</b>\ty\n", 0, {"<b>x</b>#y"}},
    {"export header: named separator", "#separator:Semicolon\na;b\n", ',', {"a#b"}},
    {"export header: columns of guid, note type, deck and tags",
     "#separator:tab\n#html:true\n#guid column:1\n#notetype column:2\n#deck column:3\n#tags column:6\n"
     "f9Tx\tBasic\tDefault\tcat\tкошка\tanimals\n",
     0, {"cat#кошка"}},
    {"export header: column names", "#separator:comma\n#columns:Tags,Front,Back\nverb,go,идти\n", 0, {"go#идти"}},
    {"a '#' line that is no header is data", "#1:first\tone\n", '\t', {"\uFF03""1:first#one"}},
    {"empty", "", '\t', {}},
};

TEST(DelimitedText, ReadsSpreadsheetAndExportRows)
{
    for (const ReadCase &c : kReadCases) {
        // A null QChar asks the reader to detect the separator.
        const QChar separator = c.separator ? QChar(QLatin1Char(c.separator)) : QChar();
        EXPECT_EQ(ReadDelimitedWordLines(QString::fromUtf8(c.text), separator), c.lines) << c.name;
    }
}

// The line given is the one where the quote opens, not where the text runs out. The first row ends
// with CR LF, which counts as one break; counted as two, the answer would be 4.
TEST(DelimitedText, UnclosedQuoteNamesItsLine)
{
    try {
        ReadDelimitedWordLines(u"a,b\r\nc,d\n\"never closed,x\ny,z\n", QChar(u','));
        FAIL() << "no error";
    } catch (const FileFormatError &error) {
        EXPECT_EQ(error.Reason(), "A quoted field that begins on line 3 is not closed");
    }
}

// Only the first "#" divides a line, so "a#b#c" becomes "a" and "b#c", and a line without one gets
// an empty second column. Quotes depend on the separator: "1,5" needs them only in comma output, a
// term with a tab only in tab output. Tab rows end with LF, comma rows with CR LF.
TEST(DelimitedText, WritesTwoColumnsQuotedWhereNeeded)
{
    const QStringList lines = {"cat#кошка", "solo", "", "a#b#c", "tab\there#x", "say \"hi\"#ok", "1,5#one"};
    EXPECT_EQ(WriteDelimitedWordLines(lines, QChar(u'\t')),
              QString("cat\tкошка\nsolo\t\n\t\na\tb#c\n\"tab\there\"\tx\n\"say \"\"hi\"\"\"\tok\n1,5\tone\n").toUtf8());
    EXPECT_EQ(WriteDelimitedWordLines(lines, QChar(u',')),
              QString("cat,кошка\r\nsolo,\r\n,\r\na,b#c\r\ntab\there,x\r\n\"say \"\"hi\"\"\",ok\r\n\"1,5\",one\r\n").toUtf8());
    // A term's fullwidth number sign stood for a "#": in its own column it is one again.
    EXPECT_EQ(WriteDelimitedWordLines({"C\uFF03#си шарп #1", "\uFF03\uFF03"}, QChar(u'\t')),
              QString("C#\tси шарп #1\n##\t\n").toUtf8());
}

using DelimitedFileTest = TempFolderTest;

// A list saved as RTF, converted to TSV and CSV and read back gives the same lines.
TEST_F(DelimitedFileTest, RoundTripThroughTsvAndCsv)
{
    // "C##язык" has the term "C" and the translation "#язык": a "#" that opens the second column
    // must survive. The empty line is written as a row of two empty fields and has to come back as
    // an empty line, not vanish.
    const QStringList lines = {"cat#кошка", "solo", "", "C##язык", "a#b#c", "tab\there#x", "say \"hi\"#ok",
                               "1,5;2#one, two", "日本語#Japanese", "emoji#\U0001F600"};
    const QString rtf = PathOf("kwords.rtf");
    WriteWordFile(rtf, lines);
    // "LIST.TSV" shows that the reader takes the extension in any case. The endsWith check below
    // is case-sensitive, but this name needs the tab it falls back to anyway.
    for (const char *name : {"list.tsv", "list.csv", "LIST.TSV"}) {
        const QString path = PathOf(name);
        WriteDelimitedWordFile(path, ReadWordFile(rtf), QString(name).endsWith("csv") ? QChar(u',') : QChar(u'\t'));
        EXPECT_EQ(ReadWordFile(path), lines) << name;
        EXPECT_EQ(ReadWordFileText(path), lines.join('\n')) << name;
    }
}

// The file's name decides the kind of text; .txt is a spreadsheet only when its rows
// are tab-separated columns (see IsTabTable), or it starts with an export header.
TEST_F(DelimitedFileTest, KindFollowsTheName)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    };
    // Plain lines keep an empty last entry after the final line break, while table rows do not;
    // that tells which reader ran. A .csv has its separator detected, here ';', but in a .tsv the
    // comma in "cat,x" stays text. Content starting with "{\rtf1" is read as RTF even under a .csv
    // name, and a .rtf without it as plain lines.
    const Case cases[] = {
        {"words.csv", "cat;кошка\ndog;собака\n", {"cat#кошка", "dog#собака"}},
        {"words.tsv", "cat,x\tкошка\n", {"cat,x#кошка"}},
        {"tabs.txt", "cat\tкошка\ndog\tсобака\n", {"cat#кошка", "dog#собака"}},
        // A "#" in a later column (notes) keeps a table of equal rows a table; one
        // before the first tab, or rows of different lengths, make it plain lines.
        {"notes.txt", "cat\tкошка\tsee #2\ndog\tсобака\tpet\n", {"cat#кошка", "dog#собака"}},
        {"hash.txt", "cat#кошка\tx\n", {"cat#кошка\tx", ""}},
        {"ragged.txt", "cat\tкошка\tsee #2\ndog\tсобака\n", {"cat\tкошка\tsee #2", "dog\tсобака", ""}},
        {"plain.txt", "cat#кошка\n", {"cat#кошка", ""}},
        {"export.txt", "#separator:tab\n#html:true\n#tags column:3\n<i>cat</i>\tкошка\tanimals\n", {"cat#кошка"}},
        {"tabs.rtf", "cat\tкошка\n", {"cat\tкошка", ""}},
        {"rich.csv", "{\\rtf1 a#b\\par}", {"a#b"}},
    };
    for (const Case &c : cases) {
        const QString path = WriteBytes(c.name, c.bytes);
        EXPECT_EQ(ReadWordFile(path), c.lines) << c.name;
        EXPECT_EQ(ReadWordFileText(path), c.lines.join('\n')) << c.name;
    }
}

// Encodings as for plain text: byte-order marks, UTF-8, legacy code pages.
TEST_F(DelimitedFileTest, DecodesAsPlainText)
{
    const QString text = "кошка\tcat\nсобака\tdog\nмышь\tmouse\nптица\tbird\n";
    const QStringList lines = {"кошка#cat", "собака#dog", "мышь#mouse", "птица#bird"};
    // These bytes carry no mark and are not valid UTF-8, so the code page has to be worked out
    // from the text itself. The UTF-16 file, in contrast, announces itself by the byte-order mark
    // that WriteBom adds.
    QStringEncoder cp1251("windows-1251");
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    EXPECT_EQ(ReadWordFile(WriteBytes("cp1251.tsv", cp1251(text))), lines);
    EXPECT_EQ(ReadWordFile(WriteBytes("utf16.tsv", utf16(text))), lines);
    EXPECT_EQ(ReadWordFile(WriteBytes("utf8.tsv", text.toUtf8())), lines);
}

TEST_F(DelimitedFileTest, UnclosedQuoteIsAnErrorNamingTheFile)
{
    const QString path = WriteBytes("broken.csv", "a,b\n\"c,d\n");
    EXPECT_EQ(ErrorOf([&] { ReadWordFileText(path); }),
              "Cannot open file \"" + path + "\". A quoted field that begins on line 2 is not closed");
    EXPECT_EQ(ErrorOf([&] { ReadWordFile(path); }),
              "Cannot open file \"" + path + "\". A quoted field that begins on line 2 is not closed");
}

TEST_F(DelimitedFileTest, MillionRowsReadInTime)
{
    // 27 bytes in UTF-8, so the file comes to about 27 MB. The third column makes the reader drop
    // a field in every row.
    const QByteArray row = "term,перевод,extra\r\n";
    const QString path = WriteBytes("big.csv", row.repeated(1000000));
    QElapsedTimer timer;
    timer.start();
    const QStringList lines = ReadWordFile(path);
    EXPECT_EQ(lines.size(), 1000000);
    EXPECT_EQ(lines.back(), "term#перевод");
    // Linear work takes well under a second here; a quadratic slip would take hours.
    EXPECT_LT(timer.elapsed(), 20000);
}

} // namespace
