/*
 * Checks where the program keeps its files: beside the executable if a file can be created there,
 * otherwise in a folder under the configuration home. Every test works in a temporary directory,
 * with XDG_CONFIG_HOME pointing into it, so the user's real configuration is not used. The later
 * tests cover reading a file from beside the program until the configuration folder has its own,
 * and the choice being made once per process.
 */
#include "ProgramDir.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ProgramDirTest : public ::testing::Test
{
protected:
    QString ConfigHome() const { return scratch.path() + QStringLiteral("/config"); }
    QString Fallback() const { return ConfigHome() + QStringLiteral("/Keminta/"); }

    QTemporaryDir scratch;
    // Must stay below scratch: its initialiser reads the path of that directory, and members are
    // initialised in the order they are declared.
    ScopedEnv configHome { "XDG_CONFIG_HOME", ConfigHome().toUtf8() };
};

TEST_F(ProgramDirTest, WritableExecutableFolderIsUsedAndLeftClean)
{
    const QString folder = scratch.path() + QStringLiteral("/portable");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(ProgramDirFor(folder), folder + QLatin1Char('/'));
    // Hidden entries are listed as well, so a leftover file with a leading dot would also be
    // noticed.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    // QFile::exists is true for directories too, so this shows that the fallback folder was not
    // created needlessly.
    EXPECT_FALSE(QFile::exists(Fallback()));

    // Needs the folder of the test binary itself to be writable.
    EXPECT_EQ(ProgramDir(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    EXPECT_EQ(ExecutablePath(), QCoreApplication::applicationFilePath());
}

// Root may write anywhere, so a folder no file can be created in is one that is not a
// folder at all.
TEST_F(ProgramDirTest, FolderWhereNoFileCanBeCreatedFallsBackToCreatedConfigFolder)
{
    const QString notAFolder = scratch.path() + QStringLiteral("/file");
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    EXPECT_EQ(ProgramDirFor(notAFolder), Fallback());
    EXPECT_TRUE(QFileInfo(Fallback()).isDir());
    EXPECT_EQ(ProgramDirFor(scratch.path() + QStringLiteral("/missing")), Fallback());
}

// A portable copy on read-only media: saves go to the configuration folder, and a file
// it does not hold yet is read from beside the program.
TEST_F(ProgramDirTest, ReadOnlyCopyStartsFromTheFilesBesideIt)
{
    const QString notAFolder = scratch.path() + QStringLiteral("/file");
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // This call also creates the fallback folder, which the files put there further down rely on.
    const FilesLocation location = FilesLocationFor(notAFolder);
    EXPECT_EQ(location.dir, Fallback());
    EXPECT_EQ(location.seedDir, notAFolder + QLatin1Char('/'));

    const QString writable = scratch.path() + QStringLiteral("/portable");
    ASSERT_TRUE(QDir().mkpath(writable));
    // An empty seedDir means that there is no second place to read from.
    EXPECT_EQ(FilesLocationFor(writable).seedDir, QString());

    const QString beside = scratch.path() + QStringLiteral("/media/");
    ASSERT_TRUE(QDir().mkpath(beside));
    const FilesLocation readOnly{Fallback(), beside};
    const auto put = [](const QString &path) {
        QFile made(path);
        return made.open(QIODevice::WriteOnly);
    };
    // The program's own copy wins over the one beside it. With neither present, the path in its
    // own folder is returned.
    const struct
    {
        bool inOwn;
        bool beside;
        QString expected;
    } cases[] = {
        {false, false, Fallback() + QStringLiteral("kmnt.ini")},
        {false, true, beside + QStringLiteral("kmnt.ini")},
        {true, true, Fallback() + QStringLiteral("kmnt.ini")},
    };
    for (const auto &entry : cases) {
        // Both files are removed first, so no round sees those of the round before; a missing file
        // is fine here.
        QFile::remove(Fallback() + QStringLiteral("kmnt.ini"));
        QFile::remove(beside + QStringLiteral("kmnt.ini"));
        if (entry.inOwn) {
            ASSERT_TRUE(put(Fallback() + QStringLiteral("kmnt.ini")));
        }
        if (entry.beside) {
            ASSERT_TRUE(put(beside + QStringLiteral("kmnt.ini")));
        }
        EXPECT_EQ(readOnly.ReadPath(QStringLiteral("kmnt.ini")), entry.expected)
            << entry.inOwn << entry.beside;
        // A writable program folder never reads elsewhere.
        EXPECT_EQ((FilesLocation{beside, QString()}).ReadPath(QStringLiteral("kwords.rtf")),
                  beside + QStringLiteral("kwords.rtf"));
    }
}

TEST_F(ProgramDirTest, DecidedOncePerRun)
{
    const FilesLocation &first = ProgramFiles();
    // Addresses are compared, not contents: an equal but newly made object would fail.
    EXPECT_EQ(&ProgramFiles(), &first);
    EXPECT_EQ(ProgramDir(), first.dir);
}

} // namespace
