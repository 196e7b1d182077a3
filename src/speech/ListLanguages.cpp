#include "ListLanguages.h"

#include "VoiceChoice.h"

#include <QByteArray>
#include <QMutex>
#include <QSet>

#include <textcat.h>

namespace {

// Enough text for the identifier to tell a language with confidence; more only costs.
constexpr qsizetype SampleBytes = 16 * 1024;
// Fewer letters or fewer different words tell nothing reliable: a word or two, or one
// word again and again, match some language or other.
constexpr int FewestLetters = 30;
constexpr int FewestWords = 8;

// Languages people learn from word lists and speech services speak. Among close
// candidates ("[rue][ru]", "[sco][en]") the first of these wins over a rarer kin.
bool Widespread(const QString &language)
{
    static const QSet<QString> languages = [] {
        QSet<QString> set;
        for (const char *code : {"ar", "bg", "ca", "cs", "da", "de", "el", "en", "es", "et", "fa", "fi", "fr",
                                 "he", "hi", "hr", "hu", "id", "it", "ja", "ko", "lt", "lv", "nb", "nl", "pl",
                                 "pt", "ro", "ru", "sk", "sl", "sv", "th", "tr", "uk", "vi", "zh"})
            set.insert(QLatin1String(code));
        return set;
    }();
    return languages.contains(language);
}

class Identifier
{
public:
    Identifier()
        : m_handle(special_textcat_Init(FINGERPRINTS_DIR "fpdb.conf", FINGERPRINTS_DIR))
    {
    }
    ~Identifier()
    {
        if (m_handle)
            textcat_Done(m_handle);
    }
    Identifier(const Identifier &) = delete;
    Identifier &operator=(const Identifier &) = delete;

    // "[de--utf8][nl--utf8]", "SHORT", "UNKNOWN"; empty without fingerprints.
    QByteArray Classify(const QByteArray &text)
    {
        const QMutexLocker lock(&m_mutex);   // the handle keeps its work between calls
        if (!m_handle)
            return QByteArray();
        return QByteArray(textcat_Classify(m_handle, text.constData(), size_t(text.size())));
    }

private:
    QMutex m_mutex;
    void *m_handle;
};

// The texts spread over the whole column, up to the sample's size.
QByteArray Sample(const QStringList &texts)
{
    qsizetype total = 0;
    for (const QString &text : texts)
        total += text.size() + 1;
    const qsizetype step = qMax<qsizetype>(1, total / SampleBytes);
    QByteArray sample;
    for (qsizetype i = 0; i < texts.size() && sample.size() < SampleBytes; i += step) {
        sample += texts[i].trimmed().toUtf8();
        sample += '\n';
    }
    return sample;
}

// The script a language is written in, as LanguageOfScript names scripts: the
// language that script tells, "en" for Latin.
QString ScriptOfLanguage(const QString &language)
{
    static const QHash<QString, QString> scripts = [] {
        QHash<QString, QString> table;
        for (const char *cyrillic : {"ru", "uk", "be", "bg", "mk", "sr", "kk", "ky", "mn", "tg", "tt", "ab", "alt", "rue"})
            table.insert(QLatin1String(cyrillic), QStringLiteral("ru"));
        for (const char *arabic : {"ar", "fa", "ur", "ps", "ckb", "sd", "ug"})
            table.insert(QLatin1String(arabic), QStringLiteral("ar"));
        for (const char *devanagari : {"hi", "mr", "ne", "sa", "mai", "bho"})
            table.insert(QLatin1String(devanagari), QStringLiteral("hi"));
        for (const char *own : {"el", "he", "ko", "ja", "zh", "th"})
            table.insert(QLatin1String(own), QLatin1String(own));
        table.insert(QStringLiteral("grc"), QStringLiteral("el"));
        table.insert(QStringLiteral("yi"), QStringLiteral("he"));
        return table;
    }();
    return scripts.value(language, QStringLiteral("en"));
}

} // namespace

QString GuessLanguage(const QStringList &texts)
{
    static Identifier identifier;
    const QByteArray sample = Sample(texts);
    int letters = 0;
    QSet<QString> words;
    QString word;
    for (const QChar c : QString::fromUtf8(sample) + u'\n') {
        if (c.isLetter()) {
            ++letters;
            word.append(c.toLower());
        } else if (!word.isEmpty()) {
            words.insert(word);
            word.clear();
        }
    }
    if (letters < FewestLetters || words.size() < FewestWords)
        return QString();
    const QByteArray result = identifier.Classify(sample);
    // "[rue--utf8][ru--utf8]": the categories, likeliest first; "zh-CN-utf8" is "zh".
    QStringList candidates;
    for (const QByteArray &category : result.split('[')) {
        const qsizetype end = category.indexOf(']');
        if (end <= 0)
            continue;
        const qsizetype dash = category.indexOf('-');
        candidates.append(QString::fromLatin1(category.left(dash < 0 || dash > end ? end : dash)));
    }
    for (const QString &candidate : candidates) {
        if (Widespread(candidate))
            return candidate;
    }
    return candidates.value(0);
}

ListLanguages GuessListLanguages(const QStringList &terms, const QStringList &translations)
{
    return ListLanguages{GuessLanguage(terms), GuessLanguage(translations)};
}

QString SpeechLanguage(const QString &text, const QString &columnLanguage)
{
    const QString byScript = LanguageOfScript(text);
    if (columnLanguage.isEmpty())
        return byScript;
    const QString script = ScriptOfLanguage(columnLanguage);
    // Kanji alone reads as Chinese by its script; in a Japanese list it is Japanese.
    if (script == byScript || (script == QLatin1String("ja") && byScript == QLatin1String("zh")))
        return columnLanguage;
    return byScript;
}
