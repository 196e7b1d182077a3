#include "Unit2.h"

#include "ErrorBox.h"
#include "FontSpec.h"
#include "IniFile.h"
#include "Unit1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QSlider>

namespace {

constexpr qint32 WindowTextColor = qint32(0xFF000008u);

// An index outside the list leaves it without a selection.
void SelectIndex(QComboBox *list, qint32 index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

FontSpec StoredFont(const IniFile &ini, const QByteArray &section, FontSpec font)
{
    // The face is not stored: a restart always brings the design face back.
    font.Face = QStringLiteral("Verdana");
    font.Color = quint32(ini.ReadInteger(section, "FontCol", WindowTextColor));
    font.PointSize = ini.ReadInteger(section, "size", 12);
    font.CharSet = quint8(ini.ReadInteger(section, "CharSet", 1) & 0xFF);
    font.StyleBits = quint8(ini.ReadInteger(section, "Style", 0) & 0xFF);
    return font;
}

} // namespace

void TForm2::LoadSettings()
{
    m_engine.Restart(quint32(QDateTime::currentMSecsSinceEpoch()));

    const IniFile ini(m_form1.IniReadPath());
    // A file that could not be read holds no settings we know of: start as without one
    // (the next save keeps it aside first).
    if (!ini.Exists() || ini.ReadFailed())
        return;

    // A failing side effect (the autostart entry, for one) ends the load where it
    // stands; the card is created all the same.
    RunReportingErrors([&] { ApplyStoredSettings(ini); });
}

void TForm2::ApplyStoredSettings(const IniFile &ini)
{
    // Order matters: several assignments run handlers of the settings window.
    m_form1.TrackBar1->setValue(ini.ReadInteger("TrBars", "TrBars1", 5));
    m_form1.TrackBar2->setValue(ini.ReadInteger("TrBars", "TrBars2", 5));
    m_form1.TrackBar3->setValue(ini.ReadInteger("TrBars", "TrBars3", 200));
    m_form1.TrackBar4->setValue(ini.ReadInteger("TrBars", "TrBars4", 50));

    SelectIndex(m_form1.ComboBox1, ini.ReadInteger("Combos", "Comb1", 1));
    SelectIndex(m_form1.ComboBox2, ini.ReadInteger("Combos", "Comb2", 0));
    SelectIndex(m_form1.ComboBox3, ini.ReadInteger("Combos", "Comb3", 0));
    SelectIndex(m_form1.ComboBox4, ini.ReadInteger("Combos", "Comb4", 0));

    m_form1.SetTermFont(StoredFont(ini, "Font1", m_form1.TermFont()));
    m_form1.SetTranslFont(StoredFont(ini, "Font2", m_form1.TranslFont()));

    // Stored one past the position; wraps like the 32-bit value it is.
    qint32 position = qint32(quint32(ini.ReadInteger("var", "TekStr", 0)) - 1u);
    if (position == -1)
        position = 0;
    m_engine.SetCurrentIndex(position);

    if (ini.ReadInteger("Forma", "Lng", 1) == 1)
        m_form1.LangEn();
    else
        m_form1.LangRu();

    DragX = ini.ReadInteger("Forma", "X", 0);
    DragY = ini.ReadInteger("Forma", "Y", 0);
    move(x(), ini.ReadInteger("Forma", "top", 0));
    move(ini.ReadInteger("Forma", "left", 0), y());

    SetCardColor(quint32(ini.ReadInteger("Fon", "FonCol", 12639424)));
    SetBorderColor(quint32(ini.ReadInteger("Fon", "BordCol", 32768)));

    if (ini.ReadInteger("Forma", "Check", 0) != 0)
        m_form1.TntCheckBox1->setChecked(true);
    if (ini.ReadInteger("Forma", "Check1", 0) != 0)
        m_form1.TntCheckBox2->setChecked(true);
}
