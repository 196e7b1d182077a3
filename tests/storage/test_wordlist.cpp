/*
 * Checks the lines that WordList reads from a QTextDocument, and that EditorLineSplitter makes the
 * same lines from text given in parts. Lists are filled through SetText or SetLines, or changed
 * directly in the document, and then read through Count, Line and Lines. An empty last line is not
 * counted, though Lines still returns it. WordList keeps results between reads, so a second list
 * made after an edit serves as the reference for it, and a list over the whole text is the
 * reference for the splitter.
 */
#include "AppError.h"
#include "WordList.h"

#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <random>

namespace {

// A text with n line breaks makes n + 1 lines, and only one empty line at the end is left out:
// "a\n\n" makes three and counts 2, while "a\n " counts 2 because a space is not empty.
struct CountCase
{
    const char *text;
    int count;
};

class WordListCountTest : public testing::TestWithParam<CountCase>
{
};

TEST_P(WordListCountTest, LastEmptyLineIsNotCounted)
{
    QTextDocument document;
    WordList words(document);
    words.SetText(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(words.Count(), GetParam().count);
    // Empty() means no text at all: "\n" has one counted line, which is blank, and is not empty.
    EXPECT_EQ(words.Empty(), QString::fromUtf8(GetParam().text).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Texts, WordListCountTest, testing::Values(
    CountCase{"", 0},
    CountCase{"\n", 1},
    CountCase{"a", 1},
    CountCase{"a\n", 1},
    CountCase{"a\nb", 2},
    CountCase{"a\n\n", 2},
    CountCase{"\n\na", 3},
    CountCase{"a\n \n", 2},
    CountCase{"a\n ", 2}));

TEST(WordListTest, LineOutsideTheCountIsEmpty)
{
    QTextDocument document;
    WordList words(document);
    words.SetLines({"cat#кошка", "", "dog#собака", ""});
    ASSERT_EQ(words.Count(), 3);
    EXPECT_EQ(words.Line(0), "cat#кошка");
    EXPECT_EQ(words.Line(1), "");
    EXPECT_EQ(words.Line(2), "dog#собака");
    for (const int index : {-1, -1000, 3, 4, 1000})
        EXPECT_EQ(words.Line(index), "") << index;
}

TEST(WordListTest, LinesKeepEveryCharacter)
{
    QTextDocument document;
    WordList words(document);
    // QTextDocument's toPlainText() would turn the no-break space into a space and U+2028 into a
    // line break; the list must keep both, and U+2028 must not split the line.
    const QString line = QStringLiteral("a\u00A0b\tc\u2028d#\U0001F600 e\u00AD");
    words.SetLines({line, "next"});
    EXPECT_EQ(words.Line(0), line);
    EXPECT_EQ(words.Lines(), QStringList({line, "next"}));
    EXPECT_EQ(words.Text(), line + "\nnext");
}

TEST(WordListTest, LineLongerThan65535UnitsIsARangeError)
{
    QTextDocument document;
    WordList words(document);
    const QString longest(WordList::MaxLineLength, QLatin1Char('x'));
    // SetLines accepts the line that is one unit too long; only reading it throws, and the lines
    // around it stay readable.
    words.SetLines({longest, longest + 'x', "short"});
    EXPECT_EQ(words.Line(0), longest);
    EXPECT_EQ(words.Line(2), "short");
    try {
        words.Line(1);
        ADD_FAILURE() << "no error";
    } catch (const AppError &error) {
        EXPECT_EQ(error.Message(), "Range check error");
    }
}

TEST(WordListTest, LinesRoundTripAndClear)
{
    QTextDocument document;
    WordList words(document);
    const QStringList lines = {"one", "", "three", ""};
    words.SetLines(lines);
    EXPECT_EQ(words.Lines(), lines);
    EXPECT_EQ(words.Text(), "one\n\nthree\n");
    EXPECT_EQ(document.blockCount(), 4);

    words.Clear();
    EXPECT_EQ(words.Count(), 0);
    EXPECT_TRUE(words.Empty());
    // A QTextDocument always holds at least one block, so Lines() gives one empty string even when
    // the count is 0.
    EXPECT_EQ(words.Lines(), QStringList({""}));
}

// The count and the line read last are kept between reads; every kind of edit must
// drop them. Each case reads the count and lines (so they are kept), edits, and then
// compares with what a new WordList over the same document reads.
struct EditCase
{
    const char *name;
    const char *text;
    std::function<void(QTextDocument &, WordList &)> edit;
    int count;
};

QTextCursor CursorAtEnd(QTextDocument &document)
{
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    return cursor;
}

class WordListEditTest : public testing::TestWithParam<EditCase>
{
};

TEST_P(WordListEditTest, KeptCountAndLineFollowEdits)
{
    QTextDocument document;
    WordList words(document);
    words.SetText(QString::fromUtf8(GetParam().text));
    for (int i = -1; i <= words.Count(); ++i)
        words.Line(i);
    words.Line(0);
    words.Line(words.Count() - 1);

    GetParam().edit(document, words);

    const WordList fresh(document);
    EXPECT_EQ(words.Count(), GetParam().count);
    EXPECT_EQ(fresh.Count(), GetParam().count);
    // Every line, in order (each the one after the line kept), then backwards.
    for (int i = -1; i <= fresh.Count(); ++i)
        EXPECT_EQ(words.Line(i), fresh.Line(i)) << i;
    for (int i = fresh.Count(); i >= -1; --i)
        EXPECT_EQ(words.Line(i), fresh.Line(i)) << i;
}

INSTANTIATE_TEST_SUITE_P(Edits, WordListEditTest, testing::Values(
    EditCase{"TypeInEmptyLastLine", "a\nb\n",
             [](QTextDocument &d, WordList &) { CursorAtEnd(d).insertText("c"); }, 3},
    EditCase{"EraseLastLineText", "a\nb\nc",
             [](QTextDocument &d, WordList &) {
                 // Removes the only letter of the last line, so that line becomes the uncounted
                 // empty one and the count falls from 3 to 2.
                 QTextCursor cursor = CursorAtEnd(d);
                 cursor.deletePreviousChar();
             }, 2},
    EditCase{"AppendLineBreak", "a\nb",
             [](QTextDocument &d, WordList &) { CursorAtEnd(d).insertText("\n"); }, 2},
    EditCase{"InsertLinesAtStart", "a\nb",
             [](QTextDocument &d, WordList &) { QTextCursor(&d).insertText("x\ny\n"); }, 4},
    EditCase{"ChangeLineKeptWithoutNewLines", "one\ntwo\nthree",
             [](QTextDocument &d, WordList &) {
                 QTextCursor cursor(d.findBlockByNumber(2));
                 cursor.insertText("3");
             }, 3},
    EditCase{"RemoveLines", "a\nb\nc\nd",
             [](QTextDocument &d, WordList &) {
                 QTextCursor cursor(d.findBlockByNumber(1));
                 cursor.setPosition(d.findBlockByNumber(3).position(), QTextCursor::KeepAnchor);
                 cursor.removeSelectedText();
             }, 2},
    EditCase{"SetPlainTextSameLineCount", "a\nb",
             [](QTextDocument &d, WordList &) { d.setPlainText("c\nd"); }, 2},
    EditCase{"SetLines", "a\nb",
             [](QTextDocument &, WordList &w) { w.SetLines({"x", "y", "z", ""}); }, 3},
    EditCase{"DocumentClear", "a\nb",
             [](QTextDocument &d, WordList &) { d.clear(); }, 0},
    EditCase{"WordListClear", "a\nb",
             [](QTextDocument &, WordList &w) { w.Clear(); }, 0},
    EditCase{"Undo", "a\nb",
             [](QTextDocument &d, WordList &w) {
                 CursorAtEnd(d).insertText("\nc");
                 // These reads make the list keep the longer state, which the undo must then drop.
                 EXPECT_EQ(w.Count(), 3);
                 EXPECT_EQ(w.Line(2), "c");
                 d.undo();
             }, 2},
    EditCase{"ReplaceLetterKeepingLength", "a\nb",
             [](QTextDocument &d, WordList &) {
                 QTextCursor cursor = CursorAtEnd(d);
                 cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
                 cursor.insertText("c");
             }, 2},
    EditCase{"ReadInsideEditBlock", "a\nb",
             [](QTextDocument &d, WordList &w) {
                 // QTextDocument sends its change signals only when the edit block ends, so the
                 // reads in between must notice the new text some other way, and the second insert
                 // must drop what they kept.
                 QTextCursor cursor = CursorAtEnd(d);
                 cursor.beginEditBlock();
                 cursor.insertText("\nc");
                 EXPECT_EQ(w.Count(), 3);
                 EXPECT_EQ(w.Line(2), "c");
                 cursor.insertText("\nd");
                 cursor.endEditBlock();
             }, 4}),
    [](const testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

TEST(WordListTest, ListOutlivedByItsDocumentOrOutlivingIt)
{
    // The list's watcher must not be called once the list is gone.
    QTextDocument document;
    {
        WordList words(document);
        words.SetText("a\nb");
        EXPECT_EQ(words.Count(), 2);
    }
    document.setPlainText("c");
    // The other order: the document goes first, and the list's destructor runs at the end of the
    // test with no document left.
    auto other = std::make_unique<QTextDocument>();
    WordList words(*other);
    words.SetText("x");
    EXPECT_EQ(words.Line(0), "x");
    other.reset();
}

TEST(WordListTest, ReadingEveryLineOfALargeListStaysFast)
{
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines.append(QStringLiteral("word%1#translation").arg(i));
    QTextDocument document;
    WordList words(document);
    QElapsedTimer timer;
    timer.start();
    words.SetLines(lines);
    ASSERT_EQ(words.Count(), lines.size());
    // Walking from the first line for each read would take about 5 billion steps in all (100,000
    // times 100,000, halved), which the time limit is there to catch.
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(words.Line(i), lines.at(i));
    EXPECT_LT(timer.elapsed(), 5000);
}

// The lines a text given in parts makes are the editor's own, whatever the text holds
// and wherever the parts are cut: random texts over the characters that end lines, or
// might, against the document itself.
TEST(EditorLineSplitterTest, GivesTheEditorsLinesWhereverThePartsAreCut)
{
    // The two surrogate halves are drawn separately, so texts can hold whole pairs as well as lone
    // halves, and CR and LF can meet in either order.
    const char16_t alphabet[] = {u'a', u' ', u'\t', u'\r', u'\n', 0x2028, 0x2029, 0xFDD0, 0xFDD1, 0xFFFC,
                                 0x0000, 0x00A0, 0x000B, 0x000C, 0x0085, 0xD83D, 0xDE00, u'#'};
    std::mt19937 random(20261218);
    for (int round = 0; round < 400; ++round) {
        QString text;
        const int length = int(random() % 40);
        for (int i = 0; i < length; ++i)
            text += QChar(alphabet[random() % std::size(alphabet)]);
        QTextDocument document;
        WordList words(document);
        words.SetText(text);
        const QStringList expected = words.Lines().mid(0, words.Count());

        QStringList lines;
        EditorLineSplitter splitter([&](QStringView line) { lines.append(line.toString()); });
        for (qsizetype at = 0; at < text.size();) {
            // Parts are 0 to 4 units long, so empty parts occur and a cut can fall inside CR LF or
            // a surrogate pair; an empty part leaves the position as it was and the loop draws
            // again.
            const qsizetype size = std::min<qsizetype>(text.size() - at, qsizetype(random() % 5));
            splitter.Add(QStringView(text).sliced(at, size));
            at += size;
        }
        splitter.Finish();
        ASSERT_EQ(lines, expected) << "text " << QStringView(text).toUtf8().toPercentEncoding().toStdString();
    }
}

} // namespace
