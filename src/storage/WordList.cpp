/*
 * Presents a text document as a list of lines, one block per line. Reads and replacements go
 * straight to the document, so edits made there show in the next call.
 */
#include "WordList.h"

#include "AppError.h"

#include <QTextBlock>
#include <QTextDocument>

WordList::WordList(QTextDocument &document)
    : m_document(document)
{
}

int WordList::Count() const
{
    // A document has at least one block, so an empty one gives 1 - 1 = 0; "a\n" has two blocks and
    // counts 1.
    const int blocks = m_document.blockCount();
    // length() counts the block's separator, so 1 means an empty block.
    return m_document.lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

QString WordList::Line(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    const QTextBlock block = m_document.findBlockByNumber(index);
    if (block.length() - 1 > MaxLineLength)
        throw AppError(QStringLiteral("Range check error"));
    // block.text() is the stored text; toPlainText() would turn a no-break space
    // into a plain one.
    return block.text();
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
    // An element that itself holds '\n' becomes several blocks, which shifts the index of every
    // line after it.
    m_document.setPlainText(lines.join(QLatin1Char('\n')));
}

void WordList::SetText(const QString &text)
{
    m_document.setPlainText(text);
}

QString WordList::Text() const
{
    return Lines().join(QLatin1Char('\n'));
}

void WordList::Clear()
{
    m_document.clear();
}
