#include "CardSpeech.h"

#include "CardEntry.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

CardSpeech::CardSpeech(std::unique_ptr<Speaker> speaker)
    : m_speaker(std::move(speaker))
{
    connect(m_speaker.get(), &Speaker::Available, this, [this](const QList<VoiceInfo> &voices) {
        m_wasAvailable = true;
        m_voices = voices;
        emit VoicesFound(voices);
    });
    connect(m_speaker.get(), &Speaker::Unavailable, this, [this](const QString &reason) {
        // A service that was there once is only away: the option stays, the next half
        // tries again.
        if (m_wasAvailable) {
            m_lost = true;
            return;
        }
        m_missing = true;
        emit ServiceMissing(reason);
    });
    connect(m_speaker.get(), &Speaker::Lost, this, [this] { m_lost = true; });
    m_editPause.setSingleShot(true);
    m_editPause.setInterval(EditPauseMs);
    connect(&m_editPause, &QTimer::timeout, this, [this] { GuessLanguages(); });
    m_guessWait.setSingleShot(true);
    m_guessWait.setInterval(GuessWaitMs);
    connect(&m_guessWait, &QTimer::timeout, this, [this] { SayWaiting(); });
}

void CardSpeech::UpdateUnsaid()
{
    bool unsaid[2] = {false, false};
    if (m_options.speak && !m_missing) {
        for (const CardHalf half : m_shown) {
            const bool wanted = half == CardHalf::Term ? m_options.speakTerm : m_options.speakTranslation;
            const QString text = (half == CardHalf::Term ? m_term : m_translation).trimmed();
            unsaid[half == CardHalf::Term ? 0 : 1] = wanted && text.size() > MaxSpokenLength;
        }
    }
    emit UnsaidChanged(unsaid[0], unsaid[1]);
}

void CardSpeech::SayWaiting()
{
    m_guessWait.stop();
    if (!m_waiting)
        return;
    const CardHalf half = *m_waiting;
    m_waiting.reset();
    if (const auto utterance = UtteranceFor(half == CardHalf::Term ? m_term : m_translation, half))
        m_speaker->Say({*utterance}, m_options.rate);
}

void CardSpeech::ListChanged()
{
    // Speech off costs nothing: the guess waits until speech comes on.
    if (!m_options.speak) {
        m_guessed = false;
        return;
    }
    // A list loaded (or typed) while nothing is told yet is guessed at once: its first
    // halves are then said in its language.
    if (!m_guessed || (m_languages.term.isEmpty() && m_languages.translation.isEmpty()))
        GuessLanguages();
    else
        m_editPause.start();
}

void CardSpeech::GuessLanguages()
{
    m_guessed = true;
    if (!m_sampler || !QCoreApplication::instance())
        return;
    QStringList terms;
    QStringList translations;
    for (const QString &line : m_sampler(SampledLines)) {
        const CardEntry entry = SplitEntry(line, LayoutMode::TermThenTransl);
        terms.append(entry.First);
        translations.append(entry.Second);
    }
    const int guess = ++m_guesses;
    m_guessRunning = true;
    // The identifier's fingerprints take a moment to load and a long list a moment to
    // read: not in the window's thread.
    QThreadPool::globalInstance()->start([self = QPointer<CardSpeech>(this), guess, terms, translations] {
        const ListLanguages languages = GuessListLanguages(terms, translations);
        // Back to the window's thread through the application, which outlives this object.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, guess, languages] {
            if (!self || guess != self->m_guesses)
                return;
            self->m_guessRunning = false;
            self->m_languages = languages;
            self->SayWaiting();
            emit self->LanguagesGuessed(languages);
        }, Qt::QueuedConnection);
    });
}

bool CardSpeech::Reachable()
{
    if (!m_started || m_missing)
        return false;
    if (m_lost) {
        m_lost = false;
        m_speaker->Start();
    }
    return true;
}

CardSpeech::~CardSpeech() = default;

void CardSpeech::SetOptions(const SpeechOptions &options)
{
    const bool wasOn = m_options.speak;
    m_options = options;
    if (options.speak && !m_started) {
        m_started = true;
        m_speaker->Start();
    }
    if (options.speak && !m_guessed)
        GuessLanguages();
    UpdateUnsaid();
    if (wasOn && !options.speak && m_started && !m_missing && !m_lost)
        m_speaker->Stop();
}

std::optional<Utterance> CardSpeech::UtteranceFor(const QString &text, CardHalf half) const
{
    const bool wanted = half == CardHalf::Term ? m_options.speakTerm : m_options.speakTranslation;
    const QString said = text.trimmed();
    if (!wanted || said.isEmpty() || said.size() > MaxSpokenLength)
        return std::nullopt;
    return half == CardHalf::Term ? Utterance{said, m_options.termVoice, m_languages.term}
                                  : Utterance{said, m_options.translationVoice, m_languages.translation};
}

void CardSpeech::HalfShown(const QString &term, const QString &translation, CardHalf shown, bool quiet)
{
    // The second phase of an entry adds its half to the one shown.
    if (term == m_term && translation == m_translation && m_shown.size() == 1 && m_shown[0] != shown)
        m_shown.append(shown);
    else
        m_shown = {shown};
    m_term = term;
    m_translation = translation;
    m_waiting.reset();
    UpdateUnsaid();
    if (!m_options.speak || !m_started || m_missing)
        return;
    if (quiet) {
        if (!m_lost)
            m_speaker->Stop();
        return;
    }
    const std::optional<Utterance> utterance
        = UtteranceFor(shown == CardHalf::Term ? term : translation, shown);
    // A new half ends the one before even when it is not said itself.
    if (utterance) {
        Reachable();
        if (m_guessRunning && m_languages == ListLanguages{}) {
            // The list's first guess is on its way: a moment's wait says the half in
            // its language. What was being said ends now all the same.
            m_speaker->Stop();
            m_waiting = shown;
            m_guessWait.start();
            return;
        }
        m_speaker->Say({*utterance}, m_options.rate);
    } else if (!m_lost) {
        m_speaker->Stop();
    }
}

void CardSpeech::Silence()
{
    m_waiting.reset();
    if (m_started && !m_missing && !m_lost)
        m_speaker->Stop();
}

void CardSpeech::SetTestEntry(const QString &term, const QString &translation)
{
    if (!HasEntry()) {
        m_term = term;
        m_translation = translation;
    }
}

void CardSpeech::Test()
{
    if (!m_options.speak || !Reachable())
        return;
    QList<Utterance> utterances;
    if (const auto term = UtteranceFor(m_term, CardHalf::Term))
        utterances.append(*term);
    if (const auto translation = UtteranceFor(m_translation, CardHalf::Translation))
        utterances.append(*translation);
    if (!utterances.isEmpty())
        m_speaker->Say(utterances, m_options.rate);
}

void CardSpeech::SayAgain()
{
    if (m_missing || m_shown.isEmpty())
        return;
    if (!m_started) {
        m_started = true;
        m_speaker->Start();
    }
    Reachable();
    QList<Utterance> utterances;
    for (const CardHalf half : m_shown) {
        // Asked for: said whatever the per-half switches, within the length limit.
        const QString said = (half == CardHalf::Term ? m_term : m_translation).trimmed();
        if (said.isEmpty() || said.size() > MaxSpokenLength)
            continue;
        utterances.append(half == CardHalf::Term
                              ? Utterance{said, m_options.termVoice, m_languages.term}
                              : Utterance{said, m_options.translationVoice, m_languages.translation});
    }
    if (!utterances.isEmpty())
        m_speaker->Say(utterances, m_options.rate);
}
