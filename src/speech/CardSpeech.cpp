#include "CardSpeech.h"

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
    if (wasOn && !options.speak && m_started && !m_missing && !m_lost)
        m_speaker->Stop();
}

std::optional<Utterance> CardSpeech::UtteranceFor(const QString &text, CardHalf half) const
{
    const bool wanted = half == CardHalf::Term ? m_options.speakTerm : m_options.speakTranslation;
    const QString said = text.trimmed();
    if (!wanted || said.isEmpty() || said.size() > MaxSpokenLength)
        return std::nullopt;
    return Utterance{said, half == CardHalf::Term ? m_options.termVoice : m_options.translationVoice};
}

void CardSpeech::HalfShown(const QString &term, const QString &translation, CardHalf shown, bool quiet)
{
    m_term = term;
    m_translation = translation;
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
        m_speaker->Say({*utterance}, m_options.rate);
    } else if (!m_lost) {
        m_speaker->Stop();
    }
}

void CardSpeech::Silence()
{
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
