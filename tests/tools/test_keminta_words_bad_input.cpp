// Runs the built keminta-words on hostile files: every run must end with a reading
// or with the error text, within a time bound, never with a signal.

#include "MustRun.h"
#include "RandomBytes.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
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
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The error for a file that is no word list; "%1" stands for the file's path.
QByteArray NotAList(const char *looksLike)
{
    return QByteArray("Cannot open file \"%1\". It is not a word list: it looks like ") + looksLike + '\n';
}

const QByteArray kNoText =
    "Cannot open file \"%1\". It is not a word list: it holds bytes that no text encoding explains\n";

const QByteArray kNoEntries = "Cannot open file \"%1\". It holds no entries\n";

// A whole PNG image of one pixel.
const char kTinyPng[] =
    "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1F\x15\xC4\x89\0\0\0\rIDATx\x9Cc"
    "\xF8\xCF\xC0\xF0\x1F\0\x05\0\x01\xFF\x89\x99=\x1D\0\0\0\0IEND\xAE" "B`\x82";

struct BadInputCase
{
    const char *name;
    const char *fileName;
    QByteArray bytes;
    int exitCode;
    // The exact standard output and error ("%1" in it the file's path), or nothing to
    // check only that the output is whole lines of valid UTF-8.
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
        // What the bytes are decides, never the name; bytes that are no text are no list.
        {"RandomBytesNamedRtf", "junk.rtf", RandomBytes(100000, 1), 1, "", kNoText},
        {"ShortRandomBytes", "junk.txt", RandomBytes(40, 3), 1, "", kNoText},
        {"PdfNamedTxt", "words.txt", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\nendobj\n", 1, "",
         NotAList("a PDF document")},
        {"PngNamedCsv", "words.csv", Raw(kTinyPng), 1, "", NotAList("a PNG image")},
        {"JpegNamedRtf", "kwords.rtf", Raw("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0"), 1, "",
         NotAList("a JPEG image")},
        {"GzipNamedTsv", "words.tsv", Raw("\x1F\x8B\x08\0\0\0\0\0\0\x03\x4B\x4C\x4A\x06\0"), 1, "",
         NotAList("a compressed file")},
        {"SqliteDatabase", "collection.anki2", "SQLite format 3" + QByteArray(100, '\0'), 1, "",
         NotAList("a database")},
        {"TextNamedApkg", "deck.apkg", "cat#кошка\n", 0, "cat#кошка\n", ""},
        {"Utf16WithoutMarkNamedTxt", "unicode.txt", Utf16Le(u"cat\tкошка\r\ndog\tсобака\r\n"), 0,
         "cat#кошка\ndog#собака\n", ""},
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
        {"NulBytesInPlainText", "nul.txt", Raw("cat#do\0g\ncow\0#x\0\n"), 1, "", kNoText},
        {"NulBytesInRtf", "nul.rtf", Raw("{\\rtf1 cat\0#dog\\par}"), 0, "cat#dog\n", ""},
        // Not UTF-8, so read in the legacy code page.
        {"InvalidUtf8", "bad.txt", "cat#\xFF\xFE\xC3\x28 ok\n", 0, "cat#яюГ( ok\n", ""},
        {"LoneUtf16Surrogate", "lone.txt", "\xFF\xFE" + Utf16Le(u"a#\xD800" "b\n"), 0, "a#\uFFFDb\n", ""},
        {"LineOf70000Characters", "long.txt", kLongLine + '\n', 0, kLongLine + '\n', ""},
        {"LineOf70000CharactersInRtf", "long.rtf", "{\\rtf1 " + kLongLine + "\\par}", 0, kLongLine + '\n', ""},
        // A list with no entries is no list to show or convert.
        {"EmptyFile", "empty.rtf", "", 1, "", kNoEntries},
        {"EmptyWorkbook", "empty.xlsx", "", 1, "", kNoEntries},
        {"BlankLines", "blank.txt", " \n\t\r\n\n", 1, "", kNoEntries},
        {"BareRtfMark", "bare.rtf", "{\\rtf", 1, "", kNoEntries},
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
    EXPECT_EQ(run.err, QByteArray(c.err).replace("%1", path.toUtf8()));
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

// A program is no word list, whatever it is named; the tool's own file is one.
TEST(BadInput, ProgramIsNoWordList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kwords.rtf");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KEMINTA_WORDS_TOOL), path));
    const ToolRun run = RunTool(dir, {"show", path}, 10000);
    EXPECT_EQ(run.exitCode, 1) << run;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, NotAList("a program or a library").replace("%1", path.toUtf8()));
}

// convert never writes over the file it reads: not by its own name, not through a
// link, not through another spelling of the path.
TEST(BadInput, ConvertRefusesToWriteOverItsInput)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("list.txt");
    const QByteArray list = "cat#кошка\n";
    {
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(list);
    }
    const QString hardLink = dir.filePath("link.rtf");
    ASSERT_EQ(::link(QFile::encodeName(in).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString symbolicLink = dir.filePath("symlink.rtf");
    ASSERT_TRUE(QFile::link(in, symbolicLink));
    for (const QString &out : {in, dir.path() + "/./list.txt", hardLink, symbolicLink}) {
        const ToolRun run = RunTool(dir, {"convert", in, out}, 10000);
        EXPECT_EQ(run.exitCode, 1) << out.toStdString() << ": " << run;
        EXPECT_EQ(run.err, "Cannot create file \"" + QFileInfo(out).absoluteFilePath().toUtf8()
                               + "\". It is the file being converted; name another file\n")
            << out.toStdString();
        EXPECT_EQ(ReadAll(in), list) << out.toStdString();
    }
}

// A socket file: it exists, but nothing can be opened on it.
bool MakeSocketFile(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Whatever is not a regular file is refused at once, by show and by convert alike: a
// FIFO would wait for a writer for good, a device never ends. So is a file too large
// to read, unread.
TEST(BadInput, OddFilesAreRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socket = dir.filePath("socket.rtf");
    ASSERT_TRUE(MakeSocketFile(socket));
    const QString zero = dir.filePath("zero.txt");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString folder = dir.filePath("folder.rtf");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.rtf"));
    const QString huge = dir.filePath("huge.txt");
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(600) << 20));   // sparse: costs no disk
    }
    const struct
    {
        QString file;
        QByteArray reason;   // empty: only the start is checked
    } cases[] = {
        {fifo, "It is not a regular file"},
        {socket, "It is not a regular file"},
        {zero, "It is not a regular file"},
        {"/dev/null", "It is not a regular file"},
        {folder, "Is a directory"},
        {dir.filePath("missing.txt"), "No such file or directory"},
        {huge, "It is too large: 600 MB, the limit is "},
    };
    for (const auto &c : cases) {
        for (const QStringList &args : {QStringList{"show", c.file}, QStringList{"convert", c.file, dir.filePath("out.rtf")}}) {
            const ToolRun run = RunTool(dir, args, 5000);
            ASSERT_FALSE(run.timedOut) << c.file.toStdString() << ": " << run;
            EXPECT_EQ(run.exitCode, 1) << run;
            EXPECT_LT(run.ms, 2000) << run;
            EXPECT_TRUE(run.err.startsWith("Cannot open file \"" + QFile::encodeName(c.file) + "\". " + c.reason))
                << run.err.toStdString();
            EXPECT_EQ(run.out, "");
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("out.rtf")));
        }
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

// A plain-text list is shown as it is read, never held whole beside its lines: the
// peak stays within three times the file's size (about 1.2 times on an idle machine).
TEST(BadInput, BigTextIsShownWithinThreeTimesItsSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.txt");
    qint64 fileSize = 0;
    int lines = 0;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray chunk;
        while (fileSize < (qint64(60) << 20)) {
            chunk += "word" + QByteArray::number(lines) + "#слово " + QByteArray::number(lines) + '\n';
            ++lines;
            if (chunk.size() > (1 << 20)) {
                ASSERT_EQ(file.write(chunk), chunk.size());
                fileSize += chunk.size();
                chunk.clear();
            }
        }
        ASSERT_EQ(file.write(chunk), chunk.size());
        fileSize += chunk.size();
    }
    const ToolRun run = RunTool(dir, {"show", path}, 60000);
    ASSERT_FALSE(run.timedOut) << run;
    ASSERT_EQ(run.signal, 0) << run;
    EXPECT_EQ(run.exitCode, 0) << run;
    EXPECT_LT(qint64(run.peakKb) * 1024, 3 * fileSize) << "peak " << run.peakKb / 1024 << " MB";
    std::cout << "60 MB text: " << run.ms << " ms, peak " << run.peakKb / 1024 << " MB" << std::endl;
    EXPECT_EQ(run.out.size(), fileSize);
    EXPECT_EQ(run.out.count('\n'), lines);
    EXPECT_TRUE(run.out.endsWith("word" + QByteArray::number(lines - 1) + "#слово " + QByteArray::number(lines - 1) + '\n'));
}

} // namespace
