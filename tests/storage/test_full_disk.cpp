// Saves into a file system that is full, or that fills up while the file is being
// written: the save must raise its error and leave the old file as it was, with no
// temporary file left behind; once there is room, the same save goes through.

#include "AppError.h"
#include "AtomicWrite.h"
#include "Backups.h"
#include "IniFile.h"
#include "RtfWriter.h"
#include "SmallDisk.h"
#include "WordFileLines.h"
#include "WordFileStore.h"
#include "WordList.h"
#include "WordListFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Big enough that the whole write never fits in one of Qt's write buffers (16 KB).
constexpr qint64 BufferBytes = 16 * 1024;

QStringList Entries(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("word%1#перевод %1").arg(i);
    return lines;
}

QByteArray OldSettings()
{
    return "[TrBars]\nTrBars1=3\nTrBars2=4\nTrBars3=300\nTrBars4=60\n"
           "[Forma]\ntop=10\nleft=20\nLng=1\n";
}

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

struct Save
{
    QByteArray newBytes;            // what the file holds after a save that succeeds
    std::function<void()> run;
    QString error;                  // what a save into a full disk raises
};

struct FullDiskCase
{
    const char *what;
    const char *file;
    qint64 freeBytes;
    std::function<Save(const QString &path)> save;
};

Save SettingsSave(const QString &path)
{
    auto ini = std::make_shared<IniFile>(path);
    for (int i = 1; i <= 4; ++i)
        ini->WriteInteger("TrBars", "TrBars" + QByteArray::number(i), 100 + i);
    ini->WriteInteger("Combos", "Comb1", 1);
    ini->WriteInteger("Fon", "FonCol", 12639424);
    ini->WriteInteger("var", "TekStr", 77);
    return {ini->ToBytes(), [ini] { ini->Save(); },
            "Unable to write to " + Native(path) + ".\nNo space left on device"};
}

Save WordListSave(const QString &path, int entries)
{
    const QStringList lines = Entries(entries);
    return {WriteRtfParagraphs(lines), [path, lines] { WriteWordFile(path, lines); },
            "Cannot create file \"" + Native(path) + "\". No space left on device"};
}

Save CopySave(const QString &path)
{
    const QByteArray bytes = WriteRtfParagraphs(Entries(150));
    return {bytes, [path, bytes] { WriteFileBytes(path, bytes); },
            "Cannot create file \"" + Native(path) + "\". No space left on device"};
}

void PrintTo(const FullDiskCase &c, std::ostream *os)
{
    *os << c.what;
}

class FullDiskTest : public SmallDiskTest, public testing::WithParamInterface<FullDiskCase>
{
};

TEST_P(FullDiskTest, FailedSaveRaisesAndKeepsTheOldFile)
{
    const FullDiskCase &c = GetParam();
    const QString path = DiskPath(c.file);
    const QByteArray old = c.file == QLatin1String("kmnt.ini")
        ? OldSettings()
        : WriteRtfParagraphs(Entries(40));
    Put(c.file, old);
    const Save save = c.save(path);
    ASSERT_GT(save.newBytes.size(), c.freeBytes) << "the new file would fit";
    FillLeaving(c.freeBytes);

    try {
        save.run();
        ADD_FAILURE() << "the save into a full disk reported no error";
    } catch (const AppError &error) {
        EXPECT_EQ(error.Message().toStdString(), save.error.toStdString());
    }
    EXPECT_TRUE(Get(path) == old) << "holds " << Describe(Get(path));
    EXPECT_EQ(Files(), c.file);

    // With room again the same save goes through: the error above was the disk's.
    Unfill();
    save.run();
    EXPECT_TRUE(Get(path) == save.newBytes) << "holds " << Describe(Get(path));
    EXPECT_EQ(Files(), c.file);
}

// 150 entries make a list of about 14 KB, which fits in one write buffer.
INSTANTIATE_TEST_SUITE_P(
    Saves, FullDiskTest,
    testing::Values(
        FullDiskCase{"settings file, no room at all", "kmnt.ini", 0, SettingsSave},
        FullDiskCase{"word list, no room at all", "kwords.rtf", 0,
                     [](const QString &path) { return WordListSave(path, 150); }},
        FullDiskCase{"word list, room for half of it", "kwords.rtf", 2 * SmallDiskTest::PageBytes,
                     [](const QString &path) { return WordListSave(path, 150); }},
        FullDiskCase{"large word list, room for more than a buffer", "kwords.rtf", 4 * BufferBytes,
                     [](const QString &path) { return WordListSave(path, 8000); }},
        FullDiskCase{"backup copy, room for part of it", "kwords.rtf.bak", SmallDiskTest::PageBytes,
                     CopySave}),
    [](const testing::TestParamInfo<FullDiskCase> &info) {
        std::string name;
        for (const char *p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The settings file's message names only the file; the reason is still known below it.
TEST_F(SmallDiskTest, AtomicWriteGivesTheSystemsReason)
{
    const QString path = DiskPath("kmnt.ini");
    Put("kmnt.ini", OldSettings());
    FillLeaving(0);
    QString reason;
    EXPECT_FALSE(WriteFileAtomically(path, "[TrBars]\nTrBars1=1\n", &reason));
    EXPECT_EQ(reason.toStdString(), "No space left on device");
    EXPECT_TRUE(Get(path) == OldSettings()) << "holds " << Describe(Get(path));
    EXPECT_EQ(Files(), "kmnt.ini");
}

// Saves that each need a new backup, all on a full disk: none of them may cost one of
// the backups there are; once there is room, the rotation goes on as usual.
TEST_F(SmallDiskTest, FailedSavesKeepEveryBackup)
{
    Put("kwords.rtf", WriteRtfParagraphs(Entries(40)));
    std::vector<QByteArray> versions;
    for (int age = 0; age <= Backups::Older; ++age) {
        versions.push_back(WriteRtfParagraphs(Entries(10 + age)));
        Put(QFileInfo(Backups::PathOf(DiskPath("kwords.rtf"), age)).fileName(), versions.back());
    }
    const std::string files = Files();
    QTextDocument document;
    WordList words(document);
    WordFileStore store(FilesLocation{DiskPath(QString()), QString(), true}, words);
    store.FirstLoad();
    FillLeaving(0);

    for (int save = 1; save <= 4; ++save) {
        // Another program's version on disk: it must become the newest backup.
        words.SetLines({QStringLiteral("typed%1#%1").arg(save)});
        const QByteArray outside = WriteRtfParagraphs(Entries(20 + save));
        Unfill();
        Put("kwords.rtf", outside);
        FillLeaving(0);
        const WordFileStore::Outcome outcome =
            store.SaveAll([](IniFile &ini) { ini.WriteInteger("TrBars", "TrBars1", 3); });
        ASSERT_TRUE(outcome.failure);
        EXPECT_TRUE(outcome.failure->contains("No space left on device")) << outcome.failure->toStdString();
        EXPECT_EQ(Files(), files) << "save " << save;
        EXPECT_TRUE(Get(DiskPath("kwords.rtf")) == outside) << "save " << save;
        for (int age = 0; age <= Backups::Older; ++age) {
            const QByteArray kept = Get(Backups::PathOf(DiskPath("kwords.rtf"), age));
            EXPECT_TRUE(kept == versions[size_t(age)]) << "save " << save << ", age " << age << ": " << Describe(kept);
        }
    }

    Unfill();
    const QByteArray outside = Get(DiskPath("kwords.rtf"));
    EXPECT_FALSE(store.SaveAll([](IniFile &) {}).failure);
    EXPECT_EQ(ReadWordFile(DiskPath("kwords.rtf")), QStringList{"typed4#4"});
    EXPECT_TRUE(Get(Backups::PathOf(DiskPath("kwords.rtf"), 0)) == outside);
    for (int age = 1; age <= Backups::Older; ++age)
        EXPECT_TRUE(Get(Backups::PathOf(DiskPath("kwords.rtf"), age)) == versions[size_t(age - 1)]) << age;
}

} // namespace
