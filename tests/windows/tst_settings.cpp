// The settings window on the offscreen platform: its controls, its handlers and the word
// editor's commands, with the real card attached (the files it saves: tst_settings_file).
#include "AppError.h"
#include "Autostart.h"
#include "Dialogs.h"
#include "ErrorBox.h"
#include "FontSpec.h"
#include "PDJButton.h"
#include "SettingsControls.h"
#include "SettingsFixture.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"
#include "UrlRecorder.h"
#include "WordListFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// Tests act on m_form and m_card, which the fixture supplies, and check what the controls, the
// card and the disk show afterwards. Choosers and questions go through Dialogs: a SetNext call
// lays down the answer and has to come before the click that asks, while a Last call tells what
// the user was offered. Several table-driven tests use the row's name as the object name of the
// control to look up, so renaming such a row changes what is tested.
class TestSettingsWindow : public SettingsWindowFixture
{
    Q_OBJECT

private slots:
    void windowFrame();
    void controls_data();
    void controls();
    void editorAnchoredToPage();
    void trackBarDesign_data();
    void trackBarDesign();
    void trackBarsClampAndReportChanges_data();
    void trackBarsClampAndReportChanges();
    void colourChooser_data();
    void colourChooser();
    void fontChooser_data();
    void fontChooser();
    void clearAsksFirst_data();
    void clearAsksFirst();
    void openThroughChooser_data();
    void openThroughChooser();
    void openRemembersLastFile();
    void minimiseHides();
    void restoreShowsWindow();
    void autostartBox();
    void siteUrl_data();
    void siteUrl();
    void linksOpenThroughDesktop();
    void settingsSeenAtNextTick();
    void orderResetOnlyByUser();
};

void TestSettingsWindow::windowFrame()
{
    TForm1 &form = *m_form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Keminta"));
    // The same width and height come back as minimum and maximum, which is what keeps the user
    // from resizing the window.
    QCOMPARE(form.geometry(), QRect(312, 127, 349, 319));
    QCOMPARE(form.minimumSize(), QSize(349, 319));
    QCOMPARE(form.maximumSize(), QSize(349, 319));
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    // Minimising is Hide; window managers that honour the Motif hints refuse it otherwise.
    // (Qt adds the system menu hint to any button hint.)
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    // Neither button may be present, so the two flags are tested together: one of them set is
    // enough to fail.
    QVERIFY(!(flags & (Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)));
    QCOMPARE(form.font().pixelSize(), 11);
    QCOMPARE(Ui(form).PageControl1()->currentWidget(), Ui(form).TabSheet3());   // the info page
    QCOMPARE(form.ClearPrompt(), QStringLiteral("Очистить список слов?"));
    // The word list is still to be loaded: that happens in the card's first tick, as
    // settingsSeenAtNextTick shows.
    QVERIFY(form.WordsPending());
    QVERIFY(!form.ChildrenShown);
    QVERIFY(Ui(form).TrayIcon()->isVisible());
    QVERIFY(Ui(form).TrayIcon()->contextMenu() == Ui(form).PopupMenu1());   // exported to D-Bus hosts
    QCOMPARE(Ui(form).TrayIcon()->toolTip(), QStringLiteral("Keminta"));
    // Looks an action up by object name. An unknown name gives null, which then fails the
    // comparison of the lists.
    const auto item = [&form](const char *name) { return form.findChild<QAction *>(QLatin1String(name)); };
    // Compares the whole menu, so an added, missing or moved item fails here and the list has to
    // be changed along with the menu.
    QCOMPARE(Ui(form).PopupMenu1()->actions(),
             (QList<QAction *>{Ui(form).RestoreItem(), Ui(form).SnoozeItem15(), Ui(form).SnoozeItem60(),
                               Ui(form).ResumeItem(), item("CardItemsSeparator1"), item("PauseItem"),
                               item("NextItem"), item("KnewItem"), item("ForgotItem"), item("CardItemsSeparator2"),
                               Ui(form).N1()}));
    QCOMPARE(Ui(form).PopupMenu2()->actions(), (QList<QAction *>{Ui(form).English1(), Ui(form).N2()}));
    QCOMPARE(Ui(form).English1()->text(), QStringLiteral("English"));
    QCOMPARE(Ui(form).N2()->text(), QStringLiteral("Русский"));
    QVERIFY(!Ui(form).RichEdit1()->toPlainText().size());
    QCOMPARE(Ui(form).RichEdit1()->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(Ui(form).RichEdit1()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(Ui(form).RichEdit1()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The lists offer fixed choices by index, so free text must not be possible.
    for (QComboBox *list : {Ui(form).ComboBox1(), Ui(form).ComboBox2(), Ui(form).ComboBox3(), Ui(form).ComboBox4()})
        QVERIFY(!list->isEditable());
    // Index 1 of this list is upper case, the reason why "Cat" shows as CAT until another choice
    // is made.
    QCOMPARE(Ui(form).ComboBox1()->currentIndex(), 1);
    QCOMPARE(Ui(form).ComboBox2()->currentIndex(), 0);
    QCOMPARE(Ui(form).ComboBox3()->currentIndex(), 0);
    QCOMPARE(Ui(form).ComboBox4()->currentIndex(), 0);
    // A default FontSpec is the design font. The size is checked by number as well, because a
    // changed default would pass the comparison with itself.
    QCOMPARE(form.TermFont(), FontSpec());
    QCOMPARE(form.TranslFont(), FontSpec());
    QCOMPARE(form.TermFont().PointSize, 14);
}

void TestSettingsWindow::controls_data()
{
    QTest::addColumn<QString>("parent");
    // Relative to the parent, as Qt's geometry is. A width of -1 means that only the corner is
    // fixed.
    QTest::addColumn<QRect>("place");

    const struct
    {
        const char *name;
        const char *parent;
        QRect place;
    } rows[] = {
        {"PageControl1", "Form1", {0, 0, 349, 319}},
        {"GroupBox1", "TabSheet1", {0, 8, 241, 81}},
        {"TrackBar1", "TabSheet1", {60, 24, 174, 25}},
        {"TrackBar2", "TabSheet1", {60, 56, 174, 25}},
        {"GroupBox2", "TabSheet1", {247, 8, 89, 81}},
        {"PDJButton1", "GroupBox2", {8, 20, 75, 25}},
        {"PDJButton5", "GroupBox2", {8, 49, 75, 25}},
        {"GroupBox3", "TabSheet1", {0, 91, 337, 94}},
        {"TrackBar3", "GroupBox3", {60, 12, 269, 25}},
        {"TrackBar4", "GroupBox3", {60, 41, 269, 25}},
        {"PDJButton2", "GroupBox3", {13, 67, 100, 21}},
        {"PDJButton4", "GroupBox3", {119, 67, 100, 21}},
        {"PDJButton6", "GroupBox3", {225, 67, 100, 21}},
        {"GroupBox4", "TabSheet1", {0, 188, 337, 69}},
        {"ComboBox1", "GroupBox4", {48, 16, 113, 21}},
        {"ComboBox2", "GroupBox4", {216, 16, 113, 21}},
        {"ComboBox4", "GroupBox4", {48, 40, 113, 21}},
        {"ComboBox3", "GroupBox4", {216, 40, 113, 21}},
        {"TntCheckBox1", "TabSheet1", {0, 260, 217, 17}},
        {"TntCheckBox2", "TabSheet1", {0, 275, 217, 17}},
        {"PDJButtonLng", "TabSheet1", {233, 262, 35, 25}},
        {"PDJButton10", "TabSheet1", {272, 262, 69, 25}},
        {"RichEdit1", "TabSheet2", {0, 8, 258, 280}},
        {"PDJButton3", "TabSheet2", {263, 8, 76, 25}},
        {"Button1", "TabSheet2", {263, 36, 76, 25}},
        {"Button3", "TabSheet2", {263, 64, 76, 25}},
        {"PDJButton9", "TabSheet2", {272, 262, 69, 25}},
        {"XPPanel1", "TabSheet3", {0, 8, 337, 201}},
        {"TntLabel2", "XPPanel1", {24, 8, 297, 41}},
        {"TntLabel1", "XPPanel1", {8, 96, 321, 65}},
        {"TntLabel3", "TabSheet3", {104, 224, 140, 13}},
        {"TntLabel4", "TabSheet3", {105, 252, 137, 13}},
        {"PDJButton8", "TabSheet3", {272, 262, 69, 25}},
        // Closer rows than the other pages: the spaced order's group below has two.
        {"GroupBox5", "TabSheet4", {0, 8, 337, 85}},
        {"SpinEdit1", "GroupBox5", {248, 21, 81, 21}},
        {"TntCheckBox3", "GroupBox5", {8, 45, 321, 17}},
        {"TntCheckBox4", "GroupBox5", {8, 65, 321, 17}},
        {"PDJButton11", "TabSheet4", {272, 262, 69, 25}},
        {"Label9", "GroupBox5", {8, 25, -1, -1}},
        // Labels size themselves to their text: only their places are fixed.
        {"Label1", "GroupBox1", {8, 21, -1, -1}},
        {"Label2", "GroupBox1", {8, 53, -1, -1}},
        {"Label4", "GroupBox3", {8, 18, -1, -1}},
        {"Label3", "GroupBox3", {8, 45, -1, -1}},
        {"Label5", "GroupBox4", {4, 18, -1, -1}},
        {"Label6", "GroupBox4", {164, 19, -1, -1}},
        {"Label8", "GroupBox4", {2, 42, -1, -1}},
        {"Label7", "GroupBox4", {166, 43, -1, -1}},
    };
    // The row's name doubles as the object name by which controls() finds the widget.
    for (const auto &row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.parent) << row.place;
}

void TestSettingsWindow::controls()
{
    QFETCH(QString, parent);
    QFETCH(QRect, place);

    // Geometry is read only after the window is exposed and each page has been current once, since
    // pages that have not been shown may not have their final size.
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    for (int page = 0; page < Ui(*m_form).PageControl1()->count(); ++page)
        Ui(*m_form).PageControl1()->setCurrentIndex(page);   // every page laid out once

    // Searches all levels below the window, so the direct parent is checked separately.
    auto *control = m_form->findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // Labels carry -1 as their width. Their size depends on the font and the text, so just the top
    // left corner is compared.
    if (place.width() < 0)
        QCOMPARE(control->pos(), place.topLeft());
    else
        QCOMPARE(control->geometry(), place);
    // Nothing sticks out of its parent: the pages are big enough for the design.
    QVERIFY2(control->parentWidget()->rect().contains(control->geometry()),
             qPrintable(QStringLiteral("parent %1x%2").arg(control->parentWidget()->width())
                            .arg(control->parentWidget()->height())));
}

void TestSettingsWindow::editorAnchoredToPage()
{
    m_form->show();
    // Page 1 is TabSheet2, which holds the editor.
    Ui(*m_form).PageControl1()->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // Measured before the tabs grow, so the test relies on the difference and not on how much room
    // the frame and the tab bar take.
    const QSize page = Ui(*m_form).TabSheet2()->size();
    Ui(*m_form).PageControl1()->resize(Ui(*m_form).PageControl1()->size() + QSize(30, 40));
    // The new size may arrive with a later event, so this waits for it before the children are
    // measured.
    QTRY_COMPARE(Ui(*m_form).TabSheet2()->size(), page + QSize(30, 40));
    // The editor takes up the whole growth, 258 + 30 = 288 wide and 280 + 40 = 320 high, while its
    // corner stays. The button beside it keeps its place and size.
    QCOMPARE(Ui(*m_form).RichEdit1()->geometry(), QRect(0, 8, 288, 320));
    QCOMPARE(Ui(*m_form).PDJButton3()->geometry(), QRect(263, 8, 76, 25));
}

void TestSettingsWindow::trackBarDesign_data()
{
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("tick");
    QTest::addColumn<int>("position");
    // Each bar starts at its minimum. For the last two this is also the size of a new card, 200 by
    // 50.
    QTest::newRow("TrackBar1") << 1 << 10 << 1 << 1;
    QTest::newRow("TrackBar2") << 1 << 10 << 1 << 1;
    QTest::newRow("TrackBar3") << 200 << 900 << 20 << 200;
    QTest::newRow("TrackBar4") << 50 << 700 << 20 << 50;
}

// The row's name is the slider's object name. Step sizes, direction and tick side are the same for
// the four bars and so are checked here, not in the table.
void TestSettingsWindow::trackBarDesign()
{
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(int, tick);
    QFETCH(int, position);
    auto *bar = m_form->findChild<QSlider *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(bar);
    QCOMPARE(bar->orientation(), Qt::Horizontal);
    QCOMPARE(bar->minimum(), minimum);
    QCOMPARE(bar->maximum(), maximum);
    QCOMPARE(bar->tickInterval(), tick);
    QCOMPARE(bar->tickPosition(), QSlider::TicksBelow);
    QCOMPARE(bar->pageStep(), 2);
    QCOMPARE(bar->singleStep(), 1);
    QCOMPARE(bar->value(), position);
}

void TestSettingsWindow::trackBarsClampAndReportChanges_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("stored");
    // The number of valueChanged signals, not of calls.
    QTest::addColumn<int>("changes");
    QTest::addColumn<QSize>("card");

    // 0 becomes 1, the value the bar already has, so no signal is sent. In the next row 11 becomes
    // 10, which differs from 1 and gives one signal.
    QTest::newRow("term 0 clamps to the design 1") << "TrackBar1" << 0 << 1 << 0 << QSize(200, 50);
    QTest::newRow("term 11 clamps to 10") << "TrackBar1" << 11 << 10 << 1 << QSize(200, 50);
    // A clamped width still resizes the card, to the clamped 900 and not to the 5000 given.
    QTest::newRow("width 5000 clamps to 900") << "TrackBar3" << 5000 << 900 << 1 << QSize(900, 50);
    QTest::newRow("width 200 is no change") << "TrackBar3" << 200 << 200 << 0 << QSize(200, 50);
    QTest::newRow("width 450") << "TrackBar3" << 450 << 450 << 1 << QSize(450, 50);
    // 10 goes up to the minimum 50, where the bar already stands: no signal and no new size.
    QTest::newRow("height 10 clamps to 50") << "TrackBar4" << 10 << 50 << 0 << QSize(200, 50);
    QTest::newRow("height 700") << "TrackBar4" << 700 << 700 << 1 << QSize(200, 700);
}

void TestSettingsWindow::trackBarsClampAndReportChanges()
{
    QFETCH(QString, bar);
    QFETCH(int, given);
    QFETCH(int, stored);
    QFETCH(int, changes);
    QFETCH(QSize, card);

    auto *slider = m_form->findChild<QSlider *>(bar);
    QVERIFY(slider);
    // Connected before the value is set, or the one signal would be missed.
    QSignalSpy spy(slider, &QSlider::valueChanged);
    slider->setValue(given);
    QCOMPARE(slider->value(), stored);
    QCOMPARE(spy.count(), changes);
    // The card follows the size bars at once, without waiting for a tick. The rows for TrackBar1
    // show that a time leaves the size alone.
    QCOMPARE(m_card->size(), card);
}

void TestSettingsWindow::colourChooser_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("ok");

    // Three buttons, each cancelled and confirmed: six rows.
    for (const char *button : {"PDJButton2", "PDJButton4", "PDJButton6"}) {
        QTest::addRow("%s cancel", button) << QString::fromLatin1(button) << false;
        QTest::addRow("%s ok", button) << QString::fromLatin1(button) << true;
    }
}

void TestSettingsWindow::colourChooser()
{
    QFETCH(QString, button);
    QFETCH(bool, ok);

    // Its three bytes all differ, so a colour whose bytes were swapped on the way would not
    // compare equal.
    const quint32 chosen = 0x123456u;
    // All colours and both fonts are noted before the click, so the checks can also show that
    // everything the button does not own stayed as it was.
    const quint32 card = m_card->CardColor();
    const quint32 border = m_card->BorderColor();
    const quint32 caption = m_card->CaptionColor();
    const FontSpec term = m_form->TermFont();
    const FontSpec transl = m_form->TranslFont();
    // The chooser has to open on the colour the button is about to change: card, border or
    // caption.
    const quint32 offered = button == QLatin1String("PDJButton2")   ? card
                            : button == QLatin1String("PDJButton4") ? border
                                                                    : caption;

    // An empty optional stands for Cancel.
    Dialogs::SetNextColor(ok ? std::optional<quint32>(chosen) : std::nullopt);
    QTest::mouseClick(m_form->findChild<PDJButton *>(button), Qt::LeftButton);
    QCOMPARE(Dialogs::LastOfferedColor(), std::optional<quint32>(offered));

    FontSpec expectedTerm = term;
    FontSpec expectedTransl = transl;
    // PDJButton6 sets the caption colour and with it the colour of both fonts. The other two
    // buttons leave the fonts alone, and so does a cancelled choice.
    if (ok && button == QLatin1String("PDJButton6")) {
        expectedTerm.Color = chosen;
        expectedTransl.Color = chosen;
    }
    // At most one of the three colours may change, and only after OK.
    QCOMPARE(m_card->CardColor(), ok && button == QLatin1String("PDJButton2") ? chosen : card);
    QCOMPARE(m_card->BorderColor(), ok && button == QLatin1String("PDJButton4") ? chosen : border);
    QCOMPARE(m_card->CaptionColor(), ok && button == QLatin1String("PDJButton6") ? chosen : caption);
    QCOMPARE(m_form->TermFont(), expectedTerm);
    QCOMPARE(m_form->TranslFont(), expectedTransl);
}

void TestSettingsWindow::fontChooser_data()
{
    QTest::addColumn<bool>("term");
    QTest::addColumn<bool>("ok");
    QTest::newRow("term ok") << true << true;
    QTest::newRow("term cancel") << true << false;
    QTest::newRow("translation ok") << false << true;
    QTest::newRow("translation cancel") << false << false;
}

void TestSettingsWindow::fontChooser()
{
    QFETCH(bool, term);
    QFETCH(bool, ok);

    // Each field is given a value, so a field lost between the chooser and the form shows in the
    // comparison.
    FontSpec chosen;
    chosen.Face = QStringLiteral("DejaVu Serif");
    chosen.PointSize = 22;
    chosen.Color = 0x0000FFu;
    chosen.CharSet = 204;
    chosen.StyleBits = FontSpec::Bold | FontSpec::StrikeOut;
    // The other font differs from the design one, so a mix-up of the two shows.
    FontSpec other;
    other.PointSize = 9;
    // The font about to be edited gets the design values, 14 points, and the other one 9 points.
    // Which is which depends on the row.
    m_form->SetTranslFont(term ? other : FontSpec());
    m_form->SetTermFont(term ? FontSpec() : other);

    Dialogs::SetNextFont(ok ? std::optional<FontSpec>(chosen) : std::nullopt);
    QTest::mouseClick(term ? Ui(*m_form).PDJButton1() : Ui(*m_form).PDJButton5(), Qt::LeftButton);

    // The chooser must start from the edited font. Had it been given the other one, 9 points would
    // be offered here.
    QCOMPARE(Dialogs::LastOfferedFont(), std::optional<FontSpec>(FontSpec()));
    // After Cancel the edited font is still the design one; the other keeps its 9 points in both
    // cases.
    const FontSpec edited = ok ? chosen : FontSpec();
    QCOMPARE(m_form->TermFont(), term ? edited : other);
    QCOMPARE(m_form->TranslFont(), term ? other : edited);
}

void TestSettingsWindow::clearAsksFirst_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes empties") << true;
    QTest::newRow("no keeps") << false;
}

void TestSettingsWindow::clearAsksFirst()
{
    QFETCH(bool, yes);
    // Filled in directly, with no file behind it, so a kwords.rtf found at the end could only come
    // from the click.
    m_form->Words().SetLines({QStringLiteral("cat#кошка"), QStringLiteral("dog#собака")});
    Dialogs::SetNextAnswer(yes);
    QTest::mouseClick(Ui(*m_form).Button3(), Qt::LeftButton);
    QCOMPARE(Dialogs::LastQuestion(), QStringLiteral("Очистить список слов?"));
    // A "no" keeps both lines, a "yes" leaves none.
    QCOMPARE(m_form->Words().Count(), yes ? 0 : 2);
    QVERIFY(!QFile::exists(FilePath(QStringLiteral("kwords.rtf"))));   // not saved by clearing
}

void TestSettingsWindow::openThroughChooser_data()
{
    QTest::addColumn<QString>("name");
    // Each row stores the same two entries in another format, and the test expects the same two
    // lines from all of them.
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("rtf in code page 1251")
        << "list.rtf"
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}}"
                      "\\viewkind4\\uc1\\pard\\f0\\fs16 chat#\\'ea\\'ee\\'f8\\'ea\\'e0\\par\r\n"
                      "dog#\\'f1\\'ee\\'e1\\'e0\\'ea\\'e0\\par\r\n}\r\n");
    QTest::newRow("text in windows-1251")
        << "list.txt" << QByteArray("chat#\xEA\xEE\xF8\xEA\xE0\r\ndog#\xF1\xEE\xE1\xE0\xEA\xE0\r\n");
    // The semicolon between the columns takes the place of the "#". The first translation is
    // quoted and the second is not; the quotes must not reach the list.
    QTest::newRow("spreadsheet, semicolons")
        << "list.csv" << QByteArray("chat;\"\xD0\xBA\xD0\xBE\xD1\x88\xD0\xBA\xD0\xB0\"\r\n"
                                    "dog;\xD1\x81\xD0\xBE\xD0\xB1\xD0\xB0\xD0\xBA\xD0\xB0\r\n");
    // Four lines, two entries: the leading lines that start with "#" describe the file and are
    // dropped, and the markup around the word is removed.
    QTest::newRow("tab-separated, as exported with its header")
        << "list.txt" << QByteArray("#separator:tab\n#html:true\nchat\t<b>\xD0\xBA\xD0\xBE\xD1\x88\xD0\xBA\xD0\xB0</b>\n"
                                    "dog\t\xD1\x81\xD0\xBE\xD0\xB1\xD0\xB0\xD0\xBA\xD0\xB0\n");
}

void TestSettingsWindow::openThroughChooser()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);

    WriteBytes(name, bytes);
    m_form->Words().SetLines({QStringLiteral("old#старое")});

    // Cancel comes first, while the old line is still there to be lost.
    Dialogs::SetNextOpenFile(std::nullopt);
    QTest::mouseClick(Ui(*m_form).PDJButton3(), Qt::LeftButton);
    QCOMPARE(m_form->Words().Lines(), QStringList{QStringLiteral("old#старое")});

    Dialogs::SetNextOpenFile(FilePath(name));
    QTest::mouseClick(Ui(*m_form).PDJButton3(), Qt::LeftButton);
    // Opening replaces the list: the old line is gone, and the line break at the end of the file
    // adds no empty third entry.
    QCOMPARE(m_form->Words().Count(), 2);
    QCOMPARE(m_form->Words().Line(0), QStringLiteral("chat#кошка"));
    QCOMPARE(m_form->Words().Line(1), QStringLiteral("dog#собака"));
    QVERIFY(!QFile::exists(FilePath(QStringLiteral("kwords.rtf"))));   // the stored list is untouched
}

void TestSettingsWindow::openRemembersLastFile()
{
    // No file has been opened yet, so the chooser starts in the program's folder. Cancelling is
    // enough, as the start place is noted when the chooser is asked.
    Dialogs::SetNextOpenFile(std::nullopt);
    m_form->Button2Click();
    QCOMPARE(Dialogs::LastOpenStart(), TForm1::FilesDir());

    WriteBytes(QStringLiteral("a.txt"), "a#b\n");
    Dialogs::SetNextOpenFile(FilePath(QStringLiteral("a.txt")));
    m_form->Button2Click();
    // The third call is made only to see where the chooser starts after a.txt was opened.
    Dialogs::SetNextOpenFile(std::nullopt);
    m_form->Button2Click();
    QCOMPARE(Dialogs::LastOpenStart(), FilePath(QStringLiteral("a.txt")));

    // A file that cannot be read leaves the editor as it was.
    QDir(m_dir->path()).mkdir(QStringLiteral("b.txt"));
    // The name belongs to a folder, which cannot be read as a file. The error must come out of the
    // handler before the editor is touched, so the line from a.txt is still there.
    Dialogs::SetNextOpenFile(FilePath(QStringLiteral("b.txt")));
    QVERIFY_THROWS_EXCEPTION(AppError, m_form->Button2Click());
    QCOMPARE(m_form->Words().Count(), 1);
    QCOMPARE(m_form->Words().Line(0), QStringLiteral("a#b"));
}

void TestSettingsWindow::minimiseHides()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    // Minimising arrives as a change of state that the window answers by hiding, hence the wait
    // below.
    m_form->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!m_form->isVisible());
    // The state must be cleared as well. Otherwise the next show would bring the window up still
    // minimised.
    QVERIFY(!(m_form->windowState() & Qt::WindowMinimized));
    // Hiding saves the settings, and no file existed before.
    QVERIFY(QFile::exists(FilePath(QStringLiteral("kmnt.ini"))));
}

void TestSettingsWindow::restoreShowsWindow()
{
    m_form->HideItemClick();
    QVERIFY(!m_form->isVisible());
    // The test sends the icon's signal itself, in place of a tray host. A single click already
    // restores, and the double click further down must do the same.
    emit Ui(*m_form).TrayIcon()->activated(QSystemTrayIcon::Trigger);   // hosts send one click only
    QVERIFY(m_form->isVisible());
    QVERIFY(!Ui(*m_form).PopupMenu1()->isVisible());
    m_form->HideItemClick();
    QVERIFY(!m_form->isVisible());
    emit Ui(*m_form).TrayIcon()->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(m_form->isVisible());
    // False on a new window, as windowFrame checks, and set once the window has been restored.
    QVERIFY(m_form->ChildrenShown);
    QVERIFY(Ui(*m_form).TrayIcon()->isVisible());   // restore keeps the icon

    // The icon's menu opens at the pointer, while hidden too, and restores from there.
    m_form->HideItemClick();
    // The menu is placed by the pointer's position, so the pointer is put somewhere known first.
    QCursor::setPos(300, 200);
    emit Ui(*m_form).TrayIcon()->activated(QSystemTrayIcon::Context);
    QVERIFY(Ui(*m_form).PopupMenu1()->isVisible());
    QCOMPARE(Ui(*m_form).PopupMenu1()->pos(), QPoint(300, 200));
    Ui(*m_form).RestoreItem()->trigger();
    // Triggering an action from code does not close the popup, so it is closed by hand.
    Ui(*m_form).PopupMenu1()->hide();
    QVERIFY(m_form->isVisible());
}

void TestSettingsWindow::autostartBox()
{
    const QString entry = Autostart::EntryPath();
    // Stops the test here if the entry would lie outside the temporary configuration folder,
    // before anything is written to or removed from the user's own autostart folder.
    QVERIFY(entry.startsWith(m_config.path()));
    // The box's change of state does the work, so setting it from code writes the entry and the
    // click below, which unchecks it, removes the file.
    Ui(*m_form).TntCheckBox1()->setChecked(true);   // in code, as the settings file does
    QVERIFY(QFile::exists(entry));
    Ui(*m_form).TntCheckBox1()->click();
    QVERIFY(!Ui(*m_form).TntCheckBox1()->isChecked());
    QVERIFY(!QFile::exists(entry));

    // Unable to write the entry: the error comes out and the box stays checked.
    const QString folder = QFileInfo(entry).path();
    // Only an empty folder can be removed this way, which works because the entry itself was
    // deleted just above.
    QDir().rmdir(folder);
    QFile blocker(folder);   // a file where the folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        // The exception passes from the handler through setChecked to this call, so reaching the
        // next line means that no error was raised.
        Ui(*m_form).TntCheckBox1()->setChecked(true);
        QFAIL("no error");
    } catch (const AppError &error) {
        QCOMPARE(error.Message(), QStringLiteral("Failed to set data for 'Keminta'"));
    }
    // The box had changed before its handler failed, and the error does not turn it back.
    QVERIFY(Ui(*m_form).TntCheckBox1()->isChecked());
    // Clears the way, so that the folder can be made again by whatever runs next.
    QFile::remove(folder);
}

void TestSettingsWindow::siteUrl_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("page");
    QTest::newRow("Ru") << "Ru" << "/progs.html";
    QTest::newRow("En") << "En" << "/progs1.html";
    // The comparison is exact and minds case: only "Ru" leads to the Russian page, and other
    // captions get the second one.
    QTest::newRow("not exactly Ru") << "ru" << "/progs1.html";
}

void TestSettingsWindow::siteUrl()
{
    QFETCH(QString, caption);
    QFETCH(QString, page);
    // The link's caption is the website's host.
    QCOMPARE(TForm1::SiteUrl(caption), QUrl(QStringLiteral("http://") + Ui(*m_form).TntLabel4()->text() + page));
}

void TestSettingsWindow::linksOpenThroughDesktop()
{
    // Takes the links in place of the desktop's browser and mail program and keeps them in the
    // order they came.
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    m_form->show();

    // Read from the labels, so the expected links follow the captions instead of repeating them
    // here.
    const QString address = Ui(*m_form).TntLabel3()->text();
    const QString host = Ui(*m_form).TntLabel4()->text();
    QVERIFY(address.contains(QLatin1Char('@')));
    QVERIFY(host.contains(QLatin1Char('.')) && !host.contains(QLatin1Char('/')));
    QCOMPARE(Ui(*m_form).TntLabel3()->toolTip(), QStringLiteral("E-mail"));
    QVERIFY(!Ui(*m_form).TntLabel4()->toolTip().isEmpty());
    QCOMPARE(Ui(*m_form).TntLabel3()->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(Ui(*m_form).TntLabel3(), Qt::LeftButton);
    QTest::mouseClick(Ui(*m_form).TntLabel4(), Qt::LeftButton);
    // The same label is clicked in both languages: first with the Russian interface, giving
    // progs.html, then with the English one, giving progs1.html.
    m_form->LangEn();
    QTest::mouseClick(Ui(*m_form).TntLabel4(), Qt::LeftButton);
    // The handlers point to the local recorder, so they are taken back before it goes out of
    // scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    const QString site = QStringLiteral("http://") + host;
    QCOMPARE(recorder.urls,
             (QList<QUrl>{QUrl(QStringLiteral("mailto:") + address),
                          QUrl(site + QStringLiteral("/progs.html")),
                          QUrl(site + QStringLiteral("/progs1.html"))}));
}

void TestSettingsWindow::settingsSeenAtNextTick()
{
    CardEngine &engine = m_card->Engine();
    engine.CardTick();   // the first tick: hides the window and loads (no file here)
    QVERIFY(!m_form->WordsPending());
    // Set only after the first tick, because that tick is the one that loads the list.
    m_form->Words().SetLines({QStringLiteral("Cat#Кошка"), QStringLiteral("Dog#Собака")});
    // Puts the engine on the first half of entry 0, so the captions below do not depend on what
    // the first tick left behind.
    engine.SetShowSecondNext(false);
    engine.SetCurrentIndex(0);

    // Moving the bar shows nothing by itself. The next tick reads it and sets the timer to 4 *
    // 1000 ms.
    Ui(*m_form).TrackBar1()->setValue(4);
    engine.CardTick();
    QCOMPARE(m_card->Label1->text(), QStringLiteral("CAT"));
    QCOMPARE(m_card->Timer1->interval(), 4000);

    Ui(*m_form).ComboBox4()->setCurrentIndex(1);   // second half alone
    Ui(*m_form).ComboBox2()->setCurrentIndex(1);   // upper-case
    Ui(*m_form).TrackBar2()->setValue(7);
    // Shows the second half of entry 0 in capitals and takes its time from the other bar, 7 * 1000
    // ms. The entry is then complete, so the tick after this one goes on to "Dog".
    engine.CardTick();
    QCOMPARE(m_card->Label1->text(), QStringLiteral("КОШКА"));
    QCOMPARE(m_card->Timer1->interval(), 7000);

    Ui(*m_form).ComboBox1()->setCurrentIndex(2);   // unchanged
    engine.CardTick();
    QCOMPARE(m_card->Label1->text(), QStringLiteral("Dog"));
    m_card->Timer1->stop();
}

void TestSettingsWindow::orderResetOnlyByUser()
{
    CardEngine &engine = m_card->Engine();
    // Any index other than 0 would do; it only has to show whether a reset took place.
    engine.SetCurrentIndex(5);
    Ui(*m_form).ComboBox3()->setCurrentIndex(2);   // in code: the settings file, a language switch
    m_form->LangEn();
    // A language switch can start the card's timer, and a tick would move the index being checked.
    m_card->Timer1->stop();
    QCOMPARE(engine.CurrentIndex(), 5);

    // A key press counts as the user's choice, unlike setCurrentIndex. It goes from item 2 up to
    // item 1, and the card starts over from entry 0.
    QTest::keyClick(Ui(*m_form).ComboBox3(), Qt::Key_Up);   // the user picks "Random"
    QCOMPARE(Ui(*m_form).ComboBox3()->currentIndex(), 1);
    QCOMPARE(engine.CurrentIndex(), 0);
}

// Supplies main() with the application object that widgets need. The moc output below belongs to
// the class defined in this .cpp.
QTEST_MAIN(TestSettingsWindow)
#include "tst_settings.moc"
