// How the settings window keeps the user's files through the ways a run goes wrong or
// ends: a failed Open, a read-only program folder, the window manager's close and
// maximise buttons, an Exit whose save fails, a settings file that cannot be written at
// the first tick, a list another program replaces.
#include "AppError.h"
#include "Dialogs.h"
#include "ErrorBox.h"
#include "IniFile.h"
#include "SettingsControls.h"
#include "TrayFixture.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WordFileLines.h"
#include "WordListFile.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMenu>
#include <QSlider>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

class TestLifecycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failedOpenLeavesEditorAndList_data();
    void failedOpenLeavesEditorAndList();
    void clearedListSavesWithCopy();
    void readOnlyCopyStartsFromFilesBesideIt();
    void ownFilesWinOverThoseBesideTheProgram();
    void windowManagerCloseHides();
    void windowManagerCloseWithFailingSaveStays();
    void applicationQuitCloses();
    void maximiseDoesNothing();
    void failedExitStaysReachableAndSecondExitEnds();
    void firstTickWithUnwritableSettingsStopsNothingElse();
    void listReplacedElsewhereIsReadAndTheCardKeepsItsEntry();

private:
    void Create();
    QString FilePath(const QString &name) const { return m_dir->filePath(name); }
    static void Write(const QString &path, const QByteArray &bytes);
    static QByteArray Read(const QString &path);
    void OpenUnreadable(QString &message);

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_beside;   // a read-only program's folder
    std::unique_ptr<Trainer> m_trainer;
    TForm1 *m_form = nullptr;
    TForm2 *m_card = nullptr;
    QStringList m_errors;
};

void TestLifecycle::initTestCase()
{
    InstallTray();
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    qputenv("HOME", m_config.path().toLocal8Bit());
    Dialogs::SetScripted(true);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qobject.connect.warning=false"));
    SetErrorBoxSink([this](const QString &message) { m_errors.append(message); });
}

void TestLifecycle::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_beside = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid() && m_beside->isValid());
    TForm1::SetProgramDirOverride(m_dir->path());
    m_errors.clear();
    Dialogs::ClearQueuedAnswers();
}

void TestLifecycle::Create()
{
    m_trainer = std::make_unique<Trainer>();
    m_form = &m_trainer->SettingsWindow();
    m_card = &m_trainer->Card();
    m_card->Timer1->stop();   // ticks run only when a test asks for them
}

void TestLifecycle::cleanup()
{
    QCOMPARE(Dialogs::QueuedAnswers(), 0);
    QCOMPARE(Dialogs::TakeInformed(), QStringList());
    m_trainer.reset();
    m_form = nullptr;
    m_card = nullptr;
    TForm1::SetProgramDirOverride(QString());
    m_dir.reset();
    m_beside.reset();
}

void TestLifecycle::Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray TestLifecycle::Read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Open picks "other.rtf", a folder in a file's place that cannot be read; the error it
// must raise leaves its words in `message`.
void TestLifecycle::OpenUnreadable(QString &message)
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("other.rtf")));
    Dialogs::SetNextOpenFile(FilePath(QStringLiteral("other.rtf")));
    try {
        m_form->Button2Click();
        QFAIL("no error");
    } catch (const AppError &error) {
        message = error.Message();
    }
}

namespace {
const QByteArray StoredList = "{\\rtf1 cat#\\u1082?\\u1086?\\u1096?\\u1082?\\u1072?\\par dog#dog\\par}";
} // namespace

void TestLifecycle::failedOpenLeavesEditorAndList_data()
{
    QTest::addColumn<int>("saveBy");
    QTest::newRow("save button") << int(SaveBy::Button);
    QTest::newRow("hide") << int(SaveBy::Hide);
    QTest::newRow("exit") << int(SaveBy::Exit);
}

void TestLifecycle::failedOpenLeavesEditorAndList()
{
    QFETCH(int, saveBy);
    Write(FilePath(QStringLiteral("kwords.rtf")), StoredList);
    Create();
    m_form->show();
    m_form->FirstLoad();
    QCOMPARE(m_form->Words().Count(), 2);

    // A file that cannot be read (a folder in its place): the editor keeps the list.
    QString message;
    OpenUnreadable(message);
    if (QTest::currentTestFailed())
        return;
    const QString other = QDir::toNativeSeparators(FilePath(QStringLiteral("other.rtf")));
    QVERIFY2(message.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(other)), qPrintable(message));
    QVERIFY2(message.endsWith(QStringLiteral(". The word list in the editor was not changed.")), qPrintable(message));
    QCOMPARE(m_form->Words().Count(), 2);

    // Nothing changed, so nothing is written and nothing is kept aside.
    SaveWordsBy(*m_form, SaveBy(saveBy));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_errors.isEmpty());
    QCOMPARE(Read(FilePath(QStringLiteral("kwords.rtf"))), StoredList);
    QVERIFY(!QFile::exists(FilePath(QStringLiteral("kwords.rtf.bak"))));

    m_form->Words().SetLines({QStringLiteral("typed#later")});
    m_form->Button1Click();
    QVERIFY(!QFile::exists(FilePath(QStringLiteral("kwords.rtf.bak"))));
    QCOMPARE(ReadWordFile(FilePath(QStringLiteral("kwords.rtf"))), QStringList{QStringLiteral("typed#later")});
}

void TestLifecycle::clearedListSavesWithCopy()
{
    Write(FilePath(QStringLiteral("kwords.rtf")), StoredList);
    Create();
    m_form->FirstLoad();
    Dialogs::SetNextAnswer(true);
    m_form->Button3Click();
    m_form->HideItemClick();
    QVERIFY(ReadWordFile(FilePath(QStringLiteral("kwords.rtf"))).join(QString()).isEmpty());
    // The list a Clear replaced is kept; the empty list itself never becomes a backup.
    QCOMPARE(Read(FilePath(QStringLiteral("kwords.rtf.bak"))), StoredList);
    QVERIFY(QFile::remove(FilePath(QStringLiteral("kwords.rtf.bak"))));

    // A failed Open without a stored list has nothing to keep and says nothing of it.
    QVERIFY(QFile::remove(FilePath(QStringLiteral("kwords.rtf"))));
    QString message;
    OpenUnreadable(message);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(!message.contains(QStringLiteral("kwords.rtf.bak")), qPrintable(message));
    m_form->Button1Click();
    QVERIFY(!QFile::exists(FilePath(QStringLiteral("kwords.rtf.bak"))));
}

void TestLifecycle::readOnlyCopyStartsFromFilesBesideIt()
{
    const QString iniBeside = m_beside->filePath(QStringLiteral("kmnt.ini"));
    const QString wordsBeside = m_beside->filePath(QStringLiteral("kwords.rtf"));
    const QByteArray ini = "; mine\n[TrBars]\nTrBars3=300\n[Mine]\nkept=1\n";
    Write(iniBeside, ini);
    Write(wordsBeside, StoredList);
    TForm1::SetProgramDirOverride(m_dir->path(), m_beside->path());
    Create();
    QCOMPARE(Ui(*m_form).TrackBar3()->value(), 300);
    m_form->FirstLoad();
    QCOMPARE(m_form->Words().Count(), 2);

    Ui(*m_form).TrackBar1()->setValue(7);
    m_form->HideItemClick();
    // Saved in the configuration folder, with what the file beside the program held.
    const IniFile saved(FilePath(QStringLiteral("kmnt.ini")));
    QCOMPARE(saved.ReadInteger("TrBars", "TrBars3", 0), 300);
    QCOMPARE(saved.ReadInteger("TrBars", "TrBars1", 0), 7);
    QCOMPARE(saved.ReadInteger("Mine", "kept", 0), 1);
    QVERIFY(saved.ToBytes().startsWith("; mine\n"));
    QCOMPARE(ReadWordFile(FilePath(QStringLiteral("kwords.rtf"))).size(), 2);
    QVERIFY(!QFile::exists(FilePath(QStringLiteral("kwords.rtf.bak"))));
    // The read-only folder is never written.
    QCOMPARE(Read(iniBeside), ini);
    QCOMPARE(Read(wordsBeside), StoredList);
    QCOMPARE(QDir(m_beside->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QVERIFY(m_errors.isEmpty());
}

void TestLifecycle::ownFilesWinOverThoseBesideTheProgram()
{
    Write(m_beside->filePath(QStringLiteral("kmnt.ini")), "[TrBars]\nTrBars3=300\n");
    Write(m_beside->filePath(QStringLiteral("kwords.rtf")), StoredList);
    Write(FilePath(QStringLiteral("kmnt.ini")), "[TrBars]\nTrBars3=500\n");
    Write(FilePath(QStringLiteral("kwords.rtf")), "{\\rtf1 own#list\\par}");
    TForm1::SetProgramDirOverride(m_dir->path(), m_beside->path());
    Create();
    QCOMPARE(Ui(*m_form).TrackBar3()->value(), 500);
    m_form->FirstLoad();
    QCOMPARE(m_form->Words().Lines(), QStringList{QStringLiteral("own#list")});
    m_form->HideItemClick();
    QVERIFY(!QFile::exists(FilePath(QStringLiteral("kwords.rtf.bak"))));
}

void TestLifecycle::windowManagerCloseHides()
{
    Create();
    m_form->show();
    m_form->FirstLoad();
    m_form->Words().SetLines({QStringLiteral("typed#before close")});
    QVERIFY(!m_form->close());
    QVERIFY(!m_form->isVisible());
    QVERIFY(Ui(*m_form).TrayIcon()->isVisible());
    QVERIFY(QFile::exists(FilePath(QStringLiteral("kmnt.ini"))));
    QCOMPARE(ReadWordFile(FilePath(QStringLiteral("kwords.rtf"))),
             QStringList{QStringLiteral("typed#before close")});

    // Exit still ends: the window closes for good.
    m_form->RestoreItemClick();
    Ui(*m_form).N1()->trigger();
    QVERIFY(!m_form->isVisible());
    QVERIFY(!Ui(*m_form).TrayIcon()->isVisible());
    QVERIFY(m_errors.isEmpty());
}

void TestLifecycle::windowManagerCloseWithFailingSaveStays()
{
    Create();
    m_form->show();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kmnt.ini")));
    QVERIFY(!m_form->close());
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_errors, QStringList{QStringLiteral("Unable to write to ") + m_form->IniFilePath()
                                   + QString::fromUtf8(".\nЭто каталог.")});
}

void TestLifecycle::applicationQuitCloses()
{
    Create();
    m_form->show();
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(qApp, &quit);
    QVERIFY(!m_form->isVisible());
    // The session's end saved already, when it asked for it.
    QVERIFY(!QFile::exists(FilePath(QStringLiteral("kmnt.ini"))));
}

void TestLifecycle::maximiseDoesNothing()
{
    Create();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    const QSize size = m_form->size();
    m_form->setWindowState(Qt::WindowMaximized);
    QTRY_VERIFY(!(m_form->windowState() & Qt::WindowMaximized));
    QCOMPARE(m_form->size(), size);
    QVERIFY(m_form->isVisible());
}

void TestLifecycle::failedExitStaysReachableAndSecondExitEnds()
{
    Create();
    m_form->HideItemClick();
    QVERIFY(!m_form->isVisible());
    QVERIFY(QFile::remove(FilePath(QStringLiteral("kmnt.ini"))));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kmnt.ini")));
    const QString error =
        QStringLiteral("Unable to write to ") + m_form->IniFilePath() + QString::fromUtf8(".\nЭто каталог.");

    Ui(*m_form).N1()->trigger();
    QCOMPARE(m_errors, QStringList{error});
    QVERIFY(m_form->isVisible());
    QVERIFY(Ui(*m_form).TrayIcon()->isVisible());

    // The window manager's close still hides (and fails the same way) rather than end.
    QVERIFY(!m_form->close());
    QVERIFY(m_form->isVisible());

    Ui(*m_form).N1()->trigger();
    QCOMPARE(m_errors, (QStringList{error, error, error}));
    QVERIFY(!m_form->isVisible());
    QVERIFY(!Ui(*m_form).TrayIcon()->isVisible());
}

void TestLifecycle::firstTickWithUnwritableSettingsStopsNothingElse()
{
    Write(FilePath(QStringLiteral("kwords.rtf")), StoredList);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kmnt.ini")));
    Create();
    m_form->show();

    m_card->Engine().CardTick();   // the first tick: Hide, then the list
    QCOMPARE(m_errors.size(), 1);
    QVERIFY2(m_errors[0].startsWith(QStringLiteral("Unable to write to ") + m_form->IniFilePath() + ".\n"),
             qPrintable(m_errors[0]));
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->Words().Count(), 2);
    QCOMPARE(m_card->Label1->text().toLower(), QStringLiteral("cat"));
    QVERIFY(m_card->Timer1->isActive());

    // The card goes on; the error is not shown again.
    for (const char *caption : {"cat\nкошка", "dog", "dog\ndog"}) {
        m_card->Engine().CardTick();
        QCOMPARE(m_card->Label1->text().toLower(), QString::fromUtf8(caption));
    }
    QCOMPARE(m_errors.size(), 1);

    // Save works on the list that was loaded.
    m_form->Words().SetLines({QStringLiteral("typed#1")});
    m_form->Button1Click();
    QCOMPARE(ReadWordFile(FilePath(QStringLiteral("kwords.rtf"))), QStringList{QStringLiteral("typed#1")});
}

void TestLifecycle::listReplacedElsewhereIsReadAndTheCardKeepsItsEntry()
{
    const auto rtf = [](const QStringList &lines) {
        QByteArray bytes = "{\\rtf1 ";
        for (const QString &line : lines)
            bytes += line.toLatin1() + "\\par ";
        return bytes + "}";
    };
    const auto replace = [&](const QStringList &lines) {
        const QString temporary = FilePath(QStringLiteral("kwords.rtf.sync"));
        Write(temporary, rtf(lines));
        QVERIFY(QFile::remove(FilePath(QStringLiteral("kwords.rtf"))));
        QVERIFY(QFile::rename(temporary, FilePath(QStringLiteral("kwords.rtf"))));
    };
    Write(FilePath(QStringLiteral("kwords.rtf")), rtf({"a#1", "b#2", "c#3"}));
    Create();
    m_form->FirstLoad();
    m_card->Engine().SetCurrentIndex(1);   // on "b"

    // Lines added before it: the card follows its entry.
    replace({"new#0", "a#1", "b#2", "c#3"});
    QTRY_COMPARE(m_form->Words().Line(0), QStringLiteral("new#0"));
    QCOMPARE(m_card->Engine().CurrentIndex(), 2);

    // Its entry gone: the card stays where it was.
    replace({"x#1", "y#2", "z#3"});
    QTRY_COMPARE(m_form->Words().Line(0), QStringLiteral("x#1"));
    QCOMPARE(m_card->Engine().CurrentIndex(), 2);

    // With the user's changes in the editor nothing is read.
    m_form->Words().SetLines({QStringLiteral("mine#1")});
    replace({"other#1"});
    QTest::qWait(600);
    QCOMPARE(m_form->Words().Lines(), QStringList{QStringLiteral("mine#1")});
    QVERIFY(m_errors.isEmpty());
}

// The program's own application class: its quit is what tells the settings window that
// a close is to go through.
int main(int argc, char *argv[])
{
    KemintaApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestLifecycle test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_lifecycle.moc"
