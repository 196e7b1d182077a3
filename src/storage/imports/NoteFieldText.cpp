/*
 * Reduces the HTML of card fields to plain text on one line and joins two fields as
 * "term#translation". A Cleaner walks the field from left to right: at a special character a
 * helper gives either the position to go on from or 0, which leaves the character as text. What is
 * shown goes through Emit, which collapses blanks and drops cloze hints. AppendNoteLine cleans
 * first and protects the term's hashes afterwards, because a reference such as "&#35;" becomes a
 * hash only in cleaning.
 */
#include "NoteFieldText.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

struct NamedReference
{
    const char *name;
    char32_t codePoint;
};

// The references that turn up in card fields: Latin-1, typography and a few symbols.
// Sorted by name (byte order) for the binary search.
constexpr NamedReference kNamedReferences[] = {
    {"AElig", 0xC6}, {"Aacute", 0xC1}, {"Acirc", 0xC2}, {"Agrave", 0xC0}, {"Aring", 0xC5},
    {"Atilde", 0xC3}, {"Auml", 0xC4}, {"Ccedil", 0xC7}, {"ETH", 0xD0}, {"Eacute", 0xC9},
    {"Ecirc", 0xCA}, {"Egrave", 0xC8}, {"Euml", 0xCB}, {"Iacute", 0xCD}, {"Icirc", 0xCE},
    {"Igrave", 0xCC}, {"Iuml", 0xCF}, {"Ntilde", 0xD1}, {"OElig", 0x152}, {"Oacute", 0xD3},
    {"Ocirc", 0xD4}, {"Ograve", 0xD2}, {"Oslash", 0xD8}, {"Otilde", 0xD5}, {"Ouml", 0xD6},
    {"Prime", 0x2033}, {"Scaron", 0x160}, {"THORN", 0xDE}, {"Uacute", 0xDA}, {"Ucirc", 0xDB},
    {"Ugrave", 0xD9}, {"Uuml", 0xDC}, {"Yacute", 0xDD}, {"aacute", 0xE1}, {"acirc", 0xE2},
    {"acute", 0xB4}, {"aelig", 0xE6}, {"agrave", 0xE0}, {"alpha", 0x3B1}, {"amp", 0x26},
    {"apos", 0x27}, {"aring", 0xE5}, {"asymp", 0x2248}, {"atilde", 0xE3}, {"auml", 0xE4},
    {"bdquo", 0x201E}, {"beta", 0x3B2}, {"brvbar", 0xA6}, {"bull", 0x2022}, {"ccedil", 0xE7},
    {"cedil", 0xB8}, {"cent", 0xA2}, {"circ", 0x2C6}, {"copy", 0xA9}, {"curren", 0xA4},
    {"dagger", 0x2020}, {"darr", 0x2193}, {"deg", 0xB0}, {"delta", 0x3B4}, {"divide", 0xF7},
    {"eacute", 0xE9}, {"ecirc", 0xEA}, {"egrave", 0xE8}, {"emsp", 0x2003}, {"ensp", 0x2002},
    {"eth", 0xF0}, {"euml", 0xEB}, {"euro", 0x20AC}, {"frac12", 0xBD}, {"frac14", 0xBC},
    {"frac34", 0xBE}, {"gamma", 0x3B3}, {"ge", 0x2265}, {"gt", 0x3E}, {"harr", 0x2194},
    {"hellip", 0x2026}, {"iacute", 0xED}, {"icirc", 0xEE}, {"iexcl", 0xA1}, {"igrave", 0xEC},
    {"infin", 0x221E}, {"iquest", 0xBF}, {"iuml", 0xEF}, {"lambda", 0x3BB}, {"laquo", 0xAB},
    {"larr", 0x2190}, {"ldquo", 0x201C}, {"le", 0x2264}, {"lrm", 0x200E}, {"lsaquo", 0x2039},
    {"lsquo", 0x2018}, {"lt", 0x3C}, {"macr", 0xAF}, {"mdash", 0x2014}, {"micro", 0xB5},
    {"middot", 0xB7}, {"minus", 0x2212}, {"mu", 0x3BC}, {"nbsp", 0xA0}, {"ndash", 0x2013},
    {"ne", 0x2260}, {"not", 0xAC}, {"ntilde", 0xF1}, {"oacute", 0xF3}, {"ocirc", 0xF4},
    {"oelig", 0x153}, {"ograve", 0xF2}, {"omega", 0x3C9}, {"ordf", 0xAA}, {"ordm", 0xBA},
    {"oslash", 0xF8}, {"otilde", 0xF5}, {"ouml", 0xF6}, {"para", 0xB6}, {"permil", 0x2030},
    {"pi", 0x3C0}, {"plusmn", 0xB1}, {"pound", 0xA3}, {"prime", 0x2032}, {"quot", 0x22},
    {"raquo", 0xBB}, {"rarr", 0x2192}, {"rdquo", 0x201D}, {"reg", 0xAE}, {"rlm", 0x200F},
    {"rsaquo", 0x203A}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"scaron", 0x161}, {"sect", 0xA7},
    {"shy", 0xAD}, {"sigma", 0x3C3}, {"sup1", 0xB9}, {"sup2", 0xB2}, {"sup3", 0xB3},
    {"szlig", 0xDF}, {"theta", 0x3B8}, {"thinsp", 0x2009}, {"thorn", 0xFE}, {"tilde", 0x2DC},
    {"times", 0xD7}, {"trade", 0x2122}, {"uacute", 0xFA}, {"uarr", 0x2191}, {"ucirc", 0xFB},
    {"ugrave", 0xF9}, {"uml", 0xA8}, {"uuml", 0xFC}, {"yacute", 0xFD}, {"yen", 0xA5},
    {"yuml", 0xFF}, {"zwj", 0x200D}, {"zwnj", 0x200C},
};

// Bounds the name buffer in Reference. It must not fall below the longest name in the table, which
// has six characters, or that name could no longer be found.
constexpr int kLongestReferenceName = 8;

// Covers every control character up to the space, line breaks and tabs included, which is what
// keeps a cleaned field on one line.
bool IsBlank(char32_t c)
{
    return c <= 0x20 || c == 0xA0 || c == 0x2028 || c == 0x2029;
}

// Tags that break the line where they stand; the rest (b, i, span, font...) vanish.
bool IsBreakingTag(QStringView name)
{
    // Such a tag becomes a blank, not a line break, since a note has to stay on one line:
    // "a</div><div>b" gives "a b".
    static const char *const kBreaking[] = {"br", "div", "p", "li", "ul", "ol", "tr", "td", "th", "table",
                                            "hr", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "pre"};
    for (const char *tag : kBreaking) {
        if (name.compare(QLatin1String(tag), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Limited to ASCII on purpose: Reference narrows the characters that pass this test to char.
bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Holds only a view, so the field's text must outlive it. The state is never reset, so one object
// serves one Run. The helpers can use 0 for "not mine" because a position after an opener is
// always greater than 0.
class Cleaner
{
public:
    explicit Cleaner(QStringView in) : m_in(in) { m_out.reserve(in.size()); }

    QString Run()
    {
        const qsizetype size = m_in.size();
        qsizetype i = 0;
        while (i < size) {
            const QChar c = m_in[i];
            if (c == u'{' && m_in.sliced(i).startsWith(u"{{c")) {
                // "{{c1::Paris::city}}" gives "Paris": ClozeOpening returns 6, just past the first
                // "::", the second "::" starts the hint, and "}}" ends both the hint and the
                // cloze. With no cloze open, "::" and "}}" are ordinary text.
                if (const qsizetype next = ClozeOpening(i); next > 0) {
                    ++m_openClozes;
                    i = next;
                    continue;
                }
            } else if (c == u':' && m_openClozes > 0 && m_hintDepth == 0 && i + 1 < size && m_in[i + 1] == u':') {
                // Remembers the depth, not just a flag, so that a cloze nested in the hint can
                // close without ending it. In "{{c1::a {{c2::b::h}} c}}" the hint belongs to depth
                // 2 and ends at the first "}}", giving "a b c".
                m_hintDepth = m_openClozes;
                i += 2;
                continue;
            } else if (c == u'}' && m_openClozes > 0 && i + 1 < size && m_in[i + 1] == u'}') {
                if (m_hintDepth == m_openClozes)
                    m_hintDepth = 0;
                --m_openClozes;
                i += 2;
                continue;
            }
            if (c == u'<') {
                if (const qsizetype next = SkipTag(i); next > 0) {
                    i = next;
                    continue;
                }
            } else if (c == u'[' && m_in.sliced(i).startsWith(u"[sound:")) {
                if (const qsizetype next = SkipSound(i); next > 0) {
                    i = next;
                    continue;
                }
            } else if (c == u'&') {
                // The decoded character goes straight to the output and is not scanned again, so
                // "&lt;b&gt;" shows as the text "<b>" and is not taken for a tag.
                if (const qsizetype next = Reference(i); next > 0) {
                    i = next;
                    continue;
                }
            }
            Emit(c);
            ++i;
        }
        return m_out;
    }

private:
    bool Dropping() const { return m_hintDepth > 0; }

    void Emit(QChar c)
    {
        if (Dropping())
            return;
        if (IsBlank(c.unicode())) {
            // A blank is only noted here and written before the next visible character. Leading
            // blanks are therefore dropped, runs shrink to one, and a trailing blank is never
            // written: "  a \n b " gives "a b".
            m_blankPending = !m_out.isEmpty();
            return;
        }
        if (m_blankPending) {
            m_out += u' ';
            m_blankPending = false;
        }
        m_out += c;
    }

    void EmitCodePoint(char32_t codePoint)
    {
        // Above U+FFFF a character takes two UTF-16 units. Neither surrogate counts as a blank, so
        // Emit writes or drops the pair as a whole.
        if (codePoint > 0xFFFF) {
            const char32_t ucs4[] = {codePoint};
            const QString pair = QString::fromUcs4(ucs4, 1);
            for (const QChar c : pair)
                Emit(c);
        } else {
            // Going through Emit makes "&nbsp;" collapse like a typed blank, while "&ensp;", which
            // IsBlank does not list, is kept.
            Emit(QChar(char16_t(codePoint)));
        }
    }

    void EmitBlank()
    {
        if (!Dropping())
            m_blankPending = !m_out.isEmpty();
    }

    // "{{c<digits>::" at i: the position after it, or 0.
    qsizetype ClozeOpening(qsizetype i) const
    {
        // The caller has already matched "{{c", so i + 3 is at most the size. Without a digit or
        // the "::" after it, the braces stay in the text.
        qsizetype j = i + 3;
        const qsizetype start = j;
        while (j < m_in.size() && IsAsciiDigit(m_in[j]))
            ++j;
        if (j == start || !m_in.sliced(j).startsWith(u"::"))
            return 0;
        return j + 2;
    }

    // A tag, comment or declaration at i: the position after it, or 0 when the '<'
    // is plain text ("a < b", or no '>' follows).
    qsizetype SkipTag(qsizetype i)
    {
        const qsizetype size = m_in.size();
        if (i + 1 >= size)
            return 0;
        const QChar first = m_in[i + 1];
        // Comes before the general case because a comment may hold a '>' of its own: "<!-- a>b
        // -->" must end at "-->", not at the first '>'.
        if (m_in.sliced(i).startsWith(u"<!--")) {
            const qsizetype end = FindCloser(u"-->", i, i + 4, m_noCommentEndFrom);
            // An unclosed comment hides the rest, as in a browser.
            return end < 0 ? size : end + 3;
        }
        if (!IsAsciiLetter(first) && first != u'/' && first != u'!' && first != u'?')
            return 0;
        // Once no '>' is left, every later '<' is text.
        const qsizetype end = FindCloser(u'>', i, i + 1, m_noCloseFrom);
        if (end < 0)
            return 0;
        qsizetype nameStart = i + 1 + (first == u'/' ? 1 : 0);
        qsizetype nameEnd = nameStart;
        // Digits belong to the name for the sake of h1 to h6. After '!' or '?' the name comes out
        // empty, so a declaration vanishes without leaving a blank.
        while (nameEnd < end && (IsAsciiLetter(m_in[nameEnd]) || IsAsciiDigit(m_in[nameEnd])))
            ++nameEnd;
        const QStringView name = m_in.sliced(nameStart, nameEnd - nameStart);
        if (IsBreakingTag(name))
            EmitBlank();
        // Their text is a style sheet or a program, not what the card shows.
        if (first != u'/' && m_in[end - 1] != u'/'
            && (name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0
                || name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0)) {
            const QString closing = QStringLiteral("</") + name.toString();
            // Searches from behind the opening tag and ignores case, so "<style>" may end with
            // "</STYLE>". Without a closing tag the rest of the field is dropped.
            const qsizetype close = m_in.indexOf(closing, end + 1, Qt::CaseInsensitive);
            if (close < 0)
                return size;
            const qsizetype closeEnd = m_in.indexOf(u'>', close);
            return closeEnd < 0 ? size : closeEnd + 1;
        }
        return end + 1;
    }

    qsizetype SkipSound(qsizetype i)
    {
        // The search starts after the seven characters of "[sound:". No blank is left behind, so
        // "cat[sound:a.mp3]s" gives "cats"; an unclosed bracket stays as text.
        const qsizetype end = FindCloser(u']', i, i + 7, m_noBracketFrom);
        return end < 0 ? 0 : end + 1;
    }

    // Where `closer` first stands at or after `from`, for an opener at `at`; -1 when it
    // does not. A miss is kept in `noneFrom`, so that no search runs twice over the rest:
    // later openers have no closer either.
    template <typename Closer>
    qsizetype FindCloser(Closer closer, qsizetype at, qsizetype from, qsizetype &noneFrom)
    {
        // For "<a<a<a" the first miss sets noneFrom to 0 and the later two return at once, where
        // each would otherwise scan to the end. This holds because openers come in rising order
        // and each closer has its own noneFrom, with the same distance from opener to search
        // start.
        if (noneFrom >= 0 && at >= noneFrom)
            return -1;
        const qsizetype end = m_in.indexOf(closer, from);
        if (end < 0)
            noneFrom = at;
        return end;
    }

    // A character reference at i: emits it and gives the position after it, or 0
    // when the '&' is plain text.
    qsizetype Reference(qsizetype i)
    {
        const qsizetype size = m_in.size();
        qsizetype j = i + 1;
        if (j < size && m_in[j] == u'#') {
            ++j;
            const bool hex = j < size && (m_in[j] == u'x' || m_in[j] == u'X');
            if (hex)
                ++j;
            const qsizetype digitsStart = j;
            char32_t value = 0;
            bool tooLarge = false;
            for (; j < size; ++j) {
                const char16_t c = m_in[j].unicode();
                int digit;
                if (c >= u'0' && c <= u'9')
                    digit = c - u'0';
                else if (hex && c >= u'a' && c <= u'f')
                    digit = c - u'a' + 10;
                else if (hex && c >= u'A' && c <= u'F')
                    digit = c - u'A' + 10;
                else
                    break;
                // Accumulation stops once the value passes 0x10FFFF, so it reaches 0x10FFFFF at
                // most and cannot overflow. The remaining digits are still consumed, so that the
                // whole reference is replaced by one U+FFFD.
                if (!tooLarge)
                    value = value * (hex ? 16 : 10) + char32_t(digit);
                tooLarge = tooLarge || value > 0x10FFFF;
            }
            // "&#;" and "&#65" without a semicolon stay in the text as written.
            if (j == digitsStart || j >= size || m_in[j] != u';')
                return 0;
            const bool valid = !tooLarge && value != 0 && (value < 0xD800 || value > 0xDFFF);
            EmitCodePoint(valid ? value : char32_t(0xFFFD));
            return j + 1;
        }
        // Zero-filled and one longer than the limit, so the name is terminated for strcmp at any
        // length.
        char name[kLongestReferenceName + 1] = {};
        int length = 0;
        while (j < size && length < kLongestReferenceName && (IsAsciiLetter(m_in[j]) || IsAsciiDigit(m_in[j])))
            name[length++] = char(m_in[j++].unicode());
        if (length == 0 || j >= size || m_in[j] != u';')
            return 0;
        // The comparison is by byte and case-sensitive, in the order the table is sorted by:
        // "&Prime;" and "&prime;" are different characters. An entry out of order could make the
        // search miss names that are present.
        const auto found = std::lower_bound(std::begin(kNamedReferences), std::end(kNamedReferences), name,
                                            [](const NamedReference &r, const char *n) {
                                                return std::strcmp(r.name, n) < 0;
                                            });
        if (found == std::end(kNamedReferences) || std::strcmp(found->name, name) != 0)
            return 0;
        EmitCodePoint(found->codePoint);
        return j + 1;
    }

    QStringView m_in;
    QString m_out;
    // Set only while the output is non-empty.
    bool m_blankPending = false;
    int m_openClozes = 0;
    int m_hintDepth = 0;          // the cloze depth whose hint is being dropped; 0: none
    qsizetype m_noCloseFrom = -1; // no '>' at or after this '<'
    qsizetype m_noCommentEndFrom = -1;
    qsizetype m_noBracketFrom = -1;
};

} // namespace

QString CleanNoteField(QStringView html)
{
    return Cleaner(html).Run();
}

// Expects cleaned text and returns how many hashes were replaced. Afterwards the first '#' of a
// joined line can only be the separator.
qsizetype ProtectTermHashes(QString &term)
{
    const qsizetype count = term.count(u'#');
    if (count > 0)
        term.replace(u'#', QChar(kTermHash));
    return count;
}

bool AppendNoteLine(QString &out, QStringView termHtml, QStringView translationHtml, qsizetype *hashes)
{
    QString term = CleanNoteField(termHtml);
    const QString translation = CleanNoteField(translationHtml);
    // Looks for the image in the raw HTML, since cleaning has removed the tag. A term that is only
    // an image gives no line, while an empty term without one still gives "#translation". On
    // false, neither `out` nor the count has been touched.
    if (term.isEmpty() && (translation.isEmpty() || termHtml.contains(QLatin1String("<img"), Qt::CaseInsensitive)))
        return false;
    const qsizetype protectedHashes = ProtectTermHashes(term);
    // Added to, not set, so one counter can run over many notes; null means the count is not
    // wanted.
    if (hashes)
        *hashes += protectedHashes;
    out += term;
    // Hashes in the translation are left alone, since they come after the separator.
    if (!translation.isEmpty()) {
        out += u'#';
        out += translation;
    }
    return true;
}
