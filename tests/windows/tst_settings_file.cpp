// The files the settings window saves: the settings file, and the word list file with
// the copy kept aside when another program changed it; on Hide, on Exit and on demand.
#include "AppError.h"
#include "Dialogs.h"
#include "SettingsControls.h"
#include "SettingsFixture.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"
#include "WordFileLines.h"
#include "WordListFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSystemTrayIcon>
#include <QTest>

class TestSettingsFile : public SettingsWindowFixture
{
    Q_OBJECT

private slots:
    void saveIniFromNothing();
    void saveIniKeepsLanguageAndSignedValues();
    void saveIniFailureNamesTheFile();
    void saveRefusedBeforeFirstLoad();
    void firstLoadAndSaveRoundTrip();
    void failedFirstLoadKeepsStoredWordsAside();
    void backupThatCannotBeMadeStopsTheSave();
    void outsideChangeKeptAside_data();
    void outsideChangeKeptAside();
    void outsideChangeNotOverwrittenWithoutItsCopy();
    void hideSavesWordsOnlyAfterFirstLoad();
    void closeSavesSettingsAndWords();
    void closeWithUnwritableSettingsKeepsRunning();
};

void TestSettingsFile::saveIniFromNothing()
{
    m_form->saveIni();
    // The whole file is compared, so an added, dropped or reordered key fails the test. Colours
    // are written as signed 32-bit decimals: 0x00C0DCC0 is 12639424, while 0xFF000008 has its top
    // bit set and becomes -16777208.
    const QStringList expected = {
        "[TrBars]",       "TrBars1=1",     "TrBars2=1",        "TrBars3=200",   "TrBars4=50",
        "[Combos]",       "Comb1=1",       "Comb2=0",          "Comb3=0",       "Comb4=0",
        "[Fon]",          "FonCol=12639424", "BordCol=32768",
        "[Font1]",        "FontCol=-16777208", "size=14",      "CharSet=1",     "Style=0",
        "[Font2]",        "FontCol=-16777208", "size=14",      "CharSet=1",     "Style=0",
        "[Forma]",        "top=0",         "left=0",           "X=0",           "Y=0",
        "Check=0",        "Check1=0",      "Lng=2",
        "[var]",          "TekStr=0",
        "[Extra]",        "AwayMinutes=5", "PauseLocked=1",   "PauseFullScreen=1",
        "NewPerDay=20",   "Retention=90",
        "Speak=0",        "SpeakTerm=1",   "SpeakTranslation=1", "TermVoice=", "TranslationVoice=",
        "SpeechRate=0",   "LearnSteps=1m 10m", "RelearnSteps=10m", "DayStarts=4", "ReviewsPerDay=200",
        "SpacedPosition=0",
    };
    QCOMPARE(IniLines(), expected);
}

void TestSettingsFile::saveIniKeepsLanguageAndSignedValues()
{
    // A file that exists: keys are rewritten in place, foreign content stays.
    WriteBytes(QStringLiteral("kmnt.ini"), "[Forma]\r\nLng=2\r\nOwn=7\r\n[Mine]\r\nA=1\r\n");
    // Must turn the Lng=2 already in the file into Lng=1.
    m_form->LangEn();
    m_card->Timer1->stop();
    m_card->SetCardColor(0xFFFFFFu);
    // The top bit is set, so the signed form is -16777216 + 16 = -16777200; the card colour
    // 0xFFFFFF above stays positive at 16777215.
    m_card->SetBorderColor(0xFF000010u);
    m_card->move(33, 44);
    m_card->DragX = 5;
    m_card->DragY = -6;
    m_card->Engine().SetCurrentIndex(7);
    // No selection is a value of its own and has to be stored as -1, not skipped.
    Ui(*m_form).ComboBox3()->setCurrentIndex(-1);
    Ui(*m_form).TrackBar2()->setValue(9);
    m_form->saveIni();

    const QStringList lines = IniLines();
    // These lines may stand anywhere in the file; the failing one is printed. Position is checked
    // separately below.
    for (const char *line : {"Lng=1", "Own=7", "[Mine]", "A=1", "FonCol=16777215", "BordCol=-16777200",
                             "top=44", "left=33", "X=5", "Y=-6", "TekStr=7", "Comb3=-1", "TrBars2=9"})
        QVERIFY2(lines.contains(QString::fromLatin1(line)), line);
    // Lng keeps its place ahead of the foreign key Own, so the value was replaced where it stood,
    // and keys new to the section come after the existing ones.
    QCOMPARE(lines.mid(0, 3), (QStringList{"[Forma]", "Lng=1", "Own=7"}));
}

void TestSettingsFile::saveIniFailureNamesTheFile()
{
    // A folder of that name exists but can't be opened for writing, which makes the save fail
    // without touching permissions.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kmnt.ini")));
    try {
        m_form->saveIni();
        QFAIL("no error");
    } catch (const AppError &error) {
        // The reason on a line of its own, in the interface language (Russian at first).
        QCOMPARE(error.Message(), QStringLiteral("Unable to write to ") + m_form->IniFilePath()
                                      + QString::fromUtf8(".\nЭто каталог"));
    }
}

void TestSettingsFile::saveRefusedBeforeFirstLoad()
{
    // The editor holds a word, so the refusal comes from the missing load and not from an empty
    // list.
    m_form->Words().SetLines({QStringLiteral("typed#before")});
    try {
        // Called directly so that the exception comes straight to the catch below; a mouse click
        // would send it through Qt's event delivery.
        m_form->Button1Click();
        QFAIL("no error");
    } catch (const AppError &error) {
        QCOMPARE(error.Message(),
                 QStringLiteral("The word list has not been loaded yet; nothing was saved"));
    }
    // The refusal has to come before the file is opened, or an empty word file would be left
    // behind.
    QVERIFY(!QFile::exists(FilePath(QStringLiteral("kwords.rtf"))));
}

void TestSettingsFile::firstLoadAndSaveRoundTrip()
{
    WriteWordFile(FilePath(QStringLiteral("kwords.rtf")),
                  {QStringLiteral("cat#кошка"), QStringLiteral("été#лето")});
    // Text already in the editor must be replaced by the load, not added to: the count below is 2,
    // not 3.
    m_form->Words().SetLines({QStringLiteral("replaced#by the load")});
    m_form->FirstLoad();
    QVERIFY(!m_form->WordsPending());
    QVERIFY(m_form->WordsLoadedOk());
    QCOMPARE(m_form->Words().Count(), 2);
    QCOMPARE(m_form->Words().Line(1), QStringLiteral("été#лето"));

    m_form->Words().SetLines({QStringLiteral("new#новое")});
    QTest::mouseClick(Ui(*m_form).Button1(), Qt::LeftButton);
    // value(0) gives a null string for an empty list, so a save that wrote nothing fails the
    // comparison instead of stopping the program.
    QCOMPARE(ReadWordFile(FilePath(QStringLiteral("kwords.rtf"))).value(0), QStringLiteral("new#новое"));
    // The file on disk was still the one that had been loaded, so there was nothing to keep aside.
    QVERIFY(!QFile::exists(FilePath(QStringLiteral("kwords.rtf.bak"))));
}

void TestSettingsFile::failedFirstLoadKeepsStoredWordsAside()
{
    // The word file cannot be read at the first load (here: a folder in its place), and
    // is readable again by the time of the save.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kwords.rtf")));
    try {
        m_form->FirstLoad();
        QFAIL("no error");
    } catch (const AppError &error) {
        const QString path = QDir::toNativeSeparators(FilePath(QStringLiteral("kwords.rtf")));
        // Only the start is compared, because the system's own reason follows it.
        QVERIFY2(error.Message().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(path)),
                 qPrintable(error.Message()));
        // A folder is never kept as a backup: no promise of one.
        QVERIFY2(!error.Message().contains(QStringLiteral("kwords.rtf.bak")), qPrintable(error.Message()));
    }
    // A failed load still ends the waiting state. That is why the save below is allowed, unlike
    // one made before any load, but WordsLoadedOk stays false and the stored file has to be copied
    // first.
    QVERIFY(!m_form->WordsPending());
    QVERIFY(!m_form->WordsLoadedOk());

    // The folder gives way to a readable file, as if the trouble had passed; its words have never
    // been in the editor, so overwriting them without a copy would lose them.
    QVERIFY(QDir(m_dir->path()).rmdir(QStringLiteral("kwords.rtf")));
    const QByteArray stored = "{\\rtf1 stored#words\\par}";
    WriteBytes(QStringLiteral("kwords.rtf"), stored);
    m_form->Words().SetLines({QStringLiteral("typed#after")});

    m_form->Button1Click();
    QCOMPARE(ReadBytes(QStringLiteral("kwords.rtf.bak")), stored);
    QCOMPARE(ReadWordFile(FilePath(QStringLiteral("kwords.rtf"))).value(0), QStringLiteral("typed#after"));

    // Only the first save keeps a copy: later ones must not replace it.
    m_form->Words().SetLines({QStringLiteral("second#save")});
    // By now kwords.rtf holds typed#after, written by this program. Copying again would put that
    // in the backup and lose the stored words. Saving through Hide shows that the button and Hide
    // share this state.
    m_form->HideItemClick();
    QCOMPARE(ReadBytes(QStringLiteral("kwords.rtf.bak")), stored);
    QCOMPARE(ReadWordFile(FilePath(QStringLiteral("kwords.rtf"))).value(0), QStringLiteral("second#save"));
}

void TestSettingsFile::backupThatCannotBeMadeStopsTheSave()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kwords.rtf")));
    QVERIFY_THROWS_EXCEPTION(AppError, m_form->FirstLoad());
    QVERIFY(QDir(m_dir->path()).rmdir(QStringLiteral("kwords.rtf")));
    WriteBytes(QStringLiteral("kwords.rtf"), "{\\rtf1 stored\\par}");
    // A folder under the backup's name makes the copy fail while the word file itself stays
    // writable.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kwords.rtf.bak")));

    m_form->Words().SetLines({QStringLiteral("typed#1")});
    QVERIFY_THROWS_EXCEPTION(AppError, m_form->Button1Click());
    // The copy has to be made before the word file is opened for writing; in the other order the
    // stored words would already be gone when the copy fails.
    QCOMPARE(ReadBytes(QStringLiteral("kwords.rtf")), QByteArray("{\\rtf1 stored\\par}"));
}

namespace {
// What another program does to kwords.rtf while the list is in the editor.
enum class OutsideChange { None, Rewrite, RewriteSameSizeAndTime, Touch, Delete };
} // namespace

// The rows pin down what counts as an outside change: different contents do, a different time
// alone does not. The comparison is with what the program last loaded, saved or reopened.
void TestSettingsFile::outsideChangeKeptAside_data()
{
    QTest::addColumn<QByteArray>("atLoad");      // null: no file at the first load
    QTest::addColumn<bool>("savedBefore");       // the program saved once before the change
    // The two enums travel as int, a type QFETCH already knows, and are cast back in the test.
    QTest::addColumn<int>("change");
    QTest::addColumn<QByteArray>("written");     // what the other program wrote
    QTest::addColumn<bool>("reopened");          // the user opened kwords.rtf again after it
    QTest::addColumn<int>("saveBy");
    QTest::addColumn<bool>("keptAside");

    const QByteArray stored = "{\\rtf1 one#1\\par}";
    const QByteArray other = "{\\rtf1 two#2\\par}";   // the same size
    QTest::newRow("unchanged") << stored << false << int(OutsideChange::None) << QByteArray() << false
                     << int(SaveBy::Button) << false;
    // The new contents are plain text and not RTF; the copy has to take the bytes as they are,
    // without parsing them.
    QTest::newRow("rewritten") << stored << false << int(OutsideChange::Rewrite) << QByteArray("cat#кошка\n")
                     << false << int(SaveBy::Hide) << true;
    // Size and time both match the loaded file, so only a comparison of contents can notice this
    // change.
    QTest::newRow("same size and time") << stored << false << int(OutsideChange::RewriteSameSizeAndTime) << other
                              << false << int(SaveBy::Button) << true;
    // The reverse case: the time moves but the bytes don't, so no copy is wanted.
    QTest::newRow("only touched") << stored << false << int(OutsideChange::Touch) << QByteArray() << false
                        << int(SaveBy::Hide) << false;
    // With no file left there is nothing to copy, and the save simply creates it again.
    QTest::newRow("deleted") << stored << false << int(OutsideChange::Delete) << QByteArray() << false
                   << int(SaveBy::Button) << false;
    // Having found no file at the load is remembered too, so one that turns up later counts as
    // foreign.
    QTest::newRow("appeared while absent") << QByteArray() << false << int(OutsideChange::Rewrite) << other
                                 << false << int(SaveBy::Exit) << true;
    // The program's own save moves the point of comparison; the change is measured from that save,
    // not from the load.
    QTest::newRow("rewritten after our save") << stored << true << int(OutsideChange::Rewrite) << other << false
                                    << int(SaveBy::Hide) << true;
    // Opening the changed file again makes it the known version, so overwriting it loses nothing
    // the user hasn't seen.
    QTest::newRow("reopened after the change") << stored << false << int(OutsideChange::Rewrite) << other << true
                                     << int(SaveBy::Button) << false;
}

void TestSettingsFile::outsideChangeKeptAside()
{
    QFETCH(QByteArray, atLoad);
    QFETCH(bool, savedBefore);
    QFETCH(int, change);
    QFETCH(QByteArray, written);
    QFETCH(bool, reopened);
    QFETCH(int, saveBy);
    QFETCH(bool, keptAside);

    const QString wordFile = FilePath(QStringLiteral("kwords.rtf"));
    const QString backup = wordFile + QStringLiteral(".bak");
    // Null and empty differ here: an empty but non-null array would write an empty file, while
    // null leaves no file at all.
    if (!atLoad.isNull())
        WriteBytes(QStringLiteral("kwords.rtf"), atLoad);
    m_form->show();
    m_form->FirstLoad();
    // Holds for the row without a file as well: an absent word file is not a failed load.
    QVERIFY(m_form->WordsLoadedOk());
    if (savedBefore)
        m_form->Button1Click();

    switch (OutsideChange(change)) {
    case OutsideChange::None:
        break;
    case OutsideChange::Rewrite:
        WriteBytes(QStringLiteral("kwords.rtf"), written);
        break;
    case OutsideChange::RewriteSameSizeAndTime: {
        // Taken before the rewrite, since writing sets a new modification time that is then put
        // back.
        const QDateTime time = QFileInfo(wordFile).lastModified();
        WriteBytes(QStringLiteral("kwords.rtf"), written);
        QFile file(wordFile);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
        break;
    }
    case OutsideChange::Touch: {
        QFile file(wordFile);
        // ReadWrite leaves the contents alone; WriteOnly would truncate the file and turn the
        // touch into a rewrite.
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A full minute ahead, so the time differs even where file times are coarse.
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                 QFileDevice::FileModificationTime));
        break;
    }
    case OutsideChange::Delete:
        QVERIFY(QFile::remove(wordFile));
        break;
    }
    if (reopened) {
        // Supplies the answer in advance, so that the open command runs without a dialog on
        // screen.
        Dialogs::SetNextOpenFile(wordFile);
        m_form->Button2Click();
    }
    // Read after the change and just before the save: these are the bytes the backup must hold in
    // the rows that expect one.
    const QByteArray onDisk = ReadBytes(QStringLiteral("kwords.rtf"));

    m_form->Words().SetLines({QStringLiteral("typed#набрано")});
    SaveWordsBy(*m_form, SaveBy(saveBy));
    // A check that fails inside the helper returns only from the helper, so the test has to stop
    // itself here.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(ReadWordFile(wordFile), QStringList{QStringLiteral("typed#набрано")});
    QVERIFY(m_errors.isEmpty());
    if (!keptAside) {
        QVERIFY(!QFile::exists(backup));
        return;
    }
    QCOMPARE(ReadBytes(QStringLiteral("kwords.rtf.bak")), onDisk);
    QCOMPARE(Dialogs::TakeInformed(),
             QStringList{QStringLiteral("The word list file was changed by another program. "
                                        "That version was kept as \"%1\".")
                             .arg(QDir::toNativeSeparators(backup))});

    // Told once: the next save finds the file as this program left it.
    m_form->Words().SetLines({QStringLiteral("typed#again")});
    m_form->Button1Click();
    // If the program took its own last save for an outside change, the backup would now hold
    // typed#набрано and the other program's version would be lost.
    QCOMPARE(ReadBytes(QStringLiteral("kwords.rtf.bak")), onDisk);
    QCOMPARE(ReadWordFile(wordFile), QStringList{QStringLiteral("typed#again")});
}

void TestSettingsFile::outsideChangeNotOverwrittenWithoutItsCopy()
{
    WriteBytes(QStringLiteral("kwords.rtf"), "{\\rtf1 one#1\\par}");
    m_form->FirstLoad();
    const QByteArray outside = "{\\rtf1 changed#elsewhere\\par}";
    WriteBytes(QStringLiteral("kwords.rtf"), outside);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kwords.rtf.bak")));
    m_form->Words().SetLines({QStringLiteral("typed#набрано")});

    const QString backup = QDir::toNativeSeparators(FilePath(QStringLiteral("kwords.rtf.bak")));
    // Each lambda has a type of its own, so both are wrapped in std::function to share one list.
    // The second round also shows that a failed save does not accept the outside version as known:
    // Hide must refuse just as the button did.
    for (const auto &save : {std::function<void()>([&] { m_form->Button1Click(); }),
                             std::function<void()>([&] { m_form->HideItemClick(); })}) {
        try {
            save();
            QFAIL("no error");
        } catch (const AppError &error) {
            QCOMPARE(error.Message(), QStringLiteral("Cannot create file \"%1\". ").arg(backup)
                                          + QString::fromUtf8("Это каталог"));
        }
        QCOMPARE(ReadBytes(QStringLiteral("kwords.rtf")), outside);
        // No copy was kept, so the user must not be told that one was.
        QCOMPARE(Dialogs::TakeInformed(), QStringList());
    }

    // Once the copy can be made, the save goes ahead and says so.
    QVERIFY(QDir(m_dir->path()).rmdir(QStringLiteral("kwords.rtf.bak")));
    m_form->Button1Click();
    QCOMPARE(ReadBytes(QStringLiteral("kwords.rtf.bak")), outside);
    QCOMPARE(Dialogs::TakeInformed().size(), 1);
    QCOMPARE(ReadWordFile(FilePath(QStringLiteral("kwords.rtf"))), QStringList{QStringLiteral("typed#набрано")});
}

void TestSettingsFile::hideSavesWordsOnlyAfterFirstLoad()
{
    m_form->show();
    m_form->Words().SetLines({QStringLiteral("typed#early")});
    // Before the first load Hide saves the settings and leaves the words out without an error,
    // whereas the save button throws in the same state. The window can therefore still be hidden.
    QTest::mouseClick(Ui(*m_form).PDJButton10(), Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    QVERIFY(QFile::exists(FilePath(QStringLiteral("kmnt.ini"))));
    QVERIFY(!QFile::exists(FilePath(QStringLiteral("kwords.rtf"))));
    QVERIFY(Ui(*m_form).TrayIcon()->isVisible());

    m_form->FirstLoad();   // no file: the editor keeps what it holds
    QCOMPARE(m_form->Words().Line(0), QStringLiteral("typed#early"));
    // The window has to be visible again for the next click to reach its button and for the hiding
    // to be observable.
    m_form->RestoreItemClick();
    m_form->Words().SetLines({QStringLiteral("typed#later")});
    QTest::mouseClick(Ui(*m_form).PDJButton9(), Qt::LeftButton);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(ReadWordFile(FilePath(QStringLiteral("kwords.rtf"))).value(0), QStringLiteral("typed#later"));

    // A failed settings save abandons Hide: the window stays.
    m_form->RestoreItemClick();
    // The settings file from the earlier Hide has to go first, since mkdir fails while a file has
    // that name.
    QFile::remove(FilePath(QStringLiteral("kmnt.ini")));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kmnt.ini")));
    QVERIFY_THROWS_EXCEPTION(AppError, m_form->PDJButton7Click());
    QVERIFY(m_form->isVisible());
}

void TestSettingsFile::closeSavesSettingsAndWords()
{
    m_form->show();
    m_form->FirstLoad();
    m_form->Words().SetLines({QStringLiteral("typed#before exit")});
    Ui(*m_form).N1()->trigger();
    QVERIFY(!m_form->isVisible());
    // Unlike Hide, which leaves the icon as the way back to the window, Exit takes it away too.
    QVERIFY(!Ui(*m_form).TrayIcon()->isVisible());
    QVERIFY(QFile::exists(FilePath(QStringLiteral("kmnt.ini"))));
    QCOMPARE(ReadWordFile(FilePath(QStringLiteral("kwords.rtf"))).value(0),
             QStringLiteral("typed#before exit"));
    // On this route a failed save would be reported here and not thrown, so an empty list is part
    // of the proof.
    QVERIFY(m_errors.isEmpty());
}

void TestSettingsFile::closeWithUnwritableSettingsKeepsRunning()
{
    m_form->show();
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kmnt.ini")));
    // close() returns false when the window refuses to close, so settings that can't be written
    // keep the program open and the user's changes are still there.
    QVERIFY(!m_form->close());
    QVERIFY(m_form->isVisible());
    // The text is the one saveIni throws, with a full stop added when it is reported to the user.
    QCOMPARE(m_errors, QStringList{QStringLiteral("Unable to write to ") + m_form->IniFilePath()
                                   + QString::fromUtf8(".\nЭто каталог.")});
}

QTEST_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
