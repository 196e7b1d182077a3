#include "Unit1WordFile.h"

#include "WordListFile.h"

#include <QCryptographicHash>

WordFileStamp WordFileStamp::Absent()
{
    return WordFileStamp();
}

WordFileStamp WordFileStamp::Of(const QByteArray &bytes)
{
    WordFileStamp stamp;
    stamp.m_exists = true;
    stamp.m_size = bytes.size();
    stamp.m_hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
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
