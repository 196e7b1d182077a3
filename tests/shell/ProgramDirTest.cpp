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
    ScopedEnv configHome { "XDG_CONFIG_HOME", ConfigHome().toUtf8() };
};

TEST_F(ProgramDirTest, WritableExecutableFolderIsUsedAndLeftClean)
{
    const QString folder = scratch.path() + QStringLiteral("/portable");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(ProgramDirFor(folder), folder + QLatin1Char('/'));
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_FALSE(QFile::exists(Fallback()));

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

} // namespace
