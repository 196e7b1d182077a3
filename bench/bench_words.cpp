// The word list in the editor: reading one line, one card tick over it, and loading
// a whole list into the editor.
#include "BenchData.h"
#include "BenchPaired.h"
#include "BenchStats.h"

#include "CardEngine.h"
#include "CardHost.h"
#include "WordList.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

namespace {

// An editor set up as the settings window sets up its word editor.
std::unique_ptr<QPlainTextEdit> MakeEditor()
{
    auto editor = std::make_unique<QPlainTextEdit>();
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->resize(400, 300);
    return editor;
}

// One editor a size, filled once: building a million-line document takes seconds.
WordList &WordsOf(int count)
{
    struct Filled
    {
        std::unique_ptr<QPlainTextEdit> editor;
        std::unique_ptr<WordList> words;
    };
    static std::map<int, Filled> filled;
    Filled &entry = filled[count];
    if (!entry.editor) {
        entry.editor = MakeEditor();
        entry.words = std::make_unique<WordList>(*entry.editor->document());
        entry.words->SetLines(BenchData::Entries(count));
    }
    return *entry.words;
}

void BM_WordListLine(benchmark::State &state)
{
    const int count = int(state.range(0));
    const WordList &words = WordsOf(count);
    if (words.Count() != count)
        state.SkipWithError("the editor does not hold the list");
    // Scattered positions, so no cache of the last block found can help.
    quint32 position = 0;
    for (auto _ : state) {
        position = (position + 7919u) % quint32(count);
        benchmark::DoNotOptimize(words.Line(int(position)));
    }
}
BENCHMARK(BM_WordListLine)->ArgName("lines")->Arg(10)->Arg(1000)->Arg(100000)->Arg(1000000)->Apply(WithMinimum);

// The card window's side of a tick, without a window: the list is the real one.
class ListHost : public CardHost
{
public:
    ListHost(const WordList &words, int order) : m_words(words), m_order(order) {}

    CycleSettings Settings() const override
    {
        return {5, 5, CaseMode::Upper, CaseMode::Lower, OrderMode(m_order), LayoutMode::TermThenBoth};
    }
    int WordCount() const override { return m_words.Count(); }
    QString WordLine(int index) const override { return m_words.Line(index); }
    int WordListLoads() const override { return 1; }   // loaded once, never anew
    void LoadWordsIfPending() override {}
    void Hide() override {}
    void RaiseTopmost() override {}
    void StopTimer() override {}
    void SetTimerInterval(int ms) override { m_interval = ms; }
    void StartTimer() override {}
    void ShowCaption(const QString &text, FontRole) override { m_caption = text; }
    void ShowPaused(bool) override {}

    const QString &Caption() const { return m_caption; }

private:
    const WordList &m_words;
    int m_order;
    int m_interval = 0;
    QString m_caption;
};

void BM_CardTick(benchmark::State &state)
{
    const int count = int(state.range(0));
    ListHost host(WordsOf(count), int(state.range(1)));
    CardEngine engine(host);
    engine.Restart(1);
    engine.SetCurrentIndex(count / 2);
    for (auto _ : state)
        engine.CardTick();
    if (host.Caption().isEmpty())
        state.SkipWithError("the tick showed no caption");
}
BENCHMARK(BM_CardTick)->ArgNames({"lines", "order"})
    ->Args({10, 0})->Args({1000, 0})->Args({100000, 0})->Args({1000000, 0})
    ->Args({10, 1})->Args({1000000, 1})
    ->Args({10, 2})->Args({1000000, 2})->Apply(WithMinimum);

// Ticks at a million lines against ticks at ten, measured in alternation.
void BM_CardTickPaired(benchmark::State &state)
{
    constexpr int kTicks = 20000;
    ListHost smallHost(WordsOf(10), 0);
    ListHost largeHost(WordsOf(1000000), 0);
    CardEngine small(smallHost);
    CardEngine large(largeHost);
    small.Restart(1);
    large.Restart(1);
    large.SetCurrentIndex(500000);
    Paired paired;
    paired.Measure(state, [&] { for (int i = 0; i < kTicks; ++i) large.CardTick(); },
                   [&] { for (int i = 0; i < kTicks; ++i) small.CardTick(); });
    paired.Report(state, "tick_1M_lines", "tick_10_lines", 1e9 / kTicks, "_ns");
}
BENCHMARK(BM_CardTickPaired)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond)->Apply(WithMinimum);

enum class Load { SetLines, SetPlainText };

// The list of a word list file, as lines and as one text, and an empty editor, shown
// (as "Open" meets it) or hidden (as the first load does).
struct EditorLoad
{
    explicit EditorLoad(bool shown)
        : lines(BenchData::Entries(BenchData::kFileEntries)),
          text(lines.join(QLatin1Char('\n'))),
          editor(MakeEditor()),
          words(*editor->document())
    {
        if (shown) {
            editor->show();
            QCoreApplication::processEvents();
        }
    }

    void Check(benchmark::State &state) const
    {
        if (words.Count() != BenchData::kFileEntries)
            state.SkipWithError("the editor does not hold the list");
    }

    const QStringList lines;
    const QString text;
    const std::unique_ptr<QPlainTextEdit> editor;
    WordList words;
};

// Loading the 200,000 entries into the editor, through WordList::SetLines as the
// program does, against the editor's own setPlainText of the same text prepared
// beforehand. Hidden is how the first load meets the editor; shown, how "Open" does.
void BM_EditorLoad(benchmark::State &state, Load load)
{
    EditorLoad at(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        at.editor->clear();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (load == Load::SetLines)
            at.words.SetLines(at.lines);
        else
            at.editor->setPlainText(at.text);
        // Done when the editor has handled what the load set off (layout, painting).
        QCoreApplication::processEvents();
    }
    at.Check(state);
}
BENCHMARK_CAPTURE(BM_EditorLoad, SetLines, Load::SetLines)->ArgName("shown")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);
BENCHMARK_CAPTURE(BM_EditorLoad, setPlainText, Load::SetPlainText)->ArgName("shown")->Arg(0)->Arg(1)
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);

// WordList::SetLines against the editor's own setPlainText, in alternation.
void BM_EditorLoadPaired(benchmark::State &state)
{
    EditorLoad at(state.range(0) != 0);
    Paired paired;
    paired.Measure(state,
        [&] { at.words.SetLines(at.lines); QCoreApplication::processEvents(); },
        [&] { at.editor->setPlainText(at.text); QCoreApplication::processEvents(); },
        [&] { at.editor->clear(); QCoreApplication::processEvents(); });
    at.Check(state);
    paired.Report(state, "SetLines", "setPlainText", 1e3, "_ms");
}
BENCHMARK(BM_EditorLoadPaired)->ArgName("shown")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Apply(WithMinimum);

} // namespace
