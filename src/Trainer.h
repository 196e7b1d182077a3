#pragma once

#include "CardControl.h"
#include "CardEngine.h"
#include "CardHost.h"
#include "CardSpeech.h"
#include "PresenceMonitor.h"

#include <memory>

class IniFile;
class SpacedReviews;
class QTimer;
class TForm1;
class TForm2;

// Creates the engine and the two windows and connects them: the engine's questions go
// to the window that holds the answer (each setting lives in its control, nobody keeps
// a copy), and the settings window reaches the card and the engine only through here.
// Neither window knows the other.
//
// It also stops the card while nobody can be reading it: while the presence monitor
// reports anything but Present, or the user snoozed it from the tray, the card's timer
// stops and the card hides; when both have cleared, the card shows the entry it was on
// again from its first phase. Nothing of this moves the position or saves.
class Trainer : public CardHost, public CardControl
{
public:
    // FormCreate's order: the settings window, then the card, whose creation ends with
    // loading the settings file into both. The caller shows them (Show). Without a
    // monitor the user always counts as present.
    // Without a speaker the desktop's speech service says the card's halves.
    explicit Trainer(std::unique_ptr<PresenceMonitor> monitor = nullptr,
                     std::unique_ptr<Speaker> speaker = nullptr);
    ~Trainer() override;

    TForm1 &SettingsWindow() { return *m_form1; }
    TForm2 &Card() { return *m_card; }
    CardEngine &Engine() { return m_engine; }
    SpacedReviews &Reviews() { return *m_reviews; }
    void Show();   // the card, then the settings window

    // The card is stopped and hidden: nobody present, or snoozed.
    bool Suspended() const { return m_suspended; }
    bool Snoozed() const;
    QTimer &SnoozeTimer() { return *m_snoozeTimer; }   // single-shot; tests shorten it

    // CardHost
    CycleSettings Settings() const override;
    int WordCount() const override;
    QString WordLine(int index) const override;
    int WordListLoads() const override;
    void LoadWordsIfPending() override;
    void Hide() override;
    void RaiseTopmost() override;
    void StopTimer() override;
    void SetTimerInterval(int ms) override;
    void StartTimer() override;
    void ShowCaption(const QString &text, FontRole role) override;
    void ShowPaused(bool paused) override;
    void HalfShown(const QString &term, const QString &translation, CardHalf shown) override;

    // CardControl
    quint32 CardColor(CardColorRole role) const override;
    void SetCardColor(CardColorRole role, quint32 color) override;
    void SetCardWidth(int width) override;
    void SetCardHeight(int height) override;
    void ResetPosition() override;
    void RestartCardTimer() override;
    qint32 CardSetting(SettingKey key) const override;
    void Snooze(int minutes) override;
    void EndSnooze() override;
    void PresenceSettingsChanged() override;
    void SpeechSettingsChanged() override;
    void TestSpeech() override;
    const SpacedOrder *Spaced() const override;
    QString UnwrittenReviewsNotice() override;
    void DoCardAction(CardAction action) override;

private:
    // The end of the card's creation: reads the settings file into both windows and
    // the engine.
    void LoadSettings();
    void ApplyStoredSettings(const IniFile &ini);
    void ApplyCardSetting(SettingKey key, qint32 value);
    void PresenceChanged(Presence now);
    // Another program replaced the word list: read it again when the editor holds no
    // changes, the card going on at the entry it showed when that is still there.
    void WordFileChangedOnDisk();
    void SnoozeEnded();
    // Stops and hides the card, or brings it back, when the two causes say so.
    void UpdateSuspension();
    // The card's state for the tray menu's items.
    void ShowCardStateInTray();

    CardEngine m_engine;
    std::unique_ptr<PresenceMonitor> m_monitor;   // none: always present
    std::unique_ptr<QTimer> m_snoozeTimer;
    Presence m_presence = Presence::Present;
    bool m_suspended = false;
    bool m_cardWanted = false;   // the card is to be seen when the suspension ends
    qint32 m_spacedPosition = 0; // the spaced order's walk, read before the order exists
    std::unique_ptr<CardSpeech> m_speech;   // outlives the windows that call it
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_card;   // goes first: its timer drives the engine
    std::unique_ptr<SpacedReviews> m_reviews;   // ends before the windows it reads
};
