// keminta-words convert and review into a full disk: the tool fails with the error and
// leaves the target it was to replace, or the log it was to append to, as it was.

#include "SmallDisk.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class ConvertFullDiskTest : public SmallDiskTest
{
};

TEST_F(ConvertFullDiskTest, FailsWithTheReasonAndKeepsTheOldTarget)
{
    QByteArray input;
    for (int i = 0; i < 300; ++i)
        input += "word" + QByteArray::number(i) + "#перевод " + QByteArray::number(i) + '\n';
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    const QString in = source.filePath("list.txt");
    {
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(input), input.size());
    }

    const QByteArray oldRtf = "{\\rtf1\\ansi old\\par\n}\n";
    const QByteArray oldText = "old#старый\n";
    Put("kwords.rtf", oldRtf);
    Put("list.txt", oldText);
    FillLeaving(PageBytes);

    for (const auto &[name, old] : {std::pair{QStringLiteral("kwords.rtf"), oldRtf},
                                    std::pair{QStringLiteral("list.txt"), oldText}}) {
        SCOPED_TRACE(name.toStdString());
        const QString out = DiskPath(name);
        QProcess tool;
        tool.start(KEMINTA_WORDS_TOOL, {"convert", in, out});
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), 1);
        EXPECT_EQ(tool.readAllStandardError().toStdString(),
                  ("Cannot create file \"" + QDir::toNativeSeparators(out)
                   + "\". No space left on device\n").toStdString());
        EXPECT_TRUE(Get(out) == old) << "holds " << Describe(Get(out));
    }
    EXPECT_EQ(Files(), "kwords.rtf list.txt");
}

TEST_F(ConvertFullDiskTest, AReviewThatFindsNoRoomFailsWithTheReason)
{
    const QByteArray log = "2025-01-01T08:00:00Z\t3\tдом#house\n";
    // Longer than what is left of the log's last page.
    const QString entry = QString(2 * PageBytes, QLatin1Char('w')) + "#long";
    Put("words.txt", "дом#house\n" + entry.toUtf8() + '\n');
    Put("kreviews.tsv", log);
    FillLeaving(0);
    QProcess tool;
    tool.start(KEMINTA_WORDS_TOOL, {"review", DiskPath("words.txt"), entry, "4", "--at", "2025-01-02T08:00:00Z"});
    ASSERT_TRUE(tool.waitForFinished(30000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 1);
    EXPECT_EQ(tool.readAllStandardError().toStdString(),
              ("Unable to write to " + QDir::toNativeSeparators(DiskPath("kreviews.tsv"))
               + ". No space left on device\n").toStdString());
    EXPECT_EQ(Get(DiskPath("kreviews.tsv")), log);
    // The tool keeps nothing aside: a second run is the retry.
    EXPECT_EQ(Files(), "kreviews.tsv words.txt");
}

} // namespace
