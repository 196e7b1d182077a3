#include "Trainer.h"

#include "AppError.h"
#include "CardEntry.h"
#include "ErrorBox.h"
#include "IniFile.h"
#include "SpacedReviews.h"
#include "ServiceSpeaker.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit2Grades.h"
#include "WordFileStore.h"
#include "WordList.h"

#include <QDateTime>
#include <QTextDocument>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

using K = SettingKey;

// At most `most` lines spread over the whole list; a line too long for the card tells
// no language and is passed over.
QStringList SampleLines(const WordList &words, int most)
{
    const int count = words.Count();
    const int step = std::max(1, count / std::max(1, most));
    QStringList lines;
    for (int i = 0; i < count; i += step) {
        try {
            lines.append(words.Line(i));
        } catch (const LineTooLongError &) {
        }
    }
    return lines;
}

// The order in which the load applies the stored values: several of them run handlers
// of the settings window (the size bars resize the card, the language refills the lists).
constexpr SettingKey LoadOrder[] = {
    K::TermSeconds, K::TranslSeconds, K::CardWidth, K::CardHeight,
    K::FirstCase, K::SecondCase, K::Order, K::Layout,
    K::TermFontColor, K::TermFontSize, K::TermFontCharSet, K::TermFontStyle,
    K::TranslFontColor, K::TranslFontSize, K::TranslFontCharSet, K::TranslFontStyle,
    K::Position, K::Language,
    K::DragX, K::DragY, K::CardTop, K::CardLeft,
    K::CardColor, K::BorderColor,
    K::AutoStart, K::LockScreenSaver,
    K::AwayMinutes, K::PauseLocked, K::PauseFullScreen,
    K::NewPerDay, K::Retention,
    K::SpeakTerm, K::SpeakTranslation, K::TermVoice, K::TranslationVoice, K::SpeechRate, K::Speak,
    K::LearnSteps, K::RelearnSteps, K::DayStarts, K::ReviewsPerDay, K::SpacedPosition,
};
static_assert(std::size(LoadOrder) == SettingKeyCount, "the load applies every key once");

} // namespace

Trainer::Trainer(std::unique_ptr<PresenceMonitor> monitor, std::unique_ptr<Speaker> speaker)
    : m_engine(*this),
      m_monitor(std::move(monitor)),
      m_snoozeTimer(std::make_unique<QTimer>())
{
    m_speech = std::make_unique<CardSpeech>(speaker ? std::move(speaker)
                                                    : std::make_unique<ServiceSpeaker>());

    // One wake-up at the end, to the second.
    m_snoozeTimer->setSingleShot(true);
    m_snoozeTimer->setTimerType(Qt::VeryCoarseTimer);
    m_snoozeTimer->setObjectName(QStringLiteral("SnoozeTimer"));
    QObject::connect(m_snoozeTimer.get(), &QTimer::timeout, [this] { SnoozeEnded(); });

    m_form1 = std::make_unique<TForm1>(*this);
    m_card = std::make_unique<TForm2>(m_engine);
    QObject::connect(m_speech.get(), &CardSpeech::VoicesFound, m_form1.get(),
                     [this](const QList<VoiceInfo> &voices) { m_form1->ShowVoices(voices); });
    QObject::connect(m_speech.get(), &CardSpeech::LanguagesGuessed, m_form1.get(), [this](const ListLanguages &guess) {
        m_form1->ShowListLanguages(guess.term, guess.translation);
    });
    QObject::connect(m_speech.get(), &CardSpeech::ServiceMissing, m_form1.get(),
                     [this](const QString &reason) { m_form1->ShowSpeechMissing(reason); });
    QObject::connect(&m_form1->Store(), &WordFileStore::ChangedOnDisk, m_card.get(),
                     [this] { WordFileChangedOnDisk(); });
    // The card's speech says each half in its list's language, guessed from a sample
    // of the lines at each load and after edits.
    m_speech->SetListSampler([this](int most) { return SampleLines(m_form1->Words(), most); });
    QObject::connect(&m_form1->Words().Document(), &QTextDocument::contentsChanged, m_card.get(),
                     [this] { m_speech->ListChanged(); });
    // The application's quit closes the settings window instead of hiding it.
    if (auto *app = qobject_cast<KemintaApplication *>(QCoreApplication::instance()))
        QObject::connect(app, &KemintaApplication::Quitting, m_form1.get(), &TForm1::ApplicationQuitting);
    if (m_monitor) {
        QObject::connect(m_monitor.get(), &PresenceMonitor::Changed, m_card.get(),
                         [this](Presence now) { PresenceChanged(now); });
    }
    LoadSettings();
    m_reviews = std::make_unique<SpacedReviews>(*m_form1);
    m_reviews->Order().Picker().SetWalkLine(m_spacedPosition);
    m_engine.SetSpacedOrder(&m_reviews->Order());
    m_reviews->StartReading();
    QObject::connect(m_card.get(), &TForm2::TextClicked, m_card.get(), [this] { m_speech->SayAgain(); });
    QObject::connect(m_speech.get(), &CardSpeech::UnsaidChanged, m_card.get(), [this](bool term, bool translation) {
        m_card->ShowUnsaid(term, translation, m_form1->IsRussian());
    });
    QObject::connect(m_card.get(), &TForm2::Graded, m_card.get(),
                     [this](int grade) { m_reviews->Grade(m_engine, grade); });
    SpeechSettingsChanged();
    if (m_monitor) {
        // The controls' values also when no settings file set them.
        PresenceSettingsChanged();
        PresenceChanged(m_monitor->Current());
    }
}

Trainer::~Trainer()
{
    // An end without Exit (a signal, the session's end) has no box to tell it in.
    if (m_reviews && m_form1) {
        const QString notice = m_reviews->EndNotice(m_form1->IsRussian());
        if (!notice.isEmpty())
            std::fprintf(stderr, "%s\n", notice.toLocal8Bit().constData());
    }
}

void Trainer::Show()
{
    m_cardWanted = true;
    if (!m_suspended)
        m_card->show();
    m_form1->show();
}

bool Trainer::Snoozed() const
{
    return m_snoozeTimer->isActive();
}

void Trainer::Snooze(int minutes)
{
    m_snoozeTimer->start(std::chrono::minutes(minutes));
    m_form1->ShowSnoozed(true);
    UpdateSuspension();
}

void Trainer::EndSnooze()
{
    m_snoozeTimer->stop();
    SnoozeEnded();
}

void Trainer::SnoozeEnded()
{
    m_form1->ShowSnoozed(false);
    UpdateSuspension();
}

void Trainer::PresenceSettingsChanged()
{
    // Not while the settings window is still being built (its design values).
    if (m_monitor && m_form1)
        m_monitor->SetOptions(m_form1->PresenceValues());
}

void Trainer::PresenceChanged(Presence now)
{
    m_presence = now;
    UpdateSuspension();
}

void Trainer::UpdateSuspension()
{
    const bool suspend = m_presence != Presence::Present || Snoozed();
    if (suspend == m_suspended)
        return;
    m_suspended = suspend;
    if (suspend) {
        m_card->Timer1->stop();
        m_speech->Silence();
        if (m_card->isVisible())
            m_cardWanted = true;
        m_card->hide();
        ShowCardStateInTray();
        return;
    }
    // Shown again without the focus; its showEvent gives the window manager the states
    // it wants again, the top band among them.
    if (m_cardWanted)
        m_card->show();
    if (m_engine.FirstTickDone())
        m_engine.ShowCardAgain();   // a card the user paused stays paused
    else if (!m_engine.Paused())
        m_card->Timer1->start();    // the first tick, a whole interval from now
    ShowCardStateInTray();
}

void Trainer::LoadSettings()
{
    m_engine.Restart(quint32(QDateTime::currentMSecsSinceEpoch()));

    const IniFile ini(m_form1->IniReadPath());
    // A file that could not be read holds no settings we know of: start as without one
    // (the next save keeps it aside first).
    if (!ini.Exists() || ini.ReadFailed())
        return;

    // A failing side effect (the autostart entry, for one) ends the load where it
    // stands; the card is created all the same.
    RunReportingErrors([&] { ApplyStoredSettings(ini); });
}

void Trainer::ApplyStoredSettings(const IniFile &ini)
{
    for (const SettingKey key : LoadOrder) {
        if (KeyInfo(key).kind == SettingKind::Text) {
            m_form1->ApplyStoredText(key, ReadTextSetting(ini, key));
            continue;
        }
        const qint32 value = ReadSetting(ini, key);
        if (!m_form1->ApplyStoredValue(key, value))
            ApplyCardSetting(key, value);
    }
}

void Trainer::ApplyCardSetting(SettingKey key, qint32 value)
{
    TForm2 &card = *m_card;
    switch (key) {
    case K::Position: {
        // Stored one past the position; wraps like the 32-bit value it is.
        qint32 position = qint32(quint32(value) - 1u);
        if (position == -1)
            position = 0;
        m_engine.SetCurrentIndex(position);
        break;
    }
    case K::SpacedPosition:
        // The order does not exist yet: handed over when it does.
        m_spacedPosition = value;
        break;
    case K::DragX:
        card.DragX = value;
        break;
    case K::DragY:
        card.DragY = value;
        break;
    case K::CardTop:
        card.move(card.x(), value);
        break;
    case K::CardLeft:
        card.move(value, card.y());
        break;
    case K::CardColor:
        card.SetCardColor(quint32(value));
        break;
    case K::BorderColor:
        card.SetBorderColor(quint32(value));
        break;
    default:
        Q_ASSERT_X(false, "Trainer", "a setting that neither window holds");
        break;
    }
}

qint32 Trainer::CardSetting(SettingKey key) const
{
    const TForm2 &card = *m_card;
    switch (key) {
    case K::CardColor:
        return qint32(card.CardColor());
    case K::BorderColor:
        return qint32(card.BorderColor());
    case K::CardTop:
        return card.y();
    case K::CardLeft:
        return card.x();
    case K::DragX:
        return card.DragX;
    case K::DragY:
        return card.DragY;
    case K::Position:
        return m_engine.CurrentIndex();
    case K::SpacedPosition:
        return m_reviews ? m_reviews->Order().Picker().WalkLine() : m_spacedPosition;
    default:
        Q_ASSERT_X(false, "Trainer", "a setting that neither window holds");
        return KeyInfo(key).defaultValue;
    }
}

CycleSettings Trainer::Settings() const
{
    return m_form1->CycleValues();
}

int Trainer::WordCount() const
{
    return m_form1->Words().Count();
}

QString Trainer::WordLine(int index) const
{
    return m_form1->Words().Line(index);
}

int Trainer::WordListLoads() const
{
    return m_form1->Words().Loads();
}

void Trainer::LoadWordsIfPending()
{
    if (m_form1->WordsPending())
        m_form1->FirstLoad();
}

void Trainer::WordFileChangedOnDisk()
{
    const int index = m_engine.CurrentIndex();
    const QStringList before = m_form1->Words().Lines();
    if (!m_form1->Store().Reload())
        return;
    if (index < 0 || index >= before.size())
        return;
    const QString shown = before.at(index);
    const QStringList now = m_form1->Words().Lines();
    if (index < now.size() && now.at(index) == shown)
        return;
    // Moved by lines added or removed before it: the occurrence nearest its old place.
    int found = -1;
    for (int distance = 1; distance < qMax(now.size(), index + 1) && found < 0; ++distance) {
        if (index - distance >= 0 && index - distance < now.size() && now.at(index - distance) == shown)
            found = index - distance;
        else if (index + distance < now.size() && now.at(index + distance) == shown)
            found = index + distance;
    }
    if (found >= 0)
        m_engine.SetCurrentIndex(found);
}

void Trainer::Hide()
{
    // The first tick's Hide: a save that fails is shown once and stops nothing else (the
    // list loads, the card cycles, the window is hidden all the same).
    m_form1->HideWhateverTheSave();
}

void Trainer::RaiseTopmost()
{
    m_card->RaiseTopmost();
}

void Trainer::StopTimer()
{
    m_card->Timer1->stop();
}

void Trainer::SetTimerInterval(int ms)
{
    m_card->Timer1->setInterval(ms);
}

void Trainer::StartTimer()
{
    if (!m_suspended)
        m_card->Timer1->start();
}

void Trainer::ShowCaption(const QString &text, FontRole role)
{
    m_card->ShowCaption(text, role == FontRole::Term ? m_form1->TermFont() : m_form1->TranslFont());
    m_card->ShowGrading(role == FontRole::Transl && Settings().Order == OrderMode::Spaced, m_form1->IsRussian());
    ShowCardStateInTray();
}

void Trainer::ShowPaused(bool paused)
{
    m_card->ShowPaused(paused);
    if (paused)
        m_speech->Silence();
    ShowCardStateInTray();
}

void Trainer::ShowCardStateInTray()
{
    m_form1->ShowCardState(!m_suspended, m_engine.Paused(), Settings().Order == OrderMode::Spaced,
                           !m_suspended && m_card->KnewButton->isVisibleTo(m_card.get()));
}

void Trainer::DoCardAction(CardAction action)
{
    // A card hidden by a snooze or an absence has no buttons to press: it comes back
    // at the entry it left, as it would without the request.
    if (m_suspended)
        return;
    switch (action) {
    case CardAction::Knew:
    case CardAction::Forgot:
        if (m_card->KnewButton->isVisibleTo(m_card.get()))
            (action == CardAction::Knew ? m_card->KnewButton : m_card->ForgotButton)->click();
        return;
    case CardAction::Next:
        m_card->PDJButton1Click();
        return;
    case CardAction::Back:
        m_card->PDJButton2Click();
        return;
    case CardAction::Pause:
        m_card->PDJButton7Click();
        return;
    }
}

void Trainer::HalfShown(const QString &term, const QString &translation, CardHalf shown)
{
    // Said only where someone sees it: not paused (">>" and "<<" still step), not
    // suspended, the card on screen.
    const bool quiet = m_engine.Paused() || m_suspended || !m_card->isVisible();
    m_speech->HalfShown(term, translation, shown, quiet);
}

void Trainer::SpeechSettingsChanged()
{
    // Not while the settings window is still being built (its design values).
    if (m_speech && m_form1)
        m_speech->SetOptions(m_form1->SpeechValues());
}

void Trainer::TestSpeech()
{
    if (!m_speech->HasEntry() && WordCount() > 0) {
        // Before the card's first entry: the one it will start with.
        RunReportingErrors([&] {
            const QString line = WordLine(m_engine.CurrentIndex());
            const CardEntry entry = SplitEntry(line, LayoutMode::TermThenTransl);
            m_speech->SetTestEntry(entry.First, entry.Second);
        });
    }
    m_speech->Test();
}

quint32 Trainer::CardColor(CardColorRole role) const
{
    switch (role) {
    case CardColorRole::Background:
        return m_card->CardColor();
    case CardColorRole::Border:
        return m_card->BorderColor();
    case CardColorRole::Caption:
        break;
    }
    return m_card->CaptionColor();
}

void Trainer::SetCardColor(CardColorRole role, quint32 color)
{
    switch (role) {
    case CardColorRole::Background:
        m_card->SetCardColor(color);
        break;
    case CardColorRole::Border:
        m_card->SetBorderColor(color);
        break;
    case CardColorRole::Caption:
        m_card->SetCaptionColor(color);
        break;
    }
}

void Trainer::SetCardWidth(int width)
{
    m_card->SetCardWidth(width);
}

void Trainer::SetCardHeight(int height)
{
    m_card->SetCardHeight(height);
}

void Trainer::ResetPosition()
{
    m_engine.ResetPosition();
    m_card->ShowGrading(false, m_form1->IsRussian());
    ShowCardStateInTray();
}

QString Trainer::UnwrittenReviewsNotice()
{
    return m_reviews->EndNotice(m_form1->IsRussian());
}

const SpacedOrder *Trainer::Spaced() const
{
    return m_reviews ? &m_reviews->Order() : nullptr;
}

void Trainer::RestartCardTimer()
{
    if (!m_suspended)
        m_card->Timer1->start();
}
