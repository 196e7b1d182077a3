#pragma once

#include "TextUnits.h"

#include <QString>

// One word-list line split into the halves the card shows in its two phases.
struct CardEntry
{
    QString First;
    QString Second;
};

CardEntry SplitEntry(const QString &line, int layout);
QString ApplyCase(const QString &text, int caseMode);
QString FirstCaption(const CardEntry &entry, int firstCase);
QString SecondCaption(const CardEntry &entry, int layout, int firstCase, int secondCase);
