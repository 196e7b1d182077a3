#pragma once

#include <QHash>
#include <QList>
#include <QString>

// One voice of the speech service: its language as the service names it ("ru",
// "en-US") and the voice's name within the service.
struct VoiceInfo
{
    QString language;
    QString name;
    bool operator==(const VoiceInfo &other) const
    {
        return language == other.language && name == other.name;
    }
};

// What to say a text with: a voice of the list, or only a language (the service then
// takes its own voice for it).
struct VoicePick
{
    QString language;
    QString name;   // empty: the service's voice for the language
    bool operator==(const VoicePick &other) const
    {
        return language == other.language && name == other.name;
    }
};

// The language of a text from the script of its letters: the first letter that
// tells decides, except that kana anywhere makes Han text Japanese. Latin script and
// text without letters count as English.
QString LanguageOfScript(const QString &text);

// The settings file keeps a chosen voice as "<language>:<name>"; empty is Automatic.
QString VoiceKey(const VoiceInfo &voice);
VoiceInfo ParseVoiceKey(const QString &key);

// The voices of one connection to the service, each one's language worked out once
// (a service may list thousands): the voice of a half is then a look-up.
class VoiceTable
{
public:
    VoiceTable() = default;
    explicit VoiceTable(const QList<VoiceInfo> &voices);

    const QList<VoiceInfo> &Voices() const { return m_voices; }

    // The voice for a text: the stored voice while the service still has it; a stored
    // language alone ("de:"): its base voice; else (Automatic, or a voice that is gone)
    // the base voice of the text's language (its column's, SpeechLanguage), else that
    // language alone. A base voice is a language's first voice that is no variant of
    // another ("German", not "German+Annie"), or its first voice when all are.
    VoicePick Choose(const QString &text, const QString &storedKey, const QString &columnLanguage = {}) const;

private:
    QList<VoiceInfo> m_voices;
    QHash<QString, qsizetype> m_byKey;        // VoiceKey -> its voice
    QHash<QString, qsizetype> m_byLanguage;   // primary language -> its first voice
};

// The same for a list the caller holds (builds the table each time).
VoicePick ChooseVoice(const QString &text, const QString &storedKey, const QList<VoiceInfo> &voices);

// A voice that is a variant of another: the service names them "<voice>+<variant>".
bool IsVariant(const VoiceInfo &voice);

// A language's name in the interface language ("Немецкий", "German"), with its region
// when the tag has one ("English (United Kingdom)"); the tag itself when unknown.
QString LanguageName(const QString &tag, bool russian);

// The voice lists as people choose from them: one entry per language, named in the
// interface language and sorted by that name, each with its base voice.
struct LanguageEntry
{
    QString name;
    VoiceInfo base;
};
QList<LanguageEntry> LanguageEntries(const QList<VoiceInfo> &voices, bool russian);
// Every voice, by its language's name, the base voice of each language first, then by name.
QList<VoiceInfo> SortedVoices(const QList<VoiceInfo> &voices, bool russian);
