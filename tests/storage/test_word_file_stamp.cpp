// The stamp a save compares with the word list file on disk.
#include "WordFileStamp.h"

#include <gtest/gtest.h>

#include <algorithm>

// Checks that a stamp depends on the bytes alone, not on how they were split for the builder, and
// that a changed byte or length shows.
TEST(WordFileStampTest, PiecesStampLikeTheWhole)
{
    QByteArray bytes;
    // The i / 256 term makes neighbouring 256-byte blocks differ: byte 0 is 0, byte 256 is 1.
    for (int i = 0; i < 100000; ++i)
        bytes += char(i * 7 + i / 256);
    const WordFileStamp whole = WordFileStamp::Of(bytes);
    for (const qsizetype piece : {1, 3, 4096, 65536}) {
        WordFileStamp::Builder builder;
        // The last piece may be short: 100000 bytes by 65536 leave 34464, and sliced() must stay
        // in range.
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            builder.Add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        EXPECT_TRUE(builder.Stamp() == whole) << "pieces of " << piece;
    }
}

TEST(WordFileStampTest, AnyChangeShows)
{
    const QByteArray bytes(5000, 'a');
    QByteArray oneByte = bytes;
    oneByte[2500] = 'b';
    EXPECT_TRUE(WordFileStamp::Of(bytes) == WordFileStamp::Of(QByteArray(bytes)));
    EXPECT_TRUE(WordFileStamp::Of(bytes) != WordFileStamp::Of(oneByte));
    EXPECT_TRUE(WordFileStamp::Of(bytes) != WordFileStamp::Of(bytes.left(4999)));
    // Empty content must not pass for no file.
    EXPECT_TRUE(WordFileStamp::Of("") != WordFileStamp::Absent());
    EXPECT_TRUE(WordFileStamp::Absent() == WordFileStamp::Absent());
}
