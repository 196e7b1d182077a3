// The stamp a save compares with the word list file on disk.
#include "WordFileStamp.h"

#include <QtTest>

class TestWordFileStamp : public QObject
{
    Q_OBJECT

private slots:
    void PiecesStampLikeTheWhole()
    {
        QByteArray bytes;
        // i * 7 alone would repeat every 256 bytes; adding i / 256 shifts each run, so byte 0 is 0
        // but byte 256 is 1.
        for (int i = 0; i < 100000; ++i)
            bytes += char(i * 7 + i / 256);
        const WordFileStamp whole = WordFileStamp::Of(bytes);
        for (const qsizetype piece : {1, 3, 4096, 65536}) {
            WordFileStamp::Builder builder;
            // The last piece is usually short: 4096 leaves 1696 bytes and 65536 leaves 34464, and
            // sliced() must not reach past the end.
            for (qsizetype at = 0; at < bytes.size(); at += piece)
                builder.Add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
            QVERIFY2(builder.Stamp() == whole, qPrintable(QString::number(piece)));
        }
    }

    void AnyChangeShows()
    {
        const QByteArray bytes(5000, 'a');
        QByteArray oneByte = bytes;
        oneByte[2500] = 'b';
        QVERIFY(WordFileStamp::Of(bytes) == WordFileStamp::Of(QByteArray(bytes)));
        QVERIFY(WordFileStamp::Of(bytes) != WordFileStamp::Of(oneByte));
        // A pure truncation, where every remaining byte still matches.
        QVERIFY(WordFileStamp::Of(bytes) != WordFileStamp::Of(bytes.left(4999)));
        // Empty content must not compare equal to Absent().
        QVERIFY(WordFileStamp::Of("") != WordFileStamp::Absent());
        QVERIFY(WordFileStamp::Absent() == WordFileStamp::Absent());
    }
};

QTEST_APPLESS_MAIN(TestWordFileStamp)
#include "tst_word_file_stamp.moc"
