// The card's speech per half, against a service that lists as many voices as the
// desktop's offline synthesiser does with all its variants (some 13,000): the voice
// of a half, the table made once per connection, and the window's share of a half.
#include "BenchStats.h"

#include "CardSpeech.h"
#include "VoiceChoice.h"

#include <benchmark/benchmark.h>

namespace {

// Voices as such a service names them: a few hundred languages and regions, each
// language with many variants of its voice.
QList<VoiceInfo> ManyVoices(int count)
{
    static const char *const Languages[] = {
        "af", "ar", "bg", "bn", "ca", "cmn", "cs", "da", "de", "el", "en", "en-GB", "en-US",
        "en-GB-x-rp", "eo", "es", "es-419", "et", "fa", "fi", "fr", "fr-BE", "ga", "gu", "he",
        "hi", "hr", "hu", "hy", "id", "is", "it", "ja", "ka", "kn", "ko", "la", "lt", "lv",
        "mk", "ml", "mr", "ms", "nb", "nl", "or", "pa", "pl", "pt", "pt-BR", "ro", "ru",
        "sk", "sl", "sq", "sr", "sv", "sw", "ta", "te", "th", "tr", "uk", "ur", "vi", "yue"};
    QList<VoiceInfo> voices;
    voices.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString language = QString::fromLatin1(Languages[i % std::size(Languages)]);
        voices.append(VoiceInfo{language, language + QStringLiteral("+variant") + QString::number(i)});
    }
    return voices;
}

// Halves of a mixed list: Latin, Cyrillic, Han, and one with a chosen voice.
struct Half
{
    QString text;
    QString storedKey;
};

QList<Half> Halves(const QList<VoiceInfo> &voices)
{
    return {{QStringLiteral("Straße"), {}},
            {QStringLiteral("кошка"), {}},
            {QStringLiteral("你好"), {}},
            {QStringLiteral("grenouille"), VoiceKey(voices[voices.size() / 2])}};
}

void BM_SpeechVoiceOfHalf(benchmark::State &state)
{
    const QList<VoiceInfo> voices = ManyVoices(int(state.range(0)));
    const VoiceTable table(voices);
    const QList<Half> halves = Halves(voices);
    qsizetype next = 0;
    for (auto _ : state) {
        const Half &half = halves[next++ % halves.size()];
        benchmark::DoNotOptimize(table.Choose(half.text, half.storedKey));
    }
}
BENCHMARK(BM_SpeechVoiceOfHalf)->Arg(13363)->Unit(benchmark::kMicrosecond)->Apply(WithMinimum);

void BM_SpeechVoiceTable(benchmark::State &state)
{
    const QList<VoiceInfo> voices = ManyVoices(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceTable(voices));
}
BENCHMARK(BM_SpeechVoiceTable)->Arg(13363)->Unit(benchmark::kMillisecond)->Apply(WithMinimum);

// A speaker that takes the requests and does nothing with them: the window thread's
// share of a half, the service's own work left out.
class NullSpeaker : public Speaker
{
public:
    int said = 0;
    void Start() override {}
    void Say(const QList<Utterance> &utterances, int) override { said += int(utterances.size()); }
    void Stop() override {}
};

void BM_SpeechHalfShown(benchmark::State &state)
{
    auto owned = std::make_unique<NullSpeaker>();
    NullSpeaker *speaker = owned.get();
    CardSpeech speech(std::move(owned));
    SpeechOptions options;
    options.speak = true;
    speech.SetOptions(options);
    emit speaker->Available(ManyVoices(int(state.range(0))));
    const QString term = QStringLiteral("Straße");
    const QString translation = QStringLiteral("улица");
    bool termShown = true;
    for (auto _ : state) {
        speech.HalfShown(term, translation, termShown ? CardHalf::Term : CardHalf::Translation, false);
        termShown = !termShown;
    }
    if (speaker->said != int(state.iterations()))
        state.SkipWithError("not every half was said");
}
BENCHMARK(BM_SpeechHalfShown)->Arg(13363)->Unit(benchmark::kMicrosecond)->Apply(WithMinimum);

} // namespace
