// keminta-words memory and review: the table of memories a log leaves, and one review
// appended as the card appends it.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct Result
{
    int status;
    std::string out;
    std::string err;
};

Result RunTool(const QStringList &args)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Due dates are local dates.
    environment.insert("TZ", "UTC");
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(KEMINTA_WORDS_TOOL), args);
    EXPECT_TRUE(tool.waitForFinished(30000));
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1, tool.readAllStandardOutput().toStdString(),
            tool.readAllStandardError().toStdString()};
}

class KemintaWordsMemoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        Write("words.txt", "дом#house\nкот#cat\nдом#house\nnew#one\n");
    }

    QString Path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    void Write(const char *name, const QByteArray &bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray Read(const char *name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    QTemporaryDir m_dir;
};

TEST_F(KemintaWordsMemoryTest, ReviewAppendsOneLineForAnEntryOfTheList)
{
    EXPECT_EQ(RunTool({"review", Path("words.txt"), "дом#house", "3", "--at", "2025-01-01T08:00:00Z"}).status, 0);
    EXPECT_EQ(RunTool({"review", Path("words.txt"), "кот#cat", "1", "--at", "2025-01-01T09:00:00Z"}).status, 0);
    const QByteArray expected = "2025-01-01T08:00:00Z\t3\tдом#house\n2025-01-01T09:00:00Z\t1\tкот#cat\n";
    EXPECT_EQ(Read("kreviews.tsv").toStdString(), expected.toStdString());
    // Not a line of the list, a grade out of range, a bad time: nothing written.
    const Result unknown = RunTool({"review", Path("words.txt"), "дом", "3"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("is not an entry of"), std::string::npos) << unknown.err;
    EXPECT_EQ(RunTool({"review", Path("words.txt"), "кот#cat", "5"}).status, 2);
    EXPECT_EQ(RunTool({"review", Path("words.txt"), "кот#cat", "3", "--at", "yesterday"}).status, 2);
    EXPECT_EQ(Read("kreviews.tsv").toStdString(), expected.toStdString());
}

TEST_F(KemintaWordsMemoryTest, MemoryPrintsEachDistinctEntryInListOrder)
{
    // Two Good reviews three days apart (the reference table's "good every interval"):
    // stability 13.8269, difficulty 2.1112, due after 14 days.
    Write("log.tsv", "2025-01-04T08:00:00Z\t3\tдом#house\n"
                     "2025-01-01T08:00:00Z\t3\tдом#house\n"   // out of order: sorted on reading
                     "2025-01-01T08:00:00Z\t9\tкот#cat\n");   // a bad grade: skipped and counted
    const Result result = RunTool({"memory", Path("words.txt"), "--reviews", Path("log.tsv"), "--at", "2025-01-18T08:00:00Z"});
    ASSERT_EQ(result.status, 0) << result.err;
    const double factor = std::pow(0.9, -1 / 0.1542) - 1;
    const QByteArray retrievability = QByteArray::number(std::pow(1 + factor * 14 / 13.82690327, -0.1542), 'f', 4);
    EXPECT_EQ(result.out, ("entry\treviews\tstability\tdifficulty\tretrievability\tdue\n"
                           "дом#house\t2\t13.8269\t2.1112\t" + retrievability + "\t2025-01-18\n"
                           "кот#cat\t0\t\t\t\t\n"
                           "new#one\t0\t\t\t\t\n").toStdString());
    EXPECT_NE(result.err.find("could not be read: 1"), std::string::npos) << result.err;
    // The default log is the one beside the list.
    Write("kreviews.tsv", "2025-01-01T08:00:00Z\t1\tкот#cat\n");
    const Result beside = RunTool({"memory", Path("words.txt"), "--at", "2025-01-01T08:00:00Z"});
    EXPECT_EQ(beside.out, "entry\treviews\tstability\tdifficulty\tretrievability\tdue\n"
                          "дом#house\t0\t\t\t\t\n"
                          "кот#cat\t1\t0.2120\t6.4133\t1.0000\t2025-01-02\n"
                          "new#one\t0\t\t\t\t\n");
}

} // namespace
