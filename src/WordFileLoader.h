#pragma once

#include "WordListFile.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

class QWidget;
class WordList;

// Reads a word list file into the editor's list with the user able to stop it: the
// file is read on a thread of its own and the lines go into the editor a part at a
// time, and once half a second has passed a progress dialog with Cancel shows how far
// it has come. Returns false when the user cancelled; the list is then as it was.
// `label` is the dialog's text, in the interface language. `seen` gets the file's bytes
// as ReadWordFileText gives them (on the reading thread). The errors of
// ReadWordFileText and NoEntriesError for a file with no entries, with the list as it was.
bool LoadWordFileWithProgress(QWidget *parent, WordList &words, const QString &path, const QString &label,
                              const std::function<void(QByteArrayView)> &seen, WordFileReadNotes *notes);

// How long the work may take before the dialog shows, in milliseconds.
constexpr int kLoadProgressDelayMs = 500;
