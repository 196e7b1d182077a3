/*
 * Ties each setting to its section and key in the settings file, with its default and bounds, and
 * reads and writes settings through that table. The read and write functions find the row with
 * KeyInfo and hand its names to IniFile, which holds a change in memory until its Save runs.
 * Numbers and texts have separate pairs of functions, and the caller picks the pair that fits the
 * key. The bounds are only listed here: numbers pass through unclamped.
 */
#include "SettingsKeys.h"

#include "IniFile.h"
#include "WinColor.h"

#include <limits>

namespace {

// Any and AnyMax together span all of qint32, so a row with both sets no narrower limit.
constexpr qint32 Any = std::numeric_limits<qint32>::min();
constexpr qint32 AnyMax = std::numeric_limits<qint32>::max();
constexpr qint32 WindowTextColor = qint32(WinColor::WindowText);

using K = SettingKey;

// The names are the file's format: after a rename, values saved under the old name are no longer
// found and the default is read instead. Section and key count together, as "FontCol" stands in
// both "Font1" and "Font2".
constexpr std::array<SettingKeyInfo, SettingKeyCount> Table = {{
    {K::TermSeconds, "TrBars", "TrBars1", 5, 1, 10},
    {K::TranslSeconds, "TrBars", "TrBars2", 5, 1, 10},
    {K::CardWidth, "TrBars", "TrBars3", 200, 200, 900},
    {K::CardHeight, "TrBars", "TrBars4", 50, 50, 700},
    {K::FirstCase, "Combos", "Comb1", 1, -1, 2},
    {K::SecondCase, "Combos", "Comb2", 0, -1, 2},
    {K::Order, "Combos", "Comb3", 0, -1, 3},
    {K::Layout, "Combos", "Comb4", 0, -1, 3},
    {K::CardColor, "Fon", "FonCol", 0xC0DCC0, Any, AnyMax},
    {K::BorderColor, "Fon", "BordCol", 0x008000, Any, AnyMax},
    {K::TermFontColor, "Font1", "FontCol", WindowTextColor, Any, AnyMax},
    {K::TermFontSize, "Font1", "size", 12, Any, AnyMax},
    {K::TermFontCharSet, "Font1", "CharSet", 1, 0, 255},
    {K::TermFontStyle, "Font1", "Style", 0, 0, 255},
    {K::TranslFontColor, "Font2", "FontCol", WindowTextColor, Any, AnyMax},
    {K::TranslFontSize, "Font2", "size", 12, Any, AnyMax},
    {K::TranslFontCharSet, "Font2", "CharSet", 1, 0, 255},
    {K::TranslFontStyle, "Font2", "Style", 0, 0, 255},
    {K::CardTop, "Forma", "top", 0, Any, AnyMax},
    {K::CardLeft, "Forma", "left", 0, Any, AnyMax},
    {K::DragX, "Forma", "X", 0, Any, AnyMax},
    {K::DragY, "Forma", "Y", 0, Any, AnyMax},
    {K::Position, "var", "TekStr", 0, Any, AnyMax},
    {K::AutoStart, "Forma", "Check", 0, 0, 1},
    {K::LockScreenSaver, "Forma", "Check1", 0, 0, 1},
    {K::Language, "Forma", "Lng", 1, 1, 2},
    // When the card stops by itself; a section of its own, after the others.
    {K::AwayMinutes, "Extra", "AwayMinutes", 5, 0, 240},
    {K::PauseLocked, "Extra", "PauseLocked", 1, 0, 1},
    {K::PauseFullScreen, "Extra", "PauseFullScreen", 1, 0, 1},
    // The spaced order: new entries a day, and the desired retention in hundredths.
    {K::NewPerDay, "Extra", "NewPerDay", 20, 0, 200},
    {K::Retention, "Extra", "Retention", 90, 70, 99},
    // The card's speech: off until chosen; voices kept as "<language>:<name>".
    {K::Speak, "Extra", "Speak", 0, 0, 1},
    {K::SpeakTerm, "Extra", "SpeakTerm", 1, 0, 1},
    {K::SpeakTranslation, "Extra", "SpeakTranslation", 1, 0, 1},
    {K::TermVoice, "Extra", "TermVoice", 0, 0, 0, SettingKind::Text},
    {K::TranslationVoice, "Extra", "TranslationVoice", 0, 0, 0, SettingKind::Text},
    {K::SpeechRate, "Extra", "SpeechRate", 0, -5, 5},
    // Steps as "1m 10m"; the hour the day starts; reviews a day, 0 without a limit; the
    // line the walk through never-reviewed entries goes on from.
    {K::LearnSteps, "Extra", "LearnSteps", 0, 0, 0, SettingKind::Text, "1m 10m"},
    {K::RelearnSteps, "Extra", "RelearnSteps", 0, 0, 0, SettingKind::Text, "10m"},
    {K::DayStarts, "Extra", "DayStarts", 4, 0, 23},
    {K::ReviewsPerDay, "Extra", "ReviewsPerDay", 200, 0, 999},
    {K::SpacedPosition, "Extra", "SpacedPosition", 0, 0, AnyMax},
}};

// Runs at compile time. If the rows for CardWidth and CardHeight were swapped, the width would be
// written to "TrBars4" and read back with the height's default.
constexpr bool InKeyOrder()
{
    for (int i = 0; i < SettingKeyCount; ++i) {
        if (int(Table[i].id) != i)
            return false;
    }
    return true;
}
// KeyInfo indexes the table by the key.
static_assert(InKeyOrder(), "the table lists the keys in the enumeration's order");

} // namespace

const std::array<SettingKeyInfo, SettingKeyCount> &SettingKeys()
{
    return Table;
}

const SettingKeyInfo &KeyInfo(SettingKey key)
{
    // The key is the index itself, so it must be below SettingKeyCount.
    return Table[int(key)];
}

qint32 ReadSetting(const IniFile &ini, SettingKey key)
{
    const SettingKeyInfo &info = KeyInfo(key);
    // The default stands in for a missing section, a missing key and text that is no number:
    // "TrBars1=abc" reads as 5. A number outside the bounds is returned as stored, so "TrBars1=50"
    // reads as 50.
    return ini.ReadInteger(info.section, info.key, info.defaultValue);
}

void WriteSetting(IniFile &ini, SettingKey key, qint32 value)
{
    const SettingKeyInfo &info = KeyInfo(key);
    ini.WriteInteger(info.section, info.key, value);
}

QString ReadTextSetting(const IniFile &ini, SettingKey key)
{
    const SettingKeyInfo &info = KeyInfo(key);
    const std::optional<QByteArray> value = ini.ReadString(info.section, info.key);
    // Only a missing line gives the default text. "LearnSteps=" with nothing behind it is a value,
    // and reads as an empty string rather than "1m 10m".
    return value ? QString::fromUtf8(*value) : QString::fromUtf8(info.defaultText);
}

void WriteTextSetting(IniFile &ini, SettingKey key, const QString &value)
{
    const SettingKeyInfo &info = KeyInfo(key);
    // The value must hold no line break, since the next load would take the rest for a line of its
    // own. Blanks at its ends are lost when it is read back.
    ini.WriteString(info.section, info.key, value.toUtf8());
}
