#pragma once

#include "CardHost.h"
#include "ListLanguages.h"
#include "Speaker.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

// What the "More" page's speech controls hold.
struct SpeechOptions
{
    bool speak = false;
    bool speakTerm = true;
    bool speakTranslation = true;
    QString termVoice;          // VoiceKey, empty: Automatic
    QString translationVoice;
    int rate = 0;               // -5..5
};

// Says the halves the card shows, by the options' rules. The speaker is started only
// once speech is first on: until then no plugin is loaded and no service is reached.
class CardSpeech : public QObject
{
    Q_OBJECT
public:
    // Longer halves are not said: a sentence pasted by mistake is not read out.
    static constexpr int MaxSpokenLength = 200;

    explicit CardSpeech(std::unique_ptr<Speaker> speaker);
    ~CardSpeech() override;

    // Options changed (also the first time, from the settings file).
    void SetOptions(const SpeechOptions &options);
    // A half appeared on the card; quiet: paused, suspended or hidden, nothing said.
    void HalfShown(const QString &term, const QString &translation, CardHalf shown, bool quiet);
    // The card stopped showing (paused, snoozed, hidden): what is being said ends.
    void Silence();
    // The Test button: both halves of the entry last shown, as the options say.
    void Test();
    // A click on the card: the halves it shows now, said again; with speech off too
    // (the service is then reached for it), unless the service is missing.
    void SayAgain();
    // The halves to test with when the card has not shown any entry yet.
    void SetTestEntry(const QString &term, const QString &translation);

    // Where the list's lines come from (a sample of at most `most` of them, spread over
    // the list), for the guess of its languages.
    void SetListSampler(std::function<QStringList(int most)> sampler) { m_sampler = std::move(sampler); }
    // The list was loaded or edited: its languages are guessed again in the background,
    // at once while none is told, else once the edits paused.
    void ListChanged();
    const ListLanguages &Languages() const { return m_languages; }

    bool HasEntry() const { return !m_term.isEmpty() || !m_translation.isEmpty(); }
    bool Started() const { return m_started; }
    const QList<VoiceInfo> &Voices() const { return m_voices; }

    // The lines sampled for a guess, and the pause after edits before one.
    static constexpr int SampledLines = 2000;
    static constexpr int EditPauseMs = 2000;
    // How long a half shown while the list's first guess runs waits for it.
    static constexpr int GuessWaitMs = 250;

signals:
    void VoicesFound(const QList<VoiceInfo> &voices);
    void ServiceMissing(const QString &reason);
    void LanguagesGuessed(const ListLanguages &languages);
    // Which halves the card shows that speech passed over for their length; sent with
    // each half shown and when the options change.
    void UnsaidChanged(bool term, bool translation);

private:
    // Whether the service may be called; a lost one is started again (the next half
    // reconnects, and is said once the service answers).
    bool Reachable();
    void GuessLanguages();
    void UpdateUnsaid();
    void SayWaiting();
    std::optional<Utterance> UtteranceFor(const QString &text, CardHalf half) const;

    std::unique_ptr<Speaker> m_speaker;
    SpeechOptions m_options;
    bool m_started = false;
    bool m_missing = false;       // never reached: not tried again
    bool m_wasAvailable = false;
    bool m_lost = false;          // went away: the next half starts it again
    QList<VoiceInfo> m_voices;
    QString m_term;
    QString m_translation;
    QList<CardHalf> m_shown;   // the halves the card shows, in the order they appeared
    std::function<QStringList(int)> m_sampler;
    ListLanguages m_languages;
    bool m_guessed = false;    // a guess was started since speech came on
    int m_guesses = 0;         // the newest guess started; older answers are dropped
    bool m_guessRunning = false;
    QTimer m_editPause;
    // The half that waits for the first guess, said when it comes or at the time-out.
    std::optional<CardHalf> m_waiting;
    QTimer m_guessWait;
};
