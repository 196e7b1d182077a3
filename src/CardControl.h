#pragma once

#include "SettingsKeys.h"

#include <QtGlobal>

enum class CardColorRole { Background, Border, Caption };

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
    // For the save: a setting the card or the engine holds (place, drag point,
    // colours, position), as the settings file stores it.
    virtual qint32 CardSetting(SettingKey key) const = 0;
};
