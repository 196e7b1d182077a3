/*
 * Pulls the plain text out of an RTF document, one line per paragraph, in a single pass over input
 * that may come in chunks. Braces push and pop a Group of inherited settings, backslashes lead to
 * ControlWord and Keyword, and other bytes are text, decoded with the code page of the font in
 * force. Bytes of multi-byte pages and a high surrogate are held back until what follows completes
 * them, so both must be flushed before other text is put out. The same Reader serves the paragraph
 * list and the chunked entry point.
 */
#include "RtfReader.h"

#include "RtfCodePages.h"
#include "TextUnits.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace RtfCodePages;

inline bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ---------------------------------------------------------------------------
// Keywords

enum class Kw : quint8 {
    // One kind per effect, not per word: line, sect, page and cell share Par and end a paragraph
    // just as par does.
    Par, Tab, Char, U, Uc, F, Af, FCharset, Cpg, AnsiCpg, Ansi, Mac, Pc, Pca,
    Deff, Plain, Loch, Hich, Dbch, Rtlch, Ltrch, Bin, FontTable, Upr, Ud, SkipDestination
};

struct KeywordInfo
{
    Kw kind;
    char16_t ch = 0; // for Kw::Char
};

// Built on first use and then shared. The keys are views of string literals, so they stay valid
// for the whole run.
const std::unordered_map<std::string_view, KeywordInfo> &Keywords()
{
    static const std::unordered_map<std::string_view, KeywordInfo> table = [] {
        std::unordered_map<std::string_view, KeywordInfo> t{
            {"par", {Kw::Par}}, {"line", {Kw::Par}}, {"sect", {Kw::Par}}, {"page", {Kw::Par}},
            {"cell", {Kw::Par}}, {"nestcell", {Kw::Par}},
            {"tab", {Kw::Tab}},
            {"emdash", {Kw::Char, 0x2014}}, {"endash", {Kw::Char, 0x2013}},
            {"emspace", {Kw::Char, 0x2003}}, {"enspace", {Kw::Char, 0x2002}},
            {"qmspace", {Kw::Char, 0x2005}},
            {"lquote", {Kw::Char, 0x2018}}, {"rquote", {Kw::Char, 0x2019}},
            {"ldblquote", {Kw::Char, 0x201C}}, {"rdblquote", {Kw::Char, 0x201D}},
            {"bullet", {Kw::Char, 0x2022}},
            {"zwj", {Kw::Char, 0x200D}}, {"zwnj", {Kw::Char, 0x200C}},
            {"zwbo", {Kw::Char, 0x200B}}, {"zwnbo", {Kw::Char, 0xFEFF}},
            {"ltrmark", {Kw::Char, 0x200E}}, {"rtlmark", {Kw::Char, 0x200F}},
            {"u", {Kw::U}}, {"uc", {Kw::Uc}},
            {"f", {Kw::F}}, {"af", {Kw::Af}}, {"fcharset", {Kw::FCharset}}, {"cpg", {Kw::Cpg}},
            {"ansicpg", {Kw::AnsiCpg}}, {"ansi", {Kw::Ansi}}, {"mac", {Kw::Mac}},
            {"pc", {Kw::Pc}}, {"pca", {Kw::Pca}}, {"deff", {Kw::Deff}}, {"plain", {Kw::Plain}},
            {"loch", {Kw::Loch}}, {"hich", {Kw::Hich}}, {"dbch", {Kw::Dbch}},
            {"rtlch", {Kw::Rtlch}}, {"ltrch", {Kw::Ltrch}},
            {"bin", {Kw::Bin}}, {"fonttbl", {Kw::FontTable}},
            {"upr", {Kw::Upr}}, {"ud", {Kw::Ud}},
        };
        // Destinations whose text is not part of the body.
        static const char *const skipped[] = {
            "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate", "atnicn",
            "atnid", "atnparent", "atnref", "atntime", "atrfend", "atrfstart", "author",
            "background", "bkmkend", "bkmkstart", "blipuid", "buptim", "category",
            "colorschememapping", "colortbl", "comment", "company", "creatim", "datafield",
            "datastore", "defchp", "defpap", "do", "doccomm", "docvar", "dptxbxtext",
            "falt", "fchars", "ffdeftext", "ffentrymcr", "ffexitmcr", "ffformat",
            "ffhelptext", "ffl", "ffname", "ffstattext", "file", "filetbl", "fldinst",
            "fontemb", "fontfile", "footer", "footerf", "footerl", "footerr", "footnote",
            "formfield", "ftncn", "ftnsep", "ftnsepc", "generator", "header", "headerf",
            "headerl", "headerr", "hlinkbase", "info", "keywords", "latentstyles",
            "lchars", "levelnumbers", "leveltext", "listoverridetable", "listpicture",
            "listtable", "listtext", "manager", "mmathPr", "nonshppict", "objdata",
            "object", "operator", "panose", "passwordhash", "pgdsctbl", "pict", "pn",
            "pnseclvl", "pntext", "pntxta", "pntxtb", "printim", "private", "protusertbl",
            "revtbl", "revtim", "rsidtbl", "rxe", "shp", "shpinst", "shppict", "sp",
            "stylesheet", "subject", "tc", "template", "themedata", "title", "txe",
            "userprops", "wgrffmtfilter", "xe", "xmlnstbl",
        };
        // emplace leaves an existing entry alone, so a word already given a meaning above would
        // keep it.
        for (const char *name : skipped)
            t.emplace(name, KeywordInfo{Kw::SkipDestination});
        return t;
    }();
    return table;
}

// ---------------------------------------------------------------------------
// Reader

enum class Dest : quint8 { Text, Ignored, FontTable };
// CurrentCodePage only asks whether this is Loch: the other two both switch to the associated font
// when there is one.
enum class Run : quint8 { Loch, Hich, Dbch };

// The settings of one open brace group. A new group starts as a copy of the one around it, so
// whatever a word changes here ends with the closing brace.
struct Group
{
    int font = -1;      // \f; -1 = the document's default font
    int assocFont = -1; // \af
    int describedFont = -1; // the font the font table is describing
    // A cache only: it counts while generation equals the reader's m_generation, and any word that
    // changes the font choice must set it back to -1.
    int codePage = -1;  // index into the reader's code pages; -1 = resolve on use
    int generation = 0; // the reader's code-page generation codePage was resolved in
    quint8 uc = 1;
    Dest dest = Dest::Text;
    Dest uprOuter = Dest::Text;
    Run run = Run::Loch;
    bool rtl = false;
    bool upr = false;
};

// Deeper groups than this share the deepest state: no real document comes near it,
// and it keeps hostile nesting from costing memory.
constexpr int kMaxStoredDepth = 1024;

// What the font table says of one font. 0 means not declared; cpg wins when both are set.
struct FontInfo
{
    int charsetCodePage = 0;
    int cpg = 0;
};

// The text being read: one buffer for the whole document, paragraphs separated by
// '\n', written through a raw pointer. One growing allocation costs far less than a
// string per paragraph, and the caller hands it to the editor as it is.
class TextOut
{
public:
    void Put(char16_t unit)
    {
        if (m_size == m_capacity)
            Grow();
        m_data[m_size++] = unit;
    }
    qsizetype Size() const { return m_size; }
    // Needs at least one unit written.
    void Drop() { --m_size; }
    // Cuts the buffer to what was written and ends the use of the raw pointer, which points into
    // the text that is handed away.
    QString Take()
    {
        m_text.resize(m_size);
        m_data = nullptr;
        m_size = m_capacity = 0;
        return std::move(m_text);
    }

private:
    void Grow()
    {
        // Capacity goes 4096, 8192, 16384 and so on, so the copying stays in proportion to the
        // text. The pointer is fetched again because the resize may move the data.
        m_capacity = std::max<qsizetype>(4096, m_capacity * 2);
        m_text.resize(m_capacity); // characters past m_size are written before being read
        m_data = reinterpret_cast<char16_t *>(m_text.data());
    }

    QString m_text;
    char16_t *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// Longest control word kept; longer ones are no keyword we know.
constexpr int kMaxWordLength = 32;

// Bytes that end a run of plain text in the body.
inline bool IsSpecial(char c)
{
    return c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n';
}

// Good for one Read, which uses up the input and gives the buffer away. It does not copy the
// input: each chunk must stay valid until the next one is asked for.
class Reader
{
public:
    // Reads `first`, then each chunk `next` supplies, until it supplies none. The
    // parser looks at most at the byte it stands on, so a chunk may end anywhere.
    Reader(QByteArrayView first, const RtfChunks *next)
        : m_p(first.data()), m_end(first.data() + first.size()), m_next(next && *next ? next : nullptr)
    {
        if (m_end - m_p >= 3 && quint8(m_p[0]) == 0xEF && quint8(m_p[1]) == 0xBB
            && quint8(m_p[2]) == 0xBF)
            m_p += 3;
        m_stack.reserve(64);
    }

    // The paragraphs joined with '\n', and how many there are.
    QString Read(qsizetype *paragraphs);

private:
    // Fills the window with the next chunk; only once the window is used up.
    bool Fill()
    {
        // An empty chunk means the end, and m_next is cleared so that the supplier is not called
        // again.
        while (m_next) {
            const QByteArrayView chunk = (*m_next)();
            if (chunk.isEmpty()) {
                m_next = nullptr;
                break;
            }
            m_p = chunk.data();
            m_end = chunk.data() + chunk.size();
            return true;
        }
        return false;
    }
    // To be asked before every look at *m_p. It may swap the window, so a pointer kept from before
    // the call is no longer good.
    bool More() { return m_p < m_end || Fill(); }
    // Crosses chunk borders and simply stops when the input ends, so a count larger than the
    // document does no harm.
    void Skip(qint64 count)
    {
        while (count > 0 && More()) {
            const qint64 step = std::min<qint64>(count, m_end - m_p);
            m_p += step;
            count -= step;
        }
    }
    qint64 Parameter(bool *hasParam);

    Group &Top() { return m_stack.back(); }
    void PushGroup();
    bool PopGroup(); // false when the outermost group has closed
    void SkipRestOfGroup();
    void ControlWord();
    void Keyword(std::string_view name, bool hasParam, int param);
    void Byte(quint8 byte);
    const CodePage *SingleBytePage();
    void PlainRun(const CodePage &page);
    void HexRun(const CodePage &page);
    void Unit(char16_t unit);
    void CodePoint(qint64 codePoint);
    void EndParagraph();
    void FlushBytes()
    {
        if (!m_bytes.isEmpty())
            DecodeBytes();
    }
    void DecodeBytes();
    // A high surrogate that no low one followed becomes U+FFFD, which keeps the output valid
    // UTF-16.
    void FlushHighSurrogate()
    {
        if (m_highSurrogate) {
            m_out.Put(0xFFFD);
            m_highSurrogate = 0;
        }
    }
    // 0 is the table's mark for a control character to drop.
    void PutDecoded(char16_t unit)
    {
        if (unit)
            m_out.Put(unit);
    }
    int CurrentCodePage();
    int CodePageIndex(int number);
    // The document's code page, default font or font table changed: every group
    // resolves its code page again when it next needs it.
    void ForgetResolvedCodePages() { ++m_generation; }
    bool SkipFallback()
    {
        if (m_skip > 0) {
            --m_skip;
            return true;
        }
        return false;
    }

    const char *m_p;
    const char *m_end;
    const RtfChunks *m_next;
    std::vector<Group> m_stack;
    // Groups open beyond kMaxStoredDepth, counted but not stored.
    int m_overflow = 0;
    // Set by \* until the next token: the word that follows names a destination that is skipped
    // whole when it is unknown.
    bool m_star = false;
    int m_skip = 0; // fallback characters after \u still to skip
    // Waits here for its low half; 0 when none is pending.
    char16_t m_highSurrogate = 0;
    TextOut m_out;
    // Where the current paragraph starts in m_out; tells Read whether text follows the last
    // separator.
    qsizetype m_lineStart = 0;
    qsizetype m_paragraphs = 0;
    QByteArray m_bytes; // multi-byte code-page bytes not yet decoded
    // Has a meaning only while m_bytes is not empty.
    int m_bytesCodePage = -1;
    int m_generation = 0;
    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    QHash<int, FontInfo> m_fonts;
    // Pages are only ever added, because groups and m_codePageIndex hold indexes into this.
    std::vector<std::unique_ptr<CodePage>> m_codePages;
    QHash<int, int> m_codePageIndex;
};

QString Reader::Read(qsizetype *paragraphs)
{
    while (More()) {
        const quint8 c = quint8(*m_p++);
        switch (c) {
        case '{':
            m_skip = 0;
            m_star = false;
            PushGroup();
            break;
        case '}':
            m_skip = 0;
            m_star = false;
            if (m_stack.empty())
                break;
            // The outermost brace ends the document. Whatever follows is dropped, later chunks
            // included.
            if (!PopGroup()) {
                m_p = m_end;
                m_next = nullptr;
            }
            break;
        case '\\':
            ControlWord();
            break;
        // Line ends in the file are mere layout; paragraphs come from control words.
        case '\r':
        case '\n':
            break;
        default:
            m_star = false;
            // Bytes before the first brace belong to no group and are ignored.
            if (m_stack.empty() || SkipFallback())
                break;
            if (Top().dest != Dest::Text)
                break;
            // The byte just read is given back, so that PlainRun takes it together with the rest
            // of the run and the page is looked up once. Stepping back is fine because the window
            // has not changed since.
            if (const CodePage *page = SingleBytePage()) {
                --m_p;
                PlainRun(*page);
            } else {
                Byte(c);
            }
            break;
        }
    }
    FlushBytes();
    FlushHighSurrogate();
    // Text after the last separator is a paragraph too; without any, the separator goes. "a\par b"
    // and "a\par b\par" both give two lines.
    if (m_out.Size() > m_lineStart)
        ++m_paragraphs;
    else if (m_paragraphs > 0)
        m_out.Drop(); // the separator after the last paragraph
    if (paragraphs)
        *paragraphs = m_paragraphs;
    return m_out.Take();
}

void Reader::PushGroup()
{
    if (m_stack.empty()) {
        m_stack.emplace_back();
        return;
    }
    // From here on groups are only counted, and the deepest stored one takes their changes.
    if (int(m_stack.size()) >= kMaxStoredDepth) {
        ++m_overflow;
        return;
    }
    m_stack.push_back(m_stack.back());
}

bool Reader::PopGroup()
{
    // The uncounted-state groups were opened last, so they close first.
    if (m_overflow > 0) {
        --m_overflow;
        return true;
    }
    const bool fontTableClosed = Top().dest == Dest::FontTable;
    m_stack.pop_back();
    // The fonts are known now, so a code page resolved before may be out of date. Groups inside
    // the table inherit its destination and come through here as well.
    if (fontTableClosed)
        ForgetResolvedCodePages();
    return !m_stack.empty();
}

// The optional hyphen, digits and delimiting space after a control word's letters;
// the value saturates so that long digit runs cannot overflow.
qint64 Reader::Parameter(bool *hasParam)
{
    bool negative = false;
    bool digits = false;
    qint64 param = 0;
    // Each look ahead goes through More, since a chunk may end between the word, the hyphen, the
    // digits and the space.
    if (More() && *m_p == '-') {
        negative = true; // a hyphen after a word belongs to it, digits or not
        ++m_p;
    }
    while (More()) {
        const char *p = m_p;
        while (p < m_end && IsDigit(*p)) {
            // Capped at 2^40, where one more step of times ten plus a digit still fits easily into
            // 64 bits.
            param = std::min<qint64>(param * 10 + (*p - '0'), qint64(1) << 40);
            ++p;
        }
        digits |= p != m_p;
        m_p = p;
        if (p < m_end)
            break; // the digits ended inside the window
    }
    // Just one space belongs to the word; a second one is text.
    if (More() && *m_p == ' ')
        ++m_p;
    *hasParam = digits;
    return negative ? -param : param;
}

// Skips a destination whose content is not text, without building state for its
// inner groups; only \bin data needs care, since it may hold braces.
void Reader::SkipRestOfGroup()
{
    // The 1 is the group already on the stack. It is popped at the end, so a caller must not use a
    // reference to its Group afterwards.
    int depth = 1;
    while (More()) {
        const char c = *m_p++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                break;
        } else if (c == '\\' && More()) {
            // An escaped brace or backslash must not count as structure.
            if (!IsLetter(*m_p)) {
                ++m_p;
                continue;
            }
            char name[4];
            int length = 0;
            while (More() && IsLetter(*m_p)) {
                // Three letters would do for "bin"; the length counts on past the buffer, so a
                // longer word that begins with it is not mistaken for it.
                if (length < 4)
                    name[length] = *m_p;
                ++length;
                ++m_p;
            }
            const bool isBin = length == 3 && std::string_view(name, 3) == "bin";
            bool hasParam = false;
            const qint64 param = Parameter(&hasParam);
            if (isBin)
                Skip(std::max<qint64>(param, 0));
        }
    }
    m_skip = 0;
    m_star = false;
    // As in Read: when the outermost group has closed, the remaining input is given up.
    if (!PopGroup()) {
        m_p = m_end;
        m_next = nullptr;
    }
}

// Entered with the backslash already read. Either a whole word with its parameter is taken, or a
// single symbol.
void Reader::ControlWord()
{
    if (!More())
        return;
    const char c = *m_p;
    if (IsLetter(c)) {
        char name[kMaxWordLength];
        int length = 0;
        while (More() && IsLetter(*m_p)) {
            if (length < kMaxWordLength)
                name[length] = *m_p;
            ++length;
            ++m_p;
        }
        bool hasParam = false;
        // Brought into int range here, so the later conversion to int loses nothing.
        const qint64 param = std::clamp<qint64>(Parameter(&hasParam), std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max());
        // The word has been read past, but without a group there is no state it could act on.
        if (m_stack.empty())
            return;
        if (length == 1 && name[0] == 'u' && hasParam && !m_star) {
            // The commonest word in Unicode-heavy files; no table lookup needed.
            if (SkipFallback())
                return;
            if (Top().dest == Dest::Text)
                CodePoint(param < 0 ? param + 65536 : param);
            // Set outside body text as well, so that the fallback is passed over wherever the
            // escape stands.
            m_skip = Top().uc;
            return;
        }
        // A word longer than any keyword keeps its first letters: still no keyword.
        Keyword(std::string_view(name, size_t(std::min(length, kMaxWordLength))), hasParam, int(param));
        return;
    }

    ++m_p;
    // Only \* itself may leave the mark standing; any other symbol ends its hold.
    if (c != '*')
        m_star = false;
    if (m_stack.empty())
        return;
    if (c == '\'') {
        const int hi = More() ? HexDigitValue(*m_p) : -1;
        // A broken escape is dropped and the offending character stays unread, so a brace there
        // still counts.
        if (hi < 0)
            return;
        ++m_p;
        const int lo = More() ? HexDigitValue(*m_p) : -1;
        if (lo < 0)
            return;
        ++m_p;
        // Tested only after both digits are read, because the whole escape is one fallback
        // character: \'e9 is the byte 233.
        if (SkipFallback() || Top().dest != Dest::Text)
            return;
        if (const CodePage *page = SingleBytePage()) {
            PutDecoded(page->table[hi * 16 + lo]);
            HexRun(*page);
        } else {
            Byte(quint8(hi * 16 + lo));
        }
        return;
    }
    if (c == '*') {
        m_star = true;
        return;
    }
    if (SkipFallback() || Top().dest != Dest::Text)
        return;
    switch (c) {
    case '\\': case '{': case '}':
        Byte(quint8(c)); // may be the trail byte of a double-byte character
        break;
    case '~': Unit(0x00A0); break;
    case '-': Unit(0x00AD); break;
    case '_': Unit(0x2011); break;
    // A backslash before a line end is a paragraph break. After CR LF the LF is left to Read,
    // which ignores it, so one break does not become two.
    case '\r': case '\n': EndParagraph(); break;
    default: break;
    }
}

// Acts on one control word. Its settings go into the top Group and so last until that group
// closes; the charset words and the font table go into the reader itself.
void Reader::Keyword(std::string_view name, bool hasParam, int param)
{
    const auto &keywords = Keywords();
    const auto found = keywords.find(name);
    const bool star = m_star;
    m_star = false;
    if (found == keywords.end()) {
        // An unknown word after \* takes its whole group with it. The outermost group is spared,
        // as skipping it would throw away the document.
        if (star && m_stack.size() > 1)
            SkipRestOfGroup();
        else
            SkipFallback();
        return;
    }
    const KeywordInfo info = found->second;
    if (star && m_stack.size() > 1) {
        if (info.kind == Kw::Ud && Top().upr) {
            Group &g = Top();
            g.dest = g.uprOuter;
            g.upr = false;
        } else {
            SkipRestOfGroup();
        }
        return;
    }
    // A word counts as one fallback character. \bin has to go on even then, since its data must be
    // jumped over; it uses up its fallback character after that.
    if (info.kind != Kw::Bin && SkipFallback())
        return;

    Group &g = Top();
    switch (info.kind) {
    case Kw::Par:
        if (g.dest == Dest::Text)
            EndParagraph();
        break;
    case Kw::Tab:
        if (g.dest == Dest::Text)
            Unit(u'\t');
        break;
    case Kw::Char:
        if (g.dest == Dest::Text)
            Unit(info.ch);
        break;
    case Kw::U:
        if (g.dest == Dest::Text && hasParam)
            CodePoint(param < 0 ? qint64(param) + 65536 : param);
        m_skip = g.uc;
        break;
    case Kw::Uc:
        g.uc = quint8(std::clamp(param, 0, 255));
        break;
    case Kw::F:
        // Inside the font table \f names the font that the next words describe; elsewhere it
        // chooses a font.
        if (g.dest == Dest::FontTable) {
            g.describedFont = param;
        } else {
            g.font = param;
            g.codePage = -1;
        }
        break;
    case Kw::Af:
        g.assocFont = param;
        g.codePage = -1;
        break;
    case Kw::FCharset:
        if (g.dest == Dest::FontTable && g.describedFont >= 0)
            m_fonts[g.describedFont].charsetCodePage = CharsetCodePage(param);
        break;
    case Kw::Cpg:
        if (g.dest == Dest::FontTable && g.describedFont >= 0 && param > 0)
            m_fonts[g.describedFont].cpg = param;
        break;
    case Kw::AnsiCpg:
        if (param > 0) {
            m_ansiCodePage = param;
            ForgetResolvedCodePages();
        }
        break;
    case Kw::Ansi: m_ansiCodePage = 1252; ForgetResolvedCodePages(); break;
    case Kw::Mac: m_ansiCodePage = 10000; ForgetResolvedCodePages(); break;
    case Kw::Pc: m_ansiCodePage = 437; ForgetResolvedCodePages(); break;
    case Kw::Pca: m_ansiCodePage = 850; ForgetResolvedCodePages(); break;
    case Kw::Deff:
        m_defaultFont = param;
        ForgetResolvedCodePages();
        break;
    case Kw::Plain:
        if (g.dest != Dest::FontTable) {
            g.font = -1;
            g.assocFont = -1;
            g.run = Run::Loch;
            g.rtl = false;
            g.codePage = -1;
        }
        break;
    case Kw::Loch: g.run = Run::Loch; g.codePage = -1; break;
    case Kw::Hich: g.run = Run::Hich; g.codePage = -1; break;
    case Kw::Dbch: g.run = Run::Dbch; g.codePage = -1; break;
    case Kw::Rtlch: g.rtl = true; g.codePage = -1; break;
    case Kw::Ltrch: g.rtl = false; g.codePage = -1; break;
    case Kw::Bin:
        // Binary data may hold braces and backslashes, so it must never reach the parser.
        Skip(std::max(param, 0));
        SkipFallback();
        break;
    case Kw::FontTable:
        g.dest = Dest::FontTable;
        g.describedFont = -1;
        break;
    case Kw::Upr:
        g.uprOuter = g.dest;
        g.dest = Dest::Ignored;
        g.upr = true;
        break;
    case Kw::Ud:
        break;
    case Kw::SkipDestination:
        // In the outermost group the word is passed over, since skipping the rest of that group
        // would lose the document.
        if (m_stack.size() > 1)
            SkipRestOfGroup();
        break;
    }
}

// Finds or creates the page for a number. Whatever cannot be decoded falls back to 1252, and 1252
// itself never calls on, so the recursion is one step deep.
int Reader::CodePageIndex(int number)
{
    const auto known = m_codePageIndex.constFind(number);
    if (known != m_codePageIndex.constEnd())
        return *known;

    const QByteArray name = CodePageName(number);
    // Returned without being remembered, so a document full of made-up numbers does not fill the
    // index.
    if (name.isEmpty() && number != 1252)
        return CodePageIndex(1252);
    QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
    int index;
    if (decoder.isValid()) {
        index = int(m_codePages.size());
        m_codePages.push_back(MakeCodePage(number, std::move(decoder), IsMultiByte(number)));
    } else if (number != 1252) {
        index = CodePageIndex(1252);
    } else {
        // Latin-1 is built into Qt, so a page exists even where no converter for 1252 does.
        index = int(m_codePages.size());
        m_codePages.push_back(MakeCodePage(
            number, QStringDecoder(QStringConverter::Latin1, QStringConverter::Flag::Stateless),
            false));
    }
    m_codePageIndex.insert(number, index);
    return index;
}

// Resolves font, then charset, then document, and keeps the result in the group. A font with
// \fcharset204 and no \cpg gives 1251; one the table does not declare gives the \ansicpg page.
int Reader::CurrentCodePage()
{
    Group &g = Top();
    if (g.codePage < 0 || g.generation != m_generation) {
        int font = g.font;
        if ((g.rtl || g.run != Run::Loch) && g.assocFont >= 0)
            font = g.assocFont;
        // Looked up on use, not copied into the group, so a later \deff still takes effect.
        if (font < 0)
            font = m_defaultFont;
        const FontInfo info = m_fonts.value(font);
        int number = info.cpg ? info.cpg : info.charsetCodePage;
        if (number == 0)
            number = m_ansiCodePage;
        g.codePage = CodePageIndex(number);
        g.generation = m_generation;
    }
    return g.codePage;
}

// The page of the current group when it decodes byte by byte and nothing is pending,
// so that a run of bytes can go straight through its table; null otherwise.
const CodePage *Reader::SingleBytePage()
{
    const CodePage *page = m_codePages[size_t(CurrentCodePage())].get();
    if (page->multiByte || !m_bytes.isEmpty() || m_highSurrogate)
        return nullptr;
    return page;
}

// Plain bytes up to the next brace, backslash or line end, within the window.
void Reader::PlainRun(const CodePage &page)
{
    const char *p = m_p;
    // A run cut by the window's end needs no care: Read fetches the next chunk and starts a new
    // run.
    while (p < m_end && !IsSpecial(*p))
        PutDecoded(page.table[quint8(*p++)]);
    m_p = p;
}

// Further \'hh escapes straight after one just read, within the window. They belong
// to the same group and page, and no fallback is pending.
void Reader::HexRun(const CodePage &page)
{
    const char *p = m_p;
    // One escape is four bytes. One that is cut by the window's end, or has a bad digit, is left
    // to ControlWord, which can read across chunks.
    while (m_end - p >= 4 && p[0] == '\\' && p[1] == '\'') {
        const int hi = HexDigitValue(p[2]);
        const int lo = HexDigitValue(p[3]);
        if (hi < 0 || lo < 0)
            break;
        PutDecoded(page.table[hi * 16 + lo]);
        p += 4;
    }
    m_p = p;
}

// The slow path: it copes with multi-byte pages and with whatever is still pending.
void Reader::Byte(quint8 byte)
{
    const int index = CurrentCodePage();
    const CodePage &page = *m_codePages[size_t(index)];
    if (page.multiByte) {
        // The pending bytes belong to the former page and have to be decoded with it before the
        // index changes.
        if (m_bytesCodePage != index)
            FlushBytes();
        FlushHighSurrogate();
        // Only collected here, because a character's bytes may arrive as a mix of plain bytes and
        // escapes.
        m_bytes.append(char(byte));
        m_bytesCodePage = index;
        return;
    }
    if (!m_bytes.isEmpty())
        FlushBytes();
    FlushHighSurrogate();
    PutDecoded(page.table[byte]);
}

// To be called only with bytes pending, through FlushBytes. The decoder is stateless, so a
// character cut off at the end is not carried into the next run.
void Reader::DecodeBytes()
{
    CodePage &page = *m_codePages[size_t(m_bytesCodePage)];
    const QString decoded = page.decoder(m_bytes);
    for (const QChar ch : decoded) {
        if (!IsDroppedControl(ch.unicode()))
            m_out.Put(ch.unicode());
    }
    m_bytes.clear();
}

void Reader::Unit(char16_t unit)
{
    // Pending bytes come earlier in the document, so they must go out first.
    FlushBytes();
    if (QChar::isHighSurrogate(unit)) {
        // A second high surrogate in a row turns the first into U+FFFD and takes its place.
        FlushHighSurrogate();
        m_highSurrogate = unit;
        return;
    }
    if (QChar::isLowSurrogate(unit)) {
        if (m_highSurrogate) {
            m_out.Put(m_highSurrogate);
            m_out.Put(unit);
            m_highSurrogate = 0;
        } else {
            m_out.Put(0xFFFD);
        }
        return;
    }
    FlushHighSurrogate();
    if (!IsDroppedControl(unit))
        m_out.Put(unit);
}

void Reader::CodePoint(qint64 codePoint)
{
    // Zero, negative and too large numbers put out nothing.
    if (codePoint <= 0 || codePoint > 0x10FFFF)
        return;
    if (codePoint >= 0x20 && !QChar::isSurrogate(char32_t(codePoint)) && codePoint < 0x10000
        && m_bytes.isEmpty() && !m_highSurrogate) {
        m_out.Put(char16_t(codePoint)); // the common case, nothing pending
        return;
    }
    if (codePoint < 0x10000) {
        Unit(char16_t(codePoint));
        return;
    }
    // Sent as two halves through the same pairing as separate escapes: U+1F600 becomes 0xD83D and
    // 0xDE00.
    Unit(QChar::highSurrogate(char32_t(codePoint)));
    Unit(QChar::lowSurrogate(char32_t(codePoint)));
}

// Paragraph contents never hold '\n' (control characters are dropped), so it can
// separate them.
void Reader::EndParagraph()
{
    // Whatever is pending still belongs to the paragraph that ends here.
    FlushBytes();
    FlushHighSurrogate();
    m_out.Put(u'\n');
    ++m_paragraphs;
    m_lineStart = m_out.Size();
}

} // namespace

bool LooksLikeRtf(QByteArrayView bytes)
{
    QByteArrayView view = bytes;
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    return view.startsWith("{\\rtf");
}

QStringList ReadRtfParagraphs(QByteArrayView rtf)
{
    qsizetype paragraphs = 0;
    const QString text = Reader(rtf, nullptr).Read(&paragraphs);
    // Text alone cannot tell no paragraph from one empty paragraph. The count can: {\rtf1} gives
    // an empty list, {\rtf1\par} a list with one empty string.
    if (paragraphs == 0)
        return {};
    return text.split(QLatin1Char('\n'));
}

QString ReadRtfText(QByteArrayView first, const RtfChunks &next)
{
    // An empty function for the chunks is treated like none, and then the first bytes are the
    // whole document.
    return Reader(first, &next).Read(nullptr);
}
