// The settings window and the settings file: the values its controls, fonts and
// language hold, to the file and back, and the one save of both files.
#include "Unit1.h"

#include "AppError.h"
#include "Dialogs.h"
#include "IniFile.h"
#include "SettingsKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>

CycleSettings TForm1::CycleValues() const
{
    return CycleSettings{TrackBar1->value(),
                         TrackBar2->value(),
                         CaseMode(ComboBox1->currentIndex()),
                         CaseMode(ComboBox2->currentIndex()),
                         OrderMode(ComboBox3->currentIndex()),
                         LayoutMode(ComboBox4->currentIndex())};
}

void TForm1::FillSettings(IniFile &ini) const
{
    for (const SettingKeyInfo &info : SettingKeys()) {
        if (info.kind == SettingKind::Text) {
            WriteTextSetting(ini, info.id, StoredText(info.id));
            continue;
        }
        const std::optional<qint32> own = StoredValue(info.id);
        WriteSetting(ini, info.id, own ? *own : m_cardControl.CardSetting(info.id));
    }
}

void TForm1::saveIni()
{
    m_store->SaveSettings([this](IniFile &ini) { FillSettings(ini); });
}

WordFileStore::Outcome TForm1::SaveFiles()
{
    return m_store->SaveAll([this](IniFile &ini) { FillSettings(ini); });
}

void TForm1::SaveFilesOrThrow()
{
    const WordFileStore::Outcome outcome = SaveFiles();
    if (outcome.notice)
        Dialogs::Inform(this, *outcome.notice);
    if (outcome.failure)
        throw AppError(*outcome.failure);
}

namespace {
// The font sizes a card can draw: its largest height (700 pixels) holds one line of 400
// points at 96 pixels per inch. A negative size is a height in pixels.
constexpr qint32 MaxPointSize = 400;
constexpr qint32 MaxPixelHeight = 533;

// An index outside the list leaves it without a selection.
void SelectIndex(QComboBox *list, qint32 index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

struct FontKeys
{
    SettingKey color, size, charSet, style;
};
constexpr FontKeys TermFontKeys{SettingKey::TermFontColor, SettingKey::TermFontSize,
                                SettingKey::TermFontCharSet, SettingKey::TermFontStyle};
constexpr FontKeys TranslFontKeys{SettingKey::TranslFontColor, SettingKey::TranslFontSize,
                                  SettingKey::TranslFontCharSet, SettingKey::TranslFontStyle};

std::optional<qint32> FontValue(const FontSpec &font, const FontKeys &keys, SettingKey key)
{
    if (key == keys.color)
        return qint32(font.Color);
    if (key == keys.size)
        return font.PointSize;
    if (key == keys.charSet)
        return font.CharSet;
    if (key == keys.style)
        return font.StyleBits;
    return std::nullopt;
}

bool ApplyFontValue(FontSpec &font, const FontKeys &keys, SettingKey key, qint32 value)
{
    if (key != keys.color && key != keys.size && key != keys.charSet && key != keys.style)
        return false;
    // The face is not stored: a restart always brings the design face back.
    font.Face = QStringLiteral("Verdana");
    if (key == keys.color)
        font.Color = quint32(value);
    else if (key == keys.size)
        // A hand-edited size beyond what a card can hold draws nothing but empty boxes.
        font.PointSize = std::clamp(value, -MaxPixelHeight, MaxPointSize);
    else if (key == keys.charSet)
        font.CharSet = quint8(value & 0xFF);
    else
        font.StyleBits = quint8(value & 0xFF);
    return true;
}
} // namespace

std::optional<qint32> TForm1::StoredValue(SettingKey key) const
{
    switch (key) {
    case SettingKey::TermSeconds: return TrackBar1->value();
    case SettingKey::TranslSeconds: return TrackBar2->value();
    case SettingKey::CardWidth: return TrackBar3->value();
    case SettingKey::CardHeight: return TrackBar4->value();
    case SettingKey::FirstCase: return ComboBox1->currentIndex();
    case SettingKey::SecondCase: return ComboBox2->currentIndex();
    case SettingKey::Order: return ComboBox3->currentIndex();
    case SettingKey::Layout: return ComboBox4->currentIndex();
    case SettingKey::AutoStart: return TntCheckBox1->isChecked() ? 1 : 0;
    case SettingKey::LockScreenSaver: return TntCheckBox2->isChecked() ? 1 : 0;
    case SettingKey::Language: return IsRussian() ? 2 : 1;
    case SettingKey::AwayMinutes: return SpinEdit1->value();
    case SettingKey::PauseLocked: return TntCheckBox3->isChecked() ? 1 : 0;
    case SettingKey::PauseFullScreen: return TntCheckBox4->isChecked() ? 1 : 0;
    case SettingKey::NewPerDay:
    case SettingKey::DayStarts:
    case SettingKey::ReviewsPerDay:
    case SettingKey::Retention: return SpacedValue(key);
    default:
        break;
    }
    if (const auto speech = SpeechStoredValue(key))
        return speech;
    if (const auto term = FontValue(m_termFont, TermFontKeys, key))
        return term;
    return FontValue(m_translFont, TranslFontKeys, key);
}

bool TForm1::ApplyStoredValue(SettingKey key, qint32 value)
{
    switch (key) {
    case SettingKey::TermSeconds: TrackBar1->setValue(value); return true;
    case SettingKey::TranslSeconds: TrackBar2->setValue(value); return true;
    case SettingKey::CardWidth: TrackBar3->setValue(value); return true;
    case SettingKey::CardHeight: TrackBar4->setValue(value); return true;
    case SettingKey::FirstCase: SelectIndex(ComboBox1, value); return true;
    case SettingKey::SecondCase: SelectIndex(ComboBox2, value); return true;
    case SettingKey::Order: SelectIndex(ComboBox3, value); return true;
    case SettingKey::Layout: SelectIndex(ComboBox4, value); return true;
    // A stored 0 leaves the box as it is: the load only ever turns these on.
    case SettingKey::AutoStart:
        if (value != 0)
            TntCheckBox1->setChecked(true);
        return true;
    case SettingKey::LockScreenSaver:
        if (value != 0)
            TntCheckBox2->setChecked(true);
        return true;
    case SettingKey::Language:
        if (value == 1)
            LangEn();
        else
            LangRu();
        return true;
    // Clamped into 0..240 as the bars are into theirs.
    case SettingKey::AwayMinutes: SpinEdit1->setValue(value); return true;
    // On by default: a stored 0 turns these off, any other value on.
    case SettingKey::PauseLocked: TntCheckBox3->setChecked(value != 0); return true;
    case SettingKey::NewPerDay:
    case SettingKey::DayStarts:
    case SettingKey::ReviewsPerDay:
    case SettingKey::Retention: ApplySpacedValue(key, value); return true;
    case SettingKey::PauseFullScreen: TntCheckBox4->setChecked(value != 0); return true;
    default:
        break;
    }
    if (ApplySpeechValue(key, value))
        return true;
    return ApplyFontValue(m_termFont, TermFontKeys, key, value)
        || ApplyFontValue(m_translFont, TranslFontKeys, key, value);
}

