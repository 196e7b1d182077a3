// The "more" page: when the card stops and hides by itself (nobody at the keyboard, the
// screen locked, a full-screen window), and the tray's snooze items that go with it;
// the card's speech.
#include "Unit1.h"

#include "PDJButton.h"
#include "SettingsKeys.h"
#include "Unit1Controls.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSpinBox>

using namespace Form1Controls;

namespace {

// Steps are typed as "1m 10m": only such text is taken; the design value is the file's
// default.
QLineEdit *MakeStepsEdit(QWidget *parent, const char *name, int x, int y, int width, SettingKey key)
{
    auto *edit = Place(new QLineEdit(parent), name, x, y, width, 21);
    static const QRegularExpression steps(QStringLiteral("[0-9smhdSMHD ,]{0,60}"));
    edit->setValidator(new QRegularExpressionValidator(steps, edit));
    edit->setText(QString::fromUtf8(KeyInfo(key).defaultText));
    return edit;
}

// The text's steps; text that is no steps reads as the file's default.
std::vector<qint32> StepsOf(const QLineEdit *edit, SettingKey key)
{
    if (const auto steps = ParseSteps(edit->text()))
        return *steps;
    return ParseSteps(QString::fromUtf8(KeyInfo(key).defaultText)).value_or(std::vector<qint32>());
}

} // namespace

void TForm1::BuildMorePage()
{
    QWidget *page = TabSheet4;

    GroupBox5 = Place(new QGroupBox(page), "GroupBox5", 0, 8, 337, 85);
    Label9 = MakeLabel(GroupBox5, "Label9", 8, 25);
    SpinEdit1 = MakeKeySpinBox(GroupBox5, "SpinEdit1", 248, 21, 81, SettingKey::AwayMinutes);
    Label9->setBuddy(SpinEdit1);
    TntCheckBox3 = MakeKeyCheckBox(GroupBox5, "TntCheckBox3", 8, 45, 321, SettingKey::PauseLocked);
    TntCheckBox4 = MakeKeyCheckBox(GroupBox5, "TntCheckBox4", 8, 65, 321, SettingKey::PauseFullScreen);

    // The spaced order: read at every pick, nothing to tell anyone when they change.
    GroupBox6 = Place(new QGroupBox(page), "GroupBox6", 0, 96, 337, 72);
    Label10 = MakeLabel(GroupBox6, "Label10", 8, 21);
    SpinEdit2 = MakeKeySpinBox(GroupBox6, "SpinEdit2", 100, 17, 56, SettingKey::NewPerDay);
    Label10->setBuddy(SpinEdit2);
    Label11 = MakeLabel(GroupBox6, "Label11", 170, 21);
    // Kept in hundredths in the file, shown as a share.
    SpinEdit3 = Place(new QDoubleSpinBox(GroupBox6), "SpinEdit3", 273, 17, 56, 21);
    const SettingKeyInfo &retention = KeyInfo(SettingKey::Retention);
    SpinEdit3->setDecimals(2);
    SpinEdit3->setSingleStep(0.01);
    SpinEdit3->setRange(retention.minimum / 100.0, retention.maximum / 100.0);
    SpinEdit3->setValue(retention.defaultValue / 100.0);
    SpinEdit3->setAlignment(Qt::AlignRight);
    Label11->setBuddy(SpinEdit3);
    // The second row: short captions, the full words as names and tips; the two hours
    // and the limit say what they are by their prefix and suffix.
    StepsLabel = MakeLabel(GroupBox6, "StepsLabel", 8, 47);
    StepsEdit = MakeStepsEdit(GroupBox6, "StepsEdit", 44, 43, 56, SettingKey::LearnSteps);
    StepsLabel->setBuddy(StepsEdit);
    RelearnLabel = MakeLabel(GroupBox6, "RelearnLabel", 106, 47);
    RelearnEdit = MakeStepsEdit(GroupBox6, "RelearnEdit", 146, 43, 40, SettingKey::RelearnSteps);
    RelearnLabel->setBuddy(RelearnEdit);
    DayStartEdit = MakeKeySpinBox(GroupBox6, "DayStartEdit", 192, 43, 64, SettingKey::DayStarts);
    ReviewsEdit = MakeKeySpinBox(GroupBox6, "ReviewsEdit", 260, 43, 69, SettingKey::ReviewsPerDay);

    BuildSpeechGroup(page);

    PDJButton11 = Place(new PDJButton(QString(), page), "PDJButton11", 272, 262, 69, 25);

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

// ---- The card's speech ----

void TForm1::BuildSpeechGroup(QWidget *page)
{
    SpeechGroup = Place(new QGroupBox(page), "SpeechGroup", 0, 171, 337, 91);
    SpeakBox = MakeKeyCheckBox(SpeechGroup, "SpeakBox", 8, 20, 120, SettingKey::Speak);
    SpeechRateLabel = MakeLabel(SpeechGroup, "SpeechRateLabel", 132, 20);
    SpeechRateEdit = MakeKeySpinBox(SpeechGroup, "SpeechRateEdit", 200, 16, 48, SettingKey::SpeechRate);
    SpeechRateLabel->setBuddy(SpeechRateEdit);
    SpeakTermBox = MakeKeyCheckBox(SpeechGroup, "SpeakTermBox", 24, 45, 96, SettingKey::SpeakTerm);
    TermVoiceList = Place(new QComboBox(SpeechGroup), "TermVoiceList", 128, 42, 201, 22);
    SpeakTranslationBox = MakeKeyCheckBox(SpeechGroup, "SpeakTranslationBox", 24, 69, 96,
                                          SettingKey::SpeakTranslation);
    TranslationVoiceList = Place(new QComboBox(SpeechGroup), "TranslationVoiceList", 128, 66, 201, 22);
    SpeechTestButton = Place(new PDJButton(QString(), SpeechGroup), "SpeechTestButton", 256, 15, 73, 23);

    FillVoiceList(TermVoiceList, QString());
    FillVoiceList(TranslationVoiceList, QString());
    UpdateSpeechEnabled();

    connect(SpeakBox, &QCheckBox::toggled, this, &TForm1::SpeechControlsChange);
    connect(SpeakTermBox, &QCheckBox::toggled, this, &TForm1::SpeechControlsChange);
    connect(SpeakTranslationBox, &QCheckBox::toggled, this, &TForm1::SpeechControlsChange);
    // First: "More voices" is never a choice of its own.
    connect(TermVoiceList, &QComboBox::currentIndexChanged, this, [this] { VoiceListChosen(TermVoiceList); });
    connect(TranslationVoiceList, &QComboBox::currentIndexChanged, this,
            [this] { VoiceListChosen(TranslationVoiceList); });
    connect(TermVoiceList, &QComboBox::currentIndexChanged, this, &TForm1::SpeechControlsChange);
    connect(TranslationVoiceList, &QComboBox::currentIndexChanged, this, &TForm1::SpeechControlsChange);
    connect(SpeechRateEdit, &QSpinBox::valueChanged, this, &TForm1::SpeechControlsChange);
    connect(SpeechTestButton, &QPushButton::clicked, this, [this] { m_cardControl.TestSpeech(); });
}

SpeechOptions TForm1::SpeechValues() const
{
    SpeechOptions options;
    options.speak = SpeakBox->isChecked();
    options.speakTerm = SpeakTermBox->isChecked();
    options.speakTranslation = SpeakTranslationBox->isChecked();
    options.termVoice = TermVoiceList->currentData().toString();
    options.translationVoice = TranslationVoiceList->currentData().toString();
    options.rate = SpeechRateEdit->value();
    return options;
}

void TForm1::SpeechControlsChange()
{
    UpdateSpeechEnabled();
    m_cardControl.SpeechSettingsChanged();
}

void TForm1::UpdateSpeechEnabled()
{
    const bool missing = !m_speechMissing.isEmpty();
    SpeakBox->setEnabled(!missing);
    const bool on = SpeakBox->isChecked() && !missing;
    const std::initializer_list<QWidget *> controls = {SpeakTermBox, SpeakTranslationBox, TermVoiceList,
                                                       TranslationVoiceList, SpeechRateLabel, SpeechRateEdit,
                                                       SpeechTestButton};
    for (QWidget *control : controls)
        control->setEnabled(on);
}

namespace {

// The data of the entry that opens the whole list of voices: no voice key looks like it.
const QString MoreVoices = QStringLiteral("*");
// A list showing every voice, not one entry per language.
const char *const AllVoicesProperty = "allVoices";
// The language guessed for the list's column the voice list is for ("" none).
const char *const GuessedProperty = "guessedLanguage";

} // namespace

// Automatic first, then one entry per language (its base voice) by the language's name,
// and "More voices" for the variants and the other voices; once chosen, the list holds
// every voice. The voice of key selected, or, when the service does not have it,
// Automatic. Before the service answered, a stored voice stands in the list by itself,
// so that a save keeps it.
void TForm1::FillVoiceList(QComboBox *list, const QString &key)
{
    const QSignalBlocker quiet(list);
    const bool russian = m_russianSpeechTexts;
    list->clear();
    // Automatic, with what it takes for the column: "Automatic (German)".
    QString automatic = russian ? QStringLiteral("Автоматически") : QStringLiteral("Automatic");
    const QString guessed = list->property(GuessedProperty).toString();
    if (!guessed.isEmpty()) {
        QString name = LanguageName(guessed, russian);
        if (russian)
            name[0] = name[0].toLower();
        automatic += QStringLiteral(" (") + name + QLatin1Char(')');
    }
    list->addItem(automatic, QString());
    const auto describe = [russian](const VoiceInfo &voice) {
        return voice.name + QStringLiteral(" (") + LanguageName(voice.language, russian) + QLatin1Char(')');
    };
    if (m_voices.isEmpty()) {
        const VoiceInfo stored = ParseVoiceKey(key);
        if (!stored.name.isEmpty())
            list->addItem(describe(stored), key);
    } else if (list->property(AllVoicesProperty).toBool()) {
        for (const VoiceInfo &voice : SortedVoices(m_voices, russian))
            list->addItem(describe(voice), VoiceKey(voice));
    } else {
        const QList<LanguageEntry> entries = LanguageEntries(m_voices, russian);
        for (const LanguageEntry &entry : entries)
            list->addItem(entry.name, VoiceKey(entry.base));
        // A chosen voice that is no language's base voice keeps its own entry.
        if (!key.isEmpty() && list->findData(key) < 0 && m_voices.contains(ParseVoiceKey(key)))
            list->addItem(describe(ParseVoiceKey(key)), key);
        if (m_voices.size() > entries.size())
            list->addItem(russian ? QStringLiteral("Другие голоса…") : QStringLiteral("More voices…"), MoreVoices);
    }
    const int index = key.isEmpty() ? 0 : list->findData(key);
    list->setCurrentIndex(index < 0 ? 0 : index);
    list->setProperty("shownKey", list->currentData());
}

// "More voices" chosen: the list now holds every voice, the voice chosen before still
// selected, and stays open to choose from.
void TForm1::VoiceListChosen(QComboBox *list)
{
    if (list->currentData().toString() != MoreVoices) {
        list->setProperty("shownKey", list->currentData());
        return;
    }
    list->setProperty(AllVoicesProperty, true);
    FillVoiceList(list, list->property("shownKey").toString());
    QMetaObject::invokeMethod(list, &QComboBox::showPopup, Qt::QueuedConnection);
}

void TForm1::ShowVoices(const QList<VoiceInfo> &voices)
{
    const QString termKey = TermVoiceList->currentData().toString();
    const QString translationKey = TranslationVoiceList->currentData().toString();
    m_voices = voices;
    FillVoiceList(TermVoiceList, termKey);
    FillVoiceList(TranslationVoiceList, translationKey);
    // A voice that is gone is now Automatic.
    m_cardControl.SpeechSettingsChanged();
}

void TForm1::ShowListLanguages(const QString &term, const QString &translation)
{
    TermVoiceList->setProperty(GuessedProperty, term);
    TranslationVoiceList->setProperty(GuessedProperty, translation);
    FillVoiceList(TermVoiceList, TermVoiceList->currentData().toString());
    FillVoiceList(TranslationVoiceList, TranslationVoiceList->currentData().toString());
}

void TForm1::ShowSpeechMissing(const QString &reason)
{
    m_speechMissing = reason;
    SetSpeechTexts(m_russianSpeechTexts);
    UpdateSpeechEnabled();
}

std::optional<qint32> TForm1::SpeechStoredValue(SettingKey key) const
{
    switch (key) {
    case SettingKey::Speak: return SpeakBox->isChecked() ? 1 : 0;
    case SettingKey::SpeakTerm: return SpeakTermBox->isChecked() ? 1 : 0;
    case SettingKey::SpeakTranslation: return SpeakTranslationBox->isChecked() ? 1 : 0;
    case SettingKey::SpeechRate: return SpeechRateEdit->value();
    default: return std::nullopt;
    }
}

bool TForm1::ApplySpeechValue(SettingKey key, qint32 value)
{
    switch (key) {
    case SettingKey::Speak: SpeakBox->setChecked(value != 0); return true;
    case SettingKey::SpeakTerm: SpeakTermBox->setChecked(value != 0); return true;
    case SettingKey::SpeakTranslation: SpeakTranslationBox->setChecked(value != 0); return true;
    // Clamped into -5..5 by the spin box.
    case SettingKey::SpeechRate: SpeechRateEdit->setValue(value); return true;
    default: return false;
    }
}

QString TForm1::StoredText(SettingKey key) const
{
    switch (key) {
    case SettingKey::TermVoice: return TermVoiceList->currentData().toString();
    case SettingKey::TranslationVoice: return TranslationVoiceList->currentData().toString();
    case SettingKey::LearnSteps: return FormatSteps(StepsOf(StepsEdit, key));
    case SettingKey::RelearnSteps: return FormatSteps(StepsOf(RelearnEdit, key));
    default: return QString();
    }
}

void TForm1::ApplyStoredText(SettingKey key, const QString &value)
{
    if (key == SettingKey::LearnSteps || key == SettingKey::RelearnSteps) {
        // Text that is no steps: the default's, as it reads.
        const std::optional<std::vector<qint32>> steps = ParseSteps(value);
        QLineEdit *edit = key == SettingKey::LearnSteps ? StepsEdit : RelearnEdit;
        edit->setText(steps ? FormatSteps(*steps) : QString::fromUtf8(KeyInfo(key).defaultText));
        return;
    }
    if (key == SettingKey::TermVoice)
        FillVoiceList(TermVoiceList, value);
    else if (key == SettingKey::TranslationVoice)
        FillVoiceList(TranslationVoiceList, value);
    SpeechControlsChange();
}

int TForm1::NewPerDayValue() const
{
    return SpinEdit2->value();
}

double TForm1::RetentionValue() const
{
    return SpinEdit3->value();
}

int TForm1::ReviewsPerDayValue() const
{
    return ReviewsEdit->value();
}

int TForm1::DayStartValue() const
{
    return DayStartEdit->value();
}

StepPlan TForm1::StepsValue() const
{
    return {StepsOf(StepsEdit, SettingKey::LearnSteps), StepsOf(RelearnEdit, SettingKey::RelearnSteps)};
}

std::optional<qint32> TForm1::SpacedValue(SettingKey key) const
{
    switch (key) {
    case SettingKey::NewPerDay: return SpinEdit2->value();
    case SettingKey::DayStarts: return DayStartEdit->value();
    case SettingKey::ReviewsPerDay: return ReviewsEdit->value();
    default: return qint32(qRound(SpinEdit3->value() * 100));
    }
}

void TForm1::ApplySpacedValue(SettingKey key, qint32 value)
{
    // Clamped into their ranges, as the other spin box's value is.
    switch (key) {
    case SettingKey::NewPerDay: SpinEdit2->setValue(value); break;
    case SettingKey::DayStarts: DayStartEdit->setValue(value); break;
    case SettingKey::ReviewsPerDay: ReviewsEdit->setValue(value); break;
    default: SpinEdit3->setValue(value / 100.0); break;
    }
}
