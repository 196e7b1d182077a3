// A flash-card package of 100,000 notes read as the program reads a word list,
// against the same lines from a UTF-8 text file through the same function.
#include "AnkiDeckBuilder.h"
#include "BenchData.h"
#include "BenchPaired.h"
#include "BenchStats.h"

#include "WordListFile.h"

#include <QFile>

#include <benchmark/benchmark.h>

namespace {

constexpr int kDeckNotes = 100000;

enum class Deck { Legacy, Latest };

// Writes the package and the text file once; their paths.
std::pair<QString, QString> DeckFiles(Deck kind)
{
    const QString deck = BenchData::PathOf(kind == Deck::Legacy ? "deck-100k-legacy.apkg" : "deck-100k-latest.apkg");
    const QString text = BenchData::PathOf("words-100k-utf8.txt");
    const QStringList lines = BenchData::Entries(kDeckNotes);
    if (!QFile::exists(deck)) {
        std::vector<AnkiDeck::Note> notes;
        notes.reserve(size_t(lines.size()));
        qint64 id = 1700000000000;
        for (const QString &line : lines)
            notes.push_back({id++, line.split(QLatin1Char('#'))});
        if (kind == Deck::Legacy)
            AnkiDeck::WriteLegacyPackage(deck, notes);
        else
            AnkiDeck::WriteLatestPackage(deck, notes);
    }
    if (!QFile::exists(text)) {
        QFile file(text);
        if (file.open(QIODevice::WriteOnly))
            file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
    return {deck, text};
}

void BM_DeckReadPaired(benchmark::State &state, Deck kind)
{
    const auto [deck, text] = DeckFiles(kind);
    QString fromDeck;
    QString fromText;
    Paired paired;
    paired.Measure(state, [&] { fromDeck = ReadWordFileText(deck); }, [&] { fromText = ReadWordFileText(text); });
    // The text file's final line break is a last empty line the list does not count.
    if (fromDeck.isEmpty() || fromDeck + QLatin1Char('\n') != fromText)
        state.SkipWithError("the package did not give the text file's lines");
    paired.Report(state, "deck", "text", 1e3, "_ms");
    state.counters["package_MB"] = double(QFile(deck).size()) / 1e6;
}
BENCHMARK_CAPTURE(BM_DeckReadPaired, legacy_deflate, Deck::Legacy)->Iterations(10)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Apply(WithMinimum);
BENCHMARK_CAPTURE(BM_DeckReadPaired, latest_zstd, Deck::Latest)->Iterations(10)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Apply(WithMinimum);

} // namespace
