/*
 * Turns separated text into "term#translation" lines and back. Reading goes in a fixed order: the
 * byte-order mark is cut, leading "#" header lines are consumed, the separator is settled, the
 * column names are split with it, and only then does a RecordReader walk the body record by
 * record. Each step rests on the one before, so none can move up. Writing is the simpler inverse:
 * each line is split at its first "#" and the two halves are quoted where needed. The fullwidth
 * number sign keeps a "#" in a term from being taken for that split.
 */
#include "DelimitedText.h"

#include "FileFormatError.h"
#include "NoteFieldText.h"

#include <QSet>

#include <array>

namespace {

constexpr QChar kTab(u'\t');
constexpr char16_t kQuote = u'"';

// How many records tell the separator; the first lines of a file are enough.
constexpr int kDetectionRecords = 50;

struct Header
{
    // Null until a header line names a separator that SeparatorNamed accepts; null is what sends
    // the reader on to the caller's choice and then to detection.
    QChar separator;
    bool html = false;
    QSet<int> notFields;   // 0-based columns holding a guid, note type, deck or tags
    QString columnNames;   // the "#columns:" value, split once the separator is known
    // Offset of the first character after the header lines, counted from the text without its
    // byte-order mark.
    qsizetype bodyStart = 0;
};

// Takes one of six names in any letter case, or a single character as itself: "Tab" gives a tab,
// "|" gives "|", "tabs" gives null. The quote and the line breaks are refused because RecordReader
// gives them a meaning of their own.
QChar SeparatorNamed(QStringView value)
{
    static const std::pair<const char *, char16_t> kNames[] = {
        {"tab", u'\t'}, {"comma", u','}, {"semicolon", u';'}, {"space", u' '}, {"pipe", u'|'}, {"colon", u':'}};
    for (const auto &[name, c] : kNames) {
        if (value.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QChar(c);
    }
    if (value.size() == 1 && value[0] != u'"' && value[0] != u'\r' && value[0] != u'\n')
        return value[0];
    return QChar();
}

// One "#key:value" header line; false when the line is not one (it is data then).
bool ReadHeaderLine(QStringView line, Header &header)
{
    const qsizetype colon = line.indexOf(u':');
    if (!line.startsWith(u'#') || colon < 0)
        return false;
    // The line starts with "#", so the colon is at 1 or later and the length cannot be negative:
    // in "#html:true" the colon is at 5 and the key is the 4 characters from 1.
    const QStringView key = line.sliced(1, colon - 1).trimmed();
    const QStringView value = line.sliced(colon + 1).trimmed();
    const auto is = [&](const char *name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("separator")) {
        header.separator = SeparatorNamed(value);
    } else if (is("html")) {
        header.html = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    } else if (is("columns")) {
        // Kept untrimmed: a leading tab stands for an unnamed first column, and cutting it would
        // shift every later column by one.
        header.columnNames = line.sliced(colon + 1).toString();
    } else if (is("guid column") || is("notetype column") || is("deck column") || is("tags column")) {
        bool ok = false;
        const int column = value.toInt(&ok);
        // Header columns count from 1, ours from 0: "#deck column:3" adds 2. A number below 1 or a
        // text that is no number is ignored, yet the line still counts as a header.
        if (ok && column >= 1)
            header.notFields.insert(column - 1);
    } else if (!is("tags") && !is("deck") && !is("notetype") && !is("if matches")) {
        // An unknown key means the line is a word that happens to start with "#", so it stays in
        // the body. The four keys tested just above pass as headers but set nothing.
        return false;
    }
    return true;
}

// Stops at the first line that does not start with "#" or that ReadHeaderLine refuses; a
// header-like line after that is data.
Header ReadHeader(QStringView text)
{
    Header header;
    qsizetype pos = 0;
    while (pos < text.size() && text[pos] == u'#') {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        if (!ReadHeaderLine(text.sliced(pos, end - pos), header))
            break;
        // CR LF, a lone CR and a lone LF each end one line.
        if (end < text.size() && text[end] == u'\r')
            ++end;
        if (end < text.size() && text[end] == u'\n')
            ++end;
        pos = end;
    }
    header.bodyStart = pos;
    return header;
}

// Counts each candidate outside quotes in the first records and takes the one found
// on the most records; on a tie the one whose count is the same on every record,
// then tab before semicolon before comma (a comma also turns up inside phrases).
QChar DetectSeparator(QStringView text)
{
    // This order settles full ties, since a later candidate replaces an earlier one only when it
    // is strictly better.
    constexpr std::array<char16_t, 3> kCandidates = {u'\t', u';', u','};
    std::array<int, 3> recordsWith = {};
    std::array<bool, 3> steady = {true, true, true};
    // -1 means no record has been closed yet, which a count of 0 could not say.
    std::array<int, 3> firstCount = {-1, -1, -1};
    std::array<int, 3> count = {};
    int records = 0;
    bool quoted = false;
    const auto endRecord = [&] {
        for (size_t k = 0; k < kCandidates.size(); ++k) {
            recordsWith[k] += count[k] > 0 ? 1 : 0;
            if (firstCount[k] < 0)
                firstCount[k] = count[k];
            else if (firstCount[k] != count[k])
                steady[k] = false;
            count[k] = 0;
        }
        ++records;
    };
    for (qsizetype i = 0; i < text.size() && records < kDetectionRecords; ++i) {
        const char16_t c = text[i].unicode();
        // A doubled quote inside a quoted field flips this twice, so the state is right again
        // after the pair.
        if (c == kQuote) {
            quoted = !quoted;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            endRecord();
        } else if (!quoted) {
            for (size_t k = 0; k < kCandidates.size(); ++k)
                count[k] += c == kCandidates[k] ? 1 : 0;
        }
    }
    if (records < kDetectionRecords)
        endRecord();
    // In "a;b, c" followed by "d;e" the semicolon is on two records and the comma on one, so the
    // semicolon wins.
    size_t best = 0;
    for (size_t k = 1; k < kCandidates.size(); ++k) {
        if (recordsWith[k] > recordsWith[best] || (recordsWith[k] == recordsWith[best] && steady[k] && !steady[best]))
            best = k;
    }
    // With no candidate in the sampled records the comma stands in, and records without one read
    // as terms alone.
    return recordsWith[best] > 0 ? QChar(kCandidates[best]) : QChar(u',');
}

// Walks the records from front to back, moving m_pos past one record and its line break per call
// of Next. It holds only a view, so the text must outlive it.
class RecordReader
{
public:
    RecordReader(QStringView text, qsizetype start, QChar separator)
        : m_text(text), m_pos(start), m_separator(separator.unicode())
    {
    }

    // A line break at the very end leaves nothing behind it and makes no extra record, while an
    // empty line in the middle is a record with one empty column.
    bool AtEnd() const { return m_pos >= m_text.size(); }

    // Reads one record; `keep(column)` says which columns are wanted, `field(column,
    // text)` receives them.
    template <typename Keep, typename Field>
    void Next(Keep keep, Field field)
    {
        // A field is an optional quoted part plus whatever follows the closing quote: "a ""b""" x
        // (with its outer quotes) reads as a "b" x. Text is copied in runs rather than character
        // by character; runStart marks where the uncopied run begins.
        const qsizetype size = m_text.size();
        for (int column = 0;; ++column) {
            // An unwanted column is scanned like any other, because its quotes may hide separators
            // and line breaks; only the copying is saved.
            const bool wanted = keep(column);
            QString value;
            qsizetype i = m_pos;
            if (i < size && m_text[i] == kQuote) {
                const qsizetype opened = i;
                ++i;
                qsizetype runStart = i;
                for (;;) {
                    if (i >= size)
                        throw FileFormatError(
                            QStringLiteral("A quoted field that begins on line %1 is not closed")
                                .arg(LineOf(opened)));
                    const char16_t c = m_text[i].unicode();
                    if (c == kQuote) {
                        if (wanted)
                            value += m_text.sliced(runStart, i - runStart);
                        // Two quotes in a row stand for one and the field goes on; a single one
                        // closes it.
                        if (i + 1 < size && m_text[i + 1] == kQuote) {
                            if (wanted)
                                value += QChar(kQuote);
                            i += 2;
                            runStart = i;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == u'\r' || c == u'\n') {
                        if (wanted) {
                            value += m_text.sliced(runStart, i - runStart);
                            value += u' ';
                        }
                        // CR LF is one break and so gives one blank.
                        if (c == u'\r' && i + 1 < size && m_text[i + 1] == u'\n')
                            ++i;
                        ++i;
                        runStart = i;
                        continue;
                    }
                    ++i;
                }
            }
            // Unquoted text, or what follows a closing quote, up to the separator.
            const qsizetype runStart = i;
            // A quote met here is an ordinary character; only one at the start of a field opens
            // quoting.
            while (i < size) {
                const char16_t c = m_text[i].unicode();
                if (c == m_separator || c == u'\r' || c == u'\n')
                    break;
                ++i;
            }
            if (wanted) {
                value += m_text.sliced(runStart, i - runStart);
                field(column, std::move(value));
            }
            // A separator as the last character still leaves one more column to read, an empty
            // one: "a," has two columns.
            if (i < size && m_text[i] == m_separator) {
                m_pos = i + 1;
                continue;
            }
            if (i < size && m_text[i] == u'\r' && i + 1 < size && m_text[i + 1] == u'\n')
                ++i;
            m_pos = i < size ? i + 1 : i;
            return;
        }
    }

private:
    // Used only to word the error, so counting from the start each time does not slow normal
    // reading. CR LF counts once, at its LF.
    int LineOf(qsizetype at) const
    {
        int line = 1;
        for (qsizetype i = 0; i < at; ++i) {
            if (m_text[i] == u'\n' || (m_text[i] == u'\r' && (i + 1 >= at || m_text[i + 1] != u'\n')))
                ++line;
        }
        return line;
    }

    QStringView m_text;
    qsizetype m_pos;
    char16_t m_separator;
};

bool NeedsQuotes(const QString &field, QChar separator)
{
    for (const QChar c : field) {
        if (c == separator || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

// A quote inside the field is doubled, which Next undoes: say "hi" is written as "say ""hi""".
void AppendField(QString &out, const QString &field, QChar separator)
{
    if (!NeedsQuotes(field, separator)) {
        out += field;
        return;
    }
    out += u'"';
    for (const QChar c : field) {
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
}

} // namespace

// Narrower than ReadHeaderLine, which also takes other keys and blanks around the key: a text that
// opens with "#deck:" is not recognised here.
bool StartsWithDelimitedHeader(QStringView text)
{
    // The mark would otherwise stand before the first "#" and hide the header.
    if (text.startsWith(u'\xFEFF'))
        text = text.sliced(1);
    return text.startsWith(QLatin1String("#separator:"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("#html:"), Qt::CaseInsensitive);
}

QStringList ReadDelimitedWordLines(QStringView text, QChar separator, qsizetype *hashes)
{
    if (text.startsWith(u'\xFEFF'))
        text = text.sliced(1);
    Header header = ReadHeader(text);
    // A header's separator beats the caller's, and the caller's beats detection. Detection sees
    // the body only, because header lines hold separators that say nothing about the records.
    if (header.separator.isNull())
        header.separator = separator;
    const QStringView body = text.sliced(header.bodyStart);
    if (header.separator.isNull())
        header.separator = DetectSeparator(body);
    if (!header.columnNames.isEmpty()) {
        const QStringList names = header.columnNames.split(header.separator);
        for (int column = 0; column < names.size(); ++column) {
            const QString name = names.at(column).trimmed();
            for (const char *special : {"guid", "notetype", "deck", "tags"}) {
                if (name.compare(QLatin1String(special), Qt::CaseInsensitive) == 0)
                    header.notFields.insert(column);
            }
        }
    }

    // The columns of the term and the translation: the first two that hold fields.
    int termColumn = 0;
    // With columns 0 and 2 marked as no fields, the term is column 1 and the translation column 3.
    while (header.notFields.contains(termColumn))
        ++termColumn;
    int translationColumn = termColumn + 1;
    while (header.notFields.contains(translationColumn))
        ++translationColumn;

    QStringList lines;
    RecordReader reader(body, 0, header.separator);
    QString term;
    QString translation;
    while (!reader.AtEnd()) {
        // A record with too few columns never reports its translation, so the previous record's
        // text must not linger here.
        term.clear();
        translation.clear();
        reader.Next([&](int column) { return column == termColumn || column == translationColumn; },
                    [&](int column, QString value) {
                        (column == termColumn ? term : translation) = std::move(value);
                    });
        if (header.html) {
            term = CleanNoteField(term);
            translation = CleanNoteField(translation);
        }
        // Done after the cleaning, so it sees the term's final text, and before the joining, since
        // the first "#" of a line is the split. A "#" in the translation may stay for the same
        // reason.
        const qsizetype protectedHashes = ProtectTermHashes(term);
        // Added to, not set: the caller supplies the starting value.
        if (hashes)
            *hashes += protectedHashes;
        if (translation.isEmpty())
            lines.append(term);
        else
            lines.append(term + u'#' + translation);
    }
    return lines;
}

QByteArray WriteDelimitedWordLines(const QStringList &lines, QChar separator)
{
    const QLatin1String recordEnd = separator == kTab ? QLatin1String("\n") : QLatin1String("\r\n");
    QString out;
    for (const QString &line : lines) {
        // Only the first "#" splits: "cat#a #1 pet" gives "cat" and "a #1 pet".
        const qsizetype hash = line.indexOf(u'#');
        AppendField(out, QString(hash < 0 ? line : line.left(hash)).replace(QChar(kTermHash), u'#'), separator);
        // Written even when the line has no translation, so that every record has two columns.
        out += separator;
        if (hash >= 0)
            AppendField(out, line.mid(hash + 1), separator);
        out += recordEnd;
    }
    return out.toUtf8();
}
