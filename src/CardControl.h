#pragma once

#include "SettingsKeys.h"

#include <QString>
#include <QtGlobal>

class SpacedOrder;

enum class CardColorRole { Background, Border, Caption };

// The card's buttons, asked for from elsewhere: the tray menu, another start.
enum class CardAction { Knew, Forgot, Next, Back, Pause };

// What the settings window asks of the card and the engine; the owner of the windows
// answers, so that the settings window never holds the card itself.
class CardControl
{
public:
    virtual ~CardControl() = default;
    virtual quint32 CardColor(CardColorRole role) const = 0;   // for the choosers
    virtual void SetCardColor(CardColorRole role, quint32 color) = 0;
    virtual void SetCardWidth(int width) = 0;
    virtual void SetCardHeight(int height) = 0;
    virtual void ResetPosition() = 0;      // an order picked by the user starts over
    virtual void RestartCardTimer() = 0;   // counts from now, with the interval it had
    // The tray's pause: the card hides and stops for this many minutes, then comes back
    // by itself. A new pause replaces the one under way; EndSnooze brings it back now.
    virtual void Snooze(int minutes) = 0;
    virtual void EndSnooze() = 0;
    // The away time or the locked and full-screen boxes changed: the presence monitor
    // takes the controls' values (PresenceValues) now.
    virtual void PresenceSettingsChanged() = 0;
    // For the save: a setting the card or the engine holds (place, drag point,
    // colours, position), as the settings file stores it.
    virtual qint32 CardSetting(SettingKey key) const = 0;
    // The "More" page's speech controls changed: the card's speech takes SpeechValues()
    // now. Test says the entry on the card with them.
    virtual void SpeechSettingsChanged() {}
    virtual void TestSpeech() {}
    // The spaced order's memories and recent reviews, for the progress page; none
    // where there is no such order.
    virtual const SpacedOrder *Spaced() const { return nullptr; }
    // As the card's button does; Knew and Forgot only while the card shows them (the
    // answer in the spaced order), else nothing. Nothing while the card is snoozed or
    // hidden for an absence.
    virtual void DoCardAction(CardAction) {}
    // At Exit: what to tell of reviews that are not yet in the review log; empty for none.
    virtual QString UnwrittenReviewsNotice() { return {}; }
};
