#pragma once

#include "CardHost.h"
#include "TextUnits.h"

#include <QString>

// One word-list line split into the halves the card shows in its two phases.
struct CardEntry
{
    QString First;
    QString Second;
};

CardEntry SplitEntry(const QString &line, LayoutMode layout);
// The half the first phase shows: the translation in the layouts that swap them.
CardHalf FirstHalf(LayoutMode layout);
QString ApplyCase(const QString &text, CaseMode caseMode);
QString FirstCaption(const CardEntry &entry, CaseMode firstCase);
QString SecondCaption(const CardEntry &entry, LayoutMode layout, CaseMode firstCase,
                      CaseMode secondCase);
