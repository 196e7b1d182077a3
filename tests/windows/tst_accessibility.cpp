// Both windows to a screen reader and a keyboard user: every control's accessible name
// in both languages, the labels' buddies, and the info page's links reached with Tab
// and opened with Enter or Space.
#include "BothWindows.h"
#include "Dialogs.h"
#include "SettingsControls.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"
#include "UrlRecorder.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDesktopServices>
#include <QComboBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <utility>

class TestAccessibility : public QObject, private BothWindows
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void names_data();
    void names();
    void everyControlNamed();
    void buddies();
    void linksByKeyboard_data();
    void linksByKeyboard();
    void linksForScreenReaders();

private:
    QWidget *Control(const QString &name) const;
    static QString NameOf(QWidget *widget);
    QList<QWidget *> Controls() const;
};

void TestAccessibility::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qobject.connect.warning=false"));
    Dialogs::SetScripted(true);
}

void TestAccessibility::init()
{
    QVERIFY(OpenWindows());
    m_trainer->ShowCaption(QStringLiteral("кошка"), FontRole::Transl);
}

void TestAccessibility::cleanup()
{
    CloseWindows();
}

// "Card.<name>" is a control of the card, any other name one of the settings window.
QWidget *TestAccessibility::Control(const QString &name) const
{
    if (name.startsWith(QLatin1String("Card.")))
        return m_card->findChild<QWidget *>(name.mid(5));
    return m_form->findChild<QWidget *>(name);
}

// On Linux Qt reports a drop-down list's shown item as its name, as screen readers there
// expect, and they take the list's label from its labelled-by relation (see buddies());
// the name the list is given is what other platforms report.
QString TestAccessibility::NameOf(QWidget *widget)
{
    if (qobject_cast<QComboBox *>(widget))
        return widget->accessibleName();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The windows' own controls: the widgets the design names, not the parts Qt builds
// inside them (named "qt_..." or not at all), nor the menus, which are windows of their
// own, nor the card's border lines, which are drawing only.
QList<QWidget *> TestAccessibility::Controls() const
{
    QList<QWidget *> controls;
    for (QWidget *window : {static_cast<QWidget *>(m_form), static_cast<QWidget *>(m_card)}) {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            const QString name = widget->objectName();
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || widget->isWindow()
                || (window == m_card && name.startsWith(QLatin1String("Shape"))))
                continue;
            controls.append(widget);
        }
    }
    return controls;
}

void TestAccessibility::names_data()
{
    QTest::addColumn<QString>("russian");   // at start and after LangRu
    QTest::addColumn<QString>("english");

    const struct
    {
        const char *control, *russian, *english;
    } rows[] = {
        {"PageControl1", "Страницы", "Pages"},
        {"TabSheet1", "Настройки", "Settings"},
        {"TabSheet2", "Редактор слов", "Editor of words"},
        {"TabSheet3", "Инфо", "About"},
        {"TabSheet4", "Ещё", "More"},
        {"SpinEdit1", "Минут без ввода до паузы", "Minutes without input before the card hides"},
        {"GroupBox1", "Время показа", "Time of show"},
        {"Label1", "Термин", "Term"},
        {"Label2", "Перевод", "Transl."},
        {"TrackBar1", "Время показа термина", "Term display time"},
        {"TrackBar2", "Время показа перевода", "Translation display time"},
        {"GroupBox2", "Шрифт", "Font"},
        {"PDJButton1", "Шрифт термина", "Term font"},
        {"PDJButton5", "Шрифт перевода", "Translation font"},
        {"GroupBox3", "Размер окна", "Size of window"},
        {"Label4", "Ширина", "Width"},
        {"Label3", "Высота", "Height"},
        {"TrackBar3", "Ширина карточки", "Card width"},
        {"TrackBar4", "Высота карточки", "Card height"},
        {"PDJButton2", "Цвет фона", "Background color"},
        {"PDJButton4", "Цвет рамки", "Border color"},
        {"PDJButton6", "Цвет текста", "Text color"},
        {"GroupBox4", "Текст", "Text"},
        {"Label5", "Термин", "Term"},
        {"Label6", "Перевод", "Transl."},
        {"Label8", "Показ-ть", "Show"},
        {"Label7", "Листать", "Thumb"},
        {"ComboBox1", "Регистр термина", "Term case"},
        {"ComboBox2", "Регистр перевода", "Translation case"},
        {"ComboBox4", "Что показывать", "What to show"},
        {"ComboBox3", "Порядок слов", "Order of the words"},
        {"TntCheckBox1", "Запускать при включении компьютера", "Run at startup"},
        {"TntCheckBox2", "Блокировать хранитель экрана", "Lock screen saver"},
        {"PDJButtonLng", "Язык интерфейса: русский", "Interface language: English"},
        {"PDJButton10", "Скрыть", "Hide"},
        {"RichEdit1", "Список слов", "Word list"},
        {"PDJButton3", "Открыть", "Open"},
        {"Button1", "Сохранить", "Save"},
        {"Button3", "Очистить", "Clear"},
        {"PDJButton9", "Скрыть", "Hide"},
        {"XPPanel1", "О программе", "About the program"},
        {"TntLabel2", "Keminta - учитель языков, V. 1.4", "Keminta - the teacher of languages, V. 1.4"},
        {"PDJButton8", "Скрыть", "Hide"},
        // The card's texts are the same in both languages, and so are their names.
        {"Card.Label1", "кошка", "кошка"},
        {"Card.PDJButton7", "Pause", "Pause"},
        {"Card.PDJButton2", "Previous", "Previous"},
        {"Card.PDJButton1", "Next", "Next"},
    };
    for (const auto &row : rows)
        QTest::newRow(row.control) << QString::fromUtf8(row.russian) << QString::fromUtf8(row.english);
}

void TestAccessibility::names()
{
    QFETCH(QString, russian);
    QFETCH(QString, english);
    QWidget *control = Control(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(control);

    QCOMPARE(NameOf(control), russian);
    m_form->LangEn();
    QCOMPARE(NameOf(control), english);
    m_form->LangRu();
    QCOMPARE(NameOf(control), russian);
    m_card->Timer1->stop();
}

// No control without a name, in either language; names not in the table above are
// the info texts and links, named by what they show.
void TestAccessibility::everyControlNamed()
{
    const QList<QWidget *> controls = Controls();
    QVERIFY(controls.size() >= 49);
    for (const bool english : {false, true}) {
        if (english)
            m_form->LangEn();
        for (QWidget *control : controls) {
            const QString name = NameOf(control);
            QVERIFY2(!name.trimmed().isEmpty(), qPrintable(control->objectName()));
            if (auto *label = qobject_cast<QLabel *>(control))
                QCOMPARE(name, label->text());
        }
    }
    for (const char *link : {"TntLabel3", "TntLabel4"})
        QCOMPARE(NameOf(Control(QString::fromLatin1(link))), m_form->findChild<QLabel *>(link)->text());
    m_card->Timer1->stop();
}

void TestAccessibility::buddies()
{
    const std::pair<QLabel *, QWidget *> pairs[] = {
        {Ui(*m_form).Label1(), Ui(*m_form).TrackBar1()}, {Ui(*m_form).Label2(), Ui(*m_form).TrackBar2()},
        {Ui(*m_form).Label4(), Ui(*m_form).TrackBar3()}, {Ui(*m_form).Label3(), Ui(*m_form).TrackBar4()},
        {Ui(*m_form).Label5(), Ui(*m_form).ComboBox1()}, {Ui(*m_form).Label6(), Ui(*m_form).ComboBox2()},
        {Ui(*m_form).Label8(), Ui(*m_form).ComboBox4()}, {Ui(*m_form).Label7(), Ui(*m_form).ComboBox3()},
    };
    for (const auto &[label, control] : pairs) {
        QCOMPARE(label->buddy(), control);
        // What a screen reader follows from the label to the control.
        const auto labelled = QAccessible::queryAccessibleInterface(label)->relations(QAccessible::Labelled);
        QCOMPARE(labelled.size(), 1);
        QCOMPARE(labelled.first().first, QAccessible::queryAccessibleInterface(control));
        // The lists' labels, as a Linux screen reader finds them (the bars carry names).
        if (!qobject_cast<QComboBox *>(control))
            continue;
        QList<QObject *> labels;   // the group box is one as well
        for (const auto &relation : QAccessible::queryAccessibleInterface(control)->relations(QAccessible::Label))
            labels.append(relation.first->object());
        QVERIFY2(labels.contains(label), qPrintable(label->objectName()));
    }
    // Every label of the settings page names a control.
    for (QLabel *label : Ui(*m_form).TabSheet1()->findChildren<QLabel *>())
        QVERIFY2(label->buddy(), qPrintable(label->objectName()));
}

void TestAccessibility::linksByKeyboard_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("opened");   // empty: nothing

    QTest::newRow("mail, Return") << "TntLabel3" << int(Qt::Key_Return) << false << "mailto:";
    QTest::newRow("mail, Space") << "TntLabel3" << int(Qt::Key_Space) << true << "mailto:";
    QTest::newRow("site, keypad Enter") << "TntLabel4" << int(Qt::Key_Enter) << false << "/progs.html";
    QTest::newRow("site, Space, English") << "TntLabel4" << int(Qt::Key_Space) << true << "/progs1.html";
    QTest::newRow("site, a letter opens nothing") << "TntLabel4" << int(Qt::Key_A) << false << "";
}

void TestAccessibility::linksByKeyboard()
{
    QFETCH(QString, link);
    QFETCH(int, key);
    QFETCH(bool, english);
    QFETCH(QString, opened);

    if (english)
        m_form->LangEn();
    m_card->Timer1->stop();
    Ui(*m_form).PageControl1()->setCurrentWidget(Ui(*m_form).TabSheet3());
    m_form->show();
    QApplication::setActiveWindow(m_form);
    QVERIFY(QTest::qWaitForWindowActive(m_form));

    // From the page's tab, as a user comes to the page.
    Ui(*m_form).PageControl1()->tabBar()->setFocus();
    QWidget *target = m_form->findChild<QWidget *>(link);
    for (int presses = 0; presses < 20 && QApplication::focusWidget() != target; ++presses)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);

    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

    if (opened.isEmpty()) {
        QCOMPARE(recorder.urls, QList<QUrl>());
        return;
    }
    const QUrl expected = opened == QLatin1String("mailto:")
        ? TForm1::MailUrl()
        : QUrl(QStringLiteral("http://") + Ui(*m_form).TntLabel4()->text() + opened);
    QCOMPARE(recorder.urls, QList<QUrl>{expected});
}

void TestAccessibility::linksForScreenReaders()
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &recorder, "open");
    for (QLabel *link : {Ui(*m_form).TntLabel3(), Ui(*m_form).TntLabel4()}) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(link);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::Link);
        QCOMPARE(face->text(QAccessible::Name), link->text());
        QCOMPARE(face->text(QAccessible::Description), link->toolTip());
        QVERIFY(face->state().focusable);
        QAccessibleActionInterface *actions = face->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QCOMPARE(recorder.urls, (QList<QUrl>{TForm1::MailUrl(), TForm1::SiteUrl(QStringLiteral("Ru"))}));
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
