// Runs the built keminta-words on hostile files: every run must end with a reading
// or with the error text, within a time bound, never with a signal.

#include "MustRun.h"
#include "RandomBytes.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

namespace {

struct ToolRun
{
    bool timedOut = false;
    int signal = 0;      // the signal that ended the tool, 0 when it exited
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    qint64 ms = 0;
    long peakKb = 0;     // the tool's peak resident size
};

std::ostream &operator<<(std::ostream &os, const ToolRun &run)
{
    return os << "timed out " << run.timedOut << ", signal " << run.signal << ", exit " << run.exitCode
              << ", " << run.ms << " ms, stderr [" << run.err.left(300).toStdString() << "]";
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Spawns the tool with its output in files and waits for it with wait4, whose
// usage record is the tool's own (its peak memory among it).
ToolRun RunTool(const QTemporaryDir &dir, const QStringList &args, int timeoutMs)
{
    ToolRun run;
    const QByteArray outPath = QFile::encodeName(dir.filePath("stdout"));
    const QByteArray errPath = QFile::encodeName(dir.filePath("stderr"));
    std::vector<QByteArray> argBytes = {QByteArray(KEMINTA_WORDS_TOOL)};
    for (const QString &arg : args)
        argBytes.push_back(QFile::encodeName(arg));
    std::vector<char *> argv;
    for (QByteArray &arg : argBytes)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    QElapsedTimer timer;
    timer.start();
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << KEMINTA_WORDS_TOOL << ": " << strerror(spawned);
        return run;
    }

    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0) {
            ADD_FAILURE() << "wait4: " << strerror(errno);
            return run;
        }
        if (!run.timedOut && timer.elapsed() > timeoutMs) {
            run.timedOut = true;
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.ms = timer.elapsed();
    run.peakKb = usage.ru_maxrss;
    if (WIFSIGNALED(status) && !run.timedOut)
        run.signal = WTERMSIG(status);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.out = ReadAll(dir.filePath("stdout"));
    run.err = ReadAll(dir.filePath("stderr"));
    return run;
}

template <size_t N>
QByteArray Raw(const char (&bytes)[N])
{
    return QByteArray(bytes, qsizetype(N - 1));
}

QByteArray Utf16Le(const char16_t *text)
{
    QByteArray bytes;
    for (; *text; ++text) {
        bytes += char(*text & 0xFF);
        bytes += char(*text >> 8);
    }
    return bytes;
}

const QByteArray kLongLine = QByteArray(35000, 'x') + '#' + QByteArray(34999, 'y');

struct BadInputCase
{
    const char *name;
    const char *fileName;
    QByteArray bytes;
    int exitCode;
    // The exact standard output and error, or nothing to check only that the output
    // is whole lines of valid UTF-8.
    std::optional<QByteArray> out;
    QByteArray err;
};

void PrintTo(const BadInputCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<BadInputCase> BadInputCases()
{
    return {
        {"RandomBytesNamedRtf", "junk.rtf", RandomBytes(100000, 1), 0, std::nullopt, ""},
        {"RtfThatNeverClosesItsGroups", "open.rtf", "{\\rtf1\\ansi{\\f0 hello\\par world{\\b bold", 0,
         "hello\nworldbold\n", ""},
        {"TenThousandNestedGroups", "deep.rtf",
         "{\\rtf1 " + QByteArray(10000, '{') + "deep\\par" + QByteArray(10000, '}') + "after\\par}", 0,
         "deep\nafter\n", ""},
        {"TenThousandGroupsNeverClosed", "deeper.rtf", "{\\rtf1 " + QByteArray(10000, '{') + "deep\\par", 0,
         "deep\n", ""},
        {"BinWithHugeLength", "bin.rtf", "{\\rtf1 before\\par\\bin999999999999 xx}after\\par}", 0, "before\n",
         ""},
        {"UnicodeEscapeOutOfRange", "u.rtf", "{\\rtf1 a\\u99999999?b\\u-99999999?c\\u2147483648?d\\par}", 0,
         "abcd\n", ""},
        {"NulBytesInPlainText", "nul.txt", Raw("cat#do\0g\ncow\0#x\0\n"), 0, Raw("cat#do\0g\ncow\0#x\0\n"), ""},
        {"NulBytesInRtf", "nul.rtf", Raw("{\\rtf1 cat\0#dog\\par}"), 0, "cat#dog\n", ""},
        // Not UTF-8, so read in the legacy code page.
        {"InvalidUtf8", "bad.txt", "cat#\xFF\xFE\xC3\x28 ok\n", 0, "cat#яюГ( ok\n", ""},
        {"LoneUtf16Surrogate", "lone.txt", "\xFF\xFE" + Utf16Le(u"a#\xD800" "b\n"), 0, "a#\uFFFDb\n", ""},
        {"LineOf70000Characters", "long.txt", kLongLine + '\n', 0, kLongLine + '\n', ""},
        {"LineOf70000CharactersInRtf", "long.rtf", "{\\rtf1 " + kLongLine + "\\par}", 0, kLongLine + '\n', ""},
        {"EmptyFile", "empty.rtf", "", 0, "", ""},
        {"BareRtfMark", "bare.rtf", "{\\rtf", 0, "", ""},
    };
}

class BadInputTest : public testing::TestWithParam<BadInputCase>
{
protected:
    QTemporaryDir m_dir;
};

TEST_P(BadInputTest, ShowEndsWithAReadingOrTheErrorText)
{
    const BadInputCase &c = GetParam();
    const QString path = m_dir.filePath(c.fileName);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
    }

    const ToolRun run = RunTool(m_dir, {"show", path}, 10000);
    ASSERT_FALSE(run.timedOut) << run;
    ASSERT_EQ(run.signal, 0) << run;
    EXPECT_EQ(run.exitCode, c.exitCode) << run;
    EXPECT_EQ(run.err, c.err);
    if (c.out) {
        EXPECT_EQ(run.out, *c.out);
    } else {
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString text = utf8(run.out);
        EXPECT_FALSE(utf8.hasError());
        EXPECT_TRUE(run.out.isEmpty() || run.out.endsWith('\n'));
        EXPECT_GT(text.count(u'\n'), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BadInputTest, testing::ValuesIn(BadInputCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// What the tool reads from hostile files it must also write: converted to RTF, the
// lines read back the same.
TEST(BadInput, ConvertedLinesReadBackTheSame)
{
    for (const BadInputCase &c : BadInputCases()) {
        if (!c.out || c.exitCode != 0 || c.out->contains('\0'))
            continue;
        QTemporaryDir dir;
        const QString in = dir.filePath(c.fileName);
        const QString out = dir.filePath("converted.rtf");
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
        file.close();

        const ToolRun convert = RunTool(dir, {"convert", in, out}, 10000);
        ASSERT_TRUE(!convert.timedOut && convert.signal == 0) << c.name << ": " << convert;
        EXPECT_EQ(convert.exitCode, 0) << c.name << ": " << convert;
        const ToolRun show = RunTool(dir, {"show", out}, 10000);
        ASSERT_TRUE(!show.timedOut && show.signal == 0) << c.name << ": " << show;
        EXPECT_EQ(show.out, *c.out) << c.name;
    }
}

TEST(BadInput, FileThatCannotBeReadGivesTheErrorText)
{
    // Reading this process's memory at address 0 fails after a successful open.
    if (!QFile::exists("/proc/self/mem"))
        CANNOT_RUN_HERE("no /proc/self/mem");
    QTemporaryDir dir;
    const ToolRun run = RunTool(dir, {"show", "/proc/self/mem"}, 10000);
    ASSERT_FALSE(run.timedOut) << run;
    ASSERT_EQ(run.signal, 0) << run;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Failed to Load Stream\n");
    EXPECT_EQ(run.out, "");
}

// A word list far beyond any real one: the tool must get through it in bounded time
// and memory. It takes 4 to 7 s and 5.5 times the file size on an idle machine;
// the bounds leave room for a busy one and catch growth that is not linear.
TEST(BadInput, FiftyMegabyteRtfEndsInTimeAndMemory)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.rtf");
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Verdana;}}\r\n"
                     "\\uc1\\pard\\f0 ";
    constexpr qsizetype kSize = 50 * 1024 * 1024;
    rtf.reserve(kSize + 100);
    int paragraphs = 0;
    while (rtf.size() < kSize) {
        const QByteArray number = QByteArray::number(paragraphs++);
        rtf += "word" + number + "#\\u1089?\\u1083?\\u1086?\\u1074?\\u1086? " + number + " \\'e0\\'e1\\par\r\n";
    }
    rtf += '}';
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(rtf), rtf.size());
    }
    const qsizetype fileSize = rtf.size();
    rtf.clear();
    rtf.squeeze();

    const ToolRun run = RunTool(dir, {"show", path}, 30000);
    ASSERT_FALSE(run.timedOut) << run;
    ASSERT_EQ(run.signal, 0) << run;
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_EQ(run.err, "");
    EXPECT_LT(qint64(run.peakKb) * 1024, 10 * qint64(fileSize) + (qint64(100) << 20))
        << "peak " << run.peakKb / 1024 << " MB";
    std::cout << "50 MB file: " << run.ms << " ms, peak " << run.peakKb / 1024 << " MB" << std::endl;

    EXPECT_EQ(run.out.count('\n'), paragraphs);
    const QByteArray last = QByteArray::number(paragraphs - 1);
    EXPECT_TRUE(run.out.startsWith("word0#слово 0 аб\n")) << run.out.left(40).toStdString();
    EXPECT_TRUE(run.out.endsWith("word" + last + "#слово " + last + " аб\n"));
}

} // namespace
