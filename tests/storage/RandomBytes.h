#pragma once

#include <QByteArray>
#include <QRandomGenerator>

// Bytes that look like nothing, the same for the same seed.
inline QByteArray RandomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator random(seed);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}
