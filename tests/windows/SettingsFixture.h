#pragma once

// A settings folder of its own, with a tray, scripted dialogs and the error box's
// messages collected, and both windows made over it: what the settings window's tests
// start from.
#include "Dialogs.h"
#include "ErrorBox.h"
#include "PresenceMonitor.h"
#include "TrayFixture.h"
#include "Trainer.h"
#include "Unit1.h"
#include "Unit2.h"

#include <QFile>
#include <QLoggingCategory>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

// The folder and the set-up; the test makes the windows (CreateWindows).
class SettingsFolderFixture : public QObject
{
    Q_OBJECT

protected slots:   // QtTest calls these by name; derived fixtures build on them
    void initTestCase();
    void init();
    void cleanup();

protected:
    // As the program makes them; without a monitor the user is always present.
    void CreateWindows(std::unique_ptr<PresenceMonitor> monitor = nullptr,
                       std::unique_ptr<Speaker> speaker = nullptr);
    QString FilePath(const QString &name) const { return m_dir->filePath(name); }
    void WriteBytes(const QString &name, const QByteArray &bytes) const;
    QByteArray ReadBytes(const QString &name) const;
    QStringList IniLines() const;

    QTemporaryDir m_config;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Trainer> m_trainer;
    TForm1 *m_form = nullptr;
    TForm2 *m_card = nullptr;
    QStringList m_errors;
};

// The windows made for every test, the card's timer left to the test.
class SettingsWindowFixture : public SettingsFolderFixture
{
    Q_OBJECT

private slots:
    void init();
};

inline void SettingsFolderFixture::initTestCase()
{
    QVERIFY(m_config.isValid());
    // The autostart entry goes below XDG_CONFIG_HOME: never the real one.
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    qputenv("HOME", m_config.path().toLocal8Bit());
    Dialogs::SetScripted(true);
    InstallTray();
    // Qt's tray icon looks for an X11 tray watcher that the offscreen platform lacks.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.core.qobject.connect.warning=false"));
    SetErrorBoxSink([this](const QString &message) { m_errors.append(message); });
}

inline void SettingsFolderFixture::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    TForm1::SetProgramDirOverride(m_dir->path());
    m_errors.clear();
    Dialogs::ClearQueuedAnswers();
}

inline void SettingsFolderFixture::CreateWindows(std::unique_ptr<PresenceMonitor> monitor,
                                                std::unique_ptr<Speaker> speaker)
{
    m_trainer = std::make_unique<Trainer>(std::move(monitor), std::move(speaker));
    m_form = &m_trainer->SettingsWindow();
    m_card = &m_trainer->Card();
}

inline void SettingsWindowFixture::init()
{
    SettingsFolderFixture::init();
    CreateWindows();
    m_card->Timer1->stop();   // ticks run only when a test asks for them
}

inline void SettingsFolderFixture::cleanup()
{
    QCOMPARE(Dialogs::QueuedAnswers(), 0);
    QCOMPARE(Dialogs::TakeInformed(), QStringList());   // no notice a test did not expect
    m_trainer.reset();
    m_form = nullptr;
    m_card = nullptr;
    TForm1::SetProgramDirOverride(QString());
    m_dir.reset();
}

inline void SettingsFolderFixture::WriteBytes(const QString &name, const QByteArray &bytes) const
{
    QFile file(FilePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray SettingsFolderFixture::ReadBytes(const QString &name) const
{
    QFile file(FilePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

inline QStringList SettingsFolderFixture::IniLines() const
{
    QStringList lines;
    for (QString line : QString::fromLatin1(ReadBytes(QStringLiteral("kmnt.ini"))).split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}
