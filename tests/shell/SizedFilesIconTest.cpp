#include "SizedFilesIcon.h"

#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One file per size, each a colour of its own, so that a pixmap shows which file it
// was drawn from.
class SizedFilesIconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        for (const auto &[side, colour] : {std::pair{16, Qt::red}, std::pair{32, Qt::blue}}) {
            QImage image(side, side, QImage::Format_ARGB32);
            image.fill(colour);
            ASSERT_TRUE(image.save(Pattern().arg(side), "PNG"));
        }
    }

    QString Pattern() const { return folder.path() + QStringLiteral("/icon-%1.png"); }

    QTemporaryDir folder;
};

TEST_F(SizedFilesIconTest, EachSizeComesFromTheSmallestFileThatIsLargeEnough)
{
    const QIcon icon = SizedFilesIcon(Pattern(), {32, 16});
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));

    const struct
    {
        int asked;
        int side;
        QColor colour;
    } cases[] = {
        {16, 16, Qt::red},
        {12, 12, Qt::red},     // scaled down from the 16
        {24, 24, Qt::blue},    // scaled down from the 32, never up from the 16
        {32, 32, Qt::blue},
        {64, 32, Qt::blue},    // no larger file: the largest, not scaled up
    };
    for (const auto &entry : cases) {
        SCOPED_TRACE(entry.asked);
        const QImage image = icon.pixmap(QSize(entry.asked, entry.asked)).toImage();
        EXPECT_EQ(image.size(), QSize(entry.side, entry.side));
        EXPECT_EQ(image.pixelColor(entry.side / 2, entry.side / 2), entry.colour);
        EXPECT_EQ(icon.actualSize(QSize(entry.asked, entry.asked)), QSize(entry.side, entry.side));
    }
}

TEST_F(SizedFilesIconTest, DisabledLooksDifferentAndMissingFilesGiveNothing)
{
    const QIcon icon = SizedFilesIcon(Pattern(), {16, 32});
    const QImage normal = icon.pixmap(QSize(16, 16)).toImage();
    const QImage disabled = icon.pixmap(QSize(16, 16), QIcon::Disabled).toImage();
    EXPECT_EQ(disabled.size(), normal.size());
    EXPECT_NE(disabled.pixelColor(8, 8), normal.pixelColor(8, 8));

    EXPECT_TRUE(SizedFilesIcon(Pattern(), {48}).pixmap(QSize(48, 48)).isNull());
    EXPECT_TRUE(SizedFilesIcon(Pattern(), {}).isNull());
}

} // namespace
