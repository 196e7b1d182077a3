#pragma once

#include "WordListFile.h"

#include <QStringList>

// A word list file's lines, read as the program reads it (ReadWordFileText): for
// comparing a file with the lines it should hold.
inline QStringList ReadWordFile(const QString &path)
{
    return ReadWordFileText(path).split(QLatin1Char('\n'));
}
