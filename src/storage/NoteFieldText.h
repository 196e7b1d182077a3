#pragma once

#include <QString>
#include <QStringView>

// The text a flash-card field shows, as one word list line can hold it: HTML tags
// removed (line and block breaks become a blank), character references decoded,
// [sound:...] references dropped, cloze deletions {{c1::answer::hint}} reduced to the
// answer, runs of blanks and line breaks made one blank, blanks at the ends trimmed.
// A "#" stays as it is.
QString CleanNoteField(QStringView html);
