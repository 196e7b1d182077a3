// Settings files that cannot be read, and hostile ones that can.

#include "AppError.h"
#include "IniFile.h"
#include "MustRun.h"
#include "RandomBytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Reading this process's memory at address 0 fails after a successful open.
const char kUnreadable[] = "/proc/self/mem";

// A failed open only records a failure: EXPECT_TRUE does not leave the function, so the caller
// then gets an empty array. An ASSERT_ macro cannot be used here, because it returns without a
// value.
QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Replaces whatever the file held. A failing ASSERT_ returns from this helper only; the calling
// test is marked as failed but runs on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A socket file: it exists, but no file can be opened on it.
bool MakeSocketFile(const QString &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // The ">=" keeps one byte for the terminating zero: with the 108 bytes Linux gives sun_path, a
    // name of 107 bytes still fits and one of 108 is refused. The qstrcpy below checks no length
    // itself and relies on this.
    if (size_t(name.size()) >= sizeof address.sun_path) {
        close(fd);
        return false;
    }
    qstrcpy(address.sun_path, name.constData());
    // It is bind that creates the file. Closing the descriptor does not remove it, so the path
    // stays occupied by a socket nobody listens on.
    const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return bound;
}

// Changes values only in the IniFile object. The tests call Save themselves, since whether it
// throws is what they check.
void WriteSomeSettings(IniFile &ini, qint32 value)
{
    ini.WriteInteger("TrBars", "TrBars1", value);
    ini.WriteInteger("Forma", "Lng", 2);
}

struct UnreadableCase
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, and no name twice.
    const char *name;
    // Puts something unreadable at the path; false when the system cannot.
    std::function<bool(const QString &dir, const QString &path)> make;
    const char *reason;   // why the save refused, after the file's name
};

class UnreadableSettingsTest : public testing::TestWithParam<UnreadableCase>
{
protected:
    QTemporaryDir m_dir;
};

// QDir::System is needed for sockets, FIFOs and links to devices, which QDir otherwise leaves out.
// Sorting by name lets a listing taken before the saves be compared directly with one taken after.
QStringList FolderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Whatever could not be read may still matter to its owner: it is neither moved aside
// nor written over, and reading it never blocks.
TEST_P(UnreadableSettingsTest, IsLeftAsItIsAndTheSaveSaysWhy)
{
    const UnreadableCase &c = GetParam();
    if (!QFileInfo::exists(kUnreadable))
        CANNOT_RUN_HERE("no " << kUnreadable);
    const QString path = m_dir.filePath("kmnt.ini");
    ASSERT_TRUE(c.make(m_dir.path(), path));
    const QStringList before = FolderEntries(m_dir.path());
    // Empty when the path is not a link, as for the socket and the FIFO; for the linked cases it
    // shows that the link was not replaced or pointed elsewhere.
    const QString beforeTarget = QFileInfo(path).symLinkTarget();

    QElapsedTimer timer;
    timer.start();
    IniFile ini(path);
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero never comes to an end,
    // so a constructor that simply opened and read the path would not get here in time.
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(ini.ReadFailed());
    // Nothing was loaded, so the caller's default of 5 comes back.
    EXPECT_EQ(ini.ReadInteger("TrBars", "TrBars1", 5), 5);
    WriteSomeSettings(ini, 3);
    // The second attempt shows that a refused save does not clear the failed state and let the
    // next one through.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            ini.Save();
            ADD_FAILURE() << "no error";
        } catch (const AppError &error) {
            EXPECT_EQ(error.Message(), "Unable to write to " + QDir::toNativeSeparators(path) + ".\n" + c.reason);
        }
    }
    EXPECT_EQ(FolderEntries(m_dir.path()), before);
    EXPECT_EQ(QFileInfo(path).symLinkTarget(), beforeTarget);
    // The timer has run since before the load, so this limit covers loading and both refused saves
    // together.
    EXPECT_LT(timer.elapsed(), 4000);
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadableSettingsTest, testing::Values(
    UnreadableCase{"ReadFailsAfterOpening",
        [](const QString &, const QString &path) { return QFile::link(kUnreadable, path); }, "Input/output error"},
    UnreadableCase{"Socket",
        [](const QString &, const QString &path) { return MakeSocketFile(path); }, "It is not a regular file"},
    UnreadableCase{"Fifo",
        [](const QString &, const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
        "It is not a regular file"},
    UnreadableCase{"EndlessDevice",
        [](const QString &, const QString &path) { return QFile::link("/dev/zero", path); },
        "It is not a regular file"},
    // An older backup stays where it is: nothing moves on.
    UnreadableCase{"BesideAnOlderBackup",
        [](const QString &, const QString &path) {
            // The file is closed when the lambda returns, before the test lists the folder. That
            // listing then holds both kmnt.ini and kmnt.ini.bak, so a backup renamed to make room
            // would show up as a difference.
            QFile old(path + ".bak");
            return old.open(QIODevice::WriteOnly) && old.write("older") == 5
                && QFile::link(kUnreadable, path);
        }, "Input/output error"}),
    [](const testing::TestParamInfo<UnreadableCase> &info) { return std::string(info.param.name); });

// Opens the /proc path itself rather than a link to it. Nothing can be renamed there, so moving
// the file aside is no way out and Save has to throw. Only the start of the message is compared,
// which leaves the reason open.
TEST(UnreadableSettings, FileThatCannotBeMovedIsNeverWrittenOver)
{
    if (!QFileInfo::exists(kUnreadable))
        CANNOT_RUN_HERE("no " << kUnreadable);
    IniFile ini(kUnreadable);
    EXPECT_TRUE(ini.ReadFailed());
    WriteSomeSettings(ini, 3);
    try {
        ini.Save();
        FAIL() << "no error";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.Message().startsWith(QString("Unable to write to ") + kUnreadable + ".\n"))
            << error.Message().toStdString();
    }
}

// ReadFailed is about content that exists but could not be read: a missing file and a folder both
// give false. After a normal load, changing TrBars1 from 3 to 4 and saving leaves no .bak file.
TEST(UnreadableSettings, ReadableMissingAndFolderPathsAreNotUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    WriteBytes(dir.filePath("kmnt.ini"), "[TrBars]\nTrBars1=3\n");
    EXPECT_FALSE(IniFile(dir.filePath("kmnt.ini")).ReadFailed());
    EXPECT_FALSE(IniFile(dir.filePath("empty.ini")).ReadFailed());
    EXPECT_FALSE(IniFile(dir.filePath("folder")).ReadFailed());

    IniFile ini(dir.filePath("kmnt.ini"));
    WriteSomeSettings(ini, 4);
    ini.Save();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("kmnt.ini.bak")));
}

// ManyKeys(2) gives "[Big]", "Key0=0" and "Key1=1", each ended by CR LF. With 100000 keys, a
// loader that compared each key with all earlier ones would need about 5 billion comparisons and
// miss the time limit.
QByteArray ManyKeys(int count)
{
    QByteArray bytes = "[Big]\r\n";
    for (int i = 0; i < count; ++i)
        bytes += "Key" + QByteArray::number(i) + '=' + QByteArray::number(i) + "\r\n";
    return bytes;
}

// N counts the zero that ends the literal, hence N - 1. Passing the length keeps the zeros inside
// the text; a QByteArray made from the bare pointer would stop at the first one, after "[N".
template <size_t N>
QByteArray WithNuls(const char (&text)[N])
{
    return QByteArray(text, qsizetype(N - 1));
}

struct HostileCase
{
    const char *name;
    QByteArray bytes;
    const char *section; // a value the file holds, or nullptr
    const char *key;
    QByteArray value;
};

class HostileSettingsTest : public testing::TestWithParam<HostileCase>
{
protected:
    QTemporaryDir m_dir;
};

// A save writes the program's keys, all new to these files, and must leave every
// byte that was there as it was.
TEST_P(HostileSettingsTest, LoadsFastAndKeepsEveryByteOnSave)
{
    const HostileCase &c = GetParam();
    const QString path = m_dir.filePath("kmnt.ini");
    WriteBytes(path, c.bytes);

    QElapsedTimer timer;
    timer.start();
    IniFile ini(path);
    EXPECT_FALSE(ini.ReadFailed());
    if (c.section) {
        // The JunkAfterAValue case asks for "fon" and "foncol" while the file has "Fon" and
        // "FonCol", so the lookup must ignore case.
        EXPECT_EQ(ini.ReadString(c.section, c.key), c.value);
    }
    // Even numbers go to TrBars and odd ones to Forma, with values from 0 down to -25. The check
    // after rereading uses 1 as its default, which is none of these, so a lost key cannot pass.
    for (int i = 0; i < 26; ++i)
        ini.WriteInteger(i % 2 ? "Forma" : "TrBars", "Program" + QByteArray::number(i), -i);
    ini.Save();
    const IniFile reread(path);
    EXPECT_LT(timer.elapsed(), 3000);

    const QByteArray saved = ReadBytes(path);
    ASSERT_TRUE(saved.startsWith(c.bytes)) << "first difference at byte "
        << std::mismatch(saved.begin(), saved.end(), c.bytes.begin(), c.bytes.end()).first - saved.begin();
    // The longest new line, "Program25=-25" with CR LF, takes 15 bytes, so 26 of them need at most
    // 390, plus the section headers. A save that wrote old content a second time would go past 600
    // in the larger cases.
    EXPECT_LT(saved.size() - c.bytes.size(), 600);
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(reread.ReadInteger(i % 2 ? "Forma" : "TrBars", "Program" + QByteArray::number(i), 1), -i);
    if (c.section) {
        EXPECT_EQ(reread.ReadString(c.section, c.key), c.value);
    }
}

// Each content ends with a line break, so whatever the save appends can start on a line of its
// own. Cases with a null section hold no value to look up and check only speed, the kept bytes and
// the new keys.
INSTANTIATE_TEST_SUITE_P(Files, HostileSettingsTest, testing::Values(
    HostileCase{"BinaryJunk", RandomBytes(1 << 20, 7) + '\n', nullptr, nullptr, {}},
    HostileCase{"JunkAfterAValue", "[Fon]\nFonCol=255\n" + RandomBytes(1 << 16, 8) + '\n', "fon",
                "foncol", "255"},
    HostileCase{"HundredThousandKeys", ManyKeys(100000), "Big", "Key99999", "99999"},
    HostileCase{"MegabyteLine", "[Long]\nline=" + QByteArray(1 << 20, 'x') + '\n', "Long", "line",
                QByteArray(1 << 20, 'x')},
    HostileCase{"MegabyteSectionName", '[' + QByteArray(1 << 20, 's') + "]\nk=1\n", nullptr, nullptr, {}},
    HostileCase{"MixedLineEnds", "[A]\r\nk=1\nj=2\r\n\r\r\nbare\rcr\n[B]\nx=\r\n", "A", "j", "2"},
    HostileCase{"NulBytes", WithNuls("[N\0ul]\nk\0ey=v\0al\n\0\0\0\n"), nullptr, nullptr, {}},
    HostileCase{"OnlyLineEnds", QByteArray(100000, '\n'), nullptr, nullptr, {}}),
    [](const testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

} // namespace
