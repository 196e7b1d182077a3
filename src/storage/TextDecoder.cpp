#include "TextDecoder.h"

#include <QStringDecoder>

#include <uchardet/uchardet.h>

#include <algorithm>

namespace {

constexpr char kFallbackCodePage[] = "windows-1251";

// Below this many non-ASCII bytes the detector's answer is close to a guess (a word
// or two of Cyrillic is often taken for a Latin or Greek page), so the fallback wins.
constexpr qsizetype kMinNonAsciiForDetection = 8;

// The detector is slow on junk (about a second a megabyte) and needs far less than
// a big file to decide; the lines holding non-ASCII bytes are the ones that tell.
constexpr qsizetype kDetectionSample = 256 * 1024;

qsizetype CountNonAscii(QByteArrayView bytes)
{
    qsizetype count = 0;
    for (const char c : bytes)
        count += quint8(c) >= 0x80 ? 1 : 0;
    return count;
}

QByteArrayView DetectionSample(const QByteArray &bytes, QByteArray &storage)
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

QByteArray DetectCharset(const QByteArray &bytes)
{
    uchardet_t detector = uchardet_new();
    if (!detector)
        return {};
    QByteArray storage;
    const QByteArrayView sample = DetectionSample(bytes, storage);
    QByteArray name;
    if (uchardet_handle_data(detector, sample.data(), size_t(sample.size())) == 0) {
        uchardet_data_end(detector);
        name = uchardet_get_charset(detector);
    }
    uchardet_delete(detector);
    return name.toUpper();
}

// Prefers the Windows supersets of what the detector names, since the files come
// from Windows programs; a name that cannot be trusted yields nothing.
QByteArray PreferredDecoderName(const QByteArray &detected)
{
    if (detected.isEmpty() || detected == "ASCII" || detected.startsWith("UTF-8"))
        return {};
    if (detected == "ISO-8859-1")
        return "windows-1252";
    if (detected == "SHIFT_JIS")
        return "windows-31j";
    if (detected == "EUC-KR")
        return "windows-949";
    if (detected == "BIG5")
        return "windows-950";
    return detected;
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

} // namespace

QString DecodePlainText(const QByteArray &bytes)
{
    const QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        return Decode(QStringDecoder(QStringConverter::Utf8), view.sliced(3));
    if (view.startsWith("\xFF\xFE"))
        return ReplaceLoneSurrogates(Decode(QStringDecoder(QStringConverter::Utf16LE), view.sliced(2)));
    if (view.startsWith("\xFE\xFF"))
        return ReplaceLoneSurrogates(Decode(QStringDecoder(QStringConverter::Utf16BE), view.sliced(2)));

    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString asUtf8 = utf8(view);
    if (!utf8.hasError())
        return asUtf8;

    const QByteArray name = CountNonAscii(bytes) >= kMinNonAsciiForDetection
        ? PreferredDecoderName(DetectCharset(bytes))
        : QByteArray();
    if (!name.isEmpty()) {
        QStringDecoder detected(name.constData());
        if (detected.isValid())
            return Decode(std::move(detected), view);
    }
    QStringDecoder fallback(kFallbackCodePage);
    if (fallback.isValid())
        return Decode(std::move(fallback), view);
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
