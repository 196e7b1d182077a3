// keminta-bench: Google Benchmark options, plus
//   --files=DIR       write the generated files into DIR (kept) and read them from
//                     there; without it they go to a temporary folder removed at exit.
//   --time-read=FILE  only read the word list file FILE as the program does at
//                     start-up (the editor's text and the file's stamp), five
//                     times, and print: wall and CPU seconds of the first read (a
//                     fresh process, as at start-up), the same of the fastest later
//                     read, and the number of lines. scripts/bench.sh times it in
//                     turn with other tools reading the same file.
// The editor benchmarks need a GUI application; without a display set
// QT_QPA_PLATFORM=offscreen (the default here when nothing is set).
#include "BenchData.h"

#include "WordFileStamp.h"
#include "WordListFile.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>

namespace {

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

int TimeRead(const QString &path)
{
    double firstWall = 0;
    double firstCpu = 0;
    double bestWall = std::numeric_limits<double>::infinity();
    double bestCpu = bestWall;
    qsizetype lines = 0;
    for (int run = 0; run < 5; ++run) {
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = ProcessCpuSeconds();
        WordFileStamp::Builder stamp;
        const QString text = ReadWordFileText(path, [&](QByteArrayView bytes) { stamp.Add(bytes); });
        benchmark::DoNotOptimize(stamp.Stamp());
        const double cpu = ProcessCpuSeconds() - cpuStart;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        lines = text.isEmpty() ? 0 : text.count(QLatin1Char('\n')) + 1;
        if (run == 0) {
            firstWall = wall;
            firstCpu = cpu;
        } else {
            bestWall = std::min(bestWall, wall);
            bestCpu = std::min(bestCpu, cpu);
        }
    }
    std::printf("%.6f %.6f %.6f %.6f %lld\n", firstWall, firstCpu, bestWall, bestCpu,
                static_cast<long long>(lines));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QString folder;
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--files=", 8) == 0)
            folder = QString::fromLocal8Bit(argv[i] + 8);
        else if (std::strncmp(argv[i], "--time-read=", 12) == 0)
            return TimeRead(QString::fromLocal8Bit(argv[i] + 12));
        else
            args.push_back(argv[i]);
    }
    int count = int(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(count, args.data());

    std::optional<QTemporaryDir> temporary;
    if (folder.isEmpty()) {
        temporary.emplace();
        folder = temporary->path();
    }
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "Cannot create %s\n", qPrintable(folder));
        return 1;
    }
    BenchData::SetFolder(QDir(folder).absolutePath());
    BenchData::WriteFiles();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
