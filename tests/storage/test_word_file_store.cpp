// The word file's policy and the one save sequence, on a real file system.

#include "AppError.h"
#include "Backups.h"
#include "FilesLocation.h"
#include "IniFile.h"
#include "MustRun.h"
#include "RtfWriter.h"
#include "SystemReason.h"
#include "TempFolderTest.h"
#include "WordFileStore.h"
#include "WordList.h"
#include "WordFileLines.h"
#include "WordListFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTextDocument>
#include <QTimer>

#include <memory>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList Entries(const QString &prefix, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(QStringLiteral("%1%2#%3").arg(prefix).arg(i).arg(i));
    return lines;
}

// Watching needs an event loop, which a plain test binary does not have.
QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "storage_tests";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *app;
}

class WordFileStoreTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        App();
        SetReasonLanguage(false);
        m_words = std::make_unique<WordList>(m_document);
        MakeStore();
    }
    void TearDown() override { SetReasonLanguage(false); }

    void MakeStore()
    {
        m_store = std::make_unique<WordFileStore>(FilesLocation{m_dir.path() + '/', QString(), true}, *m_words);
    }

    QString WordFile() const { return PathOf("kwords.rtf"); }
    QString IniPath() const { return PathOf("kmnt.ini"); }
    QString WriteList(const QString &name, const QStringList &lines) const
    {
        return WriteBytes(name, WriteRtfParagraphs(lines));
    }

    WordFileStore::Outcome SaveAll()
    {
        return m_store->SaveAll([](IniFile &ini) { ini.WriteInteger("TrBars", "TrBars1", 7); });
    }

    QStringList Backups() const
    {
        return QDir(m_dir.path()).entryList({"kwords.rtf.bak*"}, QDir::Files, QDir::Name);
    }

    QTextDocument m_document;
    std::unique_ptr<WordList> m_words;
    std::unique_ptr<WordFileStore> m_store;
};

// Files that cannot be opened, one after another in one session, each followed by a
// save, leave the list where it was: the editor never takes the failed read, so there is
// nothing to write. None of them blocks, however it ends.
TEST_F(WordFileStoreTest, FailedOpensLeaveTheEditorAndTheStoredList)
{
    const QStringList list = Entries("w", 32);
    WriteList("kwords.rtf", list);
    const QByteArray stored = ReadBytes(WordFile());
    m_store->FirstLoad();
    ASSERT_EQ(m_words->Count(), 32);

    const auto sparse = [&](const QString &name, qint64 megabytes) {
        QFile file(PathOf(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(megabytes << 20));   // sparse: costs no disk
        return file.fileName();
    };
    const QString huge = sparse("huge.txt", 600);
    const QString big = sparse("big.txt", (EditorFileSizeLimit() >> 20) + 1);
    const QString fifo = PathOf("fifo.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = PathOf("zero.txt");
    ASSERT_TRUE(QFile::link("/dev/zero", device));
    const struct
    {
        QString file;
        QString reason;   // what follows the file's name; empty: any
    } cases[] = {
        {WriteBytes("deck.apkg", QByteArrayLiteral("PK\x03\x04 not a deck at all")), QString()},
        {PathOf("gone.rtf"), "No such file or directory"},
        {WriteBytes("empty.txt", ""), "It holds no entries"},
        {WriteBytes("blank.txt", " \n\t\r\n\n"), "It holds no entries"},
        {WriteBytes("empty.rtf", WriteRtfParagraphs({})), "It holds no entries"},
        {WriteBytes("empty.xlsx", ""), "It holds no entries"},
        {fifo, "It is not a regular file"},
        {device, "It is not a regular file"},
        {huge, QStringLiteral("It is too large: 600 MB, the limit is %1 MB").arg(EditorFileSizeLimit() >> 20)},
        {big, QStringLiteral("It is too large: %1 MB, the limit is %2 MB")
                  .arg((EditorFileSizeLimit() >> 20) + 1)
                  .arg(EditorFileSizeLimit() >> 20)},
    };
    for (const auto &c : cases) {
        QElapsedTimer timer;
        timer.start();
        const QString error = ErrorOf([&] { m_store->Open(c.file); });
        EXPECT_LT(timer.elapsed(), 2000) << c.file.toStdString();
        const QString named = "Cannot open file \"" + QDir::toNativeSeparators(c.file) + "\". ";
        EXPECT_TRUE(error.startsWith(named + c.reason)) << error.toStdString();
        EXPECT_TRUE(error.endsWith(". The word list in the editor was not changed.")) << error.toStdString();
        EXPECT_EQ(m_words->Lines().mid(0, 32), list);
        EXPECT_FALSE(m_store->WordsChanged());

        const WordFileStore::Outcome saved = SaveAll();
        EXPECT_FALSE(saved.failure) << saved.failure->toStdString();
        EXPECT_FALSE(saved.notice);
        EXPECT_EQ(ReadBytes(WordFile()), stored);
        EXPECT_EQ(Backups(), QStringList());
    }
}

// Every descriptor of the process taken, as a flood of connections would take them;
// given back at the end of the scope.
class DescriptorsTaken
{
public:
    DescriptorsTaken()
    {
        ::getrlimit(RLIMIT_NOFILE, &m_limit);
        rlimit lower = m_limit;
        lower.rlim_cur = std::min<rlim_t>(m_limit.rlim_cur, 1024);
        ::setrlimit(RLIMIT_NOFILE, &lower);
        for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
            m_taken.push_back(fd);
        m_error = errno;
    }
    ~DescriptorsTaken()
    {
        for (const int fd : m_taken)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &m_limit);
    }
    int Error() const { return m_error; }

private:
    rlimit m_limit{};
    std::vector<int> m_taken;
    int m_error = 0;
};

// With no descriptor left the save can open neither file: both are kept whole, nothing
// is set aside, the edit stays and is saved once descriptors are free again.
TEST_F(WordFileStoreTest, NoDescriptorLeftKeepsBothFilesAndTheEdit)
{
    WriteList("kwords.rtf", {"mine#1"});
    WriteBytes("kmnt.ini", "[TrBars]\nTrBars1=2\n");
    const QByteArray list = ReadBytes(WordFile());
    const QByteArray settings = ReadBytes(IniPath());
    m_store->FirstLoad();
    m_words->SetLines({"mine#1", "typed#2"});

    WordFileStore::Outcome outcome;
    {
        const DescriptorsTaken taken;
        ASSERT_EQ(taken.Error(), EMFILE);
        outcome = SaveAll();
    }
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure, "Unable to write to " + QDir::toNativeSeparators(IniPath()) + ".\nToo many open files\n\n"
                                    + "Cannot open file \"" + QDir::toNativeSeparators(WordFile())
                                    + "\". Too many open files. The file was left as it is and nothing was written over it.");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              (QStringList{"kmnt.ini", "kwords.rtf"}));
    EXPECT_EQ(ReadBytes(WordFile()), list);
    EXPECT_EQ(ReadBytes(IniPath()), settings);
    EXPECT_TRUE(m_store->WordsChanged());

    EXPECT_FALSE(SaveAll().failure);
    EXPECT_EQ(ReadWordFile(WordFile()), (QStringList{"mine#1", "typed#2"}));
    EXPECT_EQ(IniFile(IniPath()).ReadInteger("TrBars", "TrBars1", 0), 7);
    EXPECT_EQ(Backups(), QStringList());
}

// The first save after an Open keeps the list it replaces, in the rotation; later saves
// of the same list keep nothing more.
TEST_F(WordFileStoreTest, FirstSaveAfterAnOpenKeepsTheReplacedList)
{
    WriteList("kwords.rtf", Entries("a", 3));
    const QByteArray first = ReadBytes(WordFile());
    m_store->FirstLoad();

    m_store->Open(WriteBytes("b.txt", "b#1\nb#2\n"));
    EXPECT_TRUE(m_store->WordsChanged());
    EXPECT_FALSE(SaveAll().failure);
    EXPECT_EQ(ReadWordFile(WordFile()), (QStringList{"b#1", "b#2", ""}));
    EXPECT_EQ(ReadBytes(PathOf("kwords.rtf.bak")), first);
    const QByteArray second = ReadBytes(WordFile());

    m_store->Open(WriteBytes("c.csv", "c,1\n"));
    EXPECT_FALSE(SaveAll().failure);
    EXPECT_EQ(ReadBytes(PathOf("kwords.rtf.bak")), second);
    EXPECT_EQ(ReadBytes(PathOf("kwords.rtf.bak.1")), first);

    m_words->SetLines({"typed#1"});
    EXPECT_FALSE(SaveAll().failure);
    EXPECT_EQ(Backups(), (QStringList{"kwords.rtf.bak", "kwords.rtf.bak.1"}));

    // Opening the stored list itself replaces nothing.
    m_store->Open(WordFile());
    EXPECT_FALSE(m_store->WordsChanged());
    m_words->SetLines({"typed#2"});
    EXPECT_FALSE(SaveAll().failure);
    EXPECT_EQ(Backups(), (QStringList{"kwords.rtf.bak", "kwords.rtf.bak.1"}));
}

TEST_F(WordFileStoreTest, BackupsRotateAndSkipIdenticalAndEmptyVersions)
{
    const QString file = WordFile();
    WriteBytes("kwords.rtf", "current");
    for (int version = 1; version <= 6; ++version)
        EXPECT_EQ(Backups::Keep(file, "v" + QByteArray::number(version), false), PathOf("kwords.rtf.bak"));
    const struct
    {
        const char *name;
        QByteArray holds;
    } expected[] = {{"kwords.rtf.bak", "v6"},   {"kwords.rtf.bak.1", "v5"}, {"kwords.rtf.bak.2", "v4"},
                    {"kwords.rtf.bak.3", "v3"}, {"kwords.rtf.bak.4", "v2"}};
    const auto check = [&](const char *when) {
        EXPECT_EQ(Backups().size(), 5) << when;
        for (const auto &backup : expected)
            EXPECT_EQ(ReadBytes(PathOf(backup.name)), backup.holds) << backup.name << ' ' << when;
    };
    check("after six");

    // The newest again, and an empty version: nothing is written, nothing moves.
    EXPECT_EQ(Backups::Keep(file, "v6", false), QString());
    check("after the same version");
    EXPECT_EQ(Backups::Keep(file, QByteArray(), true), QString());
    check("after an empty version");

    // A folder in a backup's place is not ours: refused before anything moves.
    ASSERT_TRUE(QFile::remove(PathOf("kwords.rtf.bak.4")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("kwords.rtf.bak.4"));
    EXPECT_EQ(ErrorOf([&] { Backups::Keep(file, "v7", false); }),
              "Cannot create file \"" + QDir::toNativeSeparators(PathOf("kwords.rtf.bak.4")) + "\". Is a directory");
    EXPECT_EQ(ReadBytes(PathOf("kwords.rtf.bak")), "v6");
}

// The list only becomes a backup when it holds words: an emptied list saved over a full
// one, and then another, leaves the full one the newest backup.
TEST_F(WordFileStoreTest, EmptyListIsNeverKeptOverAFullOne)
{
    WriteList("kwords.rtf", Entries("full", 5));
    const QByteArray full = ReadBytes(WordFile());
    m_store->FirstLoad();
    // Cleared and saved: the list it replaced is kept.
    m_words->Clear();
    EXPECT_FALSE(SaveAll().failure);
    EXPECT_EQ(ReadWordFile(WordFile()), QStringList{""});
    EXPECT_EQ(ReadBytes(PathOf("kwords.rtf.bak")), full);
    // Cleared again after typing: only a list with words becomes a backup.
    m_words->SetLines({"x#1"});
    EXPECT_FALSE(SaveAll().failure);
    const QByteArray typed = ReadBytes(WordFile());
    m_words->SetLines({"  ", ""});
    EXPECT_FALSE(SaveAll().failure);
    EXPECT_EQ(ReadBytes(PathOf("kwords.rtf.bak")), typed);
    m_words->SetLines({"y#1"});
    EXPECT_FALSE(SaveAll().failure);
    EXPECT_EQ(Backups(), (QStringList{"kwords.rtf.bak", "kwords.rtf.bak.1"}));
    EXPECT_EQ(ReadBytes(PathOf("kwords.rtf.bak")), typed);
    EXPECT_EQ(ReadBytes(PathOf("kwords.rtf.bak.1")), full);
}

TEST_F(WordFileStoreTest, BackupKeepsTheModeAndOwnerOfTheList)
{
    WriteList("kwords.rtf", Entries("private", 2));
    ASSERT_EQ(::chmod(QFile::encodeName(WordFile()).constData(), 0600), 0);
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(::chown(QFile::encodeName(WordFile()).constData(), 65534, 65534), 0);
    ::umask(022);
    m_store->FirstLoad();
    m_store->Open(WriteBytes("new.txt", "n#1\n"));
    EXPECT_FALSE(SaveAll().failure);

    struct stat backup;
    ASSERT_EQ(::stat(QFile::encodeName(PathOf("kwords.rtf.bak")).constData(), &backup), 0);
    EXPECT_EQ(backup.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(backup.st_uid, 65534u);
        EXPECT_EQ(backup.st_gid, 65534u);
    }
    struct stat list;
    ASSERT_EQ(::stat(QFile::encodeName(WordFile()).constData(), &list), 0);
    EXPECT_EQ(list.st_mode & 07777, 0600u);
}

// Either file failing never keeps the other from being written; the failure names each
// file that failed with its reason.
TEST_F(WordFileStoreTest, SettingsAndListAreSavedIndependently)
{
    const struct
    {
        const char *name;
        bool iniFails;
        bool listFails;
    } cases[] = {{"settings fail", true, false}, {"list fails", false, true}, {"both fail", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_dir.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(m_dir.path()));
        MakeStore();
        m_store->FirstLoad();
        m_words->SetLines({"typed#1"});
        if (c.iniFails)
            ASSERT_TRUE(QDir(m_dir.path()).mkdir("kmnt.ini"));
        if (c.listFails)
            ASSERT_TRUE(QDir(m_dir.path()).mkdir("kwords.rtf"));

        const WordFileStore::Outcome outcome = SaveAll();
        QStringList failures;
        if (c.iniFails)
            failures.append("Unable to write to " + QDir::toNativeSeparators(IniPath()) + ".\nIs a directory");
        else
            EXPECT_EQ(IniFile(IniPath()).ReadInteger("TrBars", "TrBars1", 0), 7);
        if (c.listFails)
            failures.append("Cannot create file \"" + QDir::toNativeSeparators(WordFile()) + "\". Is a directory");
        else
            EXPECT_EQ(ReadWordFile(WordFile()), QStringList{"typed#1"});
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(*outcome.failure, failures.join("\n\n"));
    }
}

struct OutsideCase
{
    const char *name;
    bool userEdited;
    bool changedOutside;
    QStringList onDisk;   // after the save
    bool keptAside;       // the other version as kwords.rtf.bak, with a notice
};

class OutsideChangeTest : public WordFileStoreTest, public testing::WithParamInterface<OutsideCase>
{
};

TEST_P(OutsideChangeTest, ListIsWrittenOnlyWhenTheEditorChangedIt)
{
    const OutsideCase &c = GetParam();
    WriteList("kwords.rtf", {"stored#1"});
    m_store->FirstLoad();
    if (c.userEdited)
        m_words->SetLines({"user#1"});
    if (c.changedOutside)
        WriteList("kwords.rtf", {"outside#1"});
    const QByteArray before = ReadBytes(WordFile());

    const WordFileStore::Outcome outcome = SaveAll();
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(ReadWordFile(WordFile()), c.onDisk);
    if (!c.userEdited)
        EXPECT_EQ(ReadBytes(WordFile()), before);
    if (c.keptAside) {
        EXPECT_EQ(ReadBytes(PathOf("kwords.rtf.bak")), before);
        EXPECT_EQ(outcome.notice, WordFileStore::KeptAsideNotice(PathOf("kwords.rtf.bak")));
    } else {
        EXPECT_EQ(Backups(), QStringList());
        EXPECT_FALSE(outcome.notice);
    }
    // The next save finds the file as this program left it: nothing more happens.
    const WordFileStore::Outcome again = SaveAll();
    EXPECT_FALSE(again.notice);
    EXPECT_EQ(ReadWordFile(WordFile()), c.onDisk);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutsideChangeTest, testing::Values(
    OutsideCase{"NothingChanged", false, false, {"stored#1"}, false},
    OutsideCase{"OnlyOutside", false, true, {"outside#1"}, false},
    OutsideCase{"OnlyUser", true, false, {"user#1"}, false},
    OutsideCase{"Both", true, true, {"user#1"}, true}),
    [](const testing::TestParamInfo<OutsideCase> &info) { return std::string(info.param.name); });

// Replaced the way sync tools and editors save: a new file renamed over the old one.
void ReplaceAtomically(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + ".sync-tmp";
    QFile file(temporary);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
}

// True when the store said the file changed within the time.
bool ChangeSeen(WordFileStore &store, int ms = 3000)
{
    QEventLoop loop;
    bool seen = false;
    const auto connection = QObject::connect(&store, &WordFileStore::ChangedOnDisk, &loop, [&] {
        seen = true;
        loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return seen;
}

TEST_F(WordFileStoreTest, WatchFollowsReplacementsAndReloadsAnUneditedList)
{
    WriteList("kwords.rtf", {"first#1"});
    m_store->FirstLoad();
    m_store->Watch();

    // Twice: after a rename the watch must follow the new file.
    for (const char *text : {"second#2", "third#3"}) {
        ReplaceAtomically(WordFile(), WriteRtfParagraphs({text}));
        ASSERT_TRUE(ChangeSeen(*m_store)) << text;
        EXPECT_TRUE(m_store->Reload());
        EXPECT_EQ(m_words->Lines().value(0), QString::fromLatin1(text));
        EXPECT_FALSE(m_store->WordsChanged());
    }

    // Its own save is no change.
    m_words->SetLines({"typed#4"});
    EXPECT_FALSE(SaveAll().failure);
    EXPECT_FALSE(ChangeSeen(*m_store, 600));

    // With the user's changes in the editor the file is not read; the save keeps it aside.
    m_words->SetLines({"typed#5"});
    ReplaceAtomically(WordFile(), WriteRtfParagraphs({"outside#6"}));
    ASSERT_TRUE(ChangeSeen(*m_store));
    EXPECT_FALSE(m_store->Reload());
    EXPECT_EQ(m_words->Lines().value(0), "typed#5");
    const WordFileStore::Outcome outcome = SaveAll();
    EXPECT_TRUE(outcome.notice);
    EXPECT_EQ(ReadWordFile(WordFile()), QStringList{"typed#5"});
    EXPECT_EQ(ReadWordFile(PathOf("kwords.rtf.bak")), QStringList{"outside#6"});
}

// Deleted from outside while the editor holds it: the next save puts it back.
TEST_F(WordFileStoreTest, ListDeletedFromOutsideIsWrittenAgain)
{
    WriteList("kwords.rtf", {"stored#1"});
    m_store->FirstLoad();
    ASSERT_TRUE(QFile::remove(WordFile()));
    EXPECT_FALSE(SaveAll().failure);
    EXPECT_EQ(ReadWordFile(WordFile()), QStringList{"stored#1"});
    EXPECT_EQ(Backups(), QStringList());
}

TEST_F(WordFileStoreTest, FolderInTheListsPlacePromisesNoBackup)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("kwords.rtf"));
    const QString error = ErrorOf([&] { m_store->FirstLoad(); });
    EXPECT_NE(error, "no error");
    EXPECT_FALSE(error.contains(".bak")) << error.toStdString();
}

TEST_F(WordFileStoreTest, NoWritableFolderSaysOnceThatNothingIsSaved)
{
    m_store = std::make_unique<WordFileStore>(FilesLocation{PathOf("nowhere/"), QString(), false}, *m_words);
    m_store->FirstLoad();
    m_words->SetLines({"typed#1"});
    const WordFileStore::Outcome first = SaveAll();
    ASSERT_TRUE(first.failure);
    EXPECT_TRUE(first.failure->startsWith("Nothing will be saved")) << first.failure->toStdString();
    EXPECT_FALSE(SaveAll().failure);
    EXPECT_FALSE(QFileInfo::exists(PathOf("nowhere")));
}

// An installed copy never writes beside itself: only a folder of the user's own outside
// the system's folders is a portable copy's. The files then go to the configuration
// folder, read from beside the program while missing there.
TEST_F(WordFileStoreTest, OnlyTheUsersOwnFolderOutsideTheSystemIsPortable)
{
    if (::geteuid() != 0)
        CANNOT_RUN_HERE("a folder of another user's needs root to make");
    const QString config = PathOf("config");
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    const QString own = PathOf("own");
    const QString others = PathOf("others");
    ASSERT_TRUE(QDir().mkpath(own));
    ASSERT_TRUE(QDir().mkpath(others));
    ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
    ASSERT_TRUE(QFile::link("/usr/lib", PathOf("linked")));
    const struct
    {
        QString folder;
        bool portable;
    } cases[] = {
        {own, true},
        {others, false},          // writable for root, still someone else's copy
        {"/usr/bin", false},      // root running the installed program
        {"/usr/local/bin", false},
        {"/opt/keminta", false},
        {"/bin", false},
        {"/sbin", false},
        {"/lib/keminta", false},
        {PathOf("linked"), false},   // the system's folder by another name
    };
    for (const auto &c : cases) {
        const FilesLocation location = FilesLocationFor(c.folder);
        EXPECT_EQ(location.dir, c.portable ? c.folder + '/' : config + "/Keminta/") << c.folder.toStdString();
        EXPECT_EQ(location.seedDir, c.portable ? QString() : c.folder + '/') << c.folder.toStdString();
        EXPECT_TRUE(location.writable) << c.folder.toStdString();
    }
    EXPECT_EQ(QDir(others).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_FALSE(QFileInfo::exists("/usr/bin/kmnt.ini"));
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(SystemReason, CommonReasonsFollowTheInterfaceLanguage)
{
    const struct
    {
        int error;
        const char *english;
        const char *russian;
    } cases[] = {{ENOSPC, "No space left on device", "На устройстве не осталось свободного места"},
                 {EROFS, "Read-only file system", "Файловая система доступна только для чтения"},
                 {EACCES, "Permission denied", "Отказано в доступе"},
                 {ENOENT, "No such file or directory", "Нет такого файла или каталога"}};
    for (const auto &c : cases) {
        SetReasonLanguage(false);
        EXPECT_EQ(SystemReason(c.error), QString::fromUtf8(c.english));
        EXPECT_EQ(InInterfaceLanguage(QString::fromUtf8(c.russian)), QString::fromUtf8(c.english));
        SetReasonLanguage(true);
        EXPECT_EQ(SystemReason(c.error), QString::fromUtf8(c.russian));
        EXPECT_EQ(InInterfaceLanguage(QString::fromUtf8(c.english)), QString::fromUtf8(c.russian));
    }
    EXPECT_EQ(InInterfaceLanguage("Existing file /x/kmnt.ini is not writable"),
              QString::fromUtf8("Отказано в доступе"));
    EXPECT_EQ(InInterfaceLanguage("Filename refers to a directory"), QString::fromUtf8("Это каталог"));
    EXPECT_EQ(InInterfaceLanguage("Something rare"), "Something rare");
    SetReasonLanguage(false);
}

TEST_F(WordFileStoreTest, SaveErrorsGiveTheReasonInTheInterfaceLanguage)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("kmnt.ini"));
    SetReasonLanguage(true);
    const WordFileStore::Outcome outcome = SaveAll();
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure,
              "Unable to write to " + QDir::toNativeSeparators(IniPath()) + QString::fromUtf8(".\nЭто каталог"));
}

// ---- As an ordinary user: permission bits count ----

// Where permission bits count, a test runs as an ordinary user: here when the tests run
// as one, else in a copy of this program started as "nobody" through setpriv.
class AsUser : public WordFileStoreTest
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0) {
            WordFileStoreTest::SetUp();
            return;
        }
        const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
        const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                              QFileInfo("/proc/self/exe").symLinkTarget(), filter});
        ASSERT_TRUE(run.waitForStarted()) << "no setpriv";
        ASSERT_TRUE(run.waitForFinished(60000));
        const QByteArray output = run.readAll();
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
        m_ranElsewhere = true;
    }

    // The body is for the ordinary user's run only.
    bool RanElsewhere() const { return m_ranElsewhere; }

private:
    bool m_ranElsewhere = false;
};

TEST_F(AsUser, ReadOnlySettingsFileMakesTheFolderAReadOnlyCopy)
{
    if (RanElsewhere())
        return;
    const QString program = PathOf("program");
    const QString config = PathOf("config");
    ASSERT_TRUE(QDir().mkpath(program));
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    WriteBytes("program/kmnt.ini", "[TrBars]\nTrBars3=300\n");
    WriteBytes("program/kwords.rtf", WriteRtfParagraphs({"kept#1"}));

    const FilesLocation writable = FilesLocationFor(program);
    EXPECT_EQ(writable.dir, program + '/');

    ASSERT_EQ(::chmod(QFile::encodeName(program + "/kmnt.ini").constData(), 0444), 0);
    const FilesLocation copy = FilesLocationFor(program);
    EXPECT_EQ(copy.dir, config + "/Keminta/");
    EXPECT_EQ(copy.seedDir, program + '/');
    EXPECT_TRUE(copy.writable);
    EXPECT_EQ(copy.ReadPath("kmnt.ini"), program + "/kmnt.ini");

    // Nowhere to write at all: neither the program's folder nor the configuration's.
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0555), 0);
    qputenv("XDG_CONFIG_HOME", "/proc/keminta-nowhere");
    EXPECT_FALSE(FilesLocationFor(program).writable);
    ::chmod(QFile::encodeName(program).constData(), 0755);
    qunsetenv("XDG_CONFIG_HOME");
}

// The settings file read-only in the folder the files are saved in: the list is saved,
// the error says why the settings were not.
TEST_F(AsUser, ReadOnlySettingsFileDoesNotKeepTheListFromBeingSaved)
{
    if (RanElsewhere())
        return;
    WriteBytes("kmnt.ini", "[TrBars]\nTrBars1=2\n");
    ASSERT_EQ(::chmod(QFile::encodeName(IniPath()).constData(), 0444), 0);
    m_store->FirstLoad();
    for (const QString typed : {"typed#1", "typed#2"}) {
        m_words->SetLines({typed});
        const WordFileStore::Outcome outcome = SaveAll();
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(*outcome.failure,
                  "Unable to write to " + QDir::toNativeSeparators(IniPath()) + ".\nPermission denied");
        EXPECT_EQ(ReadWordFile(WordFile()), QStringList{typed});
    }
}

// A list that cannot be read at the first load stays as it is: a save does not write
// over it while it cannot be read, and says so; once readable it is kept as the backup.
TEST_F(AsUser, UnreadableListIsNeverWrittenOver)
{
    if (RanElsewhere())
        return;
    WriteList("kwords.rtf", {"mine#1"});
    const QByteArray mine = ReadBytes(WordFile());
    ASSERT_EQ(::chmod(QFile::encodeName(WordFile()).constData(), 0), 0);
    const QString named = "Cannot open file \"" + QDir::toNativeSeparators(WordFile()) + "\". Permission denied. ";
    const QString note = "The file was left as it is and nothing was written over it.";
    EXPECT_EQ(ErrorOf([&] { m_store->FirstLoad(); }), named + note);
    EXPECT_FALSE(SaveAll().failure);   // nothing typed: nothing to write

    m_words->SetLines({"typed#1"});
    for (int attempt = 0; attempt < 2; ++attempt) {
        const WordFileStore::Outcome outcome = SaveAll();
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(*outcome.failure, named + note);
    }
    EXPECT_EQ(QDir(m_dir.path()).entryList({"kwords*"}, QDir::Files), QStringList{"kwords.rtf"});
    ASSERT_EQ(::chmod(QFile::encodeName(WordFile()).constData(), 0600), 0);
    EXPECT_EQ(ReadBytes(WordFile()), mine);

    const WordFileStore::Outcome outcome = SaveAll();
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(ReadWordFile(WordFile()), QStringList{"typed#1"});
    EXPECT_EQ(ReadBytes(PathOf("kwords.rtf.bak")), mine);
}

// Both files unreadable at the save (taken away after the start): both are kept whole,
// the edit stays in the editor and is saved once they can be read again.
TEST_F(AsUser, FilesThatCannotBeReadAtTheSaveAreKeptWithTheEdit)
{
    if (RanElsewhere())
        return;
    WriteList("kwords.rtf", {"mine#1"});
    WriteBytes("kmnt.ini", "[TrBars]\nTrBars1=2\n");
    const QByteArray list = ReadBytes(WordFile());
    const QByteArray settings = ReadBytes(IniPath());
    m_store->FirstLoad();
    m_words->SetLines({"mine#1", "typed#2"});
    for (const QString &file : {WordFile(), IniPath()})
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0), 0);

    const WordFileStore::Outcome outcome = SaveAll();
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(*outcome.failure, "Unable to write to " + QDir::toNativeSeparators(IniPath()) + ".\nPermission denied\n\n"
                                    + "Cannot open file \"" + QDir::toNativeSeparators(WordFile())
                                    + "\". Permission denied. The file was left as it is and nothing was written over it.");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files, QDir::Name), (QStringList{"kmnt.ini", "kwords.rtf"}));
    for (const QString &file : {WordFile(), IniPath()})
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_EQ(ReadBytes(WordFile()), list);
    EXPECT_EQ(ReadBytes(IniPath()), settings);
    EXPECT_TRUE(m_store->WordsChanged());

    EXPECT_FALSE(SaveAll().failure);
    EXPECT_EQ(ReadWordFile(WordFile()), (QStringList{"mine#1", "typed#2"}));
    EXPECT_EQ(IniFile(IniPath()).ReadInteger("TrBars", "TrBars1", 0), 7);
}

} // namespace
