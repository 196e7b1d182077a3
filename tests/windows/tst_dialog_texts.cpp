// Qt's own texts in the settings window's choosers and question follow the interface
// language: Russian at start and after LangRu, English after LangEn.
#include "BothWindows.h"
#include "Dialogs.h"
#include "ModalDialog.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {
// Language changes made after the windows open and before a dialog does; None keeps the starting
// language.
enum class Switch { None, ToEnglish, ToEnglishAndBack };

// Searches the whole tree below the dialog, not just direct children. Texts keep their & shortcut
// marks, so expected strings need them too.
QStringList LabelTexts(QWidget *dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>())
        texts.append(label->text());
    return texts;
}
} // namespace

// The macro specialises a Qt template and so must stand outside the unnamed namespace. It lets
// Switch serve as a test data column.
Q_DECLARE_METATYPE(Switch)

class TestDialogTexts : public QObject, private BothWindows
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void question_data();
    void question();
    void colorChooser_data();
    void colorChooser();
    void fontChooser_data();
    void fontChooser();
    void openChooser_data();
    void openChooser();

private:
    void AddLanguageRows();
    void Apply(Switch change);
    // Call this before the click that opens the dialog, since that click does not return until the
    // dialog closes. The :: is needed because this member hides the free function of the same
    // name.
    void WhenModal(std::function<void(QWidget *)> action) { ::WhenModal(this, m_sawDialog, std::move(action)); }

    // Tested after each click; without it a dialog that never opened would skip the checks in the
    // lambda and the test would still pass.
    bool m_sawDialog = false;
};

void TestDialogTexts::initTestCase()
{
    // The tests inspect real Qt dialogs, so scripted answers are turned off before any window
    // opens.
    Dialogs::SetScripted(false);
}

void TestDialogTexts::init()
{
    // Qt Test runs this before every data row, so each row starts with new windows and no language
    // left over from the previous one.
    QVERIFY(OpenWindows());
}

void TestDialogTexts::cleanup()
{
    // With no translator installed, translate returns its source text, so getting "&Yes" back
    // shows that the Russian "&Да" is gone.
    CloseWindows();
    // The window took its translator with it.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), QStringLiteral("&Yes"));
}

void TestDialogTexts::AddLanguageRows()
{
    QTest::addColumn<Switch>("change");
    QTest::addColumn<bool>("russian");
    QTest::newRow("design language") << Switch::None << true;
    QTest::newRow("LangEn") << Switch::ToEnglish << false;
    // Going there and back catches a Russian translator that is removed for English but not
    // installed again.
    QTest::newRow("LangEn, then LangRu") << Switch::ToEnglishAndBack << true;
}

void TestDialogTexts::Apply(Switch change)
{
    if (change != Switch::None)
        m_form->LangEn();
    if (change == Switch::ToEnglishAndBack)
        m_form->LangRu();
    // Stopped last, after the language calls, so that its ticks cannot run in the event loop of
    // the open dialog.
    m_card->Timer1->stop();
}

void TestDialogTexts::question_data()
{
    AddLanguageRows();
}

void TestDialogTexts::question()
{
    QFETCH(Switch, change);
    QFETCH(bool, russian);
    Apply(change);

    // One pair is enough to tell the answers apart: the count stays 1 after No.
    m_form->Words().SetLines({QStringLiteral("cat#кошка")});
    WhenModal([russian](QWidget *widget) {
        // A failed check in the lambda returns from the lambda alone; the test function carries on
        // after the click.
        auto *box = qobject_cast<QMessageBox *>(widget);
        QVERIFY(box);
        QCOMPARE(box->text(), russian ? QStringLiteral("Очистить список слов?")
                                      : QStringLiteral("Clear the list of words?"));
        QCOMPARE(box->windowTitle(), QString());
        QCOMPARE(box->button(QMessageBox::Yes)->text(), russian ? QStringLiteral("&Да") : QStringLiteral("&Yes"));
        QCOMPARE(box->button(QMessageBox::No)->text(), russian ? QStringLiteral("&Нет") : QStringLiteral("&No"));
        // Answering closes the box and lets Button3Click return.
        box->button(QMessageBox::No)->click();
    });
    m_form->Button3Click();
    QVERIFY(m_sawDialog);
    QCOMPARE(m_form->Words().Count(), 1);   // No keeps the list
}

void TestDialogTexts::openChooser_data()
{
    AddLanguageRows();
}

// Every kind of word list first and chosen, every file last, named in the language.
void TestDialogTexts::openChooser()
{
    QFETCH(Switch, change);
    QFETCH(bool, russian);
    Apply(change);

    WhenModal([russian](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        QVERIFY(dialog);
        const QStringList filters = dialog->nameFilters();
        const QString every = QStringLiteral(" (*.rtf *.txt *.apkg *.colpkg *.csv *.tsv *.xlsx *.ods *.docx *.odt)");
        // value(0) yields an empty string for an empty list, so a missing filter fails the
        // comparison instead of stopping the program.
        QCOMPARE(filters.value(0), (russian ? QStringLiteral("Все списки слов") : QStringLiteral("All word lists")) + every);
        QCOMPARE(dialog->selectedNameFilter(), filters.value(0));
        QCOMPARE(filters.last(), russian ? QStringLiteral("Все файлы (*)") : QStringLiteral("All files (*)"));
        // Seven entries: the combined one, five in between and the one for all files.
        QCOMPARE(filters.size(), 7);
        QVERIFY2(filters.contains(russian ? QStringLiteral("Таблицы (*.csv *.tsv *.xlsx *.ods)")
                                          : QStringLiteral("Spreadsheets (*.csv *.tsv *.xlsx *.ods)")),
                 qPrintable(filters.join(QLatin1Char('|'))));
        // Closes the chooser without picking a file, so nothing is loaded.
        dialog->reject();
    });
    m_form->Button2Click();
    QVERIFY(m_sawDialog);
}

void TestDialogTexts::colorChooser_data()
{
    AddLanguageRows();
}

void TestDialogTexts::colorChooser()
{
    QFETCH(Switch, change);
    QFETCH(bool, russian);
    Apply(change);

    // Read after Apply, so the final comparison covers the dialog alone and not the language
    // change.
    const quint32 before = m_card->CardColor();
    WhenModal([russian](QWidget *widget) {
        auto *dialog = qobject_cast<QColorDialog *>(widget);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), russian ? QStringLiteral("Выбор цвета") : QStringLiteral("Select Color"));
        const QStringList labels = LabelTexts(dialog);
        // On failure the message lists the labels that were found, joined by |.
        QVERIFY2(labels.contains(russian ? QStringLiteral("&Основные цвета") : QStringLiteral("&Basic colors")),
                 qPrintable(labels.join(QLatin1Char('|'))));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(),
                 russian ? QStringLiteral("Отмена") : QStringLiteral("Cancel"));
        buttons->button(QDialogButtonBox::Cancel)->click();
    });
    m_form->PDJButton2Click();
    QVERIFY(m_sawDialog);
    QCOMPARE(m_card->CardColor(), before);
}

void TestDialogTexts::fontChooser_data()
{
    AddLanguageRows();
}

void TestDialogTexts::fontChooser()
{
    QFETCH(Switch, change);
    QFETCH(bool, russian);
    Apply(change);

    WhenModal([russian](QWidget *dialog) {
        QCOMPARE(dialog->windowTitle(), russian ? QStringLiteral("Выбор шрифта") : QStringLiteral("Select Font"));
        auto *fonts = dialog->findChild<QFontDialog *>();
        // The font dialog is a child of the modal dialog here, not the dialog itself, so it is
        // looked up instead of cast.
        QVERIFY(fonts);
        const QStringList labels = LabelTexts(fonts);
        for (const QString &label : russian ? QStringList{"&Шрифт", "&Начертание", "&Размер"}
                                            : QStringList{"&Font", "Font st&yle", "&Size"})
            QVERIFY2(labels.contains(label), qPrintable(label + QStringLiteral(" not in ") + labels.join('|')));
        QStringList buttons;
        for (const QPushButton *button : dialog->findChildren<QPushButton *>()) {
            // Leaves out buttons hidden inside the dialog. isVisibleTo asks whether a button would
            // show along with the dialog, whatever the state of the dialog itself.
            if (button->isVisibleTo(dialog))
                buttons.append(button->text());
        }
        // Sorting makes the check independent of button order, which varies by platform. It goes
        // by character code: & first, then Latin, then Cyrillic, so "OK" precedes "Отмена".
        buttons.sort();
        QCOMPARE(buttons, russian ? QStringList({"&Цвет...", "OK", "Отмена"})
                                  : QStringList({"&Color...", "Cancel", "OK"}));
        // Pictures are saved only when this variable names a folder. Both Russian rows write
        // font-chooser-ru.png, so the later one replaces the earlier.
        const QString grabDir = qEnvironmentVariable("KEMINTA_GRAB_DIR");
        if (!grabDir.isEmpty())
            dialog->grab().save(grabDir + QStringLiteral("/font-chooser-%1.png").arg(russian ? "ru" : "en"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    const FontSpec before = m_form->TermFont();
    m_form->PDJButton1Click();
    QVERIFY(m_sawDialog);
    // Cancel must leave the font as it was; the face stands for the whole font here.
    QCOMPARE(m_form->TermFont().Face, before.Face);
}

QTEST_MAIN(TestDialogTexts)
#include "tst_dialog_texts.moc"
