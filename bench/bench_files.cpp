// The word list file and the settings file: reading and writing.
#include "BenchData.h"
#include "BenchStats.h"

#include "IniFile.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "SettingsKeys.h"
#include "TextDecoder.h"
#include "WordListFile.h"

#include <benchmark/benchmark.h>

namespace {

// Selects the same document in two places: RtfBytes() gives it in memory and RtfFile() names the
// copy WriteFiles() made of it. The two must stay in step, since BM_WordFileRead reads the file
// but reports the size of the bytes.
enum class Rtf { CodePage, Unicode };

const QByteArray &RtfBytes(Rtf kind)
{
    return kind == Rtf::CodePage ? BenchData::RtfCodePage() : BenchData::RtfUnicode();
}

const char *RtfFile(Rtf kind)
{
    return kind == Rtf::CodePage ? "words-cp1251.rtf" : "words-unicode.rtf";
}

// MB/s in decimal megabytes, next to the library's own binary bytes_per_second.
void ReportBytes(benchmark::State &state, qsizetype bytes)
{
    state.SetBytesProcessed(std::int64_t(state.iterations()) * bytes);
    // The library multiplies this by the iterations and divides by the time: 10 MB read 50 times
    // in 2 seconds shows as 250 MB/s.
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.counters["MB"] = double(bytes) / 1e6;
}

void CheckLines(benchmark::State &state, const QStringList &lines)
{
    // The size is compared first, so front() is not reached on an empty list.
    if (lines.size() != BenchData::kFileEntries || lines.front() != BenchData::Entries(1).front())
        state.SkipWithError("the reader did not recover the generated lines");
}

// The editor's text: the generated lines, with a final line break or without.
void CheckText(benchmark::State &state, const QString &text)
{
    // An unfinished last line counts too: "a\nb" and "a\nb\n" both give 2. Empty text gives 1 and
    // so fails the check. The '\n' expected right after the first entry also catches a CR left
    // over from a CR LF line end.
    qsizetype lines = text.count(QLatin1Char('\n'));
    if (!text.endsWith(QLatin1Char('\n')))
        ++lines;
    if (lines != BenchData::kFileEntries || !text.startsWith(BenchData::Entries(1).front() + QLatin1Char('\n')))
        state.SkipWithError("the reader did not recover the generated lines");
}

// Times read(), then checks what the last one gave and reports the bytes it read.
template <typename Read, typename Check>
void TimeReads(benchmark::State &state, qsizetype bytes, Read read, Check check)
{
    // decltype only takes the type; read() is not called here. The result lives outside the loop
    // so that the last one can be checked after timing, which means that freeing the previous
    // result falls within the measured time.
    decltype(read()) result;
    for (auto _ : state) {
        result = read();
        benchmark::DoNotOptimize(result);
    }
    check(state, result);
    ReportBytes(state, bytes);
}

void BM_RtfRead(benchmark::State &state, Rtf kind)
{
    // Fetched before the loop, because the first call generates the whole document and that must
    // not be timed.
    const QByteArray &rtf = RtfBytes(kind);
    TimeReads(state, rtf.size(), [&] { return ReadRtfParagraphs(rtf); }, CheckLines);
}
BENCHMARK_CAPTURE(BM_RtfRead, cp1251_bytes, Rtf::CodePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);
BENCHMARK_CAPTURE(BM_RtfRead, unicode_escapes, Rtf::Unicode)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);

// The same document into one text, as the editor takes it.
void BM_RtfText(benchmark::State &state, Rtf kind)
{
    const QByteArray &rtf = RtfBytes(kind);
    TimeReads(state, rtf.size(), [&] { return ReadRtfText(rtf); }, CheckText);
}
BENCHMARK_CAPTURE(BM_RtfText, cp1251_bytes, Rtf::CodePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);
BENCHMARK_CAPTURE(BM_RtfText, unicode_escapes, Rtf::Unicode)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);

// The program's load of a word list file: open, read in chunks, recognise, parse
// into the editor's text.
void BM_WordFileRead(benchmark::State &state, Rtf kind)
{
    const QString path = BenchData::PathOf(RtfFile(kind));
    // The generated bytes serve only for their size here; the text comes from the file, so
    // WriteFiles() must have run before.
    TimeReads(state, RtfBytes(kind).size(), [&] { return ReadWordFileText(path); }, CheckText);
}
BENCHMARK_CAPTURE(BM_WordFileRead, cp1251_bytes, Rtf::CodePage)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);
BENCHMARK_CAPTURE(BM_WordFileRead, unicode_escapes, Rtf::Unicode)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);

void BM_RtfWrite(benchmark::State &state)
{
    const QStringList lines = BenchData::Entries(BenchData::kFileEntries);
    QByteArray rtf;
    for (auto _ : state) {
        rtf = WriteRtfParagraphs(lines);
        benchmark::DoNotOptimize(rtf);
    }
    // The rate counts the RTF bytes produced, not the size of the lines taken in.
    ReportBytes(state, rtf.size());
}
BENCHMARK(BM_RtfWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);

// The program's save: the RTF written and the file replaced atomically.
void BM_WordFileWrite(benchmark::State &state)
{
    const QStringList lines = BenchData::Entries(BenchData::kFileEntries);
    // A name of its own, so that the input files of the reading benchmarks stay as WriteFiles()
    // left them.
    const QString path = BenchData::PathOf("kwords.rtf");
    for (auto _ : state)
        WriteWordFile(path, lines);
    // One more conversion, after the timed loop, just to learn how many bytes to report.
    ReportBytes(state, WriteRtfParagraphs(lines).size());
}
BENCHMARK(BM_WordFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);

enum class Text { Utf8, Windows1251 };

void BM_DecodePlainText(benchmark::State &state, Text kind)
{
    const QByteArray &bytes = kind == Text::Utf8 ? BenchData::TextUtf8() : BenchData::TextWindows1251();
    TimeReads(state, bytes.size(), [&] { return DecodePlainText(bytes); },
              [](benchmark::State &s, const QString &text) {
                  // Only the first entry is compared, without a line end, so the check tells a
                  // wrong encoding but does not depend on how line ends are decoded.
                  if (!text.startsWith(BenchData::Entries(1).front()))
                      s.SkipWithError("the text was not decoded in its encoding");
              });
}
BENCHMARK_CAPTURE(BM_DecodePlainText, utf8, Text::Utf8)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);
BENCHMARK_CAPTURE(BM_DecodePlainText, windows1251, Text::Windows1251)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);

// Decoding and splitting into lines, as a plain-text word list is loaded.
void BM_PlainWordFileRead(benchmark::State &state, Text kind)
{
    const QString path = BenchData::PathOf(kind == Text::Utf8 ? "words-utf8.txt" : "words-cp1251.txt");
    const QByteArray &bytes = kind == Text::Utf8 ? BenchData::TextUtf8() : BenchData::TextWindows1251();
    TimeReads(state, bytes.size(), [&] { return ReadWordFileText(path); }, CheckText);
}
BENCHMARK_CAPTURE(BM_PlainWordFileRead, utf8, Text::Utf8)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);
BENCHMARK_CAPTURE(BM_PlainWordFileRead, windows1251, Text::Windows1251)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(WithMinimum);

void BM_SettingsLoad(benchmark::State &state)
{
    const QString path = BenchData::PathOf("kmnt.ini");
    // Using every value keeps the reads from being optimised away. It is 64 bits wide because the
    // file has values such as -16777208, which add up over many iterations.
    qint64 sum = 0;
    for (auto _ : state) {
        const IniFile ini(path);
        for (const SettingKeyInfo &k : SettingKeys())
            sum += ReadSetting(ini, k.id);
    }
    benchmark::DoNotOptimize(sum);
    // The default of 0 differs from the 1234 in the generated file, so a missing file or key is
    // noticed.
    if (IniFile(path).ReadInteger("var", "TekStr", 0) != 1234)
        state.SkipWithError("the settings file was not read");
}
BENCHMARK(BM_SettingsLoad)->Unit(benchmark::kMicrosecond)->UseRealTime()->Apply(WithMinimum);

// A save as at every Hide: the file read, every key written, the file replaced.
void BM_SettingsSave(benchmark::State &state)
{
    const QString path = BenchData::PathOf("kmnt-saved.ini");
    // Counts on across keys and iterations, so each save writes values other than those of the
    // save before: with 20 keys, 1 to 20 and then 21 to 40.
    qint32 value = 0;
    for (auto _ : state) {
        IniFile ini(path);
        for (const SettingKeyInfo &k : SettingKeys())
            WriteSetting(ini, k.id, ++value);
        ini.Save();
    }
}
BENCHMARK(BM_SettingsSave)->Unit(benchmark::kMicrosecond)->UseRealTime()->Apply(WithMinimum);

} // namespace
