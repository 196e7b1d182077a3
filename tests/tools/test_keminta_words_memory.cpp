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
#include <map>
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
    // The default log is the one beside the list. A first "Forgot" leaves the entry in
    // its first learning step (1m): due the same day.
    Write("kreviews.tsv", "2025-01-01T08:00:00Z\t1\tкот#cat\n");
    const Result beside = RunTool({"memory", Path("words.txt"), "--at", "2025-01-01T08:00:00Z"});
    EXPECT_EQ(beside.out, "entry\treviews\tstability\tdifficulty\tretrievability\tdue\n"
                          "дом#house\t0\t\t\t\t\n"
                          "кот#cat\t1\t0.2120\t6.4133\t1.0000\t2025-01-01\n"
                          "new#one\t0\t\t\t\t\n");
}

// The settings file beside the list and the options: the desired retention, the hour
// the day starts and the steps decide the due day; --at leaves out the later reviews.
TEST_F(KemintaWordsMemoryTest, MemoryCountsAsTheProgramDoes)
{
    // "дом": two Good reviews three days apart (stability 13.8269; past both learning
    // steps): 14 days at 0.90, 46 at 0.80. "кот": one Forgot at 02:00 UTC, in its first
    // learning step; before 04:00 that is the day before.
    Write("kreviews.tsv", "2025-01-01T08:00:00Z\t3\tдом#house\n"
                          "2025-01-04T08:00:00Z\t3\tдом#house\n"
                          "2025-01-10T02:00:00Z\t1\tкот#cat\n");
    struct Case
    {
        const char *name;
        const char *ini;   // nullptr: no settings file
        QStringList options;
        const char *house;   // "reviews due" of each
        const char *cat;
    };
    const Case cases[] = {
        {"no settings file: the program's defaults", nullptr, {}, "2 2025-01-18", "1 2025-01-09"},
        {"the day starts at midnight", nullptr, {"--day-starts", "0"}, "2 2025-01-18", "1 2025-01-10"},
        {"the file's retention and day start", "[Extra]\nRetention=80\nDayStarts=0\n", {}, "2 2025-02-19",
         "1 2025-01-10"},
        {"the options over the file's", "[Extra]\nRetention=80\nDayStarts=0\n",
         {"--retention", "0.9", "--day-starts", "4"}, "2 2025-01-18", "1 2025-01-09"},
        {"no learning steps: the model's day after", "[Extra]\nLearnSteps=\nDayStarts=0\n", {}, "2 2025-01-18",
         "1 2025-01-11"},
        {"steps the program cannot read are its defaults", "[Extra]\nLearnSteps=soon\nDayStarts=0\n", {},
         "2 2025-01-18", "1 2025-01-10"},
        {"only the reviews up to --at", nullptr, {"--at", "2025-01-02T08:00:00Z"}, "1 2025-01-01", "0 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Path("kmnt.ini"));
        if (c.ini)
            Write("kmnt.ini", c.ini);
        QStringList args = {"memory", Path("words.txt")};
        if (!c.options.contains("--at"))
            args << "--at" << "2025-01-10T12:00:00Z";
        args << c.options;
        const Result result = RunTool(args);
        ASSERT_EQ(result.status, 0) << result.err;
        std::map<std::string, std::string> rows;
        for (const QByteArray &line : QByteArray::fromStdString(result.out).split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() == 6)
                rows[fields.at(0).toStdString()] = (fields.at(1) + ' ' + fields.at(5)).toStdString();
        }
        EXPECT_EQ(rows["дом#house"], c.house);
        EXPECT_EQ(rows["кот#cat"], c.cat);
    }
    // Before any review the retrievability is not 1: it is no review at all.
    const Result before = RunTool({"memory", Path("words.txt"), "--at", "2024-12-31T00:00:00Z"});
    EXPECT_EQ(before.out, "entry\treviews\tstability\tdifficulty\tretrievability\tdue\n"
                          "дом#house\t0\t\t\t\t\n"
                          "кот#cat\t0\t\t\t\t\n"
                          "new#one\t0\t\t\t\t\n");
}

TEST_F(KemintaWordsMemoryTest, MemoryRefusesOptionsOutOfRange)
{
    for (const QStringList &options : {QStringList{"--retention", "0.5"}, QStringList{"--retention", "1"},
                                       QStringList{"--retention", "ninety"}, QStringList{"--day-starts", "24"},
                                       QStringList{"--day-starts", "-1"}, QStringList{"--day-starts", "4h"},
                                       QStringList{"--day-starts"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const Result result = RunTool(QStringList{"memory", Path("words.txt")} + options);
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("--day-starts H"), std::string::npos) << result.err;
    }
}

} // namespace

namespace {

// A log that is something else, or too large to read, ends the tool at once with the
// reason: never a wait on a FIFO, an endless read of a device, an abort for memory, or
// a review reported written that went nowhere.
TEST_F(KemintaWordsMemoryTest, ALogThatIsNoFileOrTooLargeEndsTheToolAtOnceWithTheReason)
{
    const QString log = Path("kreviews.tsv");
    const QString notRegular = "It is not a regular file";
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
