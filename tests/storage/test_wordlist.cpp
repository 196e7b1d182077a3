#include "AppError.h"
#include "WordList.h"

#include <QElapsedTimer>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(words.Lines(), QStringList({""}));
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
    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ(words.Line(i), lines.at(i));
    EXPECT_LT(timer.elapsed(), 5000);
}

} // namespace
