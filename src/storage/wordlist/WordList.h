#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextBlock>

#include <functional>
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

// The lines a text makes in the editor, as SetText then Lines() up to Count() give them,
// for a text given a part at a time: a text too big to hold in a document at once.
// Lines end at LF, CR, CR LF and the characters a document takes as a paragraph's end.
class EditorLineSplitter
{
public:
    explicit EditorLineSplitter(std::function<void(QStringView line)> take) : m_take(std::move(take)) {}
    void Add(QStringView part);
    void Finish();   // the last line, unless it is empty (the editor does not count it)

private:
    std::function<void(QStringView)> m_take;
    QString m_line;          // the start of a line that goes on in the next part
    bool m_afterCr = false;  // the last part ended with CR: an LF next is part of that end
};
