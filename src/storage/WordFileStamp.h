#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// What the program last read from or wrote to the word list file. A save compares it
// with the file on disk, so that a version another program wrote in the meantime is
// never replaced unseen. The content decides: a file only touched counts as unchanged.
class WordFileStamp
{
public:
    static WordFileStamp Absent();
    static WordFileStamp Of(QByteArrayView bytes);

    // The stamp of bytes that arrive in pieces, as a file is read.
    class Builder
    {
    public:
        Builder();

        void Add(QByteArrayView bytes);
        WordFileStamp Stamp() const;

    private:
        qint64 m_size = 0;
        struct HashState;
        struct FreeState
        {
            void operator()(HashState *state) const;
        };
        std::unique_ptr<HashState, FreeState> m_hash;
    };

    bool operator==(const WordFileStamp &other) const;
    bool operator!=(const WordFileStamp &other) const { return !(*this == other); }

private:
    bool m_exists = false;
    qint64 m_size = 0;
    QByteArray m_hash;
};
