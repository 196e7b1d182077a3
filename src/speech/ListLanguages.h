#pragma once

#include <QString>
#include <QStringList>

// The languages a word list is written in, one for its terms and one for its
// translations, guessed from each column's whole text: a German list is said in
// German although its letters are Latin like English ones.
struct ListLanguages
{
    QString term;          // "de", "zh", ...; empty: not told (too short, unknown)
    QString translation;
    bool operator==(const ListLanguages &other) const
    {
        return term == other.term && translation == other.translation;
    }
};

// The language of a column's text by the n-gram fingerprints of the office suites'
// language identifier; empty when the text is too short or like no language known.
// Slow for long texts (it reads a sample of some kilobytes): not for the window's thread
// with a long list. Safe from any thread.
QString GuessLanguage(const QStringList &texts);
ListLanguages GuessListLanguages(const QStringList &terms, const QStringList &translations);

// The language to say a text in: the column's language when the text's letters are of
// that language's script, else the language its script tells (LanguageOfScript).
QString SpeechLanguage(const QString &text, const QString &columnLanguage);
