/*
 * Picks the voice that a text is spoken with and builds the voice lists shown to people. The
 * language is a short code: it comes from the stored key, or failing that from SpeechLanguage, and
 * indexes a VoiceTable built once from the service's list. Both the table's keys and the look-ups
 * go through PrimaryLanguage, so regional tags such as "en-US" and "en-GB" meet under "en". The
 * list builders at the end group by the same code, and LanguageEntries asks the table itself for
 * each base voice, so the list and the speech agree.
 */
#include "VoiceChoice.h"

#include "ListLanguages.h"

#include <QCollator>
#include <QLocale>
#include <QStringView>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace {

bool InRange(char32_t c, char32_t first, char32_t last)
{
    return c >= first && c <= last;
}

bool IsKana(char32_t c)
{
    return InRange(c, 0x3040, 0x30FF) || InRange(c, 0x31F0, 0x31FF) || InRange(c, 0xFF66, 0xFF9F);
}

bool IsHan(char32_t c)
{
    // The third range lies beyond U+FFFF, so callers must pass whole code points, not UTF-16
    // units.
    return InRange(c, 0x4E00, 0x9FFF) || InRange(c, 0x3400, 0x4DBF) || InRange(c, 0x20000, 0x2FFFF)
        || InRange(c, 0xF900, 0xFAFF);
}

// The language a letter's script tells, or empty for Latin letters, digits and marks.
QString LanguageOfLetter(char32_t c)
{
    // Script is all that is looked at: a Cyrillic letter gives "ru" whichever language the text is
    // in.
    if (InRange(c, 0x0400, 0x052F) || InRange(c, 0x1C80, 0x1C8F) || InRange(c, 0x2DE0, 0x2DFF)
        || InRange(c, 0xA640, 0xA69F))
        return QStringLiteral("ru");
    if (InRange(c, 0x0370, 0x03FF) || InRange(c, 0x1F00, 0x1FFF))
        return QStringLiteral("el");
    if (InRange(c, 0x0590, 0x05FF) || InRange(c, 0xFB1D, 0xFB4F))
        return QStringLiteral("he");
    if (InRange(c, 0x0600, 0x06FF) || InRange(c, 0x0750, 0x077F) || InRange(c, 0x08A0, 0x08FF)
        || InRange(c, 0xFB50, 0xFDFF) || InRange(c, 0xFE70, 0xFEFF))
        return QStringLiteral("ar");
    if (InRange(c, 0xAC00, 0xD7AF) || InRange(c, 0x1100, 0x11FF) || InRange(c, 0x3130, 0x318F))
        return QStringLiteral("ko");
    if (IsKana(c))
        return QStringLiteral("ja");
    // Provisional for Han: LanguageOfScript turns it into "ja" when kana turns up elsewhere in the
    // text.
    if (IsHan(c))
        return QStringLiteral("zh");
    if (InRange(c, 0x0E00, 0x0E7F))
        return QStringLiteral("th");
    if (InRange(c, 0x0900, 0x097F))
        return QStringLiteral("hi");
    return QString();
}

// The service's language tag without its region: "en-US", "en_GB" and "en" are "en";
// services name Mandarin by its own code.
QString PrimaryLanguage(const QString &tag)
{
    qsizetype end = 0;
    while (end < tag.size() && tag[end] != u'-' && tag[end] != u'_')
        ++end;
    const QString primary = tag.left(end).toLower();
    // "cmn-CN" is cut to "cmn" and becomes "zh", the code LanguageOfLetter gives for Han, so such
    // voices are found for Chinese text.
    return primary == QLatin1String("cmn") ? QStringLiteral("zh") : primary;
}

} // namespace

QString LanguageOfScript(const QString &text)
{
    QString found;
    bool kana = false;
    // The loop runs on after a language is found, since kana may follow the Han: "漢字かな" first
    // gives "zh", then sets the flag and ends as "ja".
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (IsKana(c))
            kana = true;
        if (found.isEmpty())
            found = LanguageOfLetter(c);
    }
    if (found == QLatin1String("zh") && kana)
        return QStringLiteral("ja");
    return found.isEmpty() ? QStringLiteral("en") : found;
}

QString VoiceKey(const VoiceInfo &voice)
{
    return voice.language + QLatin1Char(':') + voice.name;
}

VoiceInfo ParseVoiceKey(const QString &key)
{
    // Split at the first colon, so a name may hold colons itself: "en:a:b" gives "en" and "a:b".
    // Without a colon both parts stay empty, which Choose treats like Automatic.
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return VoiceInfo{};
    return VoiceInfo{key.left(colon), key.mid(colon + 1)};
}

VoiceTable::VoiceTable(const QList<VoiceInfo> &voices)
    : m_voices(voices)
{
    for (qsizetype i = 0; i < m_voices.size(); ++i) {
        m_byKey.insert(VoiceKey(m_voices[i]), i);
        const QString language = PrimaryLanguage(m_voices[i].language);
        const auto base = m_byLanguage.constFind(language);
        // The first voice holds the place unless it is a variant and a plain one comes later: for
        // "German+Annie", "German", "Hans" the index goes 0, 1 and stays 1.
        if (base == m_byLanguage.constEnd() || (IsVariant(m_voices[*base]) && !IsVariant(m_voices[i])))
            m_byLanguage.insert(language, i);
    }
}

VoicePick VoiceTable::Choose(const QString &text, const QString &storedKey, const QString &columnLanguage) const
{
    QString language;
    if (!storedKey.isEmpty()) {
        const auto stored = m_byKey.constFind(storedKey);
        if (stored != m_byKey.constEnd() && !m_voices[*stored].name.isEmpty())
            return VoicePick{m_voices[*stored].language, m_voices[*stored].name};
        const VoiceInfo chosen = ParseVoiceKey(storedKey);
        // Only a key without a name passes its language on. If "de:German" is no longer listed,
        // its "de" is dropped and the text's own language decides below.
        if (chosen.name.isEmpty())
            language = PrimaryLanguage(chosen.language);
    }
    if (language.isEmpty())
        language = SpeechLanguage(text, columnLanguage);
    const auto first = m_byLanguage.constFind(language);
    if (first != m_byLanguage.constEnd())
        return VoicePick{m_voices[*first].language, m_voices[*first].name};
    return VoicePick{language, QString()};
}

bool IsVariant(const VoiceInfo &voice)
{
    return voice.name.contains(u'+');
}

VoicePick ChooseVoice(const QString &text, const QString &storedKey, const QList<VoiceInfo> &voices)
{
    return VoiceTable(voices).Choose(text, storedKey);
}

namespace {

QCollator Collator(bool russian)
{
    QCollator collator(QLocale(russian ? QLocale::Russian : QLocale::English));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

QString LanguageName(const QString &tag, bool russian)
{
    // The tag is copied before the replacement, because the original is still needed for the
    // comparison and as the fallback result.
    const icu::Locale locale(QString(tag).replace(u'-', u'_').toUtf8().constData());
    const icu::Locale display(russian ? "ru" : "en");
    icu::UnicodeString name;
    locale.getDisplayName(display, name);
    std::string utf8;
    name.toUTF8String(utf8);
    QString result = QString::fromStdString(utf8);
    // ICU gives the code back for a language it does not know.
    if (result.isEmpty() || result.compare(tag, Qt::CaseInsensitive) == 0)
        return tag;
    // ICU gives some names in lower case, as Russian does ("немецкий"). The check above has ruled
    // out an empty string, so index 0 exists.
    result[0] = result[0].toUpper();
    return result;
}

QList<LanguageEntry> LanguageEntries(const QList<VoiceInfo> &voices, bool russian)
{
    const VoiceTable table(voices);
    QHash<QString, bool> seen;
    QList<LanguageEntry> entries;
    for (const VoiceInfo &voice : voices) {
        const QString language = PrimaryLanguage(voice.language);
        if (seen.contains(language))
            continue;
        seen.insert(language, true);
        // A key with an empty name, such as "de:", makes Choose return the language's base voice
        // without looking at the text.
        const VoicePick base = table.Choose(QString(), language + QLatin1Char(':'));
        entries.append(LanguageEntry{LanguageName(language, russian), VoiceInfo{base.language, base.name}});
    }
    const QCollator collator = Collator(russian);
    std::sort(entries.begin(), entries.end(), [&](const LanguageEntry &a, const LanguageEntry &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return entries;
}

QList<VoiceInfo> SortedVoices(const QList<VoiceInfo> &voices, bool russian)
{
    // Names are worked out once per language, so the comparisons below need no ICU look-up each
    // time.
    QHash<QString, QString> names;
    for (const VoiceInfo &voice : voices) {
        const QString language = PrimaryLanguage(voice.language);
        if (!names.contains(language))
            names.insert(language, LanguageName(language, russian));
    }
    const QCollator collator = Collator(russian);
    QList<VoiceInfo> sorted = voices;
    // Within a language, plain voices precede variants and names decide within each group:
    // "German", "Hans", "German+Annie". The stable sort keeps the service's order for voices that
    // compare equal, such as one name under both "en-US" and "en-GB".
    std::stable_sort(sorted.begin(), sorted.end(), [&](const VoiceInfo &a, const VoiceInfo &b) {
        const int byLanguage = collator.compare(names.value(PrimaryLanguage(a.language)),
                                                names.value(PrimaryLanguage(b.language)));
        if (byLanguage != 0)
            return byLanguage < 0;
        if (IsVariant(a) != IsVariant(b))
            return !IsVariant(a);
        return collator.compare(a.name, b.name) < 0;
    });
    return sorted;
}
