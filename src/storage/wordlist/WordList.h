#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextBlock>

#include <memory>

class QTextDocument;

// The word editor's lines, read straight from its text document (one block a line);
// it keeps no copy of its own. Reading one line never walks the document.
class WordList
{
public:
    static constexpr int MaxLineLength = 65535;

    explicit WordList(QTextDocument &document);
    ~WordList();
    WordList(const WordList &) = delete;             // the cache's watcher refers to this object
    WordList &operator=(const WordList &) = delete;

    int Count() const;                 // a last line that is empty is not counted
    QString Line(int index) const;     // empty beyond the count and below 0; throws LineTooLongError
    bool Empty() const;

    QStringList Lines() const;         // every block, the last empty one included
    void SetLines(const QStringList &lines);
    void SetText(const QString &text); // lines separated by '\n'
    QString Text() const;
    void Clear();

    // How often the whole text was set or cleared (a load); typing does not count.
    int Loads() const { return m_loads; }

    QTextDocument &Document() const { return m_document; }

private:
    void Forget() const;

    QTextDocument &m_document;
    // The count and the line read last cost walks through the document's trees, which
    // grow with the number of lines; a card tick asks for both every time. Both are
    // kept until the document's content changes.
    std::unique_ptr<QObject> m_watcher; // the connection to contentsChange lives as long as this
    mutable int m_count = -1;           // -1: not known
    mutable int m_countBlocks = 0;      // the document's block count when m_count was taken
    mutable int m_lineIndex = -1;       // -1: no line kept
    mutable QTextBlock m_lineBlock;
    mutable QString m_lineText;
    int m_loads = 0;
};
