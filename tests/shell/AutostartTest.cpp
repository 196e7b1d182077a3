/*
 * Checks how the program's autostart entry is located, written, replaced and removed, how failures
 * are reported, and how a program path is turned into an Exec value. The fixture points the
 * configuration folder into a temporary directory, so the tests that write go through real files
 * without touching the user's own. The failure tests build on that fixture and put an obstacle in
 * place before enabling. The Exec tests need no files and compare strings only.
 */
#include "AppError.h"
#include "Autostart.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class AutostartTest : public ::testing::Test
{
protected:
    QString ConfigHome() const { return home.path() + QStringLiteral("/config"); }
    QString EntryFile() const { return ConfigHome() + QStringLiteral("/autostart/Keminta.desktop"); }

    // Gives an empty array when the entry can't be opened, so a missing file shows up as failed
    // expectations on its lines.
    QByteArray ReadEntry() const
    {
        QFile file(EntryFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Must be declared before configHome, whose initializer calls ConfigHome() and so reads this
    // path. Destruction runs the other way round, so the folder outlives the variable's scope.
    QTemporaryDir home;
    ScopedEnv configHome { "XDG_CONFIG_HOME", ConfigHome().toUtf8() };
};

TEST_F(AutostartTest, EnableWritesEntryInConfigHomeAndDisableRemovesIt)
{
    EXPECT_EQ(Autostart::EntryPath(), EntryFile());

    // The folder does not exist yet; an old entry from a moved program is replaced.
    Autostart::Enable(QStringLiteral("/opt/old/keminta"));
    Autostart::Enable(QStringLiteral("/opt/keminta/keminta"));
    const QByteArray entry = ReadEntry();
    const QList<QByteArray> lines = entry.split('\n');
    // value() gives an empty array when the index is out of range, where at() would assert.
    EXPECT_EQ(lines.value(0), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Type=Application"));
    EXPECT_TRUE(lines.contains("Name=Keminta"));
    EXPECT_TRUE(lines.contains("Exec=/opt/keminta/keminta"));
    EXPECT_TRUE(lines.contains("X-GNOME-Autostart-enabled=true"));
    // This searches the whole text for a fragment, while the contains() calls on the list above
    // match complete lines.
    EXPECT_FALSE(entry.contains("/opt/old/"));
    // Nothing but the entry is left in the folder (no temporary files).
    EXPECT_EQ(QDir(ConfigHome() + QStringLiteral("/autostart")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList { QStringLiteral("Keminta.desktop") });

    Autostart::Disable();
    EXPECT_FALSE(QFile::exists(EntryFile()));
    Autostart::Disable();   // a missing entry is fine
    EXPECT_FALSE(QFile::exists(EntryFile()));
}

TEST_F(AutostartTest, DefaultsToDotConfigInHome)
{
    // The fixture has already set this variable, so it has to be overridden here for the fallback
    // to HOME to be reached.
    ScopedEnv noConfigHome("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv homeDir("HOME", home.path().toUtf8());
    EXPECT_EQ(Autostart::EntryPath(), home.path() + QStringLiteral("/.config/autostart/Keminta.desktop"));
}

struct FailureCase
{
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char *name;
    const char *inTheWay;   // relative to the configuration folder
    bool isFolder;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// the type.
void PrintTo(const FailureCase &c, std::ostream *out)
{
    *out << c.name;
}


// Adds only the parameter interface, because AutostartTest already brings in ::testing::Test and
// TestWithParam would bring in a second copy.
class AutostartFailureTest : public AutostartTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(AutostartFailureTest, RaisesTheUsersText)
{
    const QString blocker = ConfigHome() + QLatin1Char('/') + QString::fromUtf8(GetParam().inTheWay);
    // Makes only the folders above the obstacle: the configuration folder for "autostart", and the
    // autostart folder as well for the entry itself.
    QDir().mkpath(QFileInfo(blocker).absolutePath());
    if (GetParam().isFolder) {
        ASSERT_TRUE(QDir().mkpath(blocker));
    } else {
        // Opening for writing creates an empty file, which stays behind when the object closes it
        // at the end of the block.
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    try {
        Autostart::Enable(QStringLiteral("/opt/keminta/keminta"));
        // Reached only if Enable() returns normally, which would mean the obstacle went unnoticed.
        FAIL() << "no error";
    } catch (const AppError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Failed to set data for 'Keminta'"));
    }
}

INSTANTIATE_TEST_SUITE_P(Blockers, AutostartFailureTest,
    ::testing::Values(FailureCase { "AutostartFolderIsAFile", "autostart", false },
        FailureCase { "EntryIsAFolder", "autostart/Keminta.desktop", true }),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

struct ExecCase
{
    const char *path;
    const char *exec;
};

void PrintTo(const ExecCase &c, std::ostream *out)
{
    *out << '"' << c.path << '"';
}


class ExecValueTest : public ::testing::TestWithParam<ExecCase>
{
};

// Quoting first (double quotes around arguments with reserved characters, and '"', '`',
// '$', '\' escaped inside), '%' doubled, then the backslash of the string value doubled.
TEST_P(ExecValueTest, QuotesAndEscapesAsTheDesktopEntryFormatAsks)
{
    EXPECT_EQ(Autostart::ExecValue(QString::fromUtf8(GetParam().path)), QString::fromUtf8(GetParam().exec));
}

// The expected strings carry C++ escaping on top of the format's own. A single backslash in the
// path becomes two by quoting and four by the string rule, written as eight here. An apostrophe or
// a blank calls for quotes but is not escaped, while a percent sign alone is doubled without
// quotes.
INSTANTIATE_TEST_SUITE_P(Paths, ExecValueTest,
    ::testing::Values(ExecCase { "/opt/keminta/keminta", "/opt/keminta/keminta" },
        ExecCase { "/home/u/Мои программы/keminta", "\"/home/u/Мои программы/keminta\"" },
        ExecCase { "/a/$HOME/keminta", "\"/a/\\\\$HOME/keminta\"" },
        ExecCase { "/a/it's/keminta", "\"/a/it's/keminta\"" },
        ExecCase { "/a/say \"hi\"/k", "\"/a/say \\\\\"hi\\\\\"/k\"" },
        ExecCase { "/a/back\\slash/k", "\"/a/back\\\\\\\\slash/k\"" },
        ExecCase { "/a/100%/k", "/a/100%%/k" }, ExecCase { "/a/b c%/k", "\"/a/b c%%/k\"" }));

} // namespace
