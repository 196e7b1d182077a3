#include "TextDecoder.h"

#include "ContentKind.h"

#include <QStringDecoder>

#include <uchardet/uchardet.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// The detectors are slow on junk (about a second a megabyte) and need far less than
// a big file to decide; the lines holding non-ASCII bytes are the ones that tell.
constexpr qsizetype kDetectionSample = 256 * 1024;

// Each candidate page decodes this much of the sample to be weighed.
constexpr qsizetype kWeighedSample = 64 * 1024;

std::atomic<QLocale::Language> g_interfaceLanguage{QLocale::Russian};

qsizetype CountNonAscii(QByteArrayView bytes)
{
    qsizetype count = 0;
    for (const char c : bytes)
        count += quint8(c) >= 0x80 ? 1 : 0;
    return count;
}

QByteArrayView DetectionSample(QByteArrayView bytes, QByteArray &storage)
{
    if (bytes.size() <= kDetectionSample)
        return bytes;
    storage.reserve(kDetectionSample);
    qsizetype start = 0;
    while (start < bytes.size() && storage.size() < kDetectionSample) {
        const qsizetype lineFeed = bytes.indexOf('\n', start);
        const qsizetype end = lineFeed < 0 ? bytes.size() : lineFeed + 1;
        const QByteArrayView line(bytes.constData() + start, end - start);
        if (CountNonAscii(line) > 0)
            storage += line.first(std::min(line.size(), kDetectionSample - storage.size()));
        start = end;
    }
    return storage;
}

// The names the detectors give, as the Windows supersets Qt decodes: the files come
// from Windows programs. Empty for names that say nothing about a legacy page.
QByteArray PreferredDecoderName(QByteArray detected)
{
    detected = detected.toUpper();
    if (detected.isEmpty() || detected == "ASCII" || detected.startsWith("UTF-") || detected.startsWith("ISO-2022")
        || detected.startsWith("UTF"))
        return {};
    if (detected == "ISO-8859-1" || detected == "ISO-8859-15")
        return "windows-1252";
    if (detected == "ISO-8859-2")
        return "windows-1250";
    if (detected == "ISO-8859-7")
        return "windows-1253";
    if (detected == "ISO-8859-9")
        return "windows-1254";
    if (detected == "ISO-8859-8" || detected == "ISO-8859-8-I")
        return "windows-1255";
    if (detected == "ISO-8859-6")
        return "windows-1256";
    if (detected == "ISO-8859-13" || detected == "ISO-8859-4")
        return "windows-1257";
    if (detected == "SHIFT_JIS")
        return "windows-31j";
    if (detected == "EUC-KR" || detected == "UHC")
        return "windows-949";
    if (detected == "BIG5")
        return "windows-950";
    if (detected == "GB2312" || detected == "GBK" || detected == "GB18030")
        return "GB18030";
    return detected;
}

// The code pages texts in a language are written in, the most usual first.
std::vector<QByteArray> CodePagesOf(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Russian:
        return {"windows-1251", "KOI8-R", "IBM866"};
    case QLocale::Ukrainian:
        return {"windows-1251", "KOI8-U"};
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Serbian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Mongolian:
    case QLocale::Tajik:
        return {"windows-1251"};
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Bosnian:
    case QLocale::Romanian:
    case QLocale::Albanian:
        return {"windows-1250"};
    case QLocale::Greek:
        return {"windows-1253"};
    case QLocale::Turkish:
    case QLocale::Azerbaijani:
        return {"windows-1254"};
    case QLocale::Hebrew:
        return {"windows-1255"};
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu:
        return {"windows-1256"};
    case QLocale::Lithuanian:
    case QLocale::Latvian:
    case QLocale::Estonian:
        return {"windows-1257"};
    case QLocale::Vietnamese:
        return {"windows-1258"};
    case QLocale::Thai:
        return {"windows-874"};
    case QLocale::Japanese:
        return {"windows-31j", "EUC-JP"};
    case QLocale::Korean:
        return {"windows-949"};
    case QLocale::Chinese:
        if (locale.script() == QLocale::TraditionalChineseScript || locale.territory() == QLocale::Taiwan
            || locale.territory() == QLocale::HongKong || locale.territory() == QLocale::Macao)
            return {"windows-950", "GB18030"};
        return {"GB18030", "windows-950"};
    default:
        return {"windows-1252"};
    }
}

// Every page weighed even when no detector and no setting names it: the usual
// pages of the languages people learn.
const char *const kCommonPages[] = {"windows-1252", "windows-1251", "windows-1250", "windows-1253",
                                    "windows-1254", "windows-1257", "KOI8-R", "GB18030",
                                    "windows-950", "windows-949", "windows-31j"};

// The lower-case letters beyond ASCII of the languages written in Latin script with
// a legacy page. The right page gives the letters of one of them; a wrong one gives a
// mix no language has ("ðuo", "þmogus" for Lithuanian read as Western).
const char16_t *const kLatinAlphabets[] = {
    u"äöüß",                        // German
    u"àâæçéèêëîïôœùûüÿ",            // French
    u"áéíñóúü",                     // Spanish
    u"àáâãçéêíóôõú",                // Portuguese
    u"àèéìíîòóùú",                  // Italian
    u"åäöæøé",                      // Scandinavian
    u"áðéíóúýþæö",                  // Icelandic
    u"áéíóúëïöü",                   // Dutch, Afrikaans
    u"ąćęłńóśźż",                   // Polish
    u"áčďéěíňóřšťúůýž",             // Czech
    u"áäčďéíĺľňóôŕšťúýž",           // Slovak
    u"áéíóöőúüű",                   // Hungarian
    u"ăâîșțşţ",                     // Romanian
    u"čćđšž",                       // Croatian, Slovenian, Bosnian
    u"çëë",                         // Albanian
    u"çğıöşü",                      // Turkish, Azerbaijani
    u"ąčęėįšųūž",                   // Lithuanian
    u"āčēģīķļņšūž",                 // Latvian
    u"äöõüšž",                      // Estonian
    u"äöåšž",                       // Finnish
};

// Letters beyond ASCII that the best fitting Latin alphabet above lacks.
qsizetype ForeignLatinLetters(QStringView text)
{
    QString letters;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 && c.isLetter() && c.script() == QChar::Script_Latin)
            letters += c.toLower();
    }
    if (letters.isEmpty())
        return 0;
    qsizetype best = letters.size();
    for (const char16_t *alphabet : kLatinAlphabets) {
        const QStringView known(alphabet);
        qsizetype foreign = 0;
        for (const QChar c : letters)
            foreign += known.contains(c) ? 0 : 1;
        best = std::min(best, foreign);
    }
    return best;
}

// Characters of the East Asian pages outside their common part: a text in another
// page read through one of these gives them, the languages' own texts seldom do.
qsizetype RareEastAsianCharacters(const QByteArray &page, QByteArrayView bytes)
{
    enum class Table { Gb, Big5, Korean, Japanese } table;
    if (page == "GB18030")
        table = Table::Gb;
    else if (page == "windows-950")
        table = Table::Big5;
    else if (page == "windows-949")
        table = Table::Korean;
    else if (page == "windows-31j")
        table = Table::Japanese;
    else
        return 0;
    qsizetype rare = 0;
    for (qsizetype i = 0; i + 1 < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const unsigned char trail = static_cast<unsigned char>(bytes[i + 1]);
        if (lead < 0x80 || (table == Table::Japanese && lead >= 0xA1 && lead <= 0xDF)) {
            ++i;
            continue;
        }
        bool common = false;
        switch (table) {
        case Table::Gb:   // GB2312: symbols, kana, Greek, Cyrillic rows and level-1 hanzi
            common = trail >= 0xA1 && trail <= 0xFE && ((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xD7));
            break;
        case Table::Big5:  // symbols and the frequently used characters
            common = lead >= 0xA1 && lead <= 0xC6 && ((trail >= 0x40 && trail <= 0x7E) || trail >= 0xA1);
            break;
        case Table::Korean:  // KS X 1001 symbols and Hangul syllables
            common = trail >= 0xA1 && trail <= 0xFE && ((lead >= 0xA1 && lead <= 0xAC) || (lead >= 0xB0 && lead <= 0xC8));
            break;
        case Table::Japanese:  // symbols, kana and level-1 kanji
            common = (lead >= 0x81 && lead <= 0x84) || (lead >= 0x88 && lead <= 0x98);
            break;
        }
        rare += common ? 0 : 1;
        i += 2;
    }
    return rare;
}

// The pages a detector's answer is taken from; rarer pages (Mac, EBCDIC, ISO-2022)
// win on short texts by chance far more often than they are right.
const char *const kDetectablePages[] = {"windows-1250", "windows-1251", "windows-1252", "windows-1253",
                                        "windows-1254", "windows-1255", "windows-1256", "windows-1257",
                                        "windows-1258", "windows-874", "KOI8-R", "KOI8-U", "IBM866",
                                        "windows-31j", "EUC-JP", "GB18030", "windows-950", "windows-949"};

// Below this many non-ASCII bytes the detectors' answers are close to a guess (a word
// or two of Cyrillic is often taken for a Latin or Greek page): they weigh nothing.
constexpr qsizetype kMinNonAsciiForDetection = 8;

bool Detectable(const QByteArray &name)
{
    return std::any_of(std::begin(kDetectablePages), std::end(kDetectablePages),
                       [&](const char *page) { return name == page; });
}

struct Candidate
{
    QByteArray name;
    int bonus;   // what the detectors and the settings say for it
};

void AddCandidate(std::vector<Candidate> &candidates, const QByteArray &name, int bonus)
{
    if (name.isEmpty())
        return;
    for (Candidate &candidate : candidates) {
        if (candidate.name == name) {
            candidate.bonus += bonus;
            return;
        }
    }
    candidates.push_back({name, bonus});
}

void AddUchardetCandidate(QByteArrayView sample, std::vector<Candidate> &candidates)
{
    uchardet_t detector = uchardet_new();
    if (!detector)
        return;
    QByteArray name;
    if (uchardet_handle_data(detector, sample.data(), size_t(sample.size())) == 0) {
        uchardet_data_end(detector);
        name = uchardet_get_charset(detector);
    }
    uchardet_delete(detector);
    if (const QByteArray page = PreferredDecoderName(name); Detectable(page))
        AddCandidate(candidates, page, 4);
}

// ICU's detector names its guesses with a confidence and, for single-byte pages, the
// language; the language brings its own pages in.
void AddIcuCandidates(QByteArrayView sample, std::vector<Candidate> &candidates)
{
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector *detector = ucsdet_open(&status);
    if (U_FAILURE(status))
        return;
    ucsdet_setText(detector, sample.data(), int32_t(sample.size()), &status);
    int32_t found = 0;
    const UCharsetMatch **matches = U_SUCCESS(status) ? ucsdet_detectAll(detector, &found, &status) : nullptr;
    for (int32_t i = 0; matches && U_SUCCESS(status) && i < found && i < 5; ++i) {
        const int confidence = ucsdet_getConfidence(matches[i], &status);
        if (U_FAILURE(status) || confidence < 10)
            break;
        const QByteArray name = PreferredDecoderName(ucsdet_getName(matches[i], &status));
        const char *language = ucsdet_getLanguage(matches[i], &status);
        if (Detectable(name))
            AddCandidate(candidates, name, confidence / 10);
        if (U_SUCCESS(status) && language && *language) {
            for (const QByteArray &page : CodePagesOf(QLocale(QString::fromLatin1(language))))
                AddCandidate(candidates, page, 0);
        }
    }
    ucsdet_close(detector);
}

enum class WordScript { None, Latin, Cyrillic, Greek, Cjk, Hangul, Other };

WordScript ScriptGroup(QChar::Script script)
{
    switch (script) {
    case QChar::Script_Common:
    case QChar::Script_Inherited:
        return WordScript::None;
    case QChar::Script_Latin:
        return WordScript::Latin;
    case QChar::Script_Cyrillic:
        return WordScript::Cyrillic;
    case QChar::Script_Greek:
        return WordScript::Greek;
    // Japanese mixes all three in a word; Korean old texts mix Hanja in.
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return WordScript::Cjk;
    case QChar::Script_Hangul:
        return WordScript::Hangul;
    default:
        return WordScript::Other;
    }
}

// How implausible a text is as the words of a list: a wrong code page gives
// characters no page leaves undefined, control characters, words that mix scripts,
// Latin words made mostly of accented letters, capitals inside lowercase words and
// symbols stuck to letters. The right page gives few or none of these.
qint64 Implausibility(QStringView text)
{
    qint64 penalty = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == QChar::ReplacementCharacter) {
            penalty += 100;
            ++i;
            continue;
        }
        // C1 controls, and the substitute ICU's converters give for an undefined byte.
        if ((u >= 0x80 && u < 0xA0) || u == 0x1A) {
            penalty += 50;
            ++i;
            continue;
        }
        if (!c.isLetter()) {
            const QChar::Category category = c.category();
            const bool symbol = u >= 0x80
                && (category == QChar::Symbol_Other || category == QChar::Symbol_Modifier
                    || category == QChar::Symbol_Math || category == QChar::Symbol_Currency
                    || category == QChar::Punctuation_Other);
            const bool nextToLetter =
                (i > 0 && text[i - 1].isLetter()) || (i + 1 < size && text[i + 1].isLetter());
            if (symbol && nextToLetter)
                penalty += 20;
            ++i;
            continue;
        }
        // A word: letters and the marks that combine with them.
        const qsizetype start = i;
        WordScript group = WordScript::None;
        bool mixed = false;
        qsizetype letters = 0;
        qsizetype nonAsciiLatin = 0;
        qsizetype innerCapitals = 0;
        qsizetype innerSmall = 0;
        bool firstCapital = false;
        while (i < size && (text[i].isLetter() || text[i].isMark())) {
            const QChar w = text[i];
            if (w.isSurrogate()) {
                ++i;
                continue;
            }
            const WordScript script = ScriptGroup(w.script());
            if (script != WordScript::None) {
                if (group == WordScript::None)
                    group = script;
                else if (group != script)
                    mixed = true;
            }
            if (w.isLetter()) {
                ++letters;
                if (script == WordScript::Latin && w.unicode() >= 0x80)
                    ++nonAsciiLatin;
                if (w.isUpper()) {
                    if (i > start)
                        ++innerCapitals;
                    else
                        firstCapital = true;
                } else if (w.isLower() && i > start) {
                    ++innerSmall;
                }
            }
            ++i;
        }
        if (mixed)
            penalty += 30;
        if (group == WordScript::Latin && nonAsciiLatin >= 3 && nonAsciiLatin * 2 > letters)
            penalty += 20;
        // Words are lower case, capitalised or all capitals; "ЙНРп" and "котР" are none.
        if (innerCapitals > 0 && (innerSmall > 0 || !firstCapital))
            penalty += 10;
        penalty += 2 * innerCapitals;
    }
    return penalty;
}

QString Decode(QStringDecoder decoder, QByteArrayView bytes)
{
    return decoder(bytes);
}

// UTF-16 decoding passes unpaired surrogate halves through; they are no text, and
// the RTF reader turns them into the replacement character too.
QString ReplaceLoneSurrogates(QString text)
{
    const qsizetype size = text.size();
    const QChar *data = text.constData();
    qsizetype i = 0;
    while (i < size && !data[i].isSurrogate())
        ++i;
    if (i == size)
        return text;
    QChar *out = text.data();
    for (; i < size; ++i) {
        if (out[i].isHighSurrogate() && i + 1 < size && out[i + 1].isLowSurrogate())
            ++i;
        else if (out[i].isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// The length of the valid UTF-8 sequence of two or more bytes at `at`, or 0.
int Utf8SequenceAt(const unsigned char *at, const unsigned char *end)
{
    const unsigned char lead = at[0];
    int length;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (end - at < length || at[1] < low || at[1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if ((at[k] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}

// UTF-8 with a few bytes of a code page among it (a list pasted together from two
// sources): the UTF-8 sequences stay whole, the stray bytes go through the page the
// rest of them suggest. Empty when the bytes are not mostly UTF-8.
QString DecodeMostlyUtf8(QByteArrayView bytes)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = begin + bytes.size();
    qsizetype sequences = 0;
    qsizetype stray = 0;
    for (const unsigned char *at = begin; at < end;) {
        if (*at < 0x80) {
            ++at;
            continue;
        }
        if (const int length = Utf8SequenceAt(at, end)) {
            ++sequences;
            at += length;
            continue;
        }
        ++stray;
        ++at;
    }
    // A legacy text makes a valid sequence now and then by chance, never many.
    if (sequences < 4 * stray)
        return {};
    // The stray bytes among the ASCII around them, for the page to be chosen by.
    QByteArray legacy(bytes.data(), bytes.size());
    for (const unsigned char *at = begin; at < end;) {
        const int length = *at < 0x80 ? 0 : Utf8SequenceAt(at, end);
        if (length > 0)
            std::fill_n(legacy.begin() + (at - begin), length, ' ');
        at += std::max(length, 1);
    }
    QStringDecoder strayDecoder(ChooseCodePage(legacy).constData(), QStringConverter::Flag::Stateless);
    if (!strayDecoder.isValid())
        return {};
    QString text;
    text.reserve(bytes.size());
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const unsigned char *runStart = begin;
    for (const unsigned char *at = begin; at < end;) {
        if (*at < 0x80) {
            ++at;
            continue;
        }
        if (const int length = Utf8SequenceAt(at, end)) {
            at += length;
            continue;
        }
        text += utf8(QByteArrayView(runStart, at - runStart));
        text += strayDecoder(QByteArrayView(at, 1));
        ++at;
        runStart = at;
    }
    text += utf8(QByteArrayView(runStart, end - runStart));
    return text;
}

} // namespace

void SetTextInterfaceLanguage(QLocale::Language language)
{
    g_interfaceLanguage = language;
}

QByteArray ChooseCodePage(QByteArrayView bytes)
{
    QByteArray storage;
    const QByteArrayView sample = DetectionSample(bytes, storage);
    const QByteArrayView weighed = sample.first(std::min(sample.size(), kWeighedSample));

    std::vector<Candidate> candidates;
    if (CountNonAscii(sample) >= kMinNonAsciiForDetection) {
        AddIcuCandidates(sample, candidates);
        AddUchardetCandidate(sample, candidates);
    }
    // The C locale of a bare session says nothing about the user.
    const QLocale locale;
    if (locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage) {
        const std::vector<QByteArray> localePages = CodePagesOf(locale);
        for (size_t i = 0; i < localePages.size(); ++i)
            AddCandidate(candidates, localePages[i], i == 0 ? 3 : 1);
    }
    const std::vector<QByteArray> interfacePages = CodePagesOf(QLocale(g_interfaceLanguage.load()));
    AddCandidate(candidates, interfacePages.front(), 2);
    for (const char *page : kCommonPages)
        AddCandidate(candidates, page, 0);

    QByteArray best;
    qint64 bestScore = 0;
    for (const Candidate &candidate : candidates) {
        QStringDecoder decoder(candidate.name.constData());
        if (!decoder.isValid())
            continue;
        // Implausibility outweighs what the detectors and settings say; they decide
        // between pages that give equally plausible text.
        const QString decoded = decoder(weighed);
        const qint64 implausibility = (decoder.hasError() ? 100 : 0) + Implausibility(decoded)
            + 5 * ForeignLatinLetters(decoded)
            + 8 * RareEastAsianCharacters(candidate.name, weighed);
        const qint64 score = implausibility * 10 - candidate.bonus;
        if (best.isEmpty() || score < bestScore) {
            best = candidate.name;
            bestScore = score;
        }
    }
    return best.isEmpty() ? QByteArray("windows-1251") : best;
}

QString WithoutLoneSurrogates(QString text)
{
    return ReplaceLoneSurrogates(std::move(text));
}

std::optional<UnicodeText> UnicodeTextOf(QByteArrayView view)
{
    if (view.startsWith("\xEF\xBB\xBF"))
        return UnicodeText{QStringConverter::Utf8, 3};
    if (view.startsWith("\xFF\xFE"))
        return UnicodeText{QStringConverter::Utf16LE, 2};
    if (view.startsWith("\xFE\xFF"))
        return UnicodeText{QStringConverter::Utf16BE, 2};
    switch (Utf16WithoutMark(view.first(std::min(view.size(), kContentSniffSize)))) {
    case 1:
        return UnicodeText{QStringConverter::Utf16LE, 0};
    case 2:
        return UnicodeText{QStringConverter::Utf16BE, 0};
    default:
        break;
    }
    // Valid UTF-8 throughout, checked without decoding it.
    const auto *at = reinterpret_cast<const unsigned char *>(view.data());
    const auto *end = at + view.size();
    while (at < end) {
        if (*at < 0x80) {
            ++at;
            continue;
        }
        const int length = Utf8SequenceAt(at, end);
        if (length == 0)
            return std::nullopt;
        at += length;
    }
    return UnicodeText{QStringConverter::Utf8, 0};
}

QString DecodePlainText(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    if (const std::optional<UnicodeText> unicode = UnicodeTextOf(view)) {
        QString text = Decode(QStringDecoder(unicode->encoding), view.sliced(unicode->markSize));
        return unicode->encoding == QStringConverter::Utf8 ? text : ReplaceLoneSurrogates(std::move(text));
    }
    if (QString mixed = DecodeMostlyUtf8(view); !mixed.isNull())
        return mixed;

    QStringDecoder legacy(ChooseCodePage(view).constData());
    if (legacy.isValid())
        return Decode(std::move(legacy), view);
    return QString::fromLatin1(bytes);
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar ch = data[i];
        if (ch != u'\r' && ch != u'\n')
            continue;
        lines.append(QString(data + start, i - start));
        if (ch == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines.append(QString(data + start, size - start));
    return lines;
}
