// The settings window and the tray hosts: no icon before a host, the taskbar while there
// is none, and the window follows a host that comes and goes.

#include "Dialogs.h"
#include "ErrorBox.h"
#include "SettingsControls.h"
#include "TrayHost.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QApplication>
#include <QFile>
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

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
