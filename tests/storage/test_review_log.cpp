// The review log: reading what sync tools and people may leave in it, and appending
// one synced line per review, also into a full disk.

#include "AppError.h"
#include "ReviewLog.h"
#include "SmallDisk.h"
#include "TempFolderTest.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The reviews as "time grade entry" lines, in the order read.
std::vector<std::string> Rows(const ReviewLogContent &content)
{
    std::vector<std::string> rows;
    for (const Review &review : content.reviews) {
        rows.push_back(FormatReviewTime(review.time).toStdString() + " " + std::to_string(review.grade) + " "
                       + content.entries.at(qsizetype(review.entry)).toStdString());
    }
    return rows;
}

TEST(ReviewLogTest, ReadsGoodLinesSortedAndCountsTheBadOnes)
{
    const QByteArray log =
        "\xEF\xBB\xBF"
        "2026-12-15T16:20:05Z\t3\tдом#house\n"
        "2026-12-15T10:00:00Z\t1\tкот#cat\r\n"          // another machine's, earlier
        "\n"                                              // blank: nothing to count
        "2026-12-15T16:20:05Z\t4\tкот#cat\n"             // same second: file order kept
        "2026-12-15T16:20:05Z\t5\tдом#house\n"           // grade out of range
        "2026-12-15T16:20:05Z\t0\tдом#house\n"
        "2026-12-15T16:20:05Z\tx\tдом#house\n"
        "2026-12-15T16:20:05Z\t3\t\n"                    // no entry
        "2026-12-15T16:20:05Z\t33\tдом#house\n"          // two-digit grade
        "2026-13-01T00:00:00Z\t3\tдом#house\n"           // month 13
        "2026-02-29T00:00:00Z\t3\tдом#house\n"           // not a leap year
        "2026-12-15 16:20:05Z\t3\tдом#house\n"
        "2026-12-15T16:20:05\t3\tдом#house\n"
        "2026-12-15T24:00:00Z\t3\tдом#house\n"
        "garbage\n"
        "2024-02-29T23:59:59Z\t2\tcol\tumns\n"           // a tab inside the entry is its own
        "2026-12-15T16:21:00Z\t3\tдом#hou";               // torn: the writer stopped here
    const ReviewLogContent content = ParseReviewLog(log);
    EXPECT_EQ(Rows(content), (std::vector<std::string>{
                                 "2024-02-29T23:59:59Z 2 col\tumns",
                                 "2026-12-15T10:00:00Z 1 кот#cat",
                                 "2026-12-15T16:20:05Z 3 дом#house",
                                 "2026-12-15T16:20:05Z 4 кот#cat",
                             }));
    EXPECT_EQ(content.badLines, 12);
    // One number per distinct entry.
    EXPECT_EQ(content.entries, (QStringList{"дом#house", "кот#cat", "col\tumns"}));
}

TEST(ReviewLogTest, TimesRoundTrip)
{
    for (const char *text : {"1970-01-01T00:00:00Z", "1969-12-31T23:59:59Z", "2000-02-29T12:34:56Z",
                             "2026-12-15T16:20:05Z", "2500-05-21T08:00:00Z", "9999-12-31T23:59:59Z"}) {
        qint64 seconds = 0;
        ASSERT_TRUE(ParseReviewTime(text, qsizetype(std::strlen(text)), &seconds)) << text;
        EXPECT_EQ(seconds, QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toSecsSinceEpoch()) << text;
        EXPECT_EQ(FormatReviewTime(seconds).toStdString(), text);
    }
}

class ReviewLogFileTest : public TempFolderTest
{
};

TEST_F(ReviewLogFileTest, AppendsOneLinePerReviewAndReadsThemBack)
{
    const QString path = ReviewLogBeside(PathOf("kwords.rtf"));
    EXPECT_EQ(QFileInfo(path).fileName(), "kreviews.tsv");
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(PathOf("kwords.rtf")).absolutePath());
    EXPECT_TRUE(ReadReviewLog(path).reviews.empty());   // no file yet: no reviews, no error
    ReviewLog log(path);
    log.Append(1797351605, 3, "дом#house");
    log.Append(1797351700, 1, "кот#cat");
    EXPECT_EQ(ReadBytes(path), "2026-12-15T16:20:05Z\t3\tдом#house\n2026-12-15T16:21:40Z\t1\tкот#cat\n");
    EXPECT_EQ(ReadReviewLog(path).reviews.size(), 2u);
}

// A fragment the writer did not finish never became a review: the append cuts it back
// first, so that it does not become one with the line that follows.
TEST_F(ReviewLogFileTest, AppendAfterATornLineCutsItBack)
{
    const QByteArray house = "2026-12-15T16:20:05Z\t3\tдом#house\n";
    const QByteArray cat = "2026-12-15T16:21:40Z\t3\tкот#cat\n";
    const struct
    {
        const char *what;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"a review cut inside its entry", house + "2026-12-15T16:20:06Z\t4\tдом#ho", house + cat},
        {"a cut time", house + "2026-12-15T16:2", house + cat},
        {"nothing whole", "2026-12-15T16:20:06Z\t4\tдо", cat},
        {"a long fragment", house + "2026-12-15T16:20:06Z\t4\t" + QByteArray(10000, 'w'), house + cat},
        {"line ends of another system", "2026-12-15T16:20:05Z\t3\tдом#house\r\n2026-12",
         "2026-12-15T16:20:05Z\t3\tдом#house\r\n" + cat},
        {"whole lines", house, house + cat},
        {"empty", "", cat},
    };
    for (const auto &c : cases) {
        const QString path = WriteBytes("kreviews.tsv", c.before);
        ReviewLog(path).Append(1797351700, 3, "кот#cat");
        EXPECT_EQ(ReadBytes(path), c.after) << c.what;
        EXPECT_EQ(ReadReviewLog(path).badLines, 0) << c.what;
    }
}

// Something else in the log's place is refused at once, never waited on; the reviews
// go beside it, and into the log once it is a file again.
TEST_F(ReviewLogFileTest, ALogThatIsNoFileIsRefusedWithoutWaiting)
{
    const QString path = PathOf("kreviews.tsv");
    const QString spare = PathOf("spare");
    const QString refused = "Cannot open file \"" + QDir::toNativeSeparators(path) + "\". It is not a regular file";
    const QString unwritable = "Unable to write to " + QDir::toNativeSeparators(path) + ". It is not a regular file";
    const struct
    {
        const char *what;
        std::function<bool()> make;
    } cases[] = {
        {"FIFO", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; }},
        {"device", [&] { return QFile::link("/dev/zero", path); }},
        {"folder", [&] { return QDir().mkdir(path); }},
        {"socket", [&] {
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             const QByteArray name = QFile::encodeName(path);
             std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         }},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(c.make()) << c.what;
        EXPECT_EQ(ErrorOf([&] { ReadReviewLog(path); }), refused) << c.what;
        ReviewLog log(path);
        log.KeepUnwrittenAside(spare);
        EXPECT_EQ(ErrorOf([&] { log.Append(1797351605, 3, "дом#house"); }), unwritable) << c.what;
        EXPECT_EQ(log.KeptPath(), path + ".unwritten") << c.what;
        EXPECT_EQ(ReadBytes(path + ".unwritten"), "2026-12-15T16:20:05Z\t3\tдом#house\n") << c.what;
        EXPECT_TRUE(log.UnwrittenNotice(false).contains(QDir::toNativeSeparators(path + ".unwritten"))) << c.what;

        // The next start, beside a file.
        ASSERT_TRUE(QFile::remove(path) || QDir().rmdir(path)) << c.what;
        ReviewLog(path).KeepUnwrittenAside(spare);
        EXPECT_EQ(ReadBytes(path), "2026-12-15T16:20:05Z\t3\tдом#house\n") << c.what;
        EXPECT_FALSE(QFileInfo::exists(path + ".unwritten")) << c.what;
        QFile::remove(path);
    }
}

TEST_F(ReviewLogFileTest, AHugeLogIsRefusedWithItsSizeAndTheLimit)
{
    const QString path = WriteBytes("kreviews.tsv", "");
    ASSERT_TRUE(QFile::resize(path, ReviewLogSizeLimit() + 1));   // sparse: no disk used
    const QString error = ErrorOf([&] { ReadReviewLog(path); });
    const QString limit = QString::number(ReviewLogSizeLimit() / (1024 * 1024));
    EXPECT_EQ(error, "Cannot open file \"" + QDir::toNativeSeparators(path) + "\". The file is "
                         + QString::number(ReviewLogSizeLimit() / (1024 * 1024) + 1) + " MB; a review log is read up to "
                         + limit + " MB");
}

TEST_F(ReviewLogFileTest, UnreadableLogRaisesTheOpenError)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("kreviews.tsv"));   // a folder where the file should be
    const QString path = PathOf("kreviews.tsv");
    EXPECT_EQ(ErrorOf([&] { ReadReviewLog(path); }).left(12), "Cannot open ");
}

class ReviewLogFullDiskTest : public SmallDiskTest
{
};

TEST_F(ReviewLogFullDiskTest, KeepsTheReviewsAndReportsOnceUntilThereIsRoom)
{
    const QString path = DiskPath("kreviews.tsv");
    Put("kreviews.tsv", "");
    ReviewLog log(path);
    FillLeaving(0);
    const QString message = "Unable to write to " + QDir::toNativeSeparators(path) + ". No space left on device";
    try {
        log.Append(1797351605, 3, "дом#house");
        ADD_FAILURE() << "the first failed append raised nothing";
    } catch (const AppError &error) {
        EXPECT_EQ(error.Message().toStdString(), message.toStdString());
    }
    // Shown once: the next failure is silent, the reviews wait in memory.
    EXPECT_NO_THROW(log.Append(1797351606, 1, "кот#cat"));
    EXPECT_EQ(log.Unwritten(), 2);
    EXPECT_EQ(Get(path), "");
    Unfill();
    log.Append(1797351607, 3, "дом#house");
    EXPECT_EQ(log.Unwritten(), 0);
    EXPECT_EQ(Get(path), "2026-12-15T16:20:05Z\t3\tдом#house\n"
                         "2026-12-15T16:20:06Z\t1\tкот#cat\n"
                         "2026-12-15T16:20:07Z\t3\tдом#house\n");
    // A later failure is shown again (longer than what is left of the file's last page).
    FillLeaving(0);
    EXPECT_THROW(log.Append(1797351608, 3, QString(2 * PageBytes, QLatin1Char('w'))), AppError);
}

TEST_F(ReviewLogFullDiskTest, AHalfWrittenAppendIsTakenBack)
{
    const QString path = DiskPath("kreviews.tsv");
    Put("kreviews.tsv", "");
    ReviewLog log(path);
    FillLeaving(PageBytes);
    // Longer than the page left: the write stops part way.
    const QString entry(2 * PageBytes, QLatin1Char('w'));
    EXPECT_THROW(log.Append(1797351605, 3, entry), AppError);
    EXPECT_EQ(Get(path), "");
    Unfill();
    log.Append(1797351606, 1, "кот#cat");
    const ReviewLogContent content = ReadReviewLog(path);
    EXPECT_EQ(content.reviews.size(), 2u);
    EXPECT_EQ(content.badLines, 0);
    EXPECT_EQ(Files(), "kreviews.tsv");
}

// Reviews the log cannot take outlast the program: kept aside, told of, and written at
// the next start.
TEST_F(ReviewLogFullDiskTest, ReviewsThatFindNoRoomWaitInTheSpareFolderForTheNextStart)
{
    QTemporaryDir elsewhere;
    const QString spare = elsewhere.filePath("state/Keminta");
    const QString path = DiskPath("kreviews.tsv");
    Put("kreviews.tsv", "2026-12-15T16:20:00Z\t2\tдом#house\n");
    QString kept;
    {
        ReviewLog log(path);
        log.KeepUnwrittenAside(spare);
        FillLeaving(0);
        // Longer than what is left of the file's last page.
        const QString longEntry(2 * PageBytes, QLatin1Char('w'));
        EXPECT_THROW(log.Append(1797351605, 3, longEntry), AppError);
        log.Append(1797351606, 1, "кот#cat");
        EXPECT_FALSE(log.WriteWaiting());
        // The disk has no room for the side file either.
        kept = log.KeptPath();
        EXPECT_EQ(kept, log.SpareFilePath());
        EXPECT_TRUE(kept.startsWith(spare + "/kreviews-")) << kept.toStdString();
        EXPECT_EQ(Get(kept), "2026-12-15T16:20:05Z\t3\t" + QByteArray(2 * PageBytes, 'w')
                                 + "\n2026-12-15T16:20:06Z\t1\tкот#cat\n");
        const QString notice = log.UnwrittenNotice(false);
        EXPECT_EQ(notice, "Reviews not yet written to the review log " + QDir::toNativeSeparators(path)
                              + ": 2 (No space left on device). They are kept in " + QDir::toNativeSeparators(kept)
                              + " and go into the log at the next start.");
        EXPECT_TRUE(log.UnwrittenNotice(true).startsWith(QString::fromUtf8("Повторений, ещё не записанных в журнал ")));
        EXPECT_EQ(Files(), "kreviews.tsv");
    }
    // Still no room at the next start: they stay where they are.
    {
        ReviewLog log(path);
        log.KeepUnwrittenAside(spare);
        EXPECT_EQ(log.Unwritten(), 2);
        EXPECT_EQ(log.KeptPath(), kept);
    }
    Unfill();
    ReviewLog log(path);
    log.KeepUnwrittenAside(spare);
    EXPECT_EQ(log.Unwritten(), 0);
    EXPECT_TRUE(log.UnwrittenNotice(false).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(kept));
    const ReviewLogContent content = ReadReviewLog(path);
    EXPECT_EQ(content.reviews.size(), 3u);
    EXPECT_EQ(content.badLines, 0);
}

TEST_F(ReviewLogFullDiskTest, ReviewsKeptNowhereAreToldOfAsLost)
{
    QTemporaryDir elsewhere;
    const QString spare = elsewhere.filePath("taken");
    ASSERT_TRUE(QFile(spare).open(QIODevice::WriteOnly));   // a file where the folder would go
    const QString path = DiskPath("kreviews.tsv");
    ReviewLog log(path);
    log.KeepUnwrittenAside(spare);
    FillLeaving(0);
    EXPECT_THROW(log.Append(1797351605, 3, "дом#house"), AppError);
    EXPECT_EQ(log.Unwritten(), 1);
    EXPECT_TRUE(log.KeptPath().isEmpty());
    EXPECT_EQ(log.UnwrittenNotice(false), "Reviews not written to the review log " + QDir::toNativeSeparators(path)
                                             + ": 1 (No space left on device). They could not be kept elsewhere "
                                               "either and are lost.");
}

} // namespace
