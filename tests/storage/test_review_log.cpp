// The review log: reading what sync tools and people may leave in it, and appending
// one synced line per review, also into a full disk.

#include "AppError.h"
#include "ReviewLog.h"
#include "SmallDisk.h"
#include "TempFolderTest.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

TEST_F(ReviewLogFileTest, AppendAfterATornLineStartsALineOfItsOwn)
{
    const QString path = WriteBytes("kreviews.tsv", "2026-12-15T16:20:05Z\t3\tдом#house\n2026-12-15T16:2");
    ReviewLog(path).Append(1797351700, 3, "кот#cat");
    const ReviewLogContent content = ReadReviewLog(path);
    EXPECT_EQ(Rows(content), (std::vector<std::string>{"2026-12-15T16:20:05Z 3 дом#house",
                                                        "2026-12-15T16:21:40Z 3 кот#cat"}));
    EXPECT_EQ(content.badLines, 1);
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

} // namespace
