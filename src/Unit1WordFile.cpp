/*
 * Reduces a file's bytes to existence, size and hash, so two states compare without keeping
 * either's contents.
 */
#include "Unit1WordFile.h"

#include "WordListFile.h"

WordFileStamp WordFileStamp::Absent()
{
    return WordFileStamp();
}

WordFileStamp WordFileStamp::Of(QByteArrayView bytes)
{
    Builder builder;
    builder.Add(bytes);
    return builder.Stamp();
}

void WordFileStamp::Builder::Add(QByteArrayView bytes)
{
    // Pieces must be added in file order: swapped ones give the same size but another hash.
    m_size += bytes.size();
    m_hash.addData(bytes);
}

WordFileStamp WordFileStamp::Builder::Stamp() const
{
    WordFileStamp stamp;
    // Set even when no bytes were added: an empty file still counts as existing.
    stamp.m_exists = true;
    stamp.m_size = m_size;
    stamp.m_hash = m_hash.result();
    return stamp;
}

bool WordFileStamp::operator==(const WordFileStamp &other) const
{
    return m_exists == other.m_exists && m_size == other.m_size && m_hash == other.m_hash;
}

QByteArray ReadWholeFile(const QString &path)
{
    return ReadFileBytes(path);
}

void WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    WriteFileBytes(path, bytes);
}
