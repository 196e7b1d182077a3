// The "more" page: when the card stops and hides by itself (nobody at the keyboard, the
// screen locked, a full-screen window), and the tray's snooze items that go with it.
#include "Unit1.h"

#include "PDJButton.h"
#include "SettingsKeys.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

void TForm1::BuildMorePage()
{
    QWidget *page = TabSheet4;

    GroupBox5 = new QGroupBox(page);
    GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
    GroupBox5->setGeometry(0, 8, 337, 97);

    Label9 = new QLabel(GroupBox5);
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->move(8, 25);
    SpinEdit1 = new QSpinBox(GroupBox5);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setGeometry(248, 21, 81, 21);
    // Design values as the settings file's defaults: a file without the section changes nothing.
    const SettingKeyInfo &away = KeyInfo(SettingKey::AwayMinutes);
    SpinEdit1->setRange(away.minimum, away.maximum);
    SpinEdit1->setValue(away.defaultValue);
    SpinEdit1->setAlignment(Qt::AlignRight);
    Label9->setBuddy(SpinEdit1);

    TntCheckBox3 = new QCheckBox(GroupBox5);
    TntCheckBox3->setObjectName(QStringLiteral("TntCheckBox3"));
    TntCheckBox3->setGeometry(8, 50, 321, 17);
    TntCheckBox3->setChecked(KeyInfo(SettingKey::PauseLocked).defaultValue != 0);
    TntCheckBox4 = new QCheckBox(GroupBox5);
    TntCheckBox4->setObjectName(QStringLiteral("TntCheckBox4"));
    TntCheckBox4->setGeometry(8, 72, 321, 17);
    TntCheckBox4->setChecked(KeyInfo(SettingKey::PauseFullScreen).defaultValue != 0);

    PDJButton11 = new PDJButton(QString(), page);
    PDJButton11->setObjectName(QStringLiteral("PDJButton11"));
    PDJButton11->setGeometry(272, 262, 69, 25);

    // Connected after the design values are set: the owner is still being built.
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TForm1::PresenceControlsChange);
    connect(TntCheckBox3, &QCheckBox::toggled, this, &TForm1::PresenceControlsChange);
    connect(TntCheckBox4, &QCheckBox::toggled, this, &TForm1::PresenceControlsChange);
    connect(PDJButton11, &QPushButton::clicked, this, &TForm1::PDJButton7Click);
}

PresenceOptions TForm1::PresenceValues() const
{
    PresenceOptions options;
    options.awayMinutes = SpinEdit1->value();
    options.pauseLocked = TntCheckBox3->isChecked();
    options.pauseFullScreen = TntCheckBox4->isChecked();
    return options;
}

void TForm1::PresenceControlsChange()
{
    m_cardControl.PresenceSettingsChanged();
}

void TForm1::ShowSnoozed(bool snoozed)
{
    ResumeItem->setVisible(snoozed);
}
