// Kills a process at random moments while it saves the settings file and the word
// list over and over, and checks that both files always read back whole.

#include "AppError.h"
#include "IniFile.h"
#include "SettingsKeys.h"
#include "WordFileLines.h"
#include "WordListFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kKills = 300;
constexpr int kWordEntries = 2000;

// The values of the program's keys in the two contents, which differ in every value
// and in length.
qint32 ProgramValue(int variant, int keyIndex)
{
    return variant == 0 ? keyIndex : -1000000 * (keyIndex + 1);
}

void SaveSettings(const QString &path, int variant)
{
    IniFile ini(path);
    int index = 0;
    for (const SettingKeyInfo &k : SettingKeys())
        WriteSetting(ini, k.id, ProgramValue(variant, index++));
    ini.Save();
}

QStringList WordLines(int variant)
{
    QStringList lines;
    for (int i = 0; i < kWordEntries; ++i) {
        lines << (variant == 0 ? QStringLiteral("word%1#слово %1").arg(i)
                               : QStringLiteral("Term number %1 {x}#перевод номер %1 \\ ü").arg(i));
    }
    return lines;
}

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<cannot open>";
    return file.readAll();
}

// Counts of saves begun and finished, shared with the child, so the test knows
// whether a kill landed in the middle of one.
struct Progress
{
    std::atomic<quint64> begun{0};
    std::atomic<quint64> ended{0};
};

[[noreturn]] void SaveForever(const QString &iniPath, const QString &wordsPath,
                              const std::array<QStringList, 2> &lines, Progress *progress)
{
    try {
        for (int round = 1;; ++round) {
            const int variant = round % 2;
            progress->begun.fetch_add(1);
            SaveSettings(iniPath, variant);
            progress->ended.fetch_add(1);
            progress->begun.fetch_add(1);
            WriteWordFile(wordsPath, lines[size_t(variant)]);
            progress->ended.fetch_add(1);
        }
    } catch (const AppError &error) {
        std::cerr << "save failed: " << error.what() << std::endl;
    }
    _exit(3);
}

int ThreadCount()
{
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

class CrashSafetyTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A forked child has only the thread that forked it: with others running, a
        // lock they held could stay locked in the child for ever.
        ASSERT_EQ(ThreadCount(), 1) << "the test forks and must run single-threaded";
        ASSERT_TRUE(m_dir.isValid());
        void *shared = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        m_progress = new (shared) Progress;
    }

    void TearDown() override
    {
        if (m_progress)
            munmap(m_progress, sizeof(Progress));
    }

    QString PathOf(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    Progress *m_progress = nullptr;
};

TEST_F(CrashSafetyTest, KilledSavesLeaveTheOldFileOrTheNewOneWhole)
{
    const QString iniPath = PathOf("kmnt.ini");
    const QString wordsPath = PathOf("kwords.rtf");
    const std::array<QStringList, 2> lines = {WordLines(0), WordLines(1)};

    // Content the program does not know must survive every save, killed or not.
    {
        QFile file(iniPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("; edited by hand\n[User]\nnote=keep me\n");
    }

    // The exact bytes of each content; one round of both saves also sets the pace.
    std::array<QByteArray, 2> iniBytes;
    std::array<QByteArray, 2> wordBytes;
    QElapsedTimer roundTimer;
    roundTimer.start();
    for (const int variant : {1, 0}) {
        SaveSettings(iniPath, variant);
        WriteWordFile(wordsPath, lines[size_t(variant)]);
        iniBytes[size_t(variant)] = ReadBytes(iniPath);
        wordBytes[size_t(variant)] = ReadBytes(wordsPath);
    }
    const qint64 roundMicros = std::max<qint64>(roundTimer.nsecsElapsed() / 2000, 200);
    ASSERT_NE(iniBytes[0], iniBytes[1]);
    ASSERT_NE(wordBytes[0], wordBytes[1]);
    ASSERT_TRUE(iniBytes[0].startsWith("; edited by hand\n[User]\nnote=keep me\n"));

    // Kills spread over about three rounds of saving, so both contents come up. A save
    // waits for the disk (fsync), which takes tens of milliseconds on a busy machine.
    qint64 maxDelayMicros = std::min<qint64>(3 * roundMicros, 200000);
    QRandomGenerator random(20240611);
    const QRegularExpression leftoverName(QStringLiteral("^(kmnt\\.ini|kwords\\.rtf)\\..+$"));
    int killedInsideSave = 0;
    std::array<int, 2> iniSeen{};
    std::array<int, 2> wordsSeen{};
    QStringList leftovers;
    QElapsedTimer total;
    total.start();

    for (int kill = 0; kill < kKills; ++kill) {
        // Saves slow down when the machine gets busy after the pace was set: while a
        // content has not come up yet, reach further.
        if (kill > 0 && kill % 25 == 0 && std::min({iniSeen[0], iniSeen[1], wordsSeen[0], wordsSeen[1]}) == 0)
            maxDelayMicros = std::min<qint64>(2 * maxDelayMicros, 2000000);
        m_progress->begun = 0;
        m_progress->ended = 0;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            SaveForever(iniPath, wordsPath, lines, m_progress);

        std::this_thread::sleep_for(std::chrono::microseconds(random.bounded(maxDelayMicros + 1)));
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving process ended by itself, status " << status;
        if (m_progress->begun != m_progress->ended)
            ++killedInsideSave;

        const QByteArray ini = ReadBytes(iniPath);
        const int iniVariant = ini == iniBytes[0] ? 0 : ini == iniBytes[1] ? 1 : -1;
        ASSERT_NE(iniVariant, -1) << "kill " << kill << ": torn settings file of " << ini.size()
                                  << " bytes:\n" << ini.left(400).toStdString();
        ++iniSeen[size_t(iniVariant)];
        const IniFile reread(iniPath);
        EXPECT_FALSE(reread.ReadFailed());
        EXPECT_EQ(reread.ReadString("User", "note"), QByteArray("keep me"));
        int index = 0;
        for (const SettingKeyInfo &k : SettingKeys())
            ASSERT_EQ(reread.ReadInteger(k.section, k.key, 7), ProgramValue(iniVariant, index++)) << k.key;

        const QByteArray words = ReadBytes(wordsPath);
        const int wordsVariant = words == wordBytes[0] ? 0 : words == wordBytes[1] ? 1 : -1;
        ASSERT_NE(wordsVariant, -1) << "kill " << kill << ": torn word list of " << words.size() << " bytes";
        ++wordsSeen[size_t(wordsVariant)];
        ASSERT_EQ(ReadWordFile(wordsPath), lines[size_t(wordsVariant)]);

        // Only temporary files of an interrupted save may lie beside the two files.
        for (const QString &name :
             QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (name == "kmnt.ini" || name == "kwords.rtf" || leftovers.contains(name))
                continue;
            ASSERT_TRUE(leftoverName.match(name).hasMatch()) << "unexpected file " << name.toStdString();
            leftovers << name;
        }
    }

    std::cout << kKills << " kills in " << total.elapsed() << " ms, " << killedInsideSave
              << " inside a save; settings A/B " << iniSeen[0] << '/' << iniSeen[1] << ", word list A/B "
              << wordsSeen[0] << '/' << wordsSeen[1] << "; temporary files left: " << leftovers.size()
              << std::endl;
    // The kills must have hit saves, and both contents must have been reached, or the
    // run proves nothing.
    EXPECT_GE(killedInsideSave, kKills / 2);
    EXPECT_GT(iniSeen[1], 0);
    EXPECT_GT(wordsSeen[1], 0);
    EXPECT_GT(iniSeen[0], 0);
    EXPECT_GT(wordsSeen[0], 0);
}

} // namespace
