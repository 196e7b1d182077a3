// The settings window's two languages: every text, the list selections across a
// switch, the card timer's restart, and that every text fits its control.
#include "BothWindows.h"
#include "Dialogs.h"
#include "PDJButton.h"
#include "SettingsControls.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QMenu>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

// Qt Test calls init and cleanup around every row, so each row gets windows of its own from
// BothWindows and no language, selection or timer carries over. Private inheritance suffices,
// since only the tests use the windows.
class TestLanguages : public QObject, private BothWindows
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void textsNoSwitchChanges();
    void languageMenu();
    void selectionsKept_data();
    void selectionsKept();
    void timerRestartedWithItsInterval_data();
    void timerRestartedWithItsInterval();
    void textsFit_data();
    void textsFit();

private:
    // Finds the object by name under the settings window and reads it with the getter that fits
    // its type, since the rows mix tabs, labels, buttons, menu actions, lists and a spin box. The
    // first cast that succeeds decides.
    QString TextOf(const QString &name) const;
};

void TestLanguages::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qobject.connect.warning=false"));
    Dialogs::SetScripted(true);
}

void TestLanguages::init()
{
    QVERIFY(OpenWindows());
}

void TestLanguages::cleanup()
{
    CloseWindows();
}

// The text a user sees on the named control; a list reads as its items joined by '|'.
QString TestLanguages::TextOf(const QString &name) const
{
    // Not the name of a control: the window hands this text out through a method.
    if (name == QLatin1String("ClearPrompt"))
        return m_form->ClearPrompt();
    // Searched as QObject, not QWidget, because menu actions are found here too. If nothing has
    // the name, each cast below gives null and the marker at the end is returned.
    QObject *object = m_form->findChild<QObject *>(name);
    // A tab's caption is kept by the tab widget, not by the page, so it must be looked up by the
    // page's index.
    if (auto *page = qobject_cast<QWidget *>(object); page && page->objectName().startsWith(QLatin1String("TabSheet")))
        return Ui(*m_form).PageControl1()->tabText(Ui(*m_form).PageControl1()->indexOf(page));
    if (auto *group = qobject_cast<QGroupBox *>(object))
        return group->title();
    if (auto *label = qobject_cast<QLabel *>(object))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        return button->text();
    if (auto *action = qobject_cast<QAction *>(object))
        return action->text();
    if (auto *spin = qobject_cast<QSpinBox *>(object))
        return spin->specialValueText();
    if (auto *list = qobject_cast<QComboBox *>(object)) {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items.append(list->itemText(i));
        return items.join(QLatin1Char('|'));
    }
    // No row expects this text, so a misspelt or renamed control fails with its name in the
    // output.
    return QStringLiteral("<no control %1>").arg(name);
}

void TestLanguages::texts_data()
{
    QTest::addColumn<QString>("russian");
    QTest::addColumn<QString>("english");
    // What the control shows in a new window, before any switch. It is filled in only where that
    // differs from the Russian text a switch sets, as for PDJButton5: Значение first, Перевод
    // after LangRu.
    QTest::addColumn<QString>("design");   // empty: the Russian text

    const struct
    {
        const char *control;
        const char *russian;
        const char *english;
        const char *design;
    } rows[] = {
        {"TabSheet1", "Настройки", "Settings", ""},
        {"TabSheet2", "Редактор слов", "Editor of words", ""},
        {"TabSheet3", "Инфо", "About", ""},
        {"TabSheet4", "Ещё", "More", ""},
        {"GroupBox5", "Прятать карточку", "Hide the card", ""},
        {"Label9", "Нет ввода с клавиатуры и мыши, мин.:", "No keyboard or mouse input for, min.:", ""},
        {"TntCheckBox3", "Пока экран заблокирован", "While the screen is locked", ""},
        {"TntCheckBox4", "Пока окно развёрнуто на весь экран", "While a window is full screen", ""},
        {"PDJButton11", "Скрыть", "Hide", ""},
        {"SnoozeItem15", "Пауза на 15 минут", "Pause for 15 minutes", ""},
        {"SnoozeItem60", "Пауза на час", "Pause for an hour", ""},
        {"ResumeItem", "Продолжить", "Resume", ""},
        {"PauseItem", "Пауза", "Pause", ""},
        {"NextItem", "Дальше", "Next", ""},
        {"KnewItem", "Знал", "Knew", ""},
        {"ForgotItem", "Не знал", "Forgot", ""},
        {"GroupBox1", "Время показа", "Time of show", ""},
        {"Label1", "Термин", "Term", ""},
        {"Label5", "Термин", "Term", ""},
        {"Label2", "Перевод", "Transl.", ""},
        {"Label6", "Перевод", "Transl.", ""},
        {"GroupBox2", "Шрифт", "Font", ""},
        {"PDJButton1", "Термин", "Term", ""},
        {"PDJButton5", "Перевод", "Transl.", "Значение"},
        {"GroupBox3", "Размер окна", "Size of window", ""},
        {"Label4", "Ширина", "Width", ""},
        {"Label3", "Высота", "Height", ""},
        {"PDJButton2", "Цвет фона", "Background color", ""},
        {"PDJButton4", "Цвет рамки", "Border color", ""},
        {"PDJButton6", "Цвет текста", "Text color", ""},
        {"GroupBox4", "Текст", "Text", ""},
        {"Label8", "Показ-ть", "Show", ""},
        {"Label7", "Листать", "Thumb", ""},
        {"TntCheckBox1", "Запускать при включении компьютера", "Run at startup", ""},
        {"TntCheckBox2", "Блокировать хранитель экрана", "Lock screen saver", ""},
        {"PDJButton10", "Скрыть", "Hide", ""},
        {"PDJButton9", "Скрыть", "Hide", ""},
        {"PDJButton8", "Скрыть", "Hide", ""},
        {"ComboBox1", "Строчные|Прописные|Без измен.", "Lower-case|Upper-case|Without change", ""},
        {"ComboBox2", "Строчные|Прописные|Без измен.", "Lower-case|Upper-case|Without change", ""},
        {"ComboBox4", "Термин / терм. - знач.|Термин /  знач.|Знач. / термин|Знач. / термин - знач.",
         "Term / Term - Transl.|Term /  Transl.|Transl. / Term|Transl. / Transl. - Term", ""},
        {"ComboBox3", "По очереди|В разброс|По алгоритму|По памяти", "One by one|Random|By algorithm|Spaced", ""},
        {"PDJButton3", "Открыть", "Open", ""},
        {"Button1", "Сохранить", "Save", ""},
        {"Button3", "Очистить", "Clear", ""},
        {"TntLabel2", "Keminta - учитель языков, V. 1.4", "Keminta - the teacher of languages, V. 1.4", ""},
        {"TntLabel1",
         "Keminta, полезная программа для изучения языков.Поддерживает различные символы и кодировки "
         "языков. Была написанна мной для изучения французского языка. Программа распростроняется "
         "абсолютно бесплатно!",
         "Keminta - is the useful program for studying languages. Supports various symbols and codings "
         "of languages. It was written for studying the French language. \"The program  absolutely free!",
         "Keminta, полезная прграмма для изучения языков. Поддерживает различные символы и кодировки "
         "языков. Была написанна мной для изучения французского языка.  Программа распростроняется "
         "абсолютно бесплатно!"},
        {"ClearPrompt", "Очистить список слов?", "Clear the list of words?", ""},
        {"RestoreItem", "Восстановить", "Restore", ""},
        {"N1", "Выход", "Exit", ""},
        {"PDJButtonLng", "Ru", "En", ""},
        {"SpinEdit1", "Никогда", "Never", ""},   // what it shows for 0
        // Never translated.
        {"English1", "English", "English", ""},
        {"N2", "Русский", "Русский", ""},
    };
    // The control's name becomes the row's tag, from which texts() takes it back to look the
    // control up; there is no column for it. The texts are decoded as UTF-8 because of the
    // Cyrillic.
    for (const auto &row : rows)
        QTest::newRow(row.control) << QString::fromUtf8(row.russian) << QString::fromUtf8(row.english)
                                   << QString::fromUtf8(row.design);
}

void TestLanguages::texts()
{
    QFETCH(QString, russian);
    QFETCH(QString, english);
    QFETCH(QString, design);
    const QString control = QString::fromLatin1(QTest::currentDataTag());

    // The design text has to be read before the first switch, which replaces it for good.
    // PDJButton5 runs through Значение, Transl., Перевод and Transl. again.
    QCOMPARE(TextOf(control), design.isEmpty() ? russian : design);
    m_form->LangEn();
    QCOMPARE(TextOf(control), english);
    m_form->LangRu();
    QCOMPARE(TextOf(control), russian);
    m_form->LangEn();
    QCOMPARE(TextOf(control), english);
}

void TestLanguages::textsNoSwitchChanges()
{
    const QStringList before = {m_form->windowTitle(), Ui(*m_form).TntLabel3()->text(), Ui(*m_form).TntLabel4()->text(),
                                Ui(*m_form).TntLabel3()->toolTip(), Ui(*m_form).TntLabel4()->toolTip()};
    Ui(*m_form).TntCheckBox2()->setChecked(false);
    m_form->LangEn();
    m_form->LangRu();
    m_form->LangEn();
    const QStringList after = {m_form->windowTitle(), Ui(*m_form).TntLabel3()->text(), Ui(*m_form).TntLabel4()->text(),
                               Ui(*m_form).TntLabel3()->toolTip(), Ui(*m_form).TntLabel4()->toolTip()};
    QCOMPARE(after, before);
    QCOMPARE(before.first(), QStringLiteral("Keminta"));
    QVERIFY(!Ui(*m_form).TntCheckBox1()->isChecked());
    QVERIFY(!Ui(*m_form).TntCheckBox2()->isChecked());
    // A language switch starts the card's timer, as timerRestartedWithItsInterval shows, so it is
    // stopped before the windows close.
    m_card->Timer1->stop();
}

void TestLanguages::languageMenu()
{
    m_form->show();
    // The menu is expected to open at the cursor, so the cursor gets a known place before the
    // click.
    QCursor::setPos(150, 160);
    QTest::mouseClick(Ui(*m_form).PDJButtonLng(), Qt::LeftButton);
    QVERIFY(Ui(*m_form).PopupMenu2()->isVisible());
    QCOMPARE(Ui(*m_form).PopupMenu2()->pos(), QPoint(150, 160));
    // trigger() runs the action but does not close an open menu, as a click on it would; hence the
    // hide that follows.
    Ui(*m_form).English1()->trigger();
    Ui(*m_form).PopupMenu2()->hide();
    QVERIFY(!m_form->IsRussian());
    QCOMPARE(Ui(*m_form).PDJButtonLng()->text(), QStringLiteral("En"));
    Ui(*m_form).N2()->trigger();
    QVERIFY(m_form->IsRussian());
    QCOMPARE(Ui(*m_form).PageControl1()->tabText(0), QStringLiteral("Настройки"));
    m_card->Timer1->stop();
}

void TestLanguages::selectionsKept_data()
{
    QTest::addColumn<QList<int>>("indexes");   // ComboBox1, ComboBox2, ComboBox3, ComboBox4
    QTest::newRow("start-up defaults") << QList<int>{1, 0, 0, 0};
    QTest::newRow("last items") << QList<int>{2, 2, 2, 3};
    QTest::newRow("random order") << QList<int>{0, 1, 1, 2};
    // The hard case: a QComboBox that is emptied and filled again selects its first item, so a
    // switch that did so without restoring the index would turn -1 into 0.
    QTest::newRow("no selection") << QList<int>{-1, -1, -1, -1};
    QTest::newRow("mixed") << QList<int>{-1, 2, -1, 1};
}

void TestLanguages::selectionsKept()
{
    QFETCH(QList<int>, indexes);
    QComboBox *lists[] = {Ui(*m_form).ComboBox1(), Ui(*m_form).ComboBox2(), Ui(*m_form).ComboBox3(), Ui(*m_form).ComboBox4()};
    for (int i = 0; i < 4; ++i)
        lists[i]->setCurrentIndex(indexes[i]);
    const CardEngine &engine = m_card->Engine();
    // Set after the selections, because choosing an entry of ComboBox3 is a pick of the order and
    // may move the index itself.
    m_card->Engine().SetCurrentIndex(6);

    // To English, to Russian, to Russian once more and back: the repeated one covers a switch to
    // the language already on.
    for (const bool english : {true, false, false, true}) {
        if (english)
            m_form->LangEn();
        else
            m_form->LangRu();
        for (int i = 0; i < 4; ++i)
            QCOMPARE(lists[i]->currentIndex(), indexes[i]);
        // The order's number is the index in ComboBox3, the third in the row, so the row with no
        // selection expects -1 here.
        QCOMPARE(int(m_form->CycleValues().Order), indexes[2]);
        QCOMPARE(engine.CurrentIndex(), 6);   // a switch is no pick of the order
    }
}

void TestLanguages::timerRestartedWithItsInterval_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("english");
    QTest::newRow("running, to English") << false << true;
    QTest::newRow("paused, to English") << true << true;
    // No switch comes before this one, so it sets the language a new window already has; the timer
    // must restart all the same.
    QTest::newRow("paused, to Russian again") << true << false;
}

void TestLanguages::timerRestartedWithItsInterval()
{
    QFETCH(bool, paused);
    QFETCH(bool, english);

    // Seven seconds leave room between the two limits used below: under 6000 ms before the switch,
    // over 6500 ms after it.
    m_card->Timer1->setInterval(7000);
    m_card->Timer1->start();
    if (paused)
        m_card->Engine().PausePlay();   // stops the timer
    QCOMPARE(m_card->Timer1->isActive(), !paused);

    // Long enough into the interval that a timer left running would be seen.
    if (!paused)
        QTRY_VERIFY_WITH_TIMEOUT(m_card->Timer1->remainingTime() < 6000, 5000);
    if (english)
        m_form->LangEn();
    else
        m_form->LangRu();
    // Holds for the paused rows too: the switch starts the timer even when the pause had stopped
    // it.
    QVERIFY(m_card->Timer1->isActive());
    // Five per cent of 7000 is 350, so a restarted timer may begin at 6650, which leaves 150 ms
    // before the limit of 6500 is reached. A timer left running would be below 6000.
    QCOMPARE(m_card->Timer1->interval(), 7000);
    // Counting from the switch; a coarse timer may be off by 5 %.
    QVERIFY2(m_card->Timer1->remainingTime() > 6500, qPrintable(QString::number(m_card->Timer1->remainingTime())));
    // The engine's own pause flag is separate from the timer: in a paused row the timer now runs
    // while Paused() stays true.
    QCOMPARE(m_card->Engine().Paused(), paused);
    m_card->Timer1->stop();
}

void TestLanguages::textsFit_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<int>("page");
    for (const bool english : {false, true})
        for (int page = 0; page < 4; ++page)
            QTest::addRow("%s page %d", english ? "English" : "Russian", page + 1) << english << page;
}

// Every text fits its control and no two controls overlap, in both languages and with
// the fonts installed here. With KEMINTA_GRAB_DIR set, each page is saved as a picture.
void TestLanguages::textsFit()
{
    QFETCH(bool, english);
    QFETCH(int, page);

    // Called for Russian too, so that the texts measured are those a switch sets and not the
    // design's, which differ for PDJButton5.
    if (english)
        m_form->LangEn();
    else
        m_form->LangRu();
    // The switch has started it; stopped, it cannot tick while the test waits for the window.
    m_card->Timer1->stop();
    Ui(*m_form).PageControl1()->setCurrentIndex(page);
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QWidget *sheet = Ui(*m_form).PageControl1()->widget(page);

    // Saved ahead of the checks, because the first failed one returns from the function and the
    // picture of the failing page would be missing.
    const QString grabDir = qEnvironmentVariable("KEMINTA_GRAB_DIR");
    if (!grabDir.isEmpty())
        m_form->grab().save(QStringLiteral("%1/settings-%2-page%3.png")
                                .arg(grabDir, english ? QStringLiteral("en") : QStringLiteral("ru"))
                                .arg(page + 1));

    struct Placed
    {
        QWidget *widget;
        QRect rect;   // on the page
    };
    QList<Placed> placed;
    const auto children = sheet->findChildren<QWidget *>();
    for (QWidget *widget : children) {
        // Group boxes and panels enclose other controls and would overlap all of them; group
        // titles are measured in a loop of their own below. XPPanel is matched by class name,
        // derived classes included.
        if (!widget->isVisibleTo(sheet) || qobject_cast<QGroupBox *>(widget) || widget->inherits("XPPanel"))
            continue;
        if (!(qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget)
              || qobject_cast<QSlider *>(widget) || qobject_cast<QComboBox *>(widget)
              || qobject_cast<QPlainTextEdit *>(widget) || qobject_cast<QSpinBox *>(widget)))
            continue;
        // A control counts if it sits directly on the page, in a group box or in an XPPanel. The
        // parent is never null, as the widgets were found beneath the page.
        if (qobject_cast<QWidget *>(widget->parent()) != sheet && !widget->parentWidget()->inherits("QGroupBox")
            && !widget->parentWidget()->inherits("XPPanel"))
            continue;   // parts of a compound control
        // A control's own position counts from its parent, so it is converted to the page's
        // coordinates; otherwise controls in different group boxes could not be compared.
        placed.append({widget, QRect(widget->mapTo(sheet, QPoint(0, 0)), widget->size())});

        const QString name = widget->objectName();
        const QFontMetrics metrics(widget->font());
        // A wrapping label is limited by height, not width, so it must be sorted out before the
        // plain labels.
        if (auto *label = qobject_cast<QLabel *>(widget); label && label->wordWrap()) {
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(name));
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width(), qPrintable(name));
        } else if (auto *box = qobject_cast<QCheckBox *>(widget)) {
            // QCheckBox is a QAbstractButton too, hence its place before the general button
            // branch, which would leave out the indicator and the gap beside it.
            const int needed = box->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box)
                             + box->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box)
                             + metrics.horizontalAdvance(box->text());
            QVERIFY2(needed <= box->width(), qPrintable(QStringLiteral("%1 needs %2").arg(name).arg(needed)));
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            const int needed = metrics.horizontalAdvance(button->text()) + 4;
            QVERIFY2(needed <= button->width(), qPrintable(QStringLiteral("%1 needs %2").arg(name).arg(needed)));
        } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
            // Its widest text, the word for 0, shows whole beside the arrows.
            const int needed = metrics.horizontalAdvance(spin->specialValueText())
                             + spin->style()->pixelMetric(QStyle::PM_SpinBoxSliderHeight, nullptr, spin) + 24;
            QVERIFY2(needed <= spin->width(), qPrintable(QStringLiteral("%1 needs %2").arg(name).arg(needed)));
        } else if (auto *list = qobject_cast<QComboBox *>(widget)) {
            // The open list shows every item in full, even where the closed one cuts it.
            list->showPopup();
            // Measured while the popup is open, since its width is settled only when shown; the
            // viewport leaves out the frame and any scroll bar.
            const int shown = list->view()->viewport()->width();
            const QFontMetrics itemMetrics(list->view()->font());
            list->hidePopup();
            for (int i = 0; i < list->count(); ++i) {
                const int needed = itemMetrics.horizontalAdvance(list->itemText(i)) + 8;
                QVERIFY2(needed <= shown, qPrintable(QStringLiteral("%1: %2 needs %3, shows %4")
                                                         .arg(name, list->itemText(i)).arg(needed).arg(shown)));
            }
        }
    }
    for (auto *group : sheet->findChildren<QGroupBox *>()) {
        const int needed = QFontMetrics(group->font()).horizontalAdvance(group->title()) + 16;
        QVERIFY2(needed <= group->width(), qPrintable(group->objectName()));
    }
    // Each pair is compared once: j starts after i, so four controls give six comparisons.
    for (int i = 0; i < placed.size(); ++i)
        for (int j = i + 1; j < placed.size(); ++j) {
            // One pixel of slack: the design's two check boxes share a row of pixels.
            const QRect a = placed[i].rect.adjusted(0, 1, 0, -1);
            // Each rectangle loses its top and bottom row, and nothing at the sides. Controls on
            // rows 10 to 29 and 29 to 48 shrink to 11 to 28 and 30 to 47 and pass; with three rows
            // in common they fail.
            const QRect b = placed[j].rect.adjusted(0, 1, 0, -1);
            QVERIFY2(!a.intersects(b), qPrintable(placed[i].widget->objectName() + QStringLiteral(" overlaps ")
                                                  + placed[j].widget->objectName()));
        }

}

QTEST_MAIN(TestLanguages)
#include "tst_languages.moc"
