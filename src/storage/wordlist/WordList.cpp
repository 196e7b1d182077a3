#include "WordList.h"

#include "AppError.h"

#include <QTextBlock>
#include <QTextDocument>

WordList::WordList(QTextDocument &document)
    : m_document(document), m_watcher(std::make_unique<QObject>())
{
    // contentsChange comes first, but only from a document with a layout (one shown
    // in an editor); contentsChanged comes from every document.
    QObject::connect(&m_document, &QTextDocument::contentsChange, m_watcher.get(),
                     [this] { Forget(); });
    QObject::connect(&m_document, &QTextDocument::contentsChanged, m_watcher.get(),
                     [this] { Forget(); });
}

WordList::~WordList() = default;

void WordList::Forget() const
{
    m_count = -1;
    m_lineIndex = -1;
    m_lineBlock = QTextBlock();
    m_lineText.clear();
}

int WordList::Count() const
{
    const int blocks = m_document.blockCount();
    // Both signals come only at the end of an edit block, and after any slot
    // connected before this list's; a changed block count (cheap to read) still
    // shows lines that came or went meanwhile. Typing within a line does not show
    // until the signal (the character count would, but costs a walk as long as the
    // ones saved). Line() asks here first, so the line kept is dropped with the count.
    if (m_count < 0 || blocks != m_countBlocks) {
        Forget();
        // length() counts the block's separator, so 1 means an empty block.
        m_count = m_document.lastBlock().length() <= 1 ? blocks - 1 : blocks;
        m_countBlocks = blocks;
    }
    return m_count;
}

QString WordList::Line(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    if (index == m_lineIndex)
        return m_lineText;
    // The next line (the usual order) is one step on from the line kept.
    QTextBlock block = index == m_lineIndex + 1 && m_lineBlock.isValid() ? m_lineBlock.next()
                                                                        : m_document.findBlockByNumber(index);
    if (block.length() - 1 > MaxLineLength)
        throw LineTooLongError(QStringLiteral("Range check error"));
    // block.text() is the stored text; toPlainText() would turn a no-break space
    // into a plain one.
    m_lineText = block.text();
    m_lineBlock = block;
    m_lineIndex = index;
    return m_lineText;
}

bool WordList::Empty() const
{
    return m_document.isEmpty();
}

QStringList WordList::Lines() const
{
    QStringList lines;
    lines.reserve(m_document.blockCount());
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

void WordList::SetLines(const QStringList &lines)
{
    ++m_loads;
    m_document.setPlainText(lines.join(QLatin1Char('\n')));
}

void WordList::SetText(const QString &text)
{
    ++m_loads;
    m_document.setPlainText(text);
}

QString WordList::Text() const
{
    return Lines().join(QLatin1Char('\n'));
}

void WordList::Clear()
{
    ++m_loads;
    m_document.clear();
}

namespace {

// What a document's plain-text insertion ends a paragraph at besides CR and LF.
bool EndsParagraph(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar(0xFDD0) || c == QChar(0xFDD1);
}

} // namespace

void EditorLineSplitter::Add(QStringView part)
{
    if (part.isEmpty())
        return;   // a CR at the end of the last part still waits for its LF
    qsizetype start = 0;
    if (m_afterCr && part.front() == u'\n')
        start = 1;
    m_afterCr = false;
    for (qsizetype i = start; i < part.size(); ++i) {
        const QChar c = part[i];
        if (c != u'\n' && c != u'\r' && !EndsParagraph(c))
            continue;
        if (m_line.isEmpty()) {
            m_take(part.sliced(start, i - start));
        } else {
            m_line += part.sliced(start, i - start);
            m_take(m_line);
            m_line.clear();
        }
        if (c == u'\r') {
            if (i + 1 == part.size())
                m_afterCr = true;
            else if (part[i + 1] == u'\n')
                ++i;
        }
        start = i + 1;
    }
    m_line += part.sliced(start);
}

void EditorLineSplitter::Finish()
{
    if (!m_line.isEmpty())
        m_take(m_line);
    m_line.clear();
    m_afterCr = false;
}
