// keminta-words simulate: the expected reviews a day at the compared retentions, for
// small lists whose figures are worked out by hand (first "Good": 2.3065 days of
// stability; intervals at 0.95, 0.90 and 0.80: 1, 2 and 8 days).

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Result
{
    int status;
    QByteArray out;
    std::string err;
};

Result RunTool(const QStringList &args)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TZ", "UTC");   // the rows are local days
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(KEMINTA_WORDS_TOOL), args);
    EXPECT_TRUE(tool.waitForFinished(30000));
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, tool.readAllStandardOutput(),
            tool.readAllStandardError().toStdString()};
}

class KemintaWordsSimulateTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    void Write(const char *name, const QByteArray &bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir m_dir;
};

TEST_F(KemintaWordsSimulateTest, OneKnownEntryComesOnItsDueDayAtEachRetention)
{
    // Known yesterday at noon; "new" is not reviewed, no new entries a day. A review
    // after --at does not count.
    Write("words.txt", "дом#house\nnew#one\n");
    Write("kreviews.tsv", "2026-03-09T12:00:00Z\t3\tдом#house\n2026-03-10T13:00:00Z\t1\tдом#house\n");
    const Result result =
        RunTool({"simulate", Path("words.txt"), "--days", "10", "--new", "0", "--at", "2026-03-10T12:00:00Z"});
    ASSERT_EQ(result.status, 0) << result.err;
    const QList<QByteArray> rows = result.out.split('\n');
    ASSERT_EQ(rows.size(), 1 + 10 + 2 + 1) << result.out.toStdString();   // and the empty after the last
    EXPECT_EQ(rows[0], "day\t0.80\t0.85\t0.90*\t0.95");
    EXPECT_EQ(rows[1], "2026-03-10\t0.0\t0.0\t0.0\t1.0");   // at 0.95 due today
    EXPECT_EQ(rows[2].left(23), "2026-03-11\t0.0\t0.0\t1.0\t");   // at 0.90 tomorrow
    EXPECT_EQ(rows[8].left(15), "2026-03-17\t1.0\t");   // at 0.80 after 8 days
    EXPECT_EQ(rows[10].left(11), "2026-03-19\t");
    // A single entry is reviewed at most once a day; the average is the total over 10.
    for (int i = 1; i <= 10; ++i)
        for (const QByteArray &cell : rows[i].split('\t').mid(1))
            EXPECT_LE(cell.toDouble(), 1.0) << rows[i].toStdString();
    const QList<QByteArray> average = rows[11].split('\t');
    const QList<QByteArray> total = rows[12].split('\t');
    ASSERT_EQ(average.value(0), "average");
    ASSERT_EQ(total.value(0), "total");
    ASSERT_EQ(total.size(), 5);
    for (int column = 1; column < 5; ++column)
        EXPECT_NEAR(average[column].toDouble(), total[column].toDouble() / 10, 0.051);
    // More to remember, more reviews.
    EXPECT_LT(total[1].toDouble(), total[4].toDouble());
}

TEST_F(KemintaWordsSimulateTest, NewEntriesComeNewADayWithTheChosenRetentionMarked)
{
    // Five new entries, two a day, no log: 2, 2, 1 first reviews (and the relearning).
    Write("words.txt", "a#1\nb#2\nc#3\nd#4\ne#5\n");
    const Result result = RunTool({"simulate", Path("words.txt"), "--days", "3", "--new", "2", "--retention",
                                   "0.85", "--at", "2026-03-10T12:00:00Z"});
    ASSERT_EQ(result.status, 0) << result.err;
    const QList<QByteArray> rows = result.out.split('\n');
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(rows[0], "day\t0.80\t0.85*\t0.95");
    EXPECT_EQ(rows[1], "2026-03-10\t2.0\t2.0\t2.0");
    // Day 2: two new and the one forgotten of day 1 (an even chance): 3; at 0.95 the
    // one known comes too (an interval of one day): 4.
    EXPECT_EQ(rows[2], "2026-03-11\t3.0\t3.0\t4.0");
}

// Without options the settings beside the list decide, as on the Progress page; the
// options still win over them.
TEST_F(KemintaWordsSimulateTest, TheSettingsFileBesideTheListDecidesUnlessTold)
{
    Write("words.txt", "a#1\nb#2\nc#3\nd#4\ne#5\n");
    Write("kmnt.ini", "[Extra]\nRetention=85\nNewPerDay=2\n");
    const Result fromFile = RunTool({"simulate", Path("words.txt"), "--days", "3", "--at", "2026-03-10T12:00:00Z"});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    const QList<QByteArray> rows = fromFile.out.split('\n');
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(rows[0], "day\t0.80\t0.85*\t0.95");
    EXPECT_EQ(rows[1], "2026-03-10\t2.0\t2.0\t2.0");

    const Result told = RunTool({"simulate", Path("words.txt"), "--days", "3", "--new", "5", "--retention", "0.9",
                                 "--at", "2026-03-10T12:00:00Z"});
    ASSERT_EQ(told.status, 0) << told.err;
    const QList<QByteArray> toldRows = told.out.split('\n');
    ASSERT_GE(toldRows.size(), 2);
    EXPECT_EQ(toldRows[0], "day\t0.80\t0.85\t0.90*\t0.95");
    EXPECT_EQ(toldRows[1], "2026-03-10\t5.0\t5.0\t5.0\t5.0");
}

TEST_F(KemintaWordsSimulateTest, BadCommandLines)
{
    Write("words.txt", "a#1\n");
    const struct
    {
        const char *name;
        QStringList args;
        int status;
    } cases[] = {
        {"no list", {"simulate"}, 2},
        {"days zero", {"simulate", Path("words.txt"), "--days", "0"}, 2},
        {"days not a number", {"simulate", Path("words.txt"), "--days", "x"}, 2},
        {"retention too low", {"simulate", Path("words.txt"), "--retention", "0.5"}, 2},
        {"retention too high", {"simulate", Path("words.txt"), "--retention", "1"}, 2},
        {"new negative", {"simulate", Path("words.txt"), "--new", "-1"}, 2},
        {"a bad time", {"simulate", Path("words.txt"), "--at", "yesterday"}, 2},
        {"an option without its value", {"simulate", Path("words.txt"), "--days"}, 2},
        {"an unknown option", {"simulate", Path("words.txt"), "--fast", "1"}, 2},
        {"a missing list", {"simulate", Path("none.txt")}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = RunTool(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_TRUE(result.out.isEmpty());
        EXPECT_FALSE(result.err.empty());
    }
}

} // namespace
