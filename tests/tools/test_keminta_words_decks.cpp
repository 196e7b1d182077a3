// keminta-words on flash-card packages and spreadsheets: show, and convert both ways.

#include "AnkiDeckBuilder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun Tool(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(KEMINTA_WORDS_TOOL), args);
    ToolRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

TEST(KemintaWordsDecks, ShowsAndConvertsAPackage)
{
    QTemporaryDir dir;
    const QString deck = dir.filePath("deck.apkg");
    AnkiDeck::WriteLatestPackage(deck, {{2, {"собака", "dog"}}, {1, {"<b>кошка</b>", "cat&nbsp;"}}, {3, {"мышь"}}});
    const QByteArray lines = "кошка#cat\nсобака#dog\nмышь\n";

    const ToolRun show = Tool({"show", deck});
    EXPECT_EQ(show.exitCode, 0) << show.err.toStdString();
    EXPECT_EQ(show.out, lines);

    const QString rtf = dir.filePath("kwords.rtf");
    EXPECT_EQ(Tool({"convert", deck, rtf}).exitCode, 0);
    EXPECT_TRUE(Bytes(rtf).startsWith("{\\rtf"));
    EXPECT_EQ(Tool({"show", rtf}).out, lines);

    // The list as a spreadsheet that the flash-card program imports, and back.
    const QString tsv = dir.filePath("list.tsv");
    EXPECT_EQ(Tool({"convert", rtf, tsv}).exitCode, 0);
    EXPECT_EQ(Bytes(tsv), "кошка\tcat\nсобака\tdog\nмышь\t\n");
    EXPECT_EQ(Tool({"show", tsv}).out, lines);
    const QString csv = dir.filePath("list.CSV");
    EXPECT_EQ(Tool({"convert", tsv, csv}).exitCode, 0);
    EXPECT_EQ(Bytes(csv), "кошка,cat\r\nсобака,dog\r\nмышь,\r\n");
    EXPECT_EQ(Tool({"show", csv}).out, lines);
}

// A deck whatever its name. A "#" in a term would split the entry there: it shows as
// the fullwidth sign, the tool says so once, and a spreadsheet gets the "#" back. Style
// sheets, programs, empty notes and terms that are only an image give nothing.
TEST(KemintaWordsDecks, NotesAsTheCardCanShowThem)
{
    QTemporaryDir dir;
    const QString deck = dir.filePath("exported.txt");
    AnkiDeck::WriteLegacyPackage(deck, {{1, {"C#", "си шарп"}},
                                        {2, {"<style>.card { color: red }</style>F#", "фа-диез #2"}},
                                        {3, {"", ""}},
                                        {4, {"<img src=\"cat.jpg\">", "кошка"}},
                                        {5, {"dog<script>alert('#')</script>", "собака"}},
                                        {6, {"&nbsp;", "<br>"}}});
    const QByteArray lines = "C\uFF03#си шарп\nF\uFF03#фа-диез #2\ndog#собака\n";

    const ToolRun show = Tool({"show", deck});
    EXPECT_EQ(show.exitCode, 0) << show.err.toStdString();
    EXPECT_EQ(show.out, QString::fromUtf8(lines).toUtf8());
    EXPECT_EQ(show.err, "\"#\" inside terms, written as \"\uFF03\" (it looks the same on the card and does not "
                        "split the entry): 2.\n");

    const QString tsv = dir.filePath("list.tsv");
    EXPECT_EQ(Tool({"convert", deck, tsv}).exitCode, 0);
    EXPECT_EQ(Bytes(tsv), "C#\tси шарп\nF#\tфа-диез #2\ndog\tсобака\n");
    // Read back, the same lines, and the same word about them.
    const ToolRun again = Tool({"show", tsv});
    EXPECT_EQ(again.out, lines);
    EXPECT_EQ(again.err, show.err);
}

TEST(KemintaWordsDecks, DamagedPackageIsTheErrorTextAndNoOutputFile)
{
    QTemporaryDir dir;
    const QString deck = dir.filePath("bomb.apkg");
    AnkiDeck::WriteZip(deck, {{"collection.anki2", QByteArray(40 * 1024 * 1024, '\0')}});
    const QString out = dir.filePath("out.tsv");
    const ToolRun run = Tool({"convert", deck, out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith("Cannot open file \"" + deck.toUtf8() + "\". Its collection unpacks to more than"))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
