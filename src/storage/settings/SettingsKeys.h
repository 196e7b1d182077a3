#pragma once

#include <QString>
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
    // The spaced order.
    NewPerDay, Retention,
    // The card's speech.
    Speak, SpeakTerm, SpeakTranslation, TermVoice, TranslationVoice, SpeechRate,
    // The spaced order's steps, day and limits, and where its walk through the list stands.
    LearnSteps, RelearnSteps, DayStarts, ReviewsPerDay, SpacedPosition,
    Count
};

// Most settings are numbers; a few are texts (WriteTextSetting, ReadTextSetting).
enum class SettingKind { Integer, Text };

struct SettingKeyInfo
{
    SettingKey id;
    const char *section;
    const char *key;
    qint32 defaultValue;   // what a missing or unreadable value reads as
    qint32 minimum;        // the values the setting can take; others are clamped or
    qint32 maximum;        // read as no selection by whoever applies them
    SettingKind kind = SettingKind::Integer;
    const char *defaultText = "";   // a text's value when the file has none
};

constexpr int SettingKeyCount = int(SettingKey::Count);

// The whole table, in writing order.
const std::array<SettingKeyInfo, SettingKeyCount> &SettingKeys();
const SettingKeyInfo &KeyInfo(SettingKey key);

qint32 ReadSetting(const IniFile &ini, SettingKey key);
void WriteSetting(IniFile &ini, SettingKey key, qint32 value);
QString ReadTextSetting(const IniFile &ini, SettingKey key);   // defaultText when missing
void WriteTextSetting(IniFile &ini, SettingKey key, const QString &value);
