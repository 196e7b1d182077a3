// The "more" page: when the card stops and hides by itself (nobody at the keyboard, the
// screen locked, a full-screen window), and the tray's snooze items that go with it.
#include "Unit1.h"

#include "PDJButton.h"
#include "SettingsKeys.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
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

    // The spaced order: read at every pick, nothing to tell anyone when they change.
    GroupBox6 = new QGroupBox(page);
    GroupBox6->setObjectName(QStringLiteral("GroupBox6"));
    GroupBox6->setGeometry(0, 112, 337, 75);
    Label10 = new QLabel(GroupBox6);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->move(8, 25);
    SpinEdit2 = new QSpinBox(GroupBox6);
    SpinEdit2->setObjectName(QStringLiteral("SpinEdit2"));
    SpinEdit2->setGeometry(248, 21, 81, 21);
    const SettingKeyInfo &newPerDay = KeyInfo(SettingKey::NewPerDay);
    SpinEdit2->setRange(newPerDay.minimum, newPerDay.maximum);
    SpinEdit2->setValue(newPerDay.defaultValue);
    SpinEdit2->setAlignment(Qt::AlignRight);
    Label10->setBuddy(SpinEdit2);
    Label11 = new QLabel(GroupBox6);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->move(8, 50);
    SpinEdit3 = new QDoubleSpinBox(GroupBox6);
    SpinEdit3->setObjectName(QStringLiteral("SpinEdit3"));
    SpinEdit3->setGeometry(248, 46, 81, 21);
    const SettingKeyInfo &retention = KeyInfo(SettingKey::Retention);
    SpinEdit3->setDecimals(2);
    SpinEdit3->setSingleStep(0.01);
    SpinEdit3->setRange(retention.minimum / 100.0, retention.maximum / 100.0);
    SpinEdit3->setValue(retention.defaultValue / 100.0);
    SpinEdit3->setAlignment(Qt::AlignRight);
    Label11->setBuddy(SpinEdit3);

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

int TForm1::NewPerDayValue() const
{
    return SpinEdit2->value();
}

double TForm1::RetentionValue() const
{
    return SpinEdit3->value();
}

std::optional<qint32> TForm1::SpacedValue(SettingKey key) const
{
    if (key == SettingKey::NewPerDay)
        return SpinEdit2->value();
    return qint32(qRound(SpinEdit3->value() * 100));
}

void TForm1::ApplySpacedValue(SettingKey key, qint32 value)
{
    // Clamped into their ranges, as the other spin box's value is.
    if (key == SettingKey::NewPerDay)
        SpinEdit2->setValue(value);
    else
        SpinEdit3->setValue(value / 100.0);
}
