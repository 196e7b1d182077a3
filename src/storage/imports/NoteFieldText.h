#pragma once

#include <QString>
#include <QStringView>

// The text a flash-card field shows, as one word list line can hold it: HTML tags
// removed (line and block breaks become a blank), character references decoded,
// [sound:...] references dropped, cloze deletions {{c1::answer::hint}} reduced to the
// answer, runs of blanks and line breaks made one blank, blanks at the ends trimmed.
// The text of <style> and <script> elements is dropped. A "#" stays as it is.
QString CleanNoteField(QStringView html);

// The fullwidth number sign a "#" inside a term becomes, so that it shows the same and
// does not split the entry.
constexpr char16_t kTermHash = u'\xFF03';

// Replaces every "#" in a term by kTermHash; how many it replaced.
qsizetype ProtectTermHashes(QString &term);

// Appends the word list line of a note whose first two fields are `termHtml` and
// `translationHtml` to `out` ("term#translation", or the term alone when the
// translation is empty; a "#" in the term protected); false, with `out` untouched,
// when the note gives no line: both fields empty, or a term that is only an image.
// `hashes` counts the protected "#".
bool AppendNoteLine(QString &out, QStringView termHtml, QStringView translationHtml, qsizetype *hashes = nullptr);
