// keminta-words memory and review: the table of memories a log leaves, and one review
// appended as the card appends it.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include <sys/stat.h>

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

namespace {

// A log that is something else, or too large to read, ends the tool at once with the
// reason: never a wait on a FIFO, an endless read of a device, an abort for memory, or
// a review reported written that went nowhere.
TEST_F(KemintaWordsMemoryTest, ALogThatIsNoFileOrTooLargeEndsTheToolAtOnceWithTheReason)
{
    const QString log = Path("kreviews.tsv");
    const QString notRegular = "it is not a regular file";
    const struct
    {
        const char *what;
        std::function<bool()> make;
        QStringList args;
        QString error;
    } cases[] = {
        {"review into a FIFO", [&] { return ::mkfifo(QFile::encodeName(log).constData(), 0644) == 0; },
         {"review", Path("words.txt"), "дом#house", "3"}, "Unable to write to " + log + ". " + notRegular},
        {"memory from a FIFO", [&] { return ::mkfifo(QFile::encodeName(log).constData(), 0644) == 0; },
         {"memory", Path("words.txt")}, "Cannot open file \"" + log + "\". " + notRegular},
        {"memory from a device", [] { return true; }, {"memory", Path("words.txt"), "--reviews", "/dev/zero"},
         "Cannot open file \"/dev/zero\". " + notRegular},
        {"review into a folder", [&] { return QDir().mkdir(log); }, {"review", Path("words.txt"), "кот#cat", "1"},
         "Unable to write to " + log + ". " + notRegular},
        {"memory from a folder", [&] { return QDir().mkdir(log); }, {"memory", Path("words.txt")},
         "Cannot open file \"" + log + "\". " + notRegular},
        {"memory from a huge log",
         [&] {
             QFile file(log);
             return file.open(QIODevice::WriteOnly) && file.resize(qint64(8) << 30);   // sparse
         },
         {"memory", Path("words.txt")}, "Cannot open file \"" + log + "\". The file is 8192 MB; a review log is read up to "},
    };
    for (const auto &c : cases) {
        QFile::remove(log);
        QDir().rmdir(log);
        ASSERT_TRUE(c.make()) << c.what;
        QElapsedTimer clock;
        clock.start();
        const Result result = RunTool(c.args);
        EXPECT_LT(clock.elapsed(), 10000) << c.what;
        EXPECT_EQ(result.status, 1) << c.what;
        EXPECT_EQ(result.out, "") << c.what;
        EXPECT_EQ(QString::fromStdString(result.err).left(c.error.size()).toStdString(), c.error.toStdString()) << c.what;
    }
}

} // namespace
