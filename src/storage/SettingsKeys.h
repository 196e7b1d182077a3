#pragma once

#include <QtGlobal>

#include <array>

class IniFile;

// Every key of the settings file, in the order a save writes them. A key added later is
// added here and in SettingsKeys.cpp's table, once.
enum class SettingKey : int {
    TermSeconds, TranslSeconds, CardWidth, CardHeight,
    FirstCase, SecondCase, Order, Layout,
    CardColor, BorderColor,
    TermFontColor, TermFontSize, TermFontCharSet, TermFontStyle,
    TranslFontColor, TranslFontSize, TranslFontCharSet, TranslFontStyle,
    CardTop, CardLeft, DragX, DragY,
    Position,
    AutoStart, LockScreenSaver, Language,
    AwayMinutes, PauseLocked, PauseFullScreen,
    NewPerDay, Retention,
    Count
};

struct SettingKeyInfo
{
    SettingKey id;
    const char *section;
    const char *key;
    qint32 defaultValue;   // what a missing or unreadable value reads as
    qint32 minimum;        // the values the setting can take; others are clamped or
    qint32 maximum;        // read as no selection by whoever applies them
};

constexpr int SettingKeyCount = int(SettingKey::Count);

// The whole table, in writing order.
const std::array<SettingKeyInfo, SettingKeyCount> &SettingKeys();
const SettingKeyInfo &KeyInfo(SettingKey key);

qint32 ReadSetting(const IniFile &ini, SettingKey key);
void WriteSetting(IniFile &ini, SettingKey key, qint32 value);
