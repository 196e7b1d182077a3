// The settings window and the tray hosts: no icon before a host, the taskbar while there
// is none, and the window follows a host that comes and goes; the menu's items for the card.

#include "Dialogs.h"
#include "ErrorBox.h"
#include "SettingsControls.h"
#include "SpacedReviews.h"
#include "TrayHost.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

class TestTray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutTrayHideMinimisesUntilAHostComes();
    void trayThatGoesGivesTheWindowBack();
    void iconStaysWithTheProtocolOfItsFirstHost();
    void cardItemsActAsTheCardsButtons();

private:
    void Create();
    bool Minimised() const { return m_form->windowState() & Qt::WindowMinimized; }
    // The settings window's own Exit, there while no tray offers the menu's.
    bool ExitButtonShown() const
    {
        const auto *button = m_form->findChild<QPushButton *>(QStringLiteral("ExitButton"));
        return button && !button->isHidden();
    }

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TrayHost> m_host;
    std::unique_ptr<Trainer> m_trainer;
    TForm1 *m_form = nullptr;
    TForm2 *m_card = nullptr;
};

void TestTray::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    qputenv("HOME", m_config.path().toLocal8Bit());
    Dialogs::SetScripted(true);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qobject.connect.warning=false"));
    SetErrorBoxSink([](const QString &message) { QFAIL(qPrintable(message)); });
}

void TestTray::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    TForm1::SetProgramDirOverride(m_dir->path());
    m_host = std::make_unique<TrayHost>();
    TrayHost::SetInstance(m_host.get());
}

void TestTray::Create()
{
    m_trainer = std::make_unique<Trainer>();
    m_form = &m_trainer->SettingsWindow();
    m_card = &m_trainer->Card();
    m_card->Timer1->stop();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestTray::cleanup()
{
    m_trainer.reset();
    m_form = nullptr;
    m_card = nullptr;
    TrayHost::SetInstance(nullptr);
    m_host.reset();
    TForm1::SetProgramDirOverride(QString());
}

void TestTray::withoutTrayHideMinimisesUntilAHostComes()
{
    Create();
    QVERIFY(!Ui(*m_form).TrayIcon());   // not made: Qt would settle its protocol without a host
    QVERIFY(ExitButtonShown());
    m_form->HideItemClick();
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("kmnt.ini"))));
    QVERIFY(m_form->isVisible());
    QVERIFY(Minimised());

    // Minimising again is Hide: it saves and leaves the window where it is.
    QFile::remove(m_dir->filePath(QStringLiteral("kmnt.ini")));
    m_form->showNormal();
    m_form->setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(QFile::exists(m_dir->filePath(QStringLiteral("kmnt.ini"))));
    QVERIFY(m_form->isVisible());
    QVERIFY(Minimised());

    m_host->SetState(TrayHostState{false, false, true});
    QVERIFY(Ui(*m_form).TrayIcon());
    QVERIFY(Ui(*m_form).TrayIcon()->isVisible());
    QCOMPARE(m_host->IconProtocol(), TrayHost::Protocol::XEmbed);
    QVERIFY(!m_form->isVisible());   // into the tray
    QVERIFY(!Minimised());
    QVERIFY(!ExitButtonShown());

    emit Ui(*m_form).TrayIcon()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(m_form->isVisible());
    QVERIFY(!Minimised());
}

void TestTray::trayThatGoesGivesTheWindowBack()
{
    m_host->SetState(TrayHostState{true, true, false});
    Create();
    QVERIFY(Ui(*m_form).TrayIcon());
    QVERIFY(!ExitButtonShown());
    m_form->HideItemClick();
    QVERIFY(!m_form->isVisible());

    m_host->SetState(TrayHostState{true, false, false});   // the panel ended, its watcher stays
    QVERIFY(m_form->isVisible());
    QVERIFY(Minimised());
    QVERIFY(ExitButtonShown());

    m_host->SetState(TrayHostState{true, true, false});
    QVERIFY(!m_form->isVisible());

    // A window the user brought back from the taskbar stays where it is.
    m_host->SetState(TrayHostState{});
    m_form->RestoreItemClick();
    m_host->SetState(TrayHostState{true, true, false});
    QVERIFY(m_form->isVisible());
}

void TestTray::iconStaysWithTheProtocolOfItsFirstHost()
{
    m_host->SetState(TrayHostState{false, false, true});
    Create();
    QCOMPARE(m_host->IconProtocol(), TrayHost::Protocol::XEmbed);
    // The XEmbed tray is replaced by a StatusNotifier panel: the icon cannot move there.
    m_host->SetState(TrayHostState{true, true, false});
    m_form->HideItemClick();
    QVERIFY(m_form->isVisible());
    QVERIFY(Minimised());
    m_host->SetState(TrayHostState{true, true, true});
    QVERIFY(!m_form->isVisible());
}

void TestTray::cardItemsActAsTheCardsButtons()
{
    for (const auto &[name, bytes] : {std::pair{"kwords.rtf", QByteArray("{\\rtf1 a#1\\par b#2\\par c#3\\par}")},
                                      std::pair{"kmnt.ini", QByteArray("[Forma]\nLng=1\n")}}) {
        QFile file(m_dir->filePath(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    }
    Create();
    m_trainer->Reviews().WaitForReading();
    const auto *menu = m_form->findChild<QMenu *>(QStringLiteral("PopupMenu1"));
    QVERIFY(menu);
    QAction *items[4] = {};
    const char *names[4] = {"PauseItem", "NextItem", "KnewItem", "ForgotItem"};
    for (int i = 0; i < 4; ++i) {
        items[i] = m_form->findChild<QAction *>(QLatin1String(names[i]));
        QVERIFY2(items[i] && menu->actions().contains(items[i]), names[i]);
    }
    QAction *pause = items[0], *next = items[1], *knew = items[2], *forgot = items[3];
    const auto tick = [this] { m_card->onTimer(); };
    const auto grades = [this] {
        QFile log(m_trainer->Reviews().LogPath());
        QByteArrayList grades;
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : log.readAll().split('\n'))
                if (!line.isEmpty())
                    grades << line.split('\t').value(1);
        }
        return grades;
    };

    // In order: Pause and Next as the card's buttons, nothing to grade.
    tick();
    QVERIFY(pause->isVisible() && next->isVisible());
    QVERIFY(!knew->isVisible() && !forgot->isVisible());
    QCOMPARE(pause->text(), QStringLiteral("Pause"));
    const QString first = m_card->Label1->text();
    pause->trigger();
    QVERIFY(m_trainer->Engine().Paused());
    QCOMPARE(pause->text(), QStringLiteral("Play"));
    next->trigger();   // steps also while paused
    QVERIFY(m_card->Label1->text() != first);
    QVERIFY(m_trainer->Engine().Paused());
    pause->trigger();
    QVERIFY(!m_trainer->Engine().Paused());
    QCOMPARE(pause->text(), QStringLiteral("Pause"));

    // The spaced order: the grades, to be chosen while the answer shows.
    auto *order = m_form->findChild<QComboBox *>(QStringLiteral("ComboBox3"));
    QVERIFY(order);
    order->setCurrentIndex(3);
    m_form->ComboBox3Change();
    tick();
    QVERIFY(knew->isVisible() && forgot->isVisible());
    QVERIFY(!knew->isEnabled() && !forgot->isEnabled());
    tick();
    QVERIFY(m_card->Label1->text().contains(QLatin1Char('\n')));
    QVERIFY(knew->isEnabled() && forgot->isEnabled());
    knew->trigger();
    QCOMPARE(grades(), QByteArrayList{"3"});
    QVERIFY(!m_card->Label1->text().contains(QLatin1Char('\n')));   // moved on to a term
    QVERIFY(!knew->isEnabled());
    tick();
    forgot->trigger();
    QCOMPARE(grades(), (QByteArrayList{"3", "1"}));

    // In Russian; the pause item says what a trigger does.
    m_form->LangRu();
    QCOMPARE(pause->text(), QStringLiteral("Пауза"));
    pause->trigger();
    QCOMPARE(pause->text(), QStringLiteral("Пуск"));
    m_form->LangEn();
    QCOMPARE(pause->text(), QStringLiteral("Play"));

    // A snoozed card is left where it is, to come back at the entry it left.
    m_trainer->Snooze(15);
    QVERIFY(!pause->isEnabled() && !next->isEnabled());
    const int snoozedAt = m_trainer->Engine().OnCardIndex();
    next->trigger();
    pause->trigger();
    QCOMPARE(m_trainer->Engine().OnCardIndex(), snoozedAt);
    QVERIFY(m_trainer->Engine().Paused());
    m_trainer->EndSnooze();
    QVERIFY(pause->isEnabled() && next->isEnabled());
}

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
