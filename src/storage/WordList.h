#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;

// The word editor's lines, read straight from its text document (one block a line);
// it keeps no copy of its own. Reading one line never walks the document.
class WordList
{
public:
    static constexpr int MaxLineLength = 65535;

    explicit WordList(QTextDocument &document);

    int Count() const;                 // a last line that is empty is not counted
    QString Line(int index) const;     // empty beyond the count and below 0; throws "Range check error"
    bool Empty() const;

    QStringList Lines() const;         // every block, the last empty one included
    void SetLines(const QStringList &lines);
    void SetText(const QString &text); // lines separated by '\n'
    QString Text() const;
    void Clear();

    QTextDocument &Document() const { return m_document; }

private:
    QTextDocument &m_document;
};
