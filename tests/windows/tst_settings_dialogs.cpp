// The real choosers behind the Dialogs seam, answered by a timer the way a user would.
#include "Dialogs.h"
#include "FontSpec.h"
#include "ModalDialog.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

// Opens the real font, colour, file and question dialogs, answers them from a callback and checks
// what the caller gets back. Each test arms WhenModal first and then calls a Dialogs function,
// which does not return until the callback has closed the dialog. The callback compares the
// starting state with the arguments, makes a choice and accepts or rejects. Afterwards the test
// checks m_sawDialog and the returned value, which for the font, colour and file choosers is empty
// on cancel.
class TestSettingsDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void font_data();
    void font();
    void color_data();
    void color();
    void openFile();
    void question_data();
    void question();

private:
    // Runs the action on the dialog once it is up; every chooser blocks the whole program.
    void WhenModal(std::function<void(QWidget *)> action);
    // Handed by reference to the shared helper and checked once a chooser has returned. The checks
    // in a callback don't run if no dialog appears, so without this flag such a test could pass.
    bool m_sawDialog = false;
};

void TestSettingsDialogs::initTestCase()
{
    Dialogs::SetScripted(false);
}

// Must be called before the chooser, since nothing after the chooser runs until the dialog is
// answered.
void TestSettingsDialogs::WhenModal(std::function<void(QWidget *)> action)
{
    ::WhenModal(this, m_sawDialog, [action](QWidget *dialog) {
        action(dialog);
        // The dialog still exists here although the action has closed it: the chooser's nested
        // event loop can't return before this callback does.
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    });
}

void TestSettingsDialogs::font_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok") << true;
    QTest::newRow("cancel") << false;
}

void TestSettingsDialogs::font()
{
    QFETCH(bool, ok);
    FontSpec start;
    // Colour and character set get distinctive values so that the end of the test can tell they
    // were carried through. The point size is left alone, so the 14 checked below is FontSpec's
    // own default.
    start.Color = 0x00336699u;
    start.CharSet = 204;
    start.StyleBits = FontSpec::Underline;

    WhenModal([ok](QWidget *dialog) {
        auto *fonts = dialog->findChild<QFontDialog *>();
        QVERIFY(fonts);
        QVERIFY(fonts->testOption(QFontDialog::NoButtons));
        QVERIFY(!fonts->isWindow());   // embedded, not a second window
        QCOMPARE(fonts->currentFont().pointSize(), 14);
        QVERIFY(fonts->currentFont().underline());
        QFont chosen(QStringLiteral("DejaVu Serif"));
        chosen.setPointSize(20);
        chosen.setItalic(true);
        // Underline is not set here although the start had it; the result must hold exactly italic
        // and strike-out, so the old style bits have to be replaced, not added to.
        chosen.setStrikeOut(true);
        fonts->setCurrentFont(chosen);
        const QString grabDir = qEnvironmentVariable("KEMINTA_GRAB_DIR");
        // Grabbed after the new font is set and before the click closes the dialog, so the picture
        // shows the chosen font.
        if (!grabDir.isEmpty())
            dialog->grab().save(grabDir + QStringLiteral("/font-chooser.png"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    });
    const std::optional<FontSpec> result = Dialogs::ChooseFont(nullptr, start);
    QVERIFY(m_sawDialog);
    QCOMPARE(result.has_value(), ok);
    if (!ok)
        return;
    QCOMPARE(result->Face, QStringLiteral("DejaVu Serif"));
    QCOMPARE(result->PointSize, 20);
    QCOMPARE(result->StyleBits, quint8(FontSpec::Italic | FontSpec::StrikeOut));
    QCOMPARE(result->Color, start.Color);      // kept unless the colour button is used
    QCOMPARE(result->CharSet, start.CharSet);  // always kept
}

void TestSettingsDialogs::color_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok") << 0x00C0DCC0u << true;
    QTest::newRow("cancel") << 0x00008000u << false;
}

void TestSettingsDialogs::color()
{
    QFETCH(quint32, start);
    QFETCH(bool, ok);

    WhenModal([start, ok](QWidget *dialog) {
        auto *colors = qobject_cast<QColorDialog *>(dialog);
        QVERIFY(colors);
        // Red is the low byte: 0x00C0DCC0 gives red 0xC0, green 0xDC, blue 0xC0.
        QCOMPARE(colors->currentColor(),
                 QColor(int(start & 0xFF), int((start >> 8) & 0xFF), int((start >> 16) & 0xFF)));
        colors->setCurrentColor(QColor(0x12, 0x34, 0x56));
        if (ok)
            colors->accept();
        else
            colors->reject();
    });
    const std::optional<quint32> result = Dialogs::ChooseColor(nullptr, start);
    QVERIFY(m_sawDialog);
    // Red 0x12 lands in the low byte, green 0x34 in the next and blue 0x56 in the third. Three
    // different bytes make a swapped order show up, which the start colours, with equal red and
    // blue, can't do.
    QCOMPARE(result, ok ? std::optional<quint32>(0x00563412u) : std::nullopt);   // 0x00BBGGRR
}

void TestSettingsDialogs::openFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *name : {"one.txt", "two.txt", "list.rtf"}) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const QStringList kFilters = {"Rich Text Format (*.rtf)", "Text files (*.txt)"};
    // Both input and output: empty at the first call, it holds the chosen filter afterwards and is
    // passed back in at the second.
    QString filter;
    WhenModal([&dir](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY(dialog);
        QCOMPARE(dialog->nameFilters(), (QStringList{"Rich Text Format (*.rtf)", "Text files (*.txt)"}));
        // The first filter is the one chosen until another is.
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Rich Text Format (*.rtf)"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(dialog->directory().absolutePath(), QDir(dir.path()).absolutePath());
        QVERIFY(dialog->isSizeGripEnabled());
        dialog->selectNameFilter(QStringLiteral("Text files (*.txt)"));
        // Two files typed into the name field, as a user selecting both would get.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // Qt's file dialog reads several quoted names as several files. The chooser still returns
        // a single path, the first.
        name->setText(QStringLiteral("\"one.txt\" \"two.txt\""));
        // QFileDialog::accept is protected, while QDialog::accept is public; the call is virtual,
        // so the file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();   // as the Open button does
    });
    const std::optional<QString> first = Dialogs::ChooseOpenFile(nullptr, dir.path(), kFilters, QString(), &filter);
    QVERIFY(m_sawDialog);
    QVERIFY(first);
    QCOMPARE(QFileInfo(*first).fileName(), QStringLiteral("one.txt"));
    QCOMPARE(filter, QStringLiteral("Text files (*.txt)"));

    // The next time it starts at that file, with that filter; cancelling gives nothing.
    WhenModal([&](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY(dialog);
        QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("Text files (*.txt)"));
        QCOMPARE(dialog->selectedFiles().value(0), *first);
        dialog->reject();
    });
    // The folder argument is the home folder, yet the dialog must come up with the earlier file
    // selected: a given current file wins over the folder.
    QCOMPARE(Dialogs::ChooseOpenFile(nullptr, QDir::homePath(), kFilters, *first, &filter), std::nullopt);
    QVERIFY(m_sawDialog);
    QCOMPARE(filter, QStringLiteral("Text files (*.txt)"));
}

void TestSettingsDialogs::question_data()
{
    QTest::addColumn<bool>("pressEnter");
    QTest::addColumn<bool>("expected");
    QTest::newRow("Enter takes the default, Yes") << true << true;
    QTest::newRow("No") << false << false;
}

void TestSettingsDialogs::question()
{
    QFETCH(bool, pressEnter);
    QFETCH(bool, expected);

    WhenModal([pressEnter](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Clear the list of words?"));
        QCOMPARE(box->windowTitle(), QString());
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Yes));
        // The key goes to the box and not to a button, so Yes is pressed only if the box really
        // treats it as the default.
        if (pressEnter)
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->button(QMessageBox::No)->click();
    });
    QCOMPARE(Dialogs::AskYesNo(nullptr, QStringLiteral("Clear the list of words?"), QString()), expected);
    QVERIFY(m_sawDialog);
}

// The class is declared in a .cpp file, so the moc output for Q_OBJECT has to be included at the
// end.
QTEST_MAIN(TestSettingsDialogs)
#include "tst_settings_dialogs.moc"
